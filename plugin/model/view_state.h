#pragma once
#include "plugin/model/model.h"

namespace zelto {

class TDModelViewState : public TDModel {
  ZELTO_MODEL(TDModelViewState)
};

}  // namespace zelto
