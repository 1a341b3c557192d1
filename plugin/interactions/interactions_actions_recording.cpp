// Screen recording of the running component: the shade and its bar, the
// 3-2-1 countdown, the capture, and what becomes of the movie afterwards.
#include <cctype>
#include <filesystem>

#include "platform/appkit/color.h"
#include "platform/appkit/control.h"
#include "platform/appkit/file_panels.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/view_controller.h"
#include "platform/appkit/window.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/workspace.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/share_controller.h"
#include "plugin/cloud/signed_upload.h"
#include "plugin/foundation/logging.h"
#include "plugin/interactions/action_dialogs.h"
#include "plugin/interactions/interactions_actions.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

namespace {

// Delay before each of the three chained run-loop steps in recordViewDidPressStart. "3" shows at
// once, "2" after one step, "1" after two, and capture starts after three.
constexpr double kCountdownStep = 1.0;
// Alpha of the black fill behind the digits, so the running component stays faintly visible under
// the countdown.
constexpr double kCountdownAlpha = 0.8;
constexpr double kCountdownFontSize = 64;
// saveMovie also derives the upper-case form from this ("mov" becomes "MOV") for the panel prompt
// "Save MOV" and the allowed types.
constexpr const char* kMovieExtension = "mov";
// Shown by saveMovie when the recording cannot be read or the atomic write to the chosen path
// fails.
constexpr const char* kSaveFailedMessage = "The video could not be saved.";
// Shown by recordViewDidPressFinish when there was no recorder, or no file exists at the
// recorder's path.
constexpr const char* kNotRecordedMessage = "The screen could not be recorded.";

// Every deferred block stores the hub as weak_from_this and turns it back with this. The static
// cast relies on the weak pointer always coming from a TPInteractionsActions. The result is null
// once the hub is gone, and each caller returns on null.
std::shared_ptr<TPInteractionsActions> lockHub(const std::weak_ptr<rt::Object>& weak) {
  return std::static_pointer_cast<TPInteractionsActions>(weak.lock());
}

// The digits label is the countdown view's first subview, because makeCountdown adds it first. The
// result is null for a null view, a view with no subviews, or a first subview that is not a text
// field.
std::shared_ptr<appkit::NSTextField> countdownLabel(const std::shared_ptr<appkit::NSView>& countdown) {
  if (!countdown || countdown->subviews().empty()) return nullptr;
  return std::dynamic_pointer_cast<appkit::NSTextField>(countdown->subviews().front());
}

// Resizes the label to fit the new text, then centres it again. Digits of different widths
// therefore stay in the middle. Does nothing when the countdown is already gone, since the callers
// pass a weak lock that may be null.
void showCountdownText(const std::shared_ptr<appkit::NSView>& countdown, const std::string& text) {
  auto label = countdownLabel(countdown);
  if (!label) return;
  label->setStringValue(text);
  label->sizeToFit();
  centerHorizontally(*label);
  centerVertically(*label);
}

// Builds a translucent black view over area holding one borderless, uneditable, white, centred
// label that already shows "3". The caller adds it to the scroll view and keeps it as
// countdownView.
std::shared_ptr<appkit::NSView> makeCountdown(const gfx::Rect& area) {
  auto countdown = std::make_shared<appkit::NSView>(area);
  setTdBackgroundColor(*countdown, appkit::NSColor::colorWithWhite(0, kCountdownAlpha));
  auto digits = std::make_shared<appkit::NSTextField>();
  digits->setDrawsBackground(false);
  digits->setBezeled(false);
  digits->setBordered(false);
  digits->setEditable(false);
  setTdBackgroundColor(*digits, appkit::NSColor::clearColor());
  digits->setFont(appkit::NSFont::systemFontOfSize(kCountdownFontSize));
  digits->setAlignment(appkit::NSTextAlignment::Center);
  digits->setTextColor(appkit::NSColor::whiteColor());
  countdown->addSubview(digits);
  showCountdownText(countdown, "3");
  return countdown;
}

}  // namespace

// ---- preparing ----

