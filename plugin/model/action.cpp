#include "plugin/model/action.h"

namespace zelto {

ZELTO_DEFINE_MODEL(TDModelAction, TDModel, (ModelOptions{.prefix = "Action"}))

}  // namespace zelto
