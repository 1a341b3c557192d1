#include "plugin/model/timeline.h"

namespace zelto {

ZELTO_DEFINE_MODEL(TDModelAnimationTimeline, TDModel, (ModelOptions{}))
ZELTO_DEFINE_MODEL(TDModelAnimation, TDModel, (ModelOptions{}))

}  // namespace zelto
