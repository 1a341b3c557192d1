#pragma once
// The screen-recording control bar, the shade laid over the editor around
// the running component, and the dialog shown after a recording.
//
// The bar records nothing itself: it reports its buttons to its delegate
// (the editor's action hub) and shows the elapsed time and the video size.
// The shade dims everything but the visible part of the running component;
// clicks on that uncovered part fall through to the component. Taking the
// shade out of its superview takes the bar with it.
#include <memory>
#include <string>

#include "platform/appkit/view.h"
#include "plugin/preview/interactions_services.h"
#include "plugin/ui/dialog_controller.h"

namespace appkit {
class NSButton;
class NSTextField;
}  // namespace appkit
namespace ns {
class Timer;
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

// The nib of the bar and the dialog's scene; registering twice is harmless.
void registerScreenRecordScenes();

// The control bar: "Start", "Finish", "✕", "Reset", the clock and the video
// size. Loaded from the nib "TPScreenRecordView".
class TPScreenRecordView : public appkit::NSView {
  RT_CLASS(TPScreenRecordView)
 public:
  static constexpr const char* kNibName = "TPScreenRecordView";
  static constexpr double kHeight = 40;

  explicit TPScreenRecordView(gfx::Rect frame = {0, 0, 600, kHeight});
  ~TPScreenRecordView() override;

  std::shared_ptr<TPScreenRecordViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TPScreenRecordViewDelegate>& delegate) { delegate_ = delegate; }

  // Outlets.
  const std::shared_ptr<appkit::NSTextField>& timeLabel() const { return timeLabel_; }
  std::shared_ptr<appkit::NSTextField> resolutionLabel() const { return resolutionLabel_.lock(); }
  const std::shared_ptr<appkit::NSButton>& startButton() const { return startButton_; }
  const std::shared_ptr<appkit::NSButton>& finishButton() const { return finishButton_; }
  const std::shared_ptr<appkit::NSButton>& closeButton() const { return closeButton_; }
  std::shared_ptr<appkit::NSButton> resetButton() const { return resetButton_.lock(); }
  void setOutlets(std::shared_ptr<appkit::NSTextField> timeLabel, const std::shared_ptr<appkit::NSTextField>& resolution,
                  std::shared_ptr<appkit::NSButton> start, std::shared_ptr<appkit::NSButton> finish,
                  std::shared_ptr<appkit::NSButton> close, const std::shared_ptr<appkit::NSButton>& reset);

  // Enables Finish and starts the clock.
  void startTimerLabel();
  // Whether the clock runs.
  bool isTiming() const { return timer_ != nullptr; }
  // "mm:ss" for whole seconds; minutes grow past two digits.
  static std::string elapsedText(long seconds);

  // Actions (the nib connects the buttons to these).
  void startButtonPressed(const rt::ObjectPtr& sender);
  void finishButtonPressed(const rt::ObjectPtr& sender);
  void closeButtonPressed(const rt::ObjectPtr& sender);
  void resetComponentPressed(const rt::ObjectPtr& sender);

  void awakeFromNib() override;

 private:
  void setupButton(appkit::NSButton& button, const std::string& hexColor, const std::string& title);
  void updateTimeLabel();
  void stopTimer();

  std::weak_ptr<TPScreenRecordViewDelegate> delegate_;
  std::shared_ptr<appkit::NSTextField> timeLabel_;
  std::weak_ptr<appkit::NSTextField> resolutionLabel_;
  std::shared_ptr<appkit::NSButton> startButton_;
  std::shared_ptr<appkit::NSButton> finishButton_;
  std::shared_ptr<appkit::NSButton> closeButton_;
  std::weak_ptr<appkit::NSButton> resetButton_;
  double startTime_ = 0;
  std::shared_ptr<ns::Timer> timer_;
};

// Covers the editor's main view, dimming all but the visible part of the
// running component, and hosts the bar right below that part.
class TPScreenRecordShadeView : public appkit::NSView, public TDWindowContextSubscriber {
  RT_CLASS(TPScreenRecordShadeView)
 public:
  static constexpr double kZoomRelayoutDelay = 0.2;

  using appkit::NSView::NSView;
  ~TPScreenRecordShadeView() override;

  // Null when the context has no main view or the bar's nib is missing.
  static std::shared_ptr<TPScreenRecordShadeView> createViewWithContext(const std::shared_ptr<TDWindowContext>& context,
                                                                        const TDUIViewPtr& component);
  std::shared_ptr<TPScreenRecordView> recordView() const { return recordView_; }
  std::shared_ptr<TDWindowContext> context() const { return context_.lock(); }
  TDUIViewPtr runningComponent() const { return runningComponent_.lock(); }
  const std::shared_ptr<appkit::NSView>& leftShade() const { return leftShade_; }
  const std::shared_ptr<appkit::NSView>& rightShade() const { return rightShade_; }
  const std::shared_ptr<appkit::NSView>& bottomShade() const { return bottomShade_; }
  const std::shared_ptr<appkit::NSView>& topShade() const { return topShade_; }
  // How often the frames were laid out (tests watch the zoom re-layouts).
  int layoutCount() const { return layoutCount_; }

  void updateFramesAndResolution();

  // Points on the shade itself (the uncovered component) find nothing, so
  // the component below gets them.
  std::shared_ptr<appkit::NSView> hitTest(gfx::Point point) override;
  void setFrame(const gfx::Rect& frame) override;
  void layout() override;
  void windowContextZoomUpdated(TDWindowContext& context) override;

 private:
  void setup();

  std::shared_ptr<TPScreenRecordView> recordView_;
  std::weak_ptr<TDWindowContext> context_;
  std::weak_ptr<TDUIView> runningComponent_;
  std::shared_ptr<appkit::NSView> leftShade_, bottomShade_, rightShade_, topShade_;
  int layoutCount_ = 0;
};

// Shown after a screen recording; its buttons run the blocks its presenter
// set (perform: upload and share, left perform: save the movie).
class TPAnimationVideoRecordedController : public TDDialogController {
  RT_CLASS(TPAnimationVideoRecordedController)
 public:
  static constexpr const char* kIdentifier = "TPAnimationVideoRecordedController";
  void loadView() override;
};

}  // namespace zelto
