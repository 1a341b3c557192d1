#include "plugin/export/export_code_controller.h"

#include <algorithm>
#include <cctype>

#include "platform/appkit/appearance.h"
#include "platform/appkit/control.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/text_field.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/export_progress_bar.h"
#include "plugin/cloud/my_exports_controller.h"
#include "plugin/cloud/page_project.h"
#include "plugin/cloud/projects.h"
#include "plugin/cloud/releases.h"
#include "plugin/cloud/sheet_support.h"
#include "plugin/cloud/signed_upload.h"
#include "plugin/export/export_code_internal.h"
#include "plugin/export/tp_export.h"
#include "plugin/export/zelto_api.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_access.h"
#include "plugin/model/app.h"
#include "plugin/model/app_document.h"
#include "plugin/model/screen.h"
#include "plugin/ui/alert.h"
#include "plugin/ui/panel_sheet_host.h"
#include "plugin/ui/thumbs_preview_view.h"

namespace zelto {

RT_DEFINE_CLASS(TDExportCodeController, TDShareController, "generateLink", "cancel", "enablePreviewAndSync:",
                "releaseGenerated:link:releaseCodeGenId:error:", "showError:", "exportCodePressed:",
                "downloadCode:releaseObject:", "promoteProgressBar:", "saveLink:toFile:completion:",
                "showError:title:", "syncAndSharePressed:", "openPressed:", "manageClicked:", "sendBugReport:",
                "emailPreviewPressed:", "pushToGitHubPressed:", "cancelPressed:", "updatePublishedLink",
                "appUpdated:")

namespace {

constexpr double kResultDelaySeconds = 2;
constexpr double kHandoffSyncDelaySeconds = 2;
constexpr double kSuccessImageSeconds = 3;
constexpr double kDismissButtonSeconds = 1;
constexpr double kSheetGrey = 236.0 / 255.0;

std::optional<std::string> valueText(const rt::Value& value) {
  if (value.isString()) return value.string();
  return objectIdText(value);
}

// The screens' thumbnail file names, in screen order.
std::vector<std::string> thumbnailNames(const TDModelApp& app) {
  std::vector<std::string> names;
  for (const auto& screen : app.screens) {
    if (!screen || !screen->thumbLocalPath) continue;
    const std::string& path = *screen->thumbLocalPath;
    auto slash = path.find_last_of('/');
    names.push_back(slash == std::string::npos ? path : path.substr(slash + 1));
  }
  return names;
}

// A link without a scheme is shown as a web address; the stored link keeps
// what the server sent.
std::string linkForDisplay(const std::string& link) {
  std::string lower = link;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.rfind("http", 0) == 0 ? link : "http://" + link;
}

}  // namespace

void registerExportCodeScenes() {
  appkit::NSStoryboard::registerController(kZeltoPluginStoryboard, kExportCodeControllerIdentifier,
                                           [] { return std::make_shared<TDExportCodeController>(); });
  appkit::NSStoryboard::registerController(kZeltoPluginStoryboard, kEmailPreviewControllerIdentifier,
                                           [] { return std::make_shared<TDEmailPreviewController>(); });
}

namespace {
// Openers that ask the storyboard by identifier find the scene from load on.
[[maybe_unused]] const bool kScenesRegistered = (registerExportCodeScenes(), true);
}  // namespace

std::shared_ptr<TDExportCodeController> instantiateExportCodeController() {
  return tpProtect("instantiateExportCodeController", std::shared_ptr<TDExportCodeController>(), [] {
    registerExportCodeScenes();
    auto storyboard = appkit::NSStoryboard::storyboardWithName(kZeltoPluginStoryboard);
    auto sheet = std::dynamic_pointer_cast<TDExportCodeController>(
        storyboard->instantiateControllerWithIdentifier(kExportCodeControllerIdentifier));
    if (sheet) sheet->setStoryboard(storyboard);
    return sheet;
  });
}

TDExportCodeController::TDExportCodeController() {
  const std::pair<const char*, void (TDExportCodeController::*)(const rt::ObjectPtr&)> actions[] = {
      {"exportCodePressed:", &TDExportCodeController::exportCodePressed},
      {"syncAndSharePressed:", &TDExportCodeController::syncAndSharePressed},
      {"openPressed:", &TDExportCodeController::openPressed},
      {"manageClicked:", &TDExportCodeController::manageClicked},
      {"sendBugReport:", &TDExportCodeController::sendBugReport},
      {"emailPreviewPressed:", &TDExportCodeController::emailPreviewPressed},
      {"pushToGitHubPressed:", &TDExportCodeController::pushToGitHubPressed},
      {"cancelPressed:", &TDExportCodeController::cancelPressed},
      {"helpPressed:", &TDExportCodeController::helpPressed},
  };
  for (const auto& [action, method] : actions)
    setActionHandler(action, [this, method = method](const rt::ObjectPtr& sender) { (this->*method)(sender); });
}

TDExportCodeController::~TDExportCodeController() {
  if (appsObserver_) ns::NotificationCenter::defaultCenter().removeObserver(appsObserver_);
  if (downloadTimer_) downloadTimer_->invalidate();
}

std::shared_ptr<TDExportCodeController> TDExportCodeController::self() {
  return std::static_pointer_cast<TDExportCodeController>(shared_from_this());
}

void TDExportCodeController::addControls(appkit::NSView& root) {
  auto target = shared_from_this();
  root.setFrame({0, 0, 560, 420});
  titleLabel_ = addSheetLabel(root, {20, 380, 520, 24});
  disclaimerLabel_ = addSheetLabel(root, {20, 176, 520, 18});
  auto scroll = std::make_shared<appkit::NSScrollView>(gfx::Rect{20, 260, 520, 110});
  auto strip = std::make_shared<TPThumbsPreviewView>(gfx::Rect{0, 0, 520, 110});
  strip->setContainingScrollView(scroll);
  scroll->setDocumentView(strip);
  root.addSubview(scroll);
  thumbsPreviewView_ = strip;
  syncAndShareButton_ = addSheetButton(root, "Sync & Share", target, "syncAndSharePressed:", {20, 60, 120, 28});
  manageButton_ = addSheetButton(root, "Publish", target, "manageClicked:", {150, 60, 100, 28});
  exportCodeButton_ = addSheetButton(root, "Export Code", target, "exportCodePressed:", {260, 60, 110, 28});
  pushToGitButton_ = addSheetButton(root, "Push to GitHub", target, "pushToGitHubPressed:", {380, 60, 120, 28});
  emailPreviewButton_ = addSheetButton(root, "Email Preview", target, "emailPreviewPressed:", {20, 100, 120, 28});
  addSheetButton(root, "Feedback", target, "sendBugReport:", {20, 16, 90, 28});
  if (auto cancel = cancelButton()) cancel->setAction("cancelPressed:");
  if (auto perform = performButton()) {
    perform->setTitle("Open");
    perform->setAction("openPressed:");
    openButton_ = perform;
  }
  // Controls are found by their outlet names (scenarios, accessibility).
  const std::pair<const char*, std::shared_ptr<appkit::NSView>> outlets[] = {
      {"titleLabel", titleLabel()},           {"disclaimerLabel", disclaimerLabel()},
      {"textField", textField()},             {"shareButton", shareButton()},
      {"syncAndShareButton", syncAndShareButton()}, {"manageButton", manageButton()},
      {"exportCodeButton", exportCodeButton()}, {"pushToGitButton", pushToGitButton()},
      {"emailPreviewButton", emailPreviewButton()}, {"cancelButton", cancelButton()},
      {"dismissButton", dismissButton()},     {"performButton", performButton()},
      {"statusLabel", statusLabel()},         {"errorLabel", errorLabel()},
  };
  for (const auto& [name, outlet] : outlets)
    if (outlet) outlet->setIdentifier(name);
}

// ---- view life cycle ----

void TDExportCodeController::showUploadLook() {
  setShown(textField(), false);
  setShown(shareButton(), false);
  setShown(disclaimerLabel(), false);
  setShown(progressIndicator(), true);
  setShown(statusLabel(), true);
  if (auto status = statusLabel()) status->setStringValue("Uploading...");
  spin(progressIndicator(), true);
}

void TDExportCodeController::viewDidLoad() {
  TDShareController::viewDidLoad();
  tpProtect("-[TDExportCodeController viewDidLoad]", [&] {
    setShown(requireLoginCheckbox(), false);
    setShown(manageAccessButton(), false);
    setShown(syncAndShareButton(), false);
    showUploadLook();
    setUsable(pushToGitButton(), false, true);
    setUsable(emailPreviewButton(), false, true);
    setUsable(dismissButton(), false, false);
    setUsable(performButton(), false, false);
    if (auto sync = syncAndShareButton()) sync->setAppearance(view()->appearance());
    if (auto strip = thumbsPreviewView(); strip && document() && document()->appModel)
      if (auto thumbs = document()->pathToThumbsLibrary())
        strip->loadImagesInPath(*thumbs, thumbnailNames(*document()->appModel));
    std::weak_ptr<TDExportCodeController> weak = self();
    appsObserver_ = ns::NotificationCenter::defaultCenter().addObserver(
        kTDDidChangeApps, nullptr, [weak](const ns::Notification&) {
          if (auto sheet = weak.lock()) sheet->appUpdated();
        });
  });
}

void TDExportCodeController::viewWillAppear() {
  tpProtect("-[TDExportCodeController viewWillAppear]", [&] {
    view()->setWantsLayer(true);
    if (auto layer = view()->layer()) layer->backgroundColor = gfx::Color{kSheetGrey, kSheetGrey, kSheetGrey, 1};
    if (isHandoff_) {
      if (auto title = titleLabel()) title->setStringValue("Your Specs are Ready");
      if (auto sync = syncAndShareButton()) sync->setTitle("Share");
    } else if (auto title = titleLabel()) {
      title->setStringValue("Your Prototype Draft is Ready");
    }
  });
}

void TDExportCodeController::viewWillDisappear() {
  tpProtect("-[TDExportCodeController viewWillDisappear]", [&] { enablePreviewAndSync(true); });
}

// ---- upload ----

void TDExportCodeController::enablePreviewAndSync(bool enabled) {
  if (enableUploadButtons_) enableUploadButtons_(enabled);
}

void TDExportCodeController::cancel() {
  tpProtect("-[TDExportCodeController cancel]", [&] {
    cancelled_ = true;
    enablePreviewAndSync(true);
  });
}

void TDExportCodeController::generateLink() {
  tpProtect("-[TDExportCodeController generateLink]", [&] {
    cancelled_ = false;
    didPublish_ = false;
    view();  // the outlets below exist once the view is loaded
    showUploadLook();
    setUsable(pushToGitButton(), false, true);
    setUsable(dismissButton(), false, false);
    setUsable(emailPreviewButton(), false, true);
    setShown(resultImageView(), false);
    setShown(resultLabel(), false);
    auto failed = std::make_shared<bool>(false);
    auto captured = document();
    enablePreviewAndSync(false);
    if (!captured || !captured->appModel) return;
    std::weak_ptr<TDExportCodeController> weak = self();
    createReleaseForApp(*TPAPIClient::sharedClient(), captured->appModel, captured->pathToAssetsLibrary(), platform_,
                        projectId_.value_or(""), projectName_,
                        [weak, failed, captured](const rt::Value& release, const std::optional<ns::Error>& error) {
                          if (auto sheet = weak.lock()) sheet->releaseCompleted(release, error, failed, captured);
                        });
  });
}

void TDExportCodeController::releaseCompleted(const rt::Value& release, const std::optional<ns::Error>& error,
                                              const std::shared_ptr<bool>& failed,
                                              const std::shared_ptr<TDAppDocument>& captured) {
  tpProtect("-[TDExportCodeController generateLink]_block_invoke", [&] {
    enablePreviewAndSync(true);
    if (*failed) return;
    const auto& links = captured->appModel->links;
    if (!error) {
      setTp_pageProjectLastDraft(TPHostAccess::currentPage(), links ? links->lastCodeStarlaneReleaseLink : std::nullopt);
      TPExport::cacheDocWithThumbsLinks(*captured);
    } else {
      *failed = true;
    }
    std::weak_ptr<TDExportCodeController> weak = self();
    if (isHandoff_ && !release.isNull()) {
      std::string step = projectName_ ? "[" + *projectName_ + "] Syncing to Project..." : "Syncing to Project...";
      ns::NotificationCenter::defaultCenter().post(kNotificationUploadProgressUpdate, nullptr,
                                                   rt::Value::dictOf({{"step", step}}));
      enablePreviewAndSync(false);
      afterDelay(kHandoffSyncDelaySeconds, [weak, release, captured] {
        auto sheet = weak.lock();
        // A cancelled flow must not make this release the project's specs.
        if (!sheet || sheet->cancelled_) return;
        sheet->syncHandoff(release, captured);
      });
      return;
    }
    afterDelay(downloadCodeAction_ ? 0 : kResultDelaySeconds, [weak, release, error, captured] {
      auto sheet = weak.lock();
      if (!sheet || sheet->cancelled_ || sheet->document() != captured) return;
      const auto& links = captured->appModel->links;
      sheet->releaseGenerated(release, links ? links->lastCodeStarlaneReleaseLink : std::nullopt,
                              links ? links->lastCodeExportID : std::nullopt, error);
    });
  });
}

void TDExportCodeController::syncHandoff(const rt::Value& release, const std::shared_ptr<TDAppDocument>& captured) {
  std::weak_ptr<TDExportCodeController> weak = self();
  syncRelease(*TPAPIClient::sharedClient(), release,
              [weak, release, captured](const rt::Value& reply, const std::optional<ns::Error>& error) {
                auto sheet = weak.lock();
                if (!sheet) return;
                tpProtect("-[TDExportCodeController syncRelease]_block_invoke", [&] {
                  sheet->enablePreviewAndSync(true);
                  if (sheet->cancelled_ || sheet->document() != captured) return;
                  sheet->didSync_ = true;
                  std::string link;
                  if (auto url = reply["project_url"]; url.isString())
                    link = url.string();
                  else
                    link = webAppAddress("/#/p/" + valueText(reply["short_id"]).value_or(""));
                  sheet->codeGenURL_ = link;
                  sheet->shareURL_ = link + "?share=1";
                  const auto& links = captured->appModel->links;
                  sheet->releaseGenerated(release, link, links ? links->lastCodeExportID : std::nullopt, error);
                });
              });
}

// ---- result ----

void TDExportCodeController::presentFromPanel() {
  if (presentingViewController()) return;
  if (auto presenter = panelSheetPresenter(presentingPanelController())) presenter->presentViewControllerAsSheet(self());
}

std::shared_ptr<TPExportProgressBar> TDExportCodeController::panelProgressBar() {
  return TPExportProgressBar::barForWindow(panelWindow(presentingPanelController()));
}

std::string TDExportCodeController::resultTitle(const rt::Value& releaseObj) const {
  if (isHandoff_) return projectName_ ? "'" + *projectName_ + "' - Specs Ready" : "Your Specs are Ready";
  std::string revision;
  if (auto number = valueText(releaseObj["revision_number"])) revision = " v" + *number;
  return projectName_ ? "'" + *projectName_ + "' - Draft" + revision + " Ready" : "Prototype Draft" + revision + " Ready";
}

void TDExportCodeController::releaseGenerated(const rt::Value& releaseObj, const std::optional<std::string>& link,
                                              const std::optional<std::string>& codeGenId,
                                              const std::optional<ns::Error>& error) {
  tpProtect("-[TDExportCodeController releaseGenerated:link:releaseCodeGenId:error:]", [&] {
    if (!error && downloadCodeAction_) {
      downloadCode(codeGenId, releaseObj);
      return;
    }
    presentFromPanel();
    if (auto bar = panelProgressBar()) bar->hide();
    if (error) {
      showError(error);
      return;
    }
    if (auto title = titleLabel()) title->setStringValue(resultTitle(releaseObj));
    setShown(cancelButton(), false);
    showResultImage(resultImageView(), kSuccessImage);
    if (auto disclaimer = disclaimerLabel()) disclaimer->setStringValue("");
    if (auto field = textField()) field->setStringValue(linkForDisplay(link.value_or("")));
    setReleaseObj(releaseObj);
    setReleaseCodeGenId(codeGenId);
    setShown(textField(), true);
    setShown(shareButton(), true);
    setShown(disclaimerLabel(), true);
    spin(progressIndicator(), false);
    setShown(statusLabel(), false);
    setUsable(pushToGitButton(), true, true);
    setUsable(dismissButton(), true, true);
    setUsable(performButton(), true, true);
    setShown(syncAndShareButton(), true);
    ns::UserDefaults::standard().setObject(kLastPreviewURLDefault, rt::Value(link.value_or("")));
    codeGenURL_ = link;
    std::weak_ptr<TDExportCodeController> weak = self();
    afterDelay(kSuccessImageSeconds, [weak] {
      if (auto sheet = weak.lock()) setShown(sheet->resultImageView(), false);
    });
  });
}

void TDExportCodeController::showError(const std::optional<ns::Error>& error) {
  std::weak_ptr<TDExportCodeController> weak = self();
  ns::RunLoop::main().async([weak, error] {
    auto sheet = weak.lock();
    if (!sheet) return;
    tpProtect("-[TDExportCodeController showError:]_block_invoke", [&] {
      if (auto title = sheet->titleLabel())
        title->setStringValue(sheet->isHandoff_ ? "Failed to Sync Specs" : "Failed to Create Draft");
      std::string text = "Upload Failed.";
      if (error) {
        const rt::Value& description = error->userInfo[ns::kLocalizedDescriptionKey];
        if (description.isString() && !description.string().empty())
          text = "Upload failed:\n" + description.string();
        logSheetError(*error, "-[TDExportCodeController showError:]", __LINE__);
      }
      if (auto label = sheet->errorLabel()) {
        label->setStringValue(text);
        label->setHidden(false);
      }
      setShown(sheet->cancelButton(), false);
      setUsable(sheet->dismissButton(), true, false);
      setUsable(sheet->performButton(), true, false);
      setUsable(sheet->emailPreviewButton(), true, false);
      showFailureText(sheet->resultLabel(), "Upload Failed.");
      showResultImage(sheet->resultImageView(), kFailureImage);
      spin(sheet->progressIndicator(), false);
    });
  });
  afterDelay(kDismissButtonSeconds, [weak] {
    if (auto sheet = weak.lock()) setShown(sheet->dismissButton(), true);
  });
}

void logSheetError(const ns::Error& error, const char* method, int line) {
  TPLogging::shared()->logErrorWithNSError(error, std::string(method) + " " + std::to_string(line));
}

}  // namespace zelto
