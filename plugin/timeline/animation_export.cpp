#include "plugin/timeline/animation_export.h"

#include "plugin/timeline/animation_export_settings.h"

namespace zelto {

RT_DEFINE_CLASS(TPAnimationExport, rt::Object)
RT_DEFINE_CLASS(TPAnimationExportSettingsController, TDDialogController)

void TPAnimationExport::exportGifWithContext(const std::shared_ptr<TDWindowContext>& context, bool showSaveModal,
                                             Completion completion) {
  exportGifWithContext(context, TPAnimationExportSettings::load(), showSaveModal, std::move(completion));
}
void TPAnimationExport::exportGifWithContext(const std::shared_ptr<TDWindowContext>&,
                                             const std::shared_ptr<TPAnimationExportSettings>&, bool,
                                             Completion completion) {
  if (completion) completion(std::make_shared<TPAnimationExport>());
}
void TPAnimationExport::exportMP4WithContext(const std::shared_ptr<TDWindowContext>&, bool, Completion completion) {
  if (completion) completion(std::make_shared<TPAnimationExport>());
}

}  // namespace zelto
