#include "plugin/model/animation_export_settings.h"

namespace zelto {

// Its name holds no "TDModel", so its ID prefix is "tPAnimationExportSettings".
ZELTO_DEFINE_MODEL(TPAnimationExportSettings, TDModel, (ModelOptions{}))

std::shared_ptr<TPAnimationExportSettings> TPAnimationExportSettings::load() {
  return std::make_shared<TPAnimationExportSettings>();
}
void TPAnimationExportSettings::save() const {}

}  // namespace zelto
