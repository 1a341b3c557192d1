// Scenario verbs of the upload-and-link sheet and the export progress bar
// (the sheet's buttons are pressed with `press` by their outlet names):
//   sheet {path?}                  the upload sheet of the current window's
//                                  panel: title, link field, status, error
//                                  and result labels, the shown buttons
//                                  with whether each is enabled, the
//                                  thumbnails its strip shows; with a path,
//                                  also its picture as a PNG there
//   cancel-upload                  presses the shown progress bar's cancel
//   progress-bar                   the window's bar: label, value, shown
//   wait-bar {label}               runs in real time (at most 30 s) until the
//                                  window's bar's label ends with that text;
//                                  prints every label it read on the way
//   wait-file {path}               runs in real time (at most 30 s) until
//                                  the file is in the output folder
//   choose-project {project?, new?, cancel?}   answers the project chooser
//                                  on the window: picks the project of that
//                                  name and presses its action, or asks for
//                                  a new project, or cancels
//   new-project {name?, cancel?}   answers the new-project sheet: creates
//                                  the project (under that name when given)
//                                  or cancels
//   save-panel {path | cancel}     queues the answer of the next save panel:
//                                  that path (in the output folder when
//                                  relative) or a cancel
//   sign-up {email, password}      signs the plug-in's user up on the cloud
//   cloud-release {path, code?}    what the cloud holds for the current
//                                  page's project: its release count and the
//                                  newest release (version, file names, the
//                                  MD5 of each screen thumbnail it serves);
//                                  its model and assets are saved as
//                                  <path>-model.json and <path>-assets.zip
//                                  and, with `code`, its code package as
//                                  <path>-code.zip; also the thumbnail
//                                  addresses the re-saved package keeps, the
//                                  page's draft link and the last preview
//                                  address
#include "apps/zelto-sim/panel_scene.h"
#include "apps/zelto-sim/steps.h"
#include "platform/appkit/control.h"
#include "platform/appkit/file_panels.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/menu_popup.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_session.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/image_io.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/export_progress_bar.h"
#include "plugin/cloud/new_project_controller.h"
#include "plugin/cloud/page_project.h"
#include "plugin/cloud/select_project_controller.h"
#include "plugin/cloud/user.h"
#include "plugin/export/export_code_controller.h"
#include "plugin/export/tp_export.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/host/host_access.h"
#include "plugin/host/host_views.h"
#include "plugin/model/app.h"
#include "plugin/model/app_document.h"
#include "plugin/model/view.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/ui/panel_sheet_host.h"
#include "plugin/ui/thumbs_preview_view.h"

