#pragma once
#include "plugin/model/model.h"

namespace zelto {

class TDModelAnimationWeb : public TDModel {
  ZELTO_MODEL(TDModelAnimationWeb)
};

}  // namespace zelto
