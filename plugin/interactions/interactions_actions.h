#pragma once
// The command hub of one open editor: zoom, the editing sheets, the
// component-action overlay and running the component. It acts on its
// context and reports to its delegate, the editor controller; the context
// holds it strongly, it holds both weakly.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "plugin/preview/interactions_services.h"
#include "plugin/timeline/animation_export.h"
#include "plugin/timeline/screen_record_view.h"
#include "plugin/timeline/screen_recorder.h"

namespace appkit {
class NSEvent;
class NSView;
class NSWindow;
}  // namespace appkit

namespace zelto {

class TDPresentLinkController;
class TPInteractionsActions;

class TPInteractionsActionsDelegate {
 public:
  virtual ~TPInteractionsActionsDelegate() = default;
  // The view to run, the canvas made ready for a run.
  virtual TDUIViewPtr actionsViewForRunningComponent(TPInteractionsActions& actions) = 0;
  virtual void actionsDidFinishRunningComponent(TPInteractionsActions& actions) = 0;
  virtual void actionsEventSpaceKeyUp(TPInteractionsActions& actions) = 0;
  virtual void actionsEventSpaceKeyDown(TPInteractionsActions& actions) = 0;
  virtual void actionsEventLeftMouseDown(TPInteractionsActions& actions, appkit::NSEvent& event) = 0;
  virtual void actionsEventLeftMouseUp(TPInteractionsActions& actions) = 0;
  virtual void actionsDidStartScreenRecording(TPInteractionsActions& actions) = 0;
};

class TPInteractionsActions : public rt::Object,
                              public TDComponentActionCommands,
                              public TPScreenRecordViewDelegate {
  RT_CLASS(TPInteractionsActions)
 public:
  // The hub the context holds, if it is one.
  static std::shared_ptr<TPInteractionsActions> of(const TDWindowContext& context);
  // The same, none without a context.
  static std::shared_ptr<TPInteractionsActions> of(const std::shared_ptr<TDWindowContext>& context);

  bool isExporting = false;
  std::shared_ptr<TPInteractionsActionsDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TPInteractionsActionsDelegate>& delegate) { delegate_ = delegate; }
  std::shared_ptr<TDWindowContext> context() const { return context_.lock(); }
  void setContext(const std::shared_ptr<TDWindowContext>& context) { context_ = context; }
  // Stays set after the run stops; the next run replaces it.
  TDUIViewPtr runningComponent;
  // The shade around the running component while recording.
  std::shared_ptr<appkit::NSView> recorderShadeView;
  // Screen recording: the capture, the shade's bar (none once the recording
  // ended), the 3-2-1 countdown (kept after it is taken away) and the
  // observer of the editor window resigning key while capturing.
  std::shared_ptr<TPScreenRecorder> recorder;
  std::shared_ptr<TPScreenRecordView> recordView;
  std::shared_ptr<appkit::NSView> countdownView;
  std::optional<ns::NotificationCenter::Token> windowObserver;
  // From the countdown until the recording ends or is closed.
  bool hasStartedScreenRecording() const { return recordView && countdownView; }

  // ---- zoom of the canvas ----
  float zoom();
  void setZoom(float zoom);
  // Centred on the canvas; no limits of its own (the scroll view has them).
  void setZoom(float zoom, bool animated);
  void zoomIn();
  void zoomOut();
  void zoomOriginalSize(bool unused);
  // All states in view, never above 1; while recording, a power of one half.
  void zoomFitToScreenOr1(bool animated) override;

  // ---- sheets, presented from the side panel of the current window ----
  void scale();
  void rotate();
  void changeDuration();
  void changeDelay();

  // ---- component actions ----
  // Opens the overlay for the selection, or tells the user why not.
  void addComponentAction() override;
  void addComponentTimerAction();
  // In component mode, with one visible layer selected, or none and a state.
  bool canAddComponentAction() override;

  // ---- running ----
  void runComponent();
  // A toggle: stops a run, else starts one.
  void runComponentWithHeatmapEnabled(bool heatmap);
  void stopRunningComponent();

  // ---- export and share (interactions_actions_export.cpp) ----
  // The code-generation id of the last component link made.
  std::string releaseCodeGenId;
  void exportGifWithSettings(const std::shared_ptr<TPAnimationExportSettings>& settings,
                             TPAnimationExport::Completion completion);
  void exportVideoAndSave(TPAnimationExport::Completion completion);
  void exportCode(std::function<void()> completion);
  void exportCode(std::function<void()> completion, bool isShareLink);
  void exportCode(std::function<void()> completion, bool isShareLink, bool isVideoLink);
  void exportCode(std::function<void()> completion, bool isShareLink, bool isVideoLink,
                  const std::shared_ptr<TDPresentLinkController>& presentLinkController);
  void shareGIF(std::function<void()> completion);
  // The link step of a shared GIF, once the exporter recorded it: the link
  // sheet, the upload and the link (or the upload's failure) in the sheet.
  void shareRecordedGIF(const std::shared_ptr<TPAnimationExport>& exporter, std::function<void()> completion);

  // ---- screen recording (interactions_actions_recording.cpp) ----
  void startRecording();
  void recordViewDidPressClose(TPScreenRecordView& view, const std::shared_ptr<appkit::NSButton>& button) override;
  void recordViewDidPressStart(TPScreenRecordView& view, const std::shared_ptr<appkit::NSButton>& button) override;
  void recordViewDidPressFinish(TPScreenRecordView& view, const std::shared_ptr<appkit::NSButton>& button) override;
  void recordViewDidPressRestartComponent(TPScreenRecordView& view,
                                          const std::shared_ptr<appkit::NSButton>& button) override;

  // ---- canvas events, handed to the delegate ----
  void eventSpaceKeyDown();
  void eventSpaceKeyUp();
  void eventLeftMouseDown(appkit::NSEvent& event);
  void eventLeftMouseUp();

 private:
  void showAlert(const std::string& message);
  void openOverlay(const std::optional<std::string>& event);
  void presentSheet(const char* identifier);
  void stopObservingWindow();
  void showVideoRecordedDialog(const std::string& movie);
  void uploadAndShareMovie(const std::string& movie);
  void saveMovie(const std::string& movie);
  // Export and share (interactions_actions_export.cpp).
  void beginFileExport(const std::shared_ptr<appkit::NSWindow>& window, const std::string& title,
                       TPAnimationExport::Completion completion,
                       const std::function<void(TPAnimationExport::Completion)>& record);
  std::function<void(bool)> privacySwitch(const std::shared_ptr<TDPresentLinkController>& sheet);
  std::weak_ptr<TPInteractionsActionsDelegate> delegate_;
  std::weak_ptr<TDWindowContext> context_;
};

}  // namespace zelto