namespace zelto::sim {
namespace {

std::shared_ptr<TDExportCodeController> uploadSheet(Scene& scene) {
  auto panel = TPPanelController::panelForWindow(scene.document()->window());
  auto presenter = panelSheetPresenter(panel);
  if (!presenter) return nullptr;
  for (const auto& shown : presenter->presentedViewControllers())
    if (auto sheet = std::dynamic_pointer_cast<TDExportCodeController>(shown)) return sheet;
  return nullptr;
}

std::string text(const std::shared_ptr<appkit::NSTextField>& field) {
  return field && !field->isHidden() ? field->stringValue() : std::string();
}

std::int64_t thumbnailCount(const TDExportCodeController& sheet) {
  auto strip = sheet.thumbsPreviewView();
  return strip && !strip->isHidden() ? static_cast<std::int64_t>(strip->imageViews().size()) : 0;
}

void sheet(Scene& scene, const rt::Value& step) {
  auto sheet = uploadSheet(scene);
  if (!sheet) {
    scene.trace().emit("sheet", rt::Value::dictOf({{"shown", false}}));
    return;
  }
  // The strip reads its pictures off the main thread: what it shows is
  // what it has once they are in.
  if (auto strip = sheet->thumbsPreviewView())
    ns::RunLoop::main().runUntil([&] { return !strip->isLoading(); }, 10);
  rt::Value buttons = rt::Value::Dictionary{};
  for (const auto& button : {sheet->shareButton(), sheet->syncAndShareButton(), sheet->manageButton(),
                             sheet->exportCodeButton(), sheet->pushToGitButton(), sheet->emailPreviewButton(),
                             sheet->cancelButton(), sheet->dismissButton(), sheet->performButton()})
    if (button && !button->isHidden()) buttons.set(button->identifier(), button->isEnabled());
  // The sheet's own window: the document window's picture leaves sheets out.
  if (step["path"].isString()) {
    auto window = sheet->view() ? sheet->view()->window() : nullptr;
    if (!window || !gfx::writePNG(window->snapshot(), scene.outputPath(step)))
      throw rt::Exception("cannot take the sheet's picture");
  }
  scene.trace().emit("sheet", rt::Value::dictOf({{"shown", true},
                                                 {"title", text(sheet->titleLabel())},
                                                 {"link", text(sheet->textField())},
                                                 {"status", text(sheet->statusLabel())},
                                                 {"error", text(sheet->errorLabel())},
                                                 {"result", text(sheet->resultLabel())},
                                                 {"buttons", buttons},
                                                 {"thumbnails", thumbnailCount(*sheet)}}));
}

// The bar on the window now; asking the bar class for it would make one.
std::shared_ptr<TPExportProgressBar> progressBar(Scene& scene) {
  auto window = scene.document()->window();
  return std::dynamic_pointer_cast<TPExportProgressBar>(
      findViewOfClass(&TPExportProgressBar::staticClass(), window ? window->contentView() : nullptr));
}

void cancelUpload(Scene& scene, const rt::Value&) {
  auto bar = progressBar(scene);
  if (!bar) throw rt::Exception("no progress bar is shown");
  bar->hidePressed(nullptr);
  ns::RunLoop::main().runUntilIdle();
  scene.trace().emit("cancel-upload");
}

void printProgressBar(Scene& scene, const rt::Value&) {
  auto bar = progressBar(scene);
  if (!bar) {
    scene.trace().emit("progress-bar", rt::Value::dictOf({{"shown", false}}));
    return;
  }
  auto indicator = bar->progressIndicator();
  scene.trace().emit("progress-bar",
                     rt::Value::dictOf({{"label", bar->label() ? bar->label()->stringValue() : std::string()},
                                        {"value", indicator ? indicator->doubleValue() : 0.0},
                                        {"shown", bar->superview() != nullptr && !bar->isHidden()}}));
}

constexpr double kNetworkWaitSeconds = 30;

void waitBar(Scene& scene, const rt::Value& step) {
  const std::string wanted = step["label"].string();
  rt::Value::Array labels;
  auto reads = [&] {
    auto bar = progressBar(scene);
    std::string label = bar && bar->label() ? bar->label()->stringValue() : std::string();
    if (!label.empty() && (labels.empty() || labels.back().string() != label)) labels.push_back(label);
    return label.ends_with(wanted);
  };
  const bool reached = ns::RunLoop::main().runUntil(reads, kNetworkWaitSeconds);
  scene.trace().emit("wait-bar", rt::Value::dictOf({{"labels", labels}, {"reached", reached}}));
  if (!reached) throw rt::Exception("the bar never read \"" + wanted + "\"");
}

void waitFile(Scene& scene, const rt::Value& step) {
  const std::string path = scene.outputPath(step);
  if (!ns::RunLoop::main().runUntil([&] { return ns::fileExists(path); }, kNetworkWaitSeconds))
    throw rt::Exception("no file arrived at " + path);
  settle();
  scene.trace().emit("wait-file", rt::Value::dictOf({{"path", step["path"]}}));
}

// The controller of a sheet on the current window, as `T`: sheets open on
// sheets (the new-project sheet over the chooser), so the chain is walked.
template <class T>
std::shared_ptr<T> shownSheet(Scene& scene) {
  for (auto window = scene.document()->window()->attachedSheet(); window; window = window->attachedSheet())
    if (auto controller = std::dynamic_pointer_cast<T>(window->contentViewController())) return controller;
  return nullptr;
}

template <class T>
std::shared_ptr<T> windowSheet(Scene& scene, const char* what) {
  if (auto controller = shownSheet<T>(scene)) return controller;
  throw rt::Exception(std::string("no ") + what + " is shown");
}

void pressButton(const std::shared_ptr<appkit::NSButton>& button, const char* what) {
  if (!button || !button->isEnabled()) throw rt::Exception(std::string("the ") + what + " button cannot be pressed");
  button->performClick(nullptr);
}

void chooseProject(Scene& scene, const rt::Value& step) {
  auto chooser = windowSheet<TPSelectProjectController>(scene, "project chooser");
  if (step["cancel"].isBool() && step["cancel"].boolValue()) {
    chooser->dismissController(nullptr);
  } else if (step["new"].isBool() && step["new"].boolValue()) {
    pressButton(chooser->newProjectButton(), "new project");
  } else {
    // The chooser holds its action back while it loads the lists and
    // restores the page's project from the cloud; a user waits for it.
    ns::RunLoop::main().runUntil(
        [&] {
          auto button = chooser->actionButton();
          return button && button->isEnabled();
        },
        kNetworkWaitSeconds);
    if (step["project"].isString()) {
      auto dropdown = chooser->projectsDropdown();
      const std::string name = step["project"].string();
      auto item = dropdown ? appkit::enabledItemWithTitle(*dropdown->menu(), name) : nullptr;
      if (!item) throw rt::Exception("the chooser lists no project \"" + name + "\"");
      dropdown->selectItemAtIndexAndSendAction(dropdown->menu()->indexOfItem(item));
    }
    pressButton(chooser->actionButton(), "chooser's action");
  }
  settle();
  scene.trace().emit("choose-project", step);
}

void newProject(Scene& scene, const rt::Value& step) {
  auto sheet = windowSheet<TPNewProjectController>(scene, "new-project sheet");
  if (step["cancel"].isBool() && step["cancel"].boolValue()) {
    sheet->dismissController(nullptr);
  } else {
    if (step["name"].isString() && sheet->nameTextField()) sheet->nameTextField()->setStringValue(step["name"].string());
    pressButton(sheet->createButton(), "create");
    // The sheet closes once the cloud has made the project.
    ns::RunLoop::main().runUntil([&] { return !shownSheet<TPNewProjectController>(scene); }, kNetworkWaitSeconds);
  }
  settle();
  scene.trace().emit("new-project", rt::Value::dictOf({{"name", step["name"]},
                                                       {"closed", !shownSheet<TPNewProjectController>(scene)}}));
}

void savePanel(Scene& scene, const rt::Value& step) {
  auto& panels = appkit::ScriptedFilePanels::shared();
  if (step["path"].isString())
    panels.pushPath(scene.outputPath(step));
  else if (step["cancel"].isBool() && step["cancel"].boolValue())
    panels.pushCancel();
  else
    throw rt::Exception("save-panel: give a \"path\" or \"cancel\": true");
}

void signUp(Scene& scene, const rt::Value& step) {
  if (!step["email"].isString() || !step["password"].isString())
    throw rt::Exception("sign-up: \"email\" and \"password\" are required");
  bool done = false;
  TDUser::signupOrUpdateAnonymousWithEmail(step["email"].string(), step["password"].string(), [&](const rt::Value&, const std::optional<ns::Error>&) { done = true; });
  ns::RunLoop::main().runUntil([&] { return done; }, 10);
  settle();
  scene.trace().emit("sign-up", rt::Value::dictOf({{"email", step["email"]},
                                                   {"signedIn", !TDUser::sharedInstance()->isAnonymous()}}));
}

// The cloud's answer to a signed-in request; throws unless it is a 2xx.
rt::Value::Bytes fetch(const std::string& url, const std::string& method = "GET", const std::string& body = "") {
  ns::URLRequest request;
  request.url = url;
  request.method = method;
  if (auto token = TPAPIClient::sharedClient()->accessToken()) request.setHeader("Authorization", "JWT " + *token);
  if (!body.empty()) {
    request.setHeader("Content-Type", "application/json");
    request.setBody(body);
  }
  ns::URLResult result = ns::URLSession::shared().sendSynchronous(request, 30);
  if (!result.data || !result.response || result.response->statusCode / 100 != 2)
    throw rt::Exception(method + " " + url + " failed");
  return *result.data;
}

rt::Value fetchJSON(const std::string& url, const std::string& method = "GET", const std::string& body = "") {
  auto bytes = fetch(url, method, body);
  auto value = ns::parseJSON(std::string(bytes.begin(), bytes.end()));
  if (!value) throw rt::Exception(url + " answered no JSON");
  return *value;
}

void collectThumbnails(const rt::Value& value, rt::Value::Array& urls) {
  if (value.isDictionary()) {
    for (const auto& [key, child] : value.dict()) {
      if (key == "thumbURLString" && child.isString())
        urls.push_back(child);
      else
        collectThumbnails(child, urls);
    }
  } else if (value.isArray()) {
    for (const auto& child : value.array()) collectThumbnails(child, urls);
  }
}

void saveTo(Scene& scene, const std::string& path, const rt::Value::Bytes& bytes) {
  std::string out = scene.outputPath(rt::Value::dictOf({{"path", path}}));
  if (!ns::writeFileAtomically(out, bytes)) throw rt::Exception("cannot write " + out);
}

rt::Value orNull(const std::optional<std::string>& text) { return text ? rt::Value(*text) : rt::Value(); }

void cloudRelease(Scene& scene, const rt::Value& step) {
  auto projectId = tp_pageProjectId(TPHostAccess::currentPage());
  if (!projectId) throw rt::Exception("the current page has no cloud project");
  if (!step["path"].isString()) throw rt::Exception("cloud-release: \"path\" is required");
  const std::string prefix = step["path"].string();
  rt::Value releases = fetchJSON(TPAPIClient::apiURL("/v2/projects/" + *projectId + "/releases/"))["results"];
  if (releases.size() == 0) throw rt::Exception("the project has no release");
  const rt::Value& newest = releases.array().front();
  rt::Value project = fetchJSON(TPAPIClient::apiURL("/v2/projects/" + *projectId + "/"));
  rt::Value::Bytes model = fetch(newest["model_url"].string());
  saveTo(scene, prefix + "-model.json", model);
  saveTo(scene, prefix + "-assets.zip", fetch(newest["assets_url"].string()));
  rt::Value::Array thumbnails, served, kept;
  collectThumbnails(ns::parseJSON(std::string(model.begin(), model.end())).value_or(rt::Value()), thumbnails);
  for (const auto& url : thumbnails) served.push_back(md5(fetch(url.string())));
  // What the plug-in kept of the release: the re-saved package's addresses.
  if (auto local = TDAppDocument::open(TPExport::exportPathForSelectedPageOf(scene.document())))
    for (const auto& screen : local->appModel->screens)
      if (screen->thumbURLString) kept.push_back(*screen->thumbURLString);
  if (step["code"].isBool() && step["code"].boolValue()) {
    rt::Value body = rt::Value::dictOf({{"code_generation_id", newest["code_generation_id"]}});
    rt::Value answer = fetchJSON(TPAPIClient::apiURL("/public/generate_code/web"), "POST", ns::toJSON(body).value_or(""));
    saveTo(scene, prefix + "-code.zip", fetch(answer["download_url"].string()));
  }
  scene.trace().emit("cloud-release", rt::Value::dictOf({{"count", releases.size()},
                                                         {"version", newest["version"]},
                                                         {"project", project["name"]},
                                                         {"model_file_name", newest["model_file_name"]},
                                                         {"assets_file_name", newest["assets_file_name"]},
                                                         {"thumbnails", thumbnails},
                                                         {"thumbnailMD5s", served},
                                                         {"packageThumbnails", kept},
                                                         {"pageDraft", orNull(tp_pageProjectLastDraft(TPHostAccess::currentPage()))},
                                                         {"lastPreviewURL", ns::UserDefaults::standard().objectForKey(
                                                                                "com.zeltoapp.last-preview-url")}}));
}

[[maybe_unused]] const bool kUploadRows = addSteps({{"sheet", sheet},
                                              {"cancel-upload", cancelUpload},
                                              {"progress-bar", printProgressBar},
                                              {"wait-bar", waitBar},
                                              {"wait-file", waitFile},
                                              {"choose-project", chooseProject},
                                              {"new-project", newProject},
                                              {"save-panel", savePanel},
                                              {"sign-up", signUp},
                                              {"cloud-release", cloudRelease}});

}  // namespace
}  // namespace zelto::sim
