#pragma once
// TPAnimationExportSettings: the recording feature's export settings. Only
// the class for now (so the registry resolves its name); its fields come
// with the recording feature.
#include "plugin/model/model.h"

namespace zelto {

class TPAnimationExportSettings : public TDModel {
  ZELTO_MODEL(TPAnimationExportSettings)
};

}  // namespace zelto
