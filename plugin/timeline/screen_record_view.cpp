#include "plugin/timeline/screen_record_view.h"

namespace zelto {

RT_DEFINE_CLASS(TPScreenRecordView, appkit::NSView)
RT_DEFINE_CLASS(TPScreenRecordShadeView, appkit::NSView)
RT_DEFINE_CLASS(TPAnimationVideoRecordedController, TDDialogController)

void TPScreenRecordView::startTimerLabel() {}
std::shared_ptr<TPScreenRecordShadeView> TPScreenRecordShadeView::createViewWithContext(
    const std::shared_ptr<TDWindowContext>&, const TDUIViewPtr&) {
  return std::make_shared<TPScreenRecordShadeView>();
}

}  // namespace zelto
