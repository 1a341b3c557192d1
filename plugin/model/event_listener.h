#pragma once
#include "plugin/model/model.h"

namespace zelto {

class TDModelEventListener : public TDModel {
  ZELTO_MODEL(TDModelEventListener)
};

}  // namespace zelto
