#pragma once
#include "plugin/model/model.h"

namespace zelto {

class TDModelAnimationTimeline : public TDModel {
  ZELTO_MODEL(TDModelAnimationTimeline)
};

class TDModelAnimation : public TDModel {
  ZELTO_MODEL(TDModelAnimation)
};

}  // namespace zelto
