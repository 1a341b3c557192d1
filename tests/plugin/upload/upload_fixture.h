#pragma once
// The upload sheet under test: the local cloud serves the API, the web app,
// the hosted sites and the stored files; the document window stands in for
// the panel's (its progress bar and sheets hang there); an account is
// signed in and an exported package with two thumbnails is on disk.
#include "platform/appkit/alert.h"
#include "platform/appkit/control.h"
#include "platform/appkit/file_panels.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/user_defaults.h"
#include "plugin/cloud/export_progress_bar.h"
#include "plugin/cloud/page_project.h"
#include "plugin/cloud/projects.h"
#include "plugin/export/export_code_controller.h"
#include "plugin/model/app.h"
#include "plugin/model/app_document.h"
#include "plugin/model/decoder.h"
#include "plugin/model/screen.h"
#include "plugin/ui/alert.h"
#include "plugin/ui/panel_sheet_host.h"
#include "tests/plugin/cloud/sheet_fixture.h"
#include "tests/support/cloud_server.h"

namespace zelto::test {

class UploadTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    for (const char* env : {"ZELTO_API_URL", "ZELTO_SITES_URL", "ZELTO_WEBAPP_URL", "ZELTO_STORAGE_URL"})
      setenv(env, local.baseURL().c_str(), 1);
    config::reload();
    TDModel::setMapping(TDModelDecoder::sharedInstance());
    appkit::ScriptedResponder::shared().reset();
    appkit::ScriptedFilePanels::shared().reset();
    window = document->window();
    if (window) window->contentView()->addSubview(presenter->view());
    setPanelSheetHost({[this](const auto&) { return window; }, [this](const auto&) { return presenter; }});
    signInLocally("ann@example.com");
    project = createProject("Shop");
    package = makePackage();
  }

  void TearDown() override {
    if (sheet) sheet->cancel();
    SheetTest::TearDown();
    for (const char* env : {"ZELTO_SITES_URL", "ZELTO_STORAGE_URL"}) unsetenv(env);
    appkit::ScriptedResponder::shared().reset();
    appkit::ScriptedFilePanels::shared().reset();
  }

  // Without a password the account is anonymous.
  void signInLocally(const std::string& email, const std::optional<std::string>& password = "pw") {
    client()->setAccessToken(local.signUp(email, password));
    bool fetched = false;
    TDUser::sharedInstance()->fetchUserInfoWithCompletion(std::function<void()>([&] { fetched = true; }));
    waitFor([&] { return fetched; });
  }

  rt::Value createProject(const std::string& name) {
    rt::Value made;
    bool done = false;
    createProjectWithName(*client(), name, std::nullopt, [&](const rt::Value& p, const std::optional<ns::Error>&) {
      made = p;
      done = true;
    });
    settle([&] { return done; });
    return made;
  }
  std::string projectId() const { return *objectIdText(project["id"]); }

  // An export package of two screens, each with its thumbnail.
  std::shared_ptr<TDAppDocument> makePackage() {
    auto doc = std::make_shared<TDAppDocument>();
    const std::string path = makeTempDir("upload") + "/Shop.quillon";
    doc->saveToURL(path);
    doc->appModel->screens.clear();
    for (const char* name : {"home", "about"}) {
      auto screen = doc->appModel->createInstanceOfModelClass<TDModelScreen>();
      screen->variableID = name;
      screen->thumbLocalPath = *doc->pathToThumbsLibrary() + "/" + name + ".png";
      ns::writeFileAtomically(*screen->thumbLocalPath, std::string("thumb ") + name);
      doc->appModel->screens.push_back(screen);
    }
    doc->appModel->screens[0]->isAppRoot = true;
    doc->appModel->sketchPageID = "PAGE-1";
    return doc;
  }

  // A sheet as the panel's flows make it, not yet started.
  std::shared_ptr<TDExportCodeController> makeSheet(bool handoff = false, bool download = false) {
    sheet = instantiateExportCodeController();
    sheet->setDocument(package);
    sheet->setIsHandoff(handoff);
    sheet->setDownloadCodeAction(download);
    sheet->setProjectId(projectId());
    sheet->setProjectName("Shop");
    sheet->setEnableUploadButtons([this](bool on) { buttons.push_back(on); });
    return sheet;
  }

  // Starts the upload and waits for the release's answer (not the delays).
  void upload() {
    sheet->generateLink();
    waitFor([&] { return buttons.size() >= 2; });
  }

  bool presented() const {
    const auto& shown = presenter->presentedViewControllers();
    return std::find(shown.begin(), shown.end(), sheet) != shown.end();
  }
  std::size_t seen(const std::string& method, const std::string& pathPart) {
    std::size_t n = 0;
    for (const auto& r : local->requests())
      if (r.method == method && r.path.find(pathPart) != std::string::npos) ++n;
    return n;
  }
  // The local cloud answers that route this way (`times` requests; -1: all).
  void answer(const std::string& method, const std::string& path, int status, const std::string& body = "",
              int times = -1, const std::string& contentType = "") {
    cloud::FailureRule rule;
    rule.method = method;
    rule.path = path;
    rule.status = status;
    rule.body = body;
    rule.contentType = contentType;
    rule.times = times;
    local->failRoute(rule);
  }
  std::string label(const std::shared_ptr<appkit::NSTextField>& field) const {
    return field ? field->stringValue() : "<none>";
  }
  std::shared_ptr<TPExportProgressBar> bar() const { return TPExportProgressBar::barForWindow(window); }

  LocalCloud local;
  std::shared_ptr<appkit::NSWindow> window;
  rt::Value project;
  std::shared_ptr<TDAppDocument> package;
  std::shared_ptr<TDExportCodeController> sheet;
  std::vector<bool> buttons;  // what the panel's buttons were told, in order
};

}  // namespace zelto::test
