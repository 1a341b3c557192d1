#pragma once
// TPAnimationExportSettings: how a component is recorded to a GIF or MP4.
#include <memory>

#include "plugin/model/model.h"

namespace zelto {

class TPAnimationExportSettings : public TDModel {
  ZELTO_MODEL(TPAnimationExportSettings)
 public:
  long fps = 0;
  long scale = 0;      // percent
  long loopCount = 0;  // 0 loops forever, any other value plays once
  bool transparency = false;

  // The user's stored default settings.
  static std::shared_ptr<TPAnimationExportSettings> load();
  void save() const;
};

}  // namespace zelto