void TPInteractionsActions::startRecording() {
  tpProtect("-[TPInteractionsActions startRecording]", [&] {
    auto c = context();
    if (!c || recordView) return;  // one recording at a time
    countdownView.reset();  // an earlier recording's: this one has not counted down yet
    // A run already on would be toggled off by the run below.
    if (c->isRunningComponent) stopRunningComponent();
    // The flag is set before the run starts, so the run happens with recording already on.
    c->isRecordingScreen = true;
    runComponentWithHeatmapEnabled(false);
    // A shade is made only if the run really started and left a running component. Otherwise the
    // run is stopped, and recordView stays null so Start can be tried again.
    auto shade = c->isRunningComponent && runningComponent ? TPScreenRecordShadeView::createViewWithContext(c, runningComponent) : nullptr;
    if (!shade) return stopRunningComponent();
    recorderShadeView = shade;
    recordView = shade->recordView();
    // The hub becomes the bar's delegate, so the bar's Start, Restart, Finish and Close presses
    // come back to the recordViewDidPress methods below.
    recordView->setDelegate(std::static_pointer_cast<TPInteractionsActions>(shared_from_this()));
  });
}

// ---- countdown and capture ----

void TPInteractionsActions::recordViewDidPressStart(TPScreenRecordView& view, const std::shared_ptr<appkit::NSButton>&) {
  tpProtect("-[TPInteractionsActions recordView:didPressStart:]", [&] {
    auto c = context();
    auto scroll = c ? c->canvasScrollView.lock() : nullptr;
    // A press from a bar that is no longer the hub's recordView is ignored.
    if (!scroll || !runningComponent || recordView.get() != &view) return;
    // A second Start press replaces the earlier countdown instead of stacking another on top.
    if (countdownView) countdownView->removeFromSuperview();
    // The countdown covers exactly the running component, with its bounds converted into the
    // scroll view's coordinates.
    auto countdown = makeCountdown(scroll->convertRect(runningComponent->bounds(), runningComponent.get()));
    scroll->addSubview(countdown);
    countdownView = countdown;
    if (auto d = delegate()) d->actionsDidStartScreenRecording(*this);

    // Each step goes on only while this countdown is still the hub's and the
    // recording still on: closing the bar drops the countdown, so no capture
    // starts after it.
    std::weak_ptr<rt::Object> weak = weak_from_this();
    std::weak_ptr<appkit::NSView> weakCountdown = countdown;
    // Checked before every step. For example, Close pressed while "2" shows resets countdownView,
    // so hub->countdownView != countdown. Finish clears recordView and isRecordingScreen. In
    // either case the remaining steps return and no capture starts.
    auto current = [weak, weakCountdown]() -> std::shared_ptr<TPInteractionsActions> {
      auto hub = lockHub(weak);
      auto countdown = weakCountdown.lock();
      auto ctx = hub ? hub->context() : nullptr;
      if (!hub || !countdown || hub->countdownView != countdown || !hub->recordView || !ctx || !ctx->isRecordingScreen)
        return nullptr;
      return hub;
    };
    ns::RunLoop::main().after(kCountdownStep, [current, weakCountdown] {
      if (!current()) return;
      showCountdownText(weakCountdown.lock(), "2");
      ns::RunLoop::main().after(kCountdownStep, [current, weakCountdown] {
        if (!current()) return;
        showCountdownText(weakCountdown.lock(), "1");
        ns::RunLoop::main().after(kCountdownStep, [current, weakCountdown] {
          auto hub = current();
          if (!hub) return;
          tpProtect("-[TPInteractionsActions recordView:didPressStart:]_block_invoke", [&] {
            // Taken off screen before the recorder starts. countdownView itself stays set, which
            // is why startRecording resets it.
            if (auto countdown = weakCountdown.lock()) countdown->removeFromSuperview();
            auto ctx = hub->context();
            std::weak_ptr<rt::Object> weakHub = hub;
            if (auto window = ctx->relatedWindow.lock()) {
              // While capturing, the related window losing key status ends the recording as Finish
              // would, with no button. The call is queued on the main run loop rather than made
              // inside the notification callback.
              hub->windowObserver = ns::NotificationCenter::defaultCenter().addObserver(
                  appkit::NSWindowDidResignKeyNotification, window, [weakHub](const ns::Notification&) {
                    ns::RunLoop::main().async([weakHub] {
                      auto h = lockHub(weakHub);
                      if (h && h->recordView) h->recordViewDidPressFinish(*h->recordView, nullptr);
                    });
                  });
            }
            // No recorder when the screen cannot be captured: the bar runs
            // all the same and Finish then says nothing was recorded.
            hub->recorder = TPScreenRecorder::create();
            // The bar's timer runs even without a recorder.
            hub->recordView->startTimerLabel();
            // Stays a default Rect when the component or its window is missing.
            gfx::Rect crop;
            auto component = hub->runningComponent;
            if (auto window = component ? component->window() : nullptr)
              crop = window->convertRectToScreen(component->convertRectToView(component->bounds(), nullptr));
            if (hub->recorder) {
              hub->recorder->setCropRect(crop);
              hub->recorder->startRecording();
            }
          });
        });
      });
    });
  });
}

