#pragma once
#include "plugin/model/model.h"

namespace zelto {

class TDModelAction : public TDModel {
  ZELTO_MODEL(TDModelAction)
};

}  // namespace zelto
