#include "plugin/model/view_state.h"

namespace zelto {

ZELTO_DEFINE_MODEL(TDModelViewState, TDModel, (ModelOptions{}))

}  // namespace zelto