// ---- reset ----

void TPInteractionsActions::recordViewDidPressRestartComponent(TPScreenRecordView&,
                                                               const std::shared_ptr<appkit::NSButton>&) {
  tpProtect("-[TPInteractionsActions recordView:didPressRestartComponent:]", [&] {
    auto c = context();
    // Restart only applies while a component is running.
    if (!c || !c->isRunningComponent || !runningComponent) return;
    // Playback is switched off around the state reset and on again before the component runs from
    // its start.
    c->setIsPlayingAnimation(false);
    runningComponent->resetComponentState();
    c->setIsPlayingAnimation(true);
    runningComponent->runAsComponent();
  });
}

// ---- finish ----

void TPInteractionsActions::stopObservingWindow() {
  // Can be called with nothing observed. Resetting the token afterwards keeps a later call from
  // removing the same observer twice.
  if (windowObserver) ns::NotificationCenter::defaultCenter().removeObserver(*windowObserver);
  windowObserver.reset();
}

void TPInteractionsActions::recordViewDidPressFinish(TPScreenRecordView&, const std::shared_ptr<appkit::NSButton>&) {
  tpProtect("-[TPInteractionsActions recordView:didPressFinish:]", [&] {
    // Makes a second call do nothing, such as the queued resign-key Finish arriving after a button
    // press.
    if (!recordView) return;  // the recording already ended
    // The window observer goes first, so losing key status during teardown cannot queue another
    // Finish.
    stopObservingWindow();
    recordView->removeFromSuperview();
    recordView.reset();
    if (auto c = context()) c->isRecordingScreen = false;
    std::string movie;
    if (recorder) {
      // The path is read before the recorder is stopped and released, because nothing else holds
      // it afterwards.
      movie = recorder->fileURL();
      recorder->stopRecording();
      recorder.reset();
    }
    stopRunningComponent();
    if (recorderShadeView) recorderShadeView->removeFromSuperview();
    // A movie that was never made, or not completed, is not offered.
    if (movie.empty() || !ns::fileExists(movie)) return showAlert(kNotRecordedMessage);
    showVideoRecordedDialog(movie);
  });
}

void TPInteractionsActions::showVideoRecordedDialog(const std::string& movie) {
  auto c = context();
  auto mainVC = c ? c->mainVC.lock() : nullptr;
  if (!mainVC) return;
  // Scenes are registered before the storyboard lookup. Without a main controller, or a dialog of
  // the right type, the movie is neither shown nor deleted.
  registerScreenRecordScenes();
  auto storyboard = appkit::NSStoryboard::storyboardWithName(kInteractionsStoryboard);
  auto dialog = std::dynamic_pointer_cast<TPAnimationVideoRecordedController>(
      storyboard->instantiateControllerWithIdentifier(TPAnimationVideoRecordedController::kIdentifier));
  if (!dialog) return;
  std::weak_ptr<rt::Object> weak = weak_from_this();
  // The blocks live in the dialog: they hold it weakly.
  std::weak_ptr<TPAnimationVideoRecordedController> weakDialog = dialog;
  // The right-hand action dismisses the dialog and uploads. The left-hand action dismisses it and
  // saves. The hub is locked only after the dismissal.
  dialog->setPerformBlock([weak, weakDialog, movie] {
    if (auto d = weakDialog.lock()) d->dismissController(nullptr);
    if (auto hub = lockHub(weak)) hub->uploadAndShareMovie(movie);
  });
  dialog->setLeftPerformBlock([weak, weakDialog, movie] {
    if (auto d = weakDialog.lock()) d->dismissController(nullptr);
    if (auto hub = lockHub(weak)) hub->saveMovie(movie);
  });
  mainVC->presentViewControllerAsSheet(dialog);
}

