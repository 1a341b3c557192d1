// The panel's export flows against the local cloud: the export script's
// entries report what each test asks, and the upload sheet records what it
// was given instead of uploading.
#include "platform/appkit/menu.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/window.h"
#include "platform/foundation/json.h"
#include "platform/sketch/co_script.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/new_project_controller.h"
#include "plugin/cloud/page_project.h"
#include "plugin/cloud/projects.h"
#include "plugin/cloud/select_project_controller.h"
#include "plugin/cloud/user.h"
#include "plugin/entry/host_menu.h"
#include "plugin/export/export_code_controller.h"
#include "plugin/export/tp_export.h"
#include "plugin/host/host_views.h"
#include "plugin/model/app.h"
#include "plugin/model/app_document.h"
#include "plugin/ui/alert.h"
#include "tests/plugin/panel/panel_fixture.h"
#include "tests/support/cloud_server.h"

namespace zelto::test {
namespace {

// User defaults key the tests set before a flow. After a first preview pressed from the button it
// is expected true; after a package handed straight to the handler it stays false.
constexpr const char* kCreatedOnce = "com.zeltoapp.createdProjectOnce";

// The storyboard makes sheets to look at too: the ones a flow started
// report themselves.
class RecordingSheet : public TDExportCodeController {
 public:
  // Counts calls and reports the sheet only on the first, so the test records each started sheet
  // once.
  void generateLink() override {
    if (++generated == 1 && started) started(std::static_pointer_cast<RecordingSheet>(shared_from_this()));
  }
  int generated = 0;
  std::function<void(std::shared_ptr<RecordingSheet>)> started;
};

// What the export script's run reports.
enum class ScriptRun { Package, Cancelled, Nothing };

// Signs up a user on the local cloud and waits for the user info. It registers RecordingSheet as
// the storyboard's export code controller, so every sheet a flow starts lands in sheets. It then
// shows the panel and makes every script entry report a package.
class ExportFlowsTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    TPExport::setTemporaryDirectory(makeTempDir("export-flows"));
    // The access token from signing up must be set before the user info fetch.
    TPAPIClient::sharedClient()->setAccessToken(cloud.signUp("ann@example.com"));
    bool fetched = false;
    TDUser::sharedInstance()->fetchUserInfoWithCompletion([&] { fetched = true; });
    settle([&] { return fetched; });
    // Each export code sheet the storyboard makes from now on is a RecordingSheet that appends
    // itself to sheets on start.
    appkit::NSStoryboard::registerController(kZeltoPluginStoryboard, kExportCodeControllerIdentifier, [this] {
      auto sheet = std::make_shared<RecordingSheet>();
      sheet->started = [this](std::shared_ptr<RecordingSheet> s) { sheets.push_back(std::move(s)); };
      return sheet;
    });
    panel = shownPanel();
    scriptReports(ScriptRun::Package);
  }

  // A sheet left on the window would keep its panel past the test.
  void TearDown() override {
    if (auto shown = std::dynamic_pointer_cast<appkit::NSViewController>(sheetOnWindow())) shown->dismissController(nullptr);
    PanelTest::TearDown();
  }

  // Runs the main loop until the condition holds, with 10 passed as runUntil's limit. It then runs
  // until idle so work queued by the last step also finishes.
  void settle(const std::function<bool()>& done) {
    ns::RunLoop::main().runUntil(done, 10);
    ns::RunLoop::main().runUntilIdle();
  }

  // Every page entry of the script reports `run`; a package holds one app
  // of that name exported from the page that was current.
  void scriptReports(ScriptRun run, std::string appName = "Shop") {
    // Registering again replaces all three entries, so a later call changes what every following
    // export reports.
    for (const char* entry : {"previewInBrowser", "exportWebCode", "exportHandoffCode"})
      sketch::COScript::registerFunction(entry, [this, run, appName, entry](const rt::Value&, sketch::ScriptState&) {
        entries.push_back(entry);
        // Cancelled tells TPExport the export was cancelled; Cancelled and Nothing both return
        // without a package.
        if (run == ScriptRun::Cancelled) TPExport::exportCancelled();
        if (run != ScriptRun::Package) return rt::Value();
        // The app takes its name from the package's.
        const std::string path = makeTempDir("package") + "/" + appName + ".quillon";
        TDAppDocument package;
        package.appModel->sketchPageID = TPHostAccess::currentPage()->objectID();
        package.saveToURL(path);
        TPExport::exportCompletedWithPath(path);
        return rt::Value();
      });
  }

