// The code package download of the upload sheet: generation on the server,
// the save panel, the background download and the closing alert.
#include <algorithm>

#include "platform/appkit/alert.h"
#include "platform/appkit/file_panels.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/text_field.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_session.h"
#include "platform/foundation/workspace.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/export_progress_bar.h"
#include "plugin/cloud/first_generation.h"
#include "plugin/cloud/login_controller.h"
#include "plugin/export/export_code_controller.h"
#include "plugin/export/export_code_internal.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/url_utils.h"
#include "plugin/export/tp_export.h"
#include "plugin/ui/alert.h"
#include "plugin/ui/panel_sheet_host.h"

namespace zelto {

namespace {

// Preparing ticks every 0.3 s and eases toward 100; downloading ticks every 0.2 s with a fixed
// step of 3, so from 5 the bar reaches 100 after 32 ticks, about 6.4 s.
constexpr double kPreparingTickSeconds = 0.3;
constexpr double kDownloadingTickSeconds = 0.2;
constexpr double kDownloadingStep = 3;
constexpr double kStartValue = 5;
constexpr double kFullValue = 100;
// A generated package is small; a stalled transfer must not hang the flow.
constexpr double kDownloadTimeLimitSeconds = 600;
// The response size cap handed to the request: 1 << 30 bytes, that is 1 GiB.
constexpr std::size_t kMaxPackageBytes = 1u << 30;
constexpr const char* kCouldNotDownload = "Could not download code.";

// The generic failure, code 500: used when the server answers with no link and no error, when the
// link is refused, or when the response is not a usable package.
ns::Error downloadError() { return ns::Error::withDescription(kSingleLayerErrorDomain, 500, kCouldNotDownload); }

// The name the save panel proposes: the link's last component, up to its
// first "?".
std::string proposedFileName(const std::string& link) {
  std::string name = link;
  while (!name.empty() && name.back() == '/') name.pop_back();
  if (auto slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
  if (auto query = name.find('?'); query != std::string::npos) name = name.substr(0, query);
  return name;
}

// The folder for "Show in Finder": "/Users/a/pkg.zip" gives "/Users/a", "/pkg.zip" keeps the root
// "/", and a path with no slash gives an empty string.
std::string parentFolder(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

// A null bar is ignored; the text changes only when both a field and a label exist, so passing
// nullopt moves the indicator alone.
void setBar(const std::shared_ptr<TPExportProgressBar>& bar, const std::optional<std::string>& label, double value) {
  if (!bar) return;
  if (auto field = bar->label(); field && label) field->setStringValue(*label);
  if (auto indicator = bar->progressIndicator()) indicator->setDoubleValue(value);
}

}  // namespace

// The old timer is invalidated before it is replaced, so at most one progress timer ticks; nullptr
// just stops it.
void TDExportCodeController::setDownloadTimer(std::shared_ptr<ns::Timer> timer) {
  if (downloadTimer_) downloadTimer_->invalidate();
  downloadTimer_ = std::move(timer);
}

void TDExportCodeController::promoteProgressBar(const rt::Value& userInfo) {
  tpProtect("-[TDExportCodeController promoteProgressBar:]", [&] {
    auto bar = std::dynamic_pointer_cast<TPExportProgressBar>(userInfo["progressBar"].object());
    auto indicator = bar ? bar->progressIndicator() : nullptr;
    if (!indicator) return;
    double value = indicator->doubleValue();
    const rt::Value& step = userInfo["step"];
    // With no step, each tick adds a hundredth of what is left: 0.95 at 5, 0.1 at 90, so the bar
    // slows and stays below 100; the min caps fixed steps at 100.
    float increment = step.isNumber() ? static_cast<float>(step.doubleValue()) : static_cast<float>((100 - value) / 100);
    indicator->setDoubleValue(std::min(kFullValue, value + increment));
  });
}

void TDExportCodeController::exportCodePressed(const rt::ObjectPtr& sender) {
  tpProtect("-[TDExportCodeController exportCodePressed:]", [&] {
    // A signed-out or anonymous user gets the login sheet first; after a successful login the same
    // press is replayed, unless the controller is gone by then.
    if (!TPAPIClient::sharedClient()->isLoggedInNotAnonymous()) {
      auto login = std::dynamic_pointer_cast<TPLoginController>(TPLoginController::instantiateScene("TPLoginController"));
      if (!login) return;
      std::weak_ptr<TDExportCodeController> weak = self();
      login->setPostSuccessfullLoginBlock([weak, sender] {
        if (auto sheet = weak.lock()) sheet->exportCodePressed(sender);
      });
      presentViewControllerAsSheet(login);
      return;
    }
    TPLogging::shared()->logMixpanelEvent("Export.Code.Pressed");
    downloadCode(releaseCodeGenId(), releaseObj());
  });
}

void TDExportCodeController::downloadCode(const std::optional<std::string>& codeGenId, const rt::Value&) {
  tpProtect("-[TDExportCodeController downloadCode:releaseObject:]", [&] {
    auto bar = panelProgressBar();
    setBar(bar, "Preparing Code Package", kStartValue);
    if (bar && !bar->superview()) bar->show();
    rt::Value userInfo = rt::Value::dictOf({{"progressBar", rt::Value(bar)}});
    // The user info has no step, so progress eases while the server prepares the package.
    setDownloadTimer(ns::RunLoop::main().scheduleTimer(
        kPreparingTickSeconds, true, [userInfo](ns::Timer&) { promoteProgressBar(userInfo); }));
    // The upload sheet is dismissed during the download; this flag travels through the later
    // callbacks so the sheet comes back after the save panel is cancelled or the transfer ends.
    bool sheetWasShown = false;
    if (presentingViewController()) {
      appkit::NSViewController::dismissController(nullptr);
      sheetWasShown = true;
    }
    // The document active at the start; the server's answer is dropped if another document is
    // active when it arrives.
    auto captured = document();
    enablePreviewAndSync(false);
    std::weak_ptr<TDExportCodeController> weak = self();
    // A missing id is sent as an empty string; the callback holds only a weak reference, so a
    // destroyed controller ignores the answer.
    generateWebCode(*TPAPIClient::sharedClient(), codeGenId.value_or(""), emailCode_,
                    [weak, bar, sheetWasShown, captured](const std::optional<std::string>& link,
                                                         const std::optional<ns::Error>& error) {
                      if (auto sheet = weak.lock()) sheet->downloadAnswered(link, error, bar, sheetWasShown, captured);
                    });
  });
}

void TDExportCodeController::downloadAnswered(const std::optional<std::string>& link,
                                              const std::optional<ns::Error>& error,
                                              const std::shared_ptr<TPExportProgressBar>& bar, bool sheetWasShown,
                                              const std::shared_ptr<TDAppDocument>& captured) {
  tpProtect("-[TDExportCodeController downloadCode:releaseObject:]_block_invoke", [&] {
    enablePreviewAndSync(true);
    setDownloadTimer(nullptr);
    setBar(bar, std::nullopt, kFullValue);
    // Preview, sync, timer and bar are reset before this check, so they are restored even for an
    // answer meant for another document.
    if (document() != captured) return;
    // An error wins over a link; with neither, the generic error is shown and logged.
    if (error || !link) {
      if (bar) bar->hide();
      ns::Error shown = error.value_or(downloadError());
      showError(shown.localizedDescription(), "Export Code Failed");
      logSheetError(shown, "-[TDExportCodeController downloadCode:releaseObject:]_block_invoke", __LINE__);
      return;
    }
    auto panel = appkit::NSSavePanel::savePanel();
    panel->setPrompt(emailCode_ ? "Save Email HTML" : "Save Code Package");
    panel->setAllowedFileTypes(emailCode_ ? std::vector<std::string>{"html", "HTML"}
                                          : std::vector<std::string>{"zip", "ZIP"});
    panel->setNameFieldStringValue(proposedFileName(*link));
    panel->setExtensionHidden(false);
    std::weak_ptr<TDExportCodeController> weak = self();
    panel->beginSheetModalForWindow(
        panelWindow(presentingPanelController()), [weak, panel, link = *link, bar, sheetWasShown](long response) {
          auto sheet = weak.lock();
          if (!sheet) return;
          // Only OK with a chosen URL goes on to the download; otherwise the bar hides and the
          // dismissed sheet is presented again.
          if (response == appkit::NSModalResponseOK && panel->URL()) {
            sheet->saveChosen(link, *panel->URL(), bar, sheetWasShown);
            return;
          }
          if (bar) bar->hide();
          if (sheetWasShown) sheet->presentFromPanel();
        });
  });
}

void TDExportCodeController::saveChosen(const std::string& link, const std::string& path,
                                        const std::shared_ptr<TPExportProgressBar>& bar, bool sheetWasShown) {
  // The bar restarts at 5 for the transfer, now with a fixed step of 3 per tick.
  setBar(bar, emailCode_ ? "Downloading Email Code" : "Downloading Code Package", kStartValue);
  rt::Value userInfo = rt::Value::dictOf(
      {{"progressBar", rt::Value(bar)}, {"step", kDownloadingStep}});
  setDownloadTimer(ns::RunLoop::main().scheduleTimer(kDownloadingTickSeconds, true,
                                                     [userInfo](ns::Timer&) { promoteProgressBar(userInfo); }));
  std::weak_ptr<TDExportCodeController> weak = self();
  saveLink(link, path, [weak, path, bar, sheetWasShown](const std::optional<ns::Error>& error) {
    auto sheet = weak.lock();
    if (!sheet) return;
    tpProtect("-[TDExportCodeController saveLink:toFile:completion:]_block_invoke", [&] {
      sheet->setDownloadTimer(nullptr);
      setBar(bar, std::nullopt, kFullValue);
      if (bar) bar->hide();
      if (error) {
        sheet->showError(error->localizedDescription(), "Download Failed");
        logSheetError(*error, "-[TDExportCodeController saveLink:toFile:completion:]_block_invoke", __LINE__);
      } else {
        auto alert = std::make_shared<appkit::NSAlert>();
        alert->setIcon("osx_icon_forApp");
        alert->setMessageText("Code download completed");
        alert->addButtonWithTitle("Show in Finder");
        alert->addButtonWithTitle("Dismiss");
        // Any answer other than the second button ("Dismiss") reveals the saved file in its
        // folder.
        alert->beginSheetModalForWindow(panelWindow(sheet->presentingPanelController()), [path](long response) {
          if (response != appkit::NSAlertSecondButtonReturn) ns::Workspace::shared().selectFile(path, parentFolder(path));
        });
      }
      // Both on error and on success, the sheet comes back if it was dismissed for the download.
      if (sheetWasShown) sheet->presentFromPanel();
    });
  });
}

void TDExportCodeController::saveLink(const std::string& link, const std::string& path, SaveCompletion completion) {
  TPLogging::shared()->logMixpanelEvent("Export.Code.Saved");
  // The request is synchronous, so it runs on a global queue rather than on the main thread.
  ns::dispatchGlobal([link, path, completion = std::move(completion)] {
    std::optional<ns::Error> error;
    // The server hands out the address: nothing but https leaves this
    // machine, and no other scheme (a file, say) is read.
    if (!isHTTPSOrLoopback(link)) {
      error = downloadError();
    } else {
      ns::URLRequest request;
      request.url = link;
      request.timeoutSeconds = kDownloadTimeLimitSeconds;
      request.redirects = ns::RedirectPolicy::SameOrigin;
      request.maxResponseBytes = kMaxPackageBytes;
      ns::URLResult result = ns::URLSession::shared().sendSynchronous(request, kDownloadTimeLimitSeconds);
      // A response counts only with no transport error, a non-empty body and a status below 300; a
      // 404 with an HTML body, for example, yields the generic error.
      bool good = !result.error && result.data && !result.data->empty() && result.response &&
                  result.response->statusCode < 300;
      // Precedence: the transport error as is, then the generic error, then a write failure with
      // code 513 naming the path.
      if (result.error)
        error = result.error;
      else if (!good)
        error = downloadError();
      else if (!ns::writeFileAtomically(path, *result.data))
        error = ns::Error::withDescription("NSCocoaErrorDomain", 513,
                                           "The file couldn't be saved at " + path + ".");
    }
    // The completion always runs on the main run loop, also when the link was refused; an empty
    // completion is skipped.
    ns::RunLoop::main().async([completion, error] {
      if (completion) completion(error);
    });
  });
}

void TDExportCodeController::showError(const std::string& message, const std::string& title) {
  tpProtect("-[TDExportCodeController showError:title:]", [&] {
    TPAlert::showErrorInVC(panelSheetPresenter(presentingPanelController()), message, title);
  });
}

}  // namespace zelto
