#pragma once
#include "plugin/model/model.h"

namespace zelto {

class TDModelHover : public TDModel {
  ZELTO_MODEL(TDModelHover)
};

}  // namespace zelto