  // A project of the user's, cached as the chooser would.
  std::string cachedProject(const std::string& name) {
    // Creates the project on the cloud and waits for its id, using "?" if the id has no text form.
    // It refreshes the chooser's cache, then clears the request log so later counts of created
    // projects start at zero.
    std::string id;
    createProjectWithName(*TPAPIClient::sharedClient(), name, std::nullopt,
                          [&](const rt::Value& project, const std::optional<ns::Error>&) {
                            id = objectIdText(project["id"]).value_or("?");
                          });
    settle([&] { return !id.empty(); });
    bool refreshed = false;
    TPSelectProjectController::refreshCachedProjects([&](const std::optional<ns::Error>&) { refreshed = true; });
    settle([&] { return refreshed; });
    cloud->clearRequests();
    return id;
  }

  rt::ObjectPtr sheetOnWindow() const {
    auto sheet = document->window()->attachedSheet();
    return sheet ? sheet->contentViewController() : nullptr;
  }
  std::shared_ptr<TPSelectProjectController> chooser() const {
    return std::dynamic_pointer_cast<TPSelectProjectController>(sheetOnWindow());
  }
  std::shared_ptr<TPAlert> alert() const { return std::dynamic_pointer_cast<TPAlert>(sheetOnWindow()); }

  // Names from POST bodies sent to the user's projects route, that is, projects a flow created. A
  // body that is not JSON yields the name of an empty value.
  std::vector<std::string> createdProjectNames() {
    std::vector<std::string> names;
    for (const auto& r : cloud->requests())
      if (r.method == "POST" && r.path.starts_with("/v2/users/me/projects"))
        names.push_back(ns::parseJSON(r.body).value_or(rt::Value())["name"].string());
    return names;
  }

  // True only when all three export buttons are enabled.
  bool buttonsOn() const {
    const auto& o = panel->outlets();
    return o.previewInBrowserButton->isEnabled() && o.syncSpecsButton->isEnabled() && o.exportCodeButton->isEnabled();
  }

  // Depth-first search of the window's views for the first progress bar that is not hidden.
  std::shared_ptr<TPExportProgressBar> shownBar() const {
    std::function<std::shared_ptr<TPExportProgressBar>(const std::shared_ptr<appkit::NSView>&)> find =
        [&](const std::shared_ptr<appkit::NSView>& view) -> std::shared_ptr<TPExportProgressBar> {
      if (auto bar = std::dynamic_pointer_cast<TPExportProgressBar>(view); bar && !bar->isHidden()) return bar;
      for (const auto& child : view->subviews())
        if (auto bar = find(child)) return bar;
      return nullptr;
    };
    return find(document->window()->contentView());
  }

  // Finds the item by title in the plug-in's submenu; a missing menu or title fails the test.
  void chooseFromMenu(const std::string& title) {
    auto menu = pluginSubmenu(*pluginMenuTitle());
    ASSERT_TRUE(menu);
    long index = menu->indexOfItemWithTitle(title);
    ASSERT_GE(index, 0) << title;
    menu->performActionForItemAtIndex(index);
  }

  LocalCloud cloud;
  std::shared_ptr<TPPanelController> panel;
  std::vector<std::shared_ptr<RecordingSheet>> sheets;
  std::vector<std::string> entries;
};

