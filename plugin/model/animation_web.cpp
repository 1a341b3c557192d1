#include "plugin/model/animation_web.h"

namespace zelto {

ZELTO_DEFINE_MODEL(TDModelAnimationWeb, TDModel, (ModelOptions{}))

}  // namespace zelto
