#include "plugin/model/hover.h"

namespace zelto {

ZELTO_DEFINE_MODEL(TDModelHover, TDModel, (ModelOptions{.withoutVariableID = true}))

}  // namespace zelto