// With no cached projects and the created-once flag false, a preview makes a project without
// showing a chooser. Pressing the button with app "Shop" names it "Shop". A package with an empty
// app name given to exportCompletedForPublishWithDoc names it "Untitled". Either way one sheet
// starts, holding the page's new project id.
TEST_F(ExportFlowsTest, AFirstPreviewAsksNothingAndMakesAProjectNamedAfterTheApp) {
  struct Case {
    const char* app;
    const char* project;
    bool pressed;  // else the package comes straight to the preview's handler
  };
  for (const Case& c : {Case{"Shop", "Shop", true}, Case{"", "Untitled", false}}) {
    SCOPED_TRACE(c.project);
    // The flag, page id and request log are reset so each case starts as a first preview.
    ns::UserDefaults::standard().setObject(kCreatedOnce, rt::Value(false));
    setTp_pageProjectId(page, std::nullopt);
    cloud->clearRequests();
    const std::size_t before = sheets.size();
    if (c.pressed) {
      scriptReports(ScriptRun::Package, c.app);
      panel->outlets().previewInBrowserButton->performClick(nullptr);
      EXPECT_FALSE(chooser());
    } else {
      auto package = std::make_shared<TDAppDocument>();
      package->appModel->name = c.app;
      package->appModel->sketchPageID = page->objectID();
      panel->exportCompletedForPublishWithDoc(package, std::nullopt);
    }
    // Waits for one more sheet than before this case, because sheets keeps those of earlier cases.
    settle([&] { return sheets.size() > before; });
    ASSERT_EQ(sheets.size(), before + 1);
    EXPECT_EQ(createdProjectNames(), std::vector<std::string>{c.project});

    auto sheet = sheets.back();
    EXPECT_EQ(panel->exportController(), sheet);
    EXPECT_EQ(sheet->generated, 1);
    EXPECT_EQ(sheet->presentingPanelController(), panel);
    ASSERT_TRUE(sheet->document());
    EXPECT_EQ(sheet->document()->appModel->name, c.app);
    ASSERT_TRUE(sheet->projectId());
    EXPECT_EQ(tp_pageProjectId(page), sheet->projectId());
    EXPECT_FALSE(sheet->isHandoff());
    EXPECT_FALSE(sheet->downloadCodeAction());
    EXPECT_FALSE(sheet->emailCode());
    EXPECT_EQ(sheet->platform(), TPExport::sharedInstance()->platform);
    EXPECT_EQ(ns::UserDefaults::standard().boolForKey(kCreatedOnce), c.pressed);
    EXPECT_TRUE(shownBar());
    EXPECT_TRUE(buttonsOn());
    // The sheet's enable callback turns the panel's three buttons off and then on again.
    sheet->enableUploadButtons()(false);
    EXPECT_FALSE(buttonsOn());
    sheet->enableUploadButtons()(true);
  }
}

// A cached project makes the preview ask first: the chooser appears before any script entry runs.
// Choosing "Garden" exports into it, stores its id on the page and creates no project.
TEST_F(ExportFlowsTest, WithCachedProjectsThePreviewAsksAndExportsIntoTheChosenOne) {
  const std::string id = cachedProject("Garden");
  panel->outlets().previewInBrowserButton->performClick(nullptr);
  settle([&] { return chooser() != nullptr; });
  auto asked = chooser();
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->titleText(), "Select Project for Prototype");
  EXPECT_EQ(asked->actionName(), "Preview");
  EXPECT_TRUE(entries.empty());
  // The action button is enabled only after the chooser finishes loading, so the click waits for
  // it.
  settle([&] { return asked->actionButton()->isEnabled(); });
  asked->actionButton()->performClick(nullptr);
  settle([&] { return !sheets.empty(); });
  EXPECT_FALSE(chooser());
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0]->projectId(), std::optional<std::string>(id));
  EXPECT_EQ(sheets[0]->projectName(), std::optional<std::string>("Garden"));
  EXPECT_EQ(tp_pageProjectId(page), std::optional<std::string>(id));
  EXPECT_TRUE(createdProjectNames().empty());
}

