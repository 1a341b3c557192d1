#pragma once
// The screen-recording control bar, the shade laid over the editor around
// the running component, and the dialog shown after a recording.
#include <memory>

#include "platform/appkit/view.h"
#include "plugin/preview/interactions_services.h"
#include "plugin/ui/dialog_controller.h"

namespace appkit {
class NSButton;
}

namespace zelto {

class TPScreenRecordView;

class TPScreenRecordViewDelegate {
 public:
  virtual ~TPScreenRecordViewDelegate() = default;
  virtual void recordViewDidPressClose(TPScreenRecordView& view, const std::shared_ptr<appkit::NSButton>& button) = 0;
  virtual void recordViewDidPressStart(TPScreenRecordView& view, const std::shared_ptr<appkit::NSButton>& button) = 0;
  virtual void recordViewDidPressFinish(TPScreenRecordView& view, const std::shared_ptr<appkit::NSButton>& button) = 0;
  virtual void recordViewDidPressRestartComponent(TPScreenRecordView& view,
                                                  const std::shared_ptr<appkit::NSButton>& button) = 0;
};

// The control bar: "Start", "Finish", "✕", "Reset" and the clock.
class TPScreenRecordView : public appkit::NSView {
  RT_CLASS(TPScreenRecordView)
 public:
  using appkit::NSView::NSView;
  std::shared_ptr<TPScreenRecordViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TPScreenRecordViewDelegate>& delegate) { delegate_ = delegate; }
  // Enables Finish and starts the clock.
  void startTimerLabel();

 private:
  std::weak_ptr<TPScreenRecordViewDelegate> delegate_;
};

// Covers the editor's main view, darkening all but the running component.
class TPScreenRecordShadeView : public appkit::NSView {
  RT_CLASS(TPScreenRecordShadeView)
 public:
  using appkit::NSView::NSView;
  static std::shared_ptr<TPScreenRecordShadeView> createViewWithContext(const std::shared_ptr<TDWindowContext>& context,
                                                                        const TDUIViewPtr& component);
  std::shared_ptr<TPScreenRecordView> recordView() const { return recordView_; }

 private:
  std::shared_ptr<TPScreenRecordView> recordView_;
};

// Shown after a screen recording; its buttons run the blocks its presenter set.
class TPAnimationVideoRecordedController : public TDDialogController {
  RT_CLASS(TPAnimationVideoRecordedController)
 public:
  static constexpr const char* kIdentifier = "TPAnimationVideoRecordedController";
};

}  // namespace zelto
