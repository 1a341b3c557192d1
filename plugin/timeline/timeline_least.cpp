// Placeholder bodies; the recording helper replaces this file.
#include "plugin/timeline/animation_export.h"
#include "plugin/timeline/screen_recorder.h"

namespace zelto {

// Registers the six export and recording classes with the runtime, each under its base class.
RT_DEFINE_CLASS(TPAnimationExport, rt::Object)
RT_DEFINE_CLASS(TPAnimationExportSettingsController, TDDialogController)
RT_DEFINE_CLASS(TPScreenRecorder, rt::Object)
RT_DEFINE_CLASS(TPScreenRecordView, appkit::NSView)
RT_DEFINE_CLASS(TPScreenRecordShadeView, appkit::NSView)
RT_DEFINE_CLASS(TPAnimationVideoRecordedController, TDDialogController)

void TPAnimationExport::exportGifWithContext(const std::shared_ptr<TDWindowContext>& context, bool showSaveModal,
                                             Completion completion) {
  // Loads the saved export settings and forwards to the overload that takes them explicitly.
  exportGifWithContext(context, TPAnimationExportSettings::load(), showSaveModal, std::move(completion));
}
void TPAnimationExport::exportGifWithContext(const std::shared_ptr<TDWindowContext>&,
                                             const std::shared_ptr<TPAnimationExportSettings>&, bool,
                                             Completion completion) {
  // A non-null completion is called at once, on the caller's stack, with a new export object; a
  // null completion is skipped.
  if (completion) completion(std::make_shared<TPAnimationExport>());
}
void TPAnimationExport::exportMP4WithContext(const std::shared_ptr<TDWindowContext>&, bool, Completion completion) {
  // Same as the GIF path: a non-null completion is called at once with a new export object.
  if (completion) completion(std::make_shared<TPAnimationExport>());
}
void TPScreenRecorder::startRecording() {}
void TPScreenRecorder::stopRecording() {}
void TPScreenRecordView::startTimerLabel() {}
// The context and view arguments are ignored; every call returns a new shade view.
std::shared_ptr<TPScreenRecordShadeView> TPScreenRecordShadeView::createViewWithContext(
    const std::shared_ptr<TDWindowContext>&, const TDUIViewPtr&) {
  return std::make_shared<TPScreenRecordShadeView>();
}

}  // namespace zelto