// The movie goes up publicly; a link that shows it is made only once it is
// there. A failed upload is shown on the link sheet and leaves the
// component's earlier video address alone.
void TPInteractionsActions::uploadAndShareMovie(const std::string& movie) {
  tpProtect("-[TPInteractionsActions uploadAndShareMovie]", [&] {
    auto c = context();
    auto mainVC = c ? c->mainVC.lock() : nullptr;
    auto link = std::dynamic_pointer_cast<TDPresentLinkController>(instantiateShareScene("TDPresentLinkController"));
    if (!mainVC || !link) return;
    // The link sheet appears at once with its buttons disabled and its spinner running. exportCode
    // later receives the same sheet.
    mainVC->presentViewControllerAsSheet(link);
    std::weak_ptr<rt::Object> weak = weak_from_this();
    link->setCancelBlock([weak] {
      // Cancelling the sheet clears isExporting. The upload itself goes on, and its callback still
      // runs.
      if (auto hub = lockHub(weak)) hub->isExporting = false;
    });
    if (auto b = link->performButton()) b->setEnabled(false);
    if (auto b = link->dismissButton()) b->setEnabled(false);
    if (auto progress = link->progressIndicator()) {
      progress->setHidden(false);
      progress->startAnimation(nullptr);
    }
    auto client = TPAPIClient::sharedClient();
    uploadToS3WithFilePath(
        *client, movie, std::nullopt, true,
        [weak, link](const std::optional<std::string>& url, const std::optional<ns::Error>& error) {
          auto hub = lockHub(weak);
          if (!hub) return;
          tpProtect("-[TPInteractionsActions uploadAndShareMovie]_block_invoke", [&] {
            if (!url) {
              // When the upload gives neither a URL nor an error, a generic error with an empty
              // description is shown.
              link->showError(error.value_or(ns::Error::withDescription("com.zeltoapp", 0, "")));
              return;
            }
            // Stored before the export, so the exported code can use the new video address.
            if (auto ctx = hub->context(); ctx && ctx->model()) ctx->model()->videoURL = *url;
            // The export runs on a later main run-loop turn, outside the upload callback, and
            // reports into the same link sheet.
            ns::RunLoop::main().async([weak, link] {
              if (auto h = lockHub(weak)) h->exportCode(nullptr, false, true, link);
            });
          });
        });
  });
}

// Written beside the chosen file and renamed over it, so a failure leaves
// a file saved earlier whole; the recording is deleted and the saved file
// revealed only once the movie is in place.
void TPInteractionsActions::saveMovie(const std::string& movie) {
  tpProtect("-[TPInteractionsActions saveMovie]", [&] {
    auto c = context();
    auto panel = appkit::NSSavePanel::savePanel();
    std::string upper = kMovieExtension;
    for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // "mov" upper-cased gives the prompt "Save MOV", and both cases are allowed as file types.
    panel->setPrompt("Save " + upper);
    panel->setAllowedFileTypes({kMovieExtension, upper});
    panel->setNameFieldStringValue(std::string("animation.") + kMovieExtension);
    panel->setExtensionHidden(false);
    std::weak_ptr<rt::Object> weak = weak_from_this();
    panel->beginSheetModalForWindow(c ? c->relatedWindow.lock() : nullptr, [weak, panel, movie](long response) {
      auto hub = lockHub(weak);
      // Cancelling the panel, or getting no URL, returns without touching the recording, so it
      // stays on disk.
      if (!hub || response != appkit::NSModalResponseOK || !panel->URL()) return;
      tpProtect("-[TPInteractionsActions saveMovie]_block_invoke", [&] {
        const std::string& path = *panel->URL();
        // An empty movie path is not read. It falls into the failure branch like an unreadable
        // file.
        auto bytes = movie.empty() ? std::nullopt : ns::readFile(movie);
        if (!bytes || !ns::writeFileAtomically(path, *bytes)) {
          TPLogging::shared()->logError("-[TPInteractionsActions saveMovie] could not save the movie to " + path);
          return hub->showAlert(kSaveFailedMessage);
        }
        // Deleted only after the write succeeded. The saved file is then selected in its folder
        // with the workspace.
        ns::removeItem(movie);
        ns::Workspace::shared().selectFile(path, std::filesystem::path(path).parent_path().string());
      });
    });
  });
}

// ---- close ----

void TPInteractionsActions::recordViewDidPressClose(TPScreenRecordView&, const std::shared_ptr<appkit::NSButton>&) {
  tpProtect("-[TPInteractionsActions recordView:didPressClose:]", [&] {
    // Resetting countdownView makes any pending countdown steps return. Resetting recordView makes
    // a later Finish do nothing.
    if (countdownView) countdownView->removeFromSuperview();
    countdownView.reset();
    if (recordView) recordView->removeFromSuperview();
    recordView.reset();
    stopObservingWindow();
    // Closing discards the recording: unlike Finish, no dialog is shown and the file is removed.
    if (recorder) {
      // Stopped first: the file is deleted once nothing writes to it.
      std::string movie = recorder->fileURL();
      recorder->stopRecording();
      if (!movie.empty()) ns::removeItem(movie);
      recorder.reset();
    }
    if (auto c = context()) c->isRecordingScreen = false;
    // The shade goes and the run stops last, after the recording state is cleared.
    if (recorderShadeView) recorderShadeView->removeFromSuperview();
    stopRunningComponent();
  });
}

}  // namespace zelto