// The page stores project "gone", and its GET fails. A 404 forgets the id, and with no cached
// projects the chooser asks. A 500 keeps the id and shows one alert titled for the action. No case
// runs a script entry, and the buttons are off during the request and on again after.
TEST_F(ExportFlowsTest, AStoredProjectTheServerRefusesIsForgottenAndAFailureAlertsOnce) {
  struct Case {
    const char* name;
    std::function<void()> press;
    int status;
    const char* alertTitle;  // null: the flow goes on without the project
  };
  const std::vector<Case> cases = {
      {"preview 404", [&] { panel->previewInBrowser(nullptr); }, 404, nullptr},
      {"preview 500", [&] { panel->previewInBrowser(nullptr); }, 500, "Preview Failed"},
      {"code 500", [&] { panel->downloadWebCode(nullptr); }, 500, "Export Code Failed"},
      {"code 404", [&] { panel->exportHTMLPressed(nullptr); }, 404, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Dismisses whatever the previous case left on the window, so alert() and chooser() see only
    // this case.
    if (auto shown = std::dynamic_pointer_cast<appkit::NSViewController>(sheetOnWindow())) shown->dismissController(nullptr);
    ns::UserDefaults::standard().setObject(kCreatedOnce, rt::Value(true));
    entries.clear();
    setTp_pageProjectId(page, std::string("gone"));
    cloud->clearFailures();
    // Only the route for the stored project fails; the failure is set with the case's status.
    cloud->failRoute({.method = "GET", .path = "/v2/projects/gone", .status = c.status});
    c.press();
    EXPECT_FALSE(buttonsOn());
    settle([&] { return buttonsOn() && (alert() || chooser()); });
    EXPECT_TRUE(entries.empty());
    if (c.alertTitle) {
      ASSERT_TRUE(alert());
      EXPECT_EQ(alert()->alertTitle(), std::optional<std::string>(c.alertTitle));
      EXPECT_EQ(alert()->message(), std::optional<std::string>("Please check you internet connection"));
      EXPECT_EQ(tp_pageProjectId(page), std::optional<std::string>("gone"));
    } else {
      // No cached project: the chooser asks for one.
      ASSERT_TRUE(chooser());
      EXPECT_FALSE(tp_pageProjectId(page));
    }
  }
}

// A cancelled run and a run that reports nothing both end with the buttons on, no bar, no sheet
// and no project created.
TEST_F(ExportFlowsTest, AnExportThatEndsWithoutAPackageEndsTheFlowQuietly) {
  const std::string id = cachedProject("Garden");
  setTp_pageProjectId(page, id);
  for (ScriptRun run : {ScriptRun::Cancelled, ScriptRun::Nothing}) {
    scriptReports(run);
    cloud->clearRequests();
    // The stored project is cached, so nothing waits for the server.
    panel->previewInBrowser(nullptr);
    ns::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(buttonsOn());
    EXPECT_FALSE(shownBar());
    EXPECT_FALSE(sheetOnWindow());
    EXPECT_TRUE(sheets.empty());
    EXPECT_TRUE(createdProjectNames().empty());
  }
}

// The page is switched while the first project is being created. The sheet still gets a project
// id, but neither the old page nor the new one stores it.
TEST_F(ExportFlowsTest, APageSwitchedBeforeTheProjectIsKnownKeepsNoId) {
  ns::UserDefaults::standard().setObject(kCreatedOnce, rt::Value(false));
  panel->previewInBrowser(nullptr);
  auto other = document->documentData()->addPage("Other");
  document->setCurrentPage(other);
  settle([&] { return !sheets.empty(); });
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_TRUE(sheets[0]->projectId());
  EXPECT_FALSE(tp_pageProjectId(page));
  EXPECT_FALSE(tp_pageProjectId(other));
}

// Cancelling from the bar cancels the sheet, turns the buttons back on and shows "Canceled
// preview". The popup is still there after 2.9 seconds and gone after 3.1 (2.9 plus 0.2).
TEST_F(ExportFlowsTest, TheBarsCancelCancelsTheSheetAndSaysSoForThreeSeconds) {
  setTp_pageProjectId(page, cachedProject("Garden"));
  panel->previewInBrowser(nullptr);
  settle([&] { return !sheets.empty(); });
  auto bar = shownBar();
  ASSERT_TRUE(bar);
  // The buttons are turned off first so the cancel can be seen turning them back on.
  panel->enablePreviewAndSync(false);
  bar->hidePressed(nullptr);
  EXPECT_TRUE(sheets[0]->cancelled());
  EXPECT_TRUE(buttonsOn());
  ASSERT_TRUE(shownPopup());
  EXPECT_EQ(shownPopup()->text(), "Canceled preview");
  ns::RunLoop::main().advance(2.9);
  EXPECT_TRUE(shownPopup()->superview());
  ns::RunLoop::main().advance(0.2);
  EXPECT_FALSE(shownPopup()->superview());
}

// With a stored project, Preview in Browser and Download Code use it directly. Share Hand-off asks
// with the chooser titled "Select Project to Sync" regardless. Each command runs exactly one
// script entry and starts one sheet with matching handoff and download settings.
TEST_F(ExportFlowsTest, TheMenuCommandsRunTheFlowsAndHandOffAlwaysAsks) {
  const std::string id = cachedProject("Garden");
  setTp_pageProjectId(page, id);
  struct Case {
    const char* command;
    const char* chooserTitle;  // null: the stored project is used
    const char* entry;
    bool handoff, download;
  };
  for (const Case& c : {Case{"Preview in Browser", nullptr, "previewInBrowser", false, false},
                        Case{"Download Code", nullptr, "exportWebCode", false, true},
                        Case{"Share Hand-off", "Select Project to Sync", "exportHandoffCode", true, false}}) {
    SCOPED_TRACE(c.command);
    entries.clear();
    const std::size_t before = sheets.size();
    // The command goes through the plug-in's submenu, as a user would choose it.
    chooseFromMenu(c.command);
    if (c.chooserTitle) {
      settle([&] { return chooser() && chooser()->actionButton()->isEnabled(); });
      ASSERT_TRUE(chooser());
      EXPECT_EQ(chooser()->titleText(), c.chooserTitle);
      EXPECT_EQ(chooser()->actionName(), "Sync");
      chooser()->actionButton()->performClick(nullptr);
    }
    settle([&] { return sheets.size() > before; });
    ASSERT_EQ(sheets.size(), before + 1);
    EXPECT_EQ(entries, std::vector<std::string>{c.entry});
    EXPECT_EQ(sheets.back()->isHandoff(), c.handoff);
    EXPECT_EQ(sheets.back()->downloadCodeAction(), c.download);
    EXPECT_FALSE(sheets.back()->emailCode());
    EXPECT_EQ(sheets.back()->projectId(), std::optional<std::string>(id));
  }
}

// A failed POST for the first project brings up the new-project sheet before any upload sheet
// exists. Cancelling it starts no upload, restores the buttons, hides the bar and shows "Canceled
// preview".
TEST_F(ExportFlowsTest, AFailedProjectCreationAsksForANewProjectAndItsCancelStopsTheUpload) {
  ns::UserDefaults::standard().setObject(kCreatedOnce, rt::Value(false));
  cloud->failRoute({.method = "POST", .path = "/v2/users/me/projects", .status = 500});
  panel->previewInBrowser(nullptr);
  settle([&] { return std::dynamic_pointer_cast<TPNewProjectController>(sheetOnWindow()) != nullptr; });
  auto asked = std::dynamic_pointer_cast<TPNewProjectController>(sheetOnWindow());
  ASSERT_TRUE(asked);
  EXPECT_TRUE(sheets.empty());
  asked->cancelButton()->performClick(nullptr);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(sheets.empty());
  EXPECT_TRUE(buttonsOn());
  EXPECT_FALSE(shownBar());
  ASSERT_TRUE(shownPopup());
  EXPECT_EQ(shownPopup()->text(), "Canceled preview");
}

}  // namespace
}  // namespace zelto::test
