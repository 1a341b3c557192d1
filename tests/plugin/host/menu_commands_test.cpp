/*
 * Drives the plug-in's menu commands the way a user would, through its submenu, and checks what
 * each leaves behind: launched programs, notifications, analytics events, panels, alerts,
 * documents and files. MenuCommandsTest points TMPDIR at a folder of its own for every test and
 * restores it afterwards, so any file a command writes lands where tmpEntries() can list it.
 * ZeplinItemTest installs a Zeplin plug-in whose run handler records what it received. It also
 * swaps in a preparer that saves and opens a copy, so the export can be followed from the menu
 * item to the timed removal of the copy.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/appkit/menu.h"
#include "platform/foundation/file_manager.h"
#include "platform/sketch/document_file.h"
#include "platform/sketch/export_host.h"
#include "platform/sketch/installed_plugins.h"
#include "plugin/cloud/plugin_updater.h"
#include "plugin/entry/host_menu.h"
#include "plugin/entry/tp_sketch.h"
#include "plugin/foundation/config.h"
#include "platform/appkit/alert.h"
#include "tests/apps/zelto-cloud/zip_bytes.h"
#include "tests/plugin/host/stored_values_fixture.h"
#include "tests/support/local_server.h"
#include "tests/support/plugin_release.h"

namespace zelto::test {
namespace {

namespace fs = std::filesystem;

// Fixture for commands run against the stored-values document; what it changes in the process
// (TMPDIR, the app controller, the third-party preparer) is reset or restored in TearDown.
class MenuCommandsTest : public StoredValuesTest {
 protected:
  void SetUp() override {
    StoredValuesTest::SetUp();
    // tmp is made inside base and must start empty, since several tests assert that tmpEntries()
    // is empty.
    base = makeTempDir("menu");
    tmp = base + "/tmp/";
    fs::create_directories(tmp);
    // The previous TMPDIR, or its absence, is kept so TearDown can restore exactly that state,
    // unsetting the variable when it was not set.
    const char* old = std::getenv("TMPDIR");
    oldTmp = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("TMPDIR", tmp.c_str(), 1);
    // Resetting the app controller here and in TearDown keeps one test's installed plug-ins and
    // recorded runs from reaching the next, as tests assert runs() is empty; a null preparer
    // leaves the plug-in's own preparation in place.
    sketch::AppController::shared()->reset();
    setThirdPartyPreparerForTesting(nullptr);
  }
  // Undoes SetUp before the base fixture's own teardown.
  void TearDown() override {
    if (oldTmp)
      setenv("TMPDIR", oldTmp->c_str(), 1);
    else
      unsetenv("TMPDIR");
    setThirdPartyPreparerForTesting(nullptr);
    sketch::AppController::shared()->reset();
    StoredValuesTest::TearDown();
  }

  // Chooses the item of the plug-in's submenu titled `title`, as the user
  // would: through the plug-in's script.
  void choose(const std::string& title) {
    // ASSERT here only returns from this helper, so a caller keeps going after a missing submenu
    // or item, with the failure recorded; performActionForItemAtIndex runs the item's action as a
    // click would.
    auto submenu = pluginSubmenu("Zelto");
    ASSERT_TRUE(submenu);
    // A title not in the menu gives a negative index, reported with the title.
    long index = submenu->indexOfItemWithTitle(title);
    ASSERT_GE(index, 0) << title;
    submenu->performActionForItemAtIndex(index);
  }

  // The entries of the temporary directory.
  std::vector<std::string> tmpEntries() const {
    std::vector<std::string> out;
    // Only names, not full paths, so callers compare them directly with folder and file names.
    for (const auto& e : fs::directory_iterator(tmp)) out.push_back(e.path().filename().string());
    return out;
  }

  // Per-test folder; tmp is its "tmp/" subfolder, ending in a slash so file names can be appended
  // to it directly.
  std::string base;
  std::string tmp;
  // TMPDIR as it was before SetUp; nullopt when it was unset.
  std::optional<std::string> oldTmp;
};

// Each menu item must post its analytics event before doing its work: the work hooks snapshot
// events() at the moment the work happens, and that snapshot must already hold exactly the item's
// event.
TEST_F(MenuCommandsTest, EachCommandReportsItsEventBeforeItsWork) {
  const std::string site = config::value(config::kMakerSiteURL);
  // The analytics events posted when the command's work happened.
  std::vector<std::string> eventsAtWork;
  // Called from every place where a command's work can be observed, so eventsAtWork holds the
  // events posted up to that moment.
  auto noteWork = [&] { eventsAtWork = events(); };
  // Docs and Community open their pages through this launcher, which records argv instead of
  // starting anything.
  ns::Workspace::shared().setLauncher([&](const std::vector<std::string>& argv) {
    noteWork();
    launched.push_back(argv);
    return true;
  });
  auto& center = ns::NotificationCenter::defaultCenter();
  // My Exports and My Account do their work by posting these notifications; the observers only
  // note the moment.
  auto exports = center.addObserver("ShowMyExports", nullptr, [&](const ns::Notification&) { noteWork(); });
  auto account = center.addObserver("ShowMyAccount", nullptr, [&](const ns::Notification&) { noteWork(); });

  // workDone checks that the command did its work; for commands whose work is not observed here it
  // just records events() and returns true, so only the event is checked.
  struct Case {
    const char* title;
    const char* event;
    std::function<bool()> workDone;
  };
  const Case cases[] = {
      {"Docs", "Pressed 'Docs' in Sketch top menu",
       [&] { return launched == std::vector<std::vector<std::string>>{{"xdg-open", site + "/docs/"}}; }},
      {"Community", "Pressed 'Community' in Sketch top menu",
       [&] { return launched == std::vector<std::vector<std::string>>{{"xdg-open", site + "/community/"}}; }},
      {"My Exports", "Pressed 'My Exports' in Sketch top menu", [&] { return !eventsAtWork.empty(); }},
      {"My Account", "Pressed 'My Account' in Sketch top menu", [&] { return !eventsAtWork.empty(); }},
      {"Change Log", "Pressed 'Change Log' in Sketch top menu",
       [&] {
         eventsAtWork = events();  // shown synchronously: the event came first if it is there now
         return TPChangeLogPanel::sharedInstance()->isShown();
       }},
      {"Detach Symbol Keeping Overrides", "Pressed 'detachSymbolPreservingOverridesNonRecursive' in Sketch top menu",
       [&] {
         eventsAtWork = events();
         return true;
       }},
      {"Detach Symbol Keeping Overrides (Nested Too)",
       "Pressed 'detachSymbolPreservingOverridesRecursive' in Sketch top menu",
       [&] {
         eventsAtWork = events();
         return true;
       }},
      {"Check for Update", "Pressed 'Check for Update' in Sketch top menu",
       [&] {
         eventsAtWork = events();
         return true;
       }},
  };
  // For each case the item's event must be the only one posted, both when the work happened and
  // after the command returned.
  for (const auto& c : cases) {
    // Cleared so each case's checks see only what that case posted and launched.
    posts.clear();
    launched.clear();
    eventsAtWork.clear();
    choose(c.title);
    // workDone runs before the event checks because for several cases it is what fills
    // eventsAtWork.
    EXPECT_TRUE(c.workDone()) << c.title;
    EXPECT_EQ(eventsAtWork, std::vector<std::string>{c.event}) << c.title;
    EXPECT_EQ(events(), std::vector<std::string>{c.event}) << c.title;
  }
  // The observers capture locals by reference, so they are removed before this scope ends.
  center.removeObserver(exports);
  center.removeObserver(account);
}

// Check for Update downloads and installs a newer release, restarts only once no document has
// unsaved changes, then reports being up to date; the change log then shows the new version.
TEST_F(MenuCommandsTest, CheckForUpdateAndChangeLogWorkEndToEnd) {
  // A release of 1.4.10 on a local server, over 1.4.9 installed in a
  // plug-in folder of the test's own.
  UpdateKey key;
  // An installed plug-in saying 1.4.9, in a folder of the test's own; the plug-in bundle path is
  // pointed at it below.
  const std::string bundle = base + "/Plugins/Zelto.sketchplugin";
  fs::create_directories(bundle + "/Contents/Sketch");
  std::ofstream(bundle + "/Contents/Sketch/manifest.json") << R"({"version": "1.4.9"})";
  // The archive holds only a manifest saying 1.4.10, so pluginVersion() reading 1.4.10 afterwards
  // shows the archive was installed.
  const std::string archive = zipBytes(base + "/release.zip", {{"Zelto.sketchplugin/Contents/Sketch/manifest.json",
                                                                 R"({"version": "1.4.10"})"}});
  // Captured by reference in the versions handler, which serves it on every check, the second one
  // included.
  std::string offered = "1.4.10";
  LocalServer server;
  // The versions file is built by key.versionsFile from offered and the archive.
  server.http.Get("/sketchplugin/versions/versions.json", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(key.versionsFile("Zelto", offered, archive), "application/json");
  });
  server.http.Get("/plugins/autolayout/download",
                  [&](const httplib::Request&, httplib::Response& res) { res.set_content(archive, "application/zip"); });
  server.start();
  // Both the API and storage URLs point at the local server; config::reload() makes the plug-in
  // read the new values.
  setenv("ZELTO_API_URL", server.url("").c_str(), 1);
  setenv("ZELTO_STORAGE_URL", server.url("").c_str(), 1);
  config::reload();
  // Restored at the end of the test.
  const std::string installedBundle = ns::Bundle::pluginBundle().bundlePath();
  ns::Bundle::setPluginBundlePath(bundle);
  std::vector<int> exits;
  // Records exit statuses instead of quitting.
  ns::Workspace::shared().setTerminator([&](int status) { exits.push_back(status); });
  // Clears the recorded alerts so indices 0 and 1 below refer to this test's alerts.
  appkit::ScriptedResponder::shared().reset();
  auto panel = TPUpdatePanel::sharedInstance();
  // Pumps the main run loop in slices of 0.005 until done() holds, at most 2000 times (10 in all),
  // then asks done() once more so a timeout shows as false.
  auto waitFor = [](const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) ns::RunLoop::main().runUntil(done, 0.005);
    return done();
  };

  choose("Check for Update");
  ASSERT_TRUE(waitFor([&] { return panel->isShown(); }));
  panel->updatePressed();
  // The restart button is shown once the update finished installing.
  ASSERT_TRUE(waitFor([&] { return !panel->restartButton()->isHidden(); }));
  EXPECT_EQ(TPPluginUpdater::pluginVersion(), "1.4.10");
  launched.clear();
  panel->restartPressed();  // refused: the document has unsaved changes
  EXPECT_EQ(appkit::ScriptedResponder::shared().alerts().at(0).messageText, "Unsaved documents");
  EXPECT_TRUE(launched.empty());
  // With no unsaved changes left, the second press goes through: the main bundle is launched and
  // exit status 0 recorded.
  document->clearChangeCount();
  panel->restartPressed();
  EXPECT_EQ(launched, std::vector<std::vector<std::string>>{{ns::Bundle::mainBundle().bundlePath()}});
  EXPECT_EQ(exits, std::vector<int>{0});

  // offered is still 1.4.10 and so is the installed version now, so this check ends in the
  // up-to-date alert, the test's second.
  choose("Check for Update");
  ASSERT_TRUE(waitFor([] { return appkit::ScriptedResponder::shared().alerts().size() == 2; }));
  EXPECT_EQ(appkit::ScriptedResponder::shared().alerts()[1].informativeText, "You are up to date!");

  // The change log is shown synchronously and reads the updated installed version.
  choose("Change Log");
  auto changeLog = TPChangeLogPanel::sharedInstance();
  EXPECT_TRUE(changeLog->isShown());
  EXPECT_EQ(changeLog->yourVersionLabel()->stringValue(), "Your version: 1.4.10");

  // Puts back the bundle path and terminator, and points the URLs away from this test's server;
  // reload makes later tests read them.
  ns::Bundle::setPluginBundlePath(installedBundle);
  ns::Workspace::shared().setTerminator(nullptr);
  setenv("ZELTO_API_URL", "http://127.0.0.1:9", 1);
  setenv("ZELTO_STORAGE_URL", "http://127.0.0.1:9", 1);
  config::reload();
}

// Remove Layout Data and Arrange Artboards act on the current document and post no analytics
// events.
TEST_F(MenuCommandsTest, LayoutCommandsWorkOnTheCurrentDocumentWithoutEvents) {
  auto second = document->pages().size() > 1 ? document->pages()[1] : nullptr;
  // Padding on the artboard is layout data, so the page counts as using autolayout before the
  // command runs.
  TPSketch::setZeltoModelProperty("padding", rt::Value::dictOf({{"model_class", "TDModelViewPadding"}, {"top", 8}}),
                                  artboard);
  ASSERT_TRUE(TPSketch::isPageUsingAutolayout(page));
  choose("Remove Layout Data");
  EXPECT_TRUE(TPSketch::getZeltoModelProperty("padding", artboard).isNull());
  EXPECT_FALSE(TPSketch::isPageUsingAutolayout(page));

  // The page's second artboard is expected to move; its frame is kept for comparison.
  auto b = page->artboards().at(1);
  gfx::Rect before = b->frame();
  choose("Arrange Artboards");
  EXPECT_NE(b->frame(), before);
  EXPECT_TRUE(events().empty());
}

// testPrepareForExport must be absent from both the class and the manifest's commands, and
// prepareForExportIfNeeded: present.
TEST_F(MenuCommandsTest, TheFixedPathTestCommandIsNotShipped) {
  const rt::Class& cls = TPSketch::staticClass();
  EXPECT_FALSE(cls.respondsToClassSelector("testPrepareForExport"));
  EXPECT_TRUE(cls.respondsToClassSelector("prepareForExportIfNeeded:"));
  // The installed plug-in's manifest, found through the updater; each command's handler must name
  // a class selector of TPSketch.
  auto manifest = ns::parseJSON(*ns::readTextFile(TPPluginUpdater::manifestPath()));
  for (const auto& command : (*manifest)["commands"].array()) {
    EXPECT_NE(command["handler"].string(), "testPrepareForExport");
    // Every command of the menu reaches a class method.
    EXPECT_TRUE(cls.respondsToClassSelector(command["handler"].string())) << command["handler"];
  }
}

// prepareForExportIfNeeded: writes nothing for a document without layout data, and otherwise a
// copy inside a new private folder in TMPDIR, whichever preparer runs.
TEST_F(MenuCommandsTest, PrepareForOtherPlugInsOnlyForDocumentsWithLayoutAndNeverAtAFixedPath) {
  // The document has no layout data yet, so nothing is written.
  TPSketch::staticClass().performClassSelector("prepareForExportIfNeeded:", {rt::Value()});
  EXPECT_TRUE(tmpEntries().empty());

  // Padding on box gives the document layout data, so the next call prepares a copy.
  TPSketch::setZeltoModelProperty("padding", rt::Value::dictOf({{"model_class", "TDModelViewPadding"}, {"top", 8}}),
                                  box);
  TPSketch::staticClass().performClassSelector("prepareForExportIfNeeded:", {rt::Value()});
  // Lets the plug-in's own preparation finish on the main run loop before the folder is listed.
  ns::RunLoop::main().runUntilIdle();
  auto prepared = tmpEntries();
  ASSERT_EQ(prepared.size(), 1u) << "a prepared copy in a folder of its own";
  EXPECT_TRUE(ns::fileExists(tmp + prepared[0] + "/1.sketch"));
  // Removed so the next listing shows only the folder made by the custom preparer's call.
  fs::remove_all(tmp + prepared[0]);

  // Writes a short file at the given path and completes with nullptr and nullopt, so only the
  // folder chosen for path is checked.
  setThirdPartyPreparerForTesting([](const std::shared_ptr<sketch::MSDocument>&, const std::string& path,
                                     const rt::Value&, auto completion) {
    ASSERT_TRUE(ns::writeFileAtomically(path, std::string("copy")));
    completion(nullptr, std::nullopt);
  });
  TPSketch::staticClass().performClassSelector("prepareForExportIfNeeded:", {rt::Value()});
  // Cleared right after the call; the custom preparer has already run, as the listing follows
  // without pumping the run loop.
  setThirdPartyPreparerForTesting(nullptr);
  auto entries = tmpEntries();
  ASSERT_EQ(entries.size(), 1u);
  // The folder is named "com.zeltoapp.export-" followed by exactly six characters.
  EXPECT_TRUE(std::regex_match(entries[0], std::regex("com\\.zeltoapp\\.export-......")));
  struct stat info {};
  ASSERT_EQ(stat((tmp + entries[0]).c_str(), &info), 0);
  // Only the owner may read, write or enter the folder: its permission bits are 0700.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// ---- the Zeplin plug-in's menu ----

class ZeplinItemTest : public MenuCommandsTest {
 protected:
  // Installs a plug-in named Zeplin with two commands; its handler records whether the document it
  // was given exists on disk and is among the open documents while the command runs.
  void installZeplin() {
    sketch::AppController::shared()->installPlugin(
        zeplinBundleURL(), "Zeplin", {{"Export Selected…", "export"}, {"Export Colors…", "exportColors"}},
        [this](const std::string&, const rt::Value& context) {
          auto copy = context["document"].as<sketch::MSDocument>();
          copyOpenWhileExporting = copy && ns::fileExists(copy->path());
          // copyListed only ever turns true, so one match among the open documents is enough.
          for (const auto& d : sketch::DocumentController::shared().documents()) copyListed |= d == copy;
        });
  }
  // Null when the Plugins menu has no Zeplin item.
  std::shared_ptr<appkit::NSMenu> zeplinMenu() {
    auto item = sketch::Application::shared().pluginsMenu()->itemWithTitle("Zeplin");
    return item ? item->submenu() : nullptr;
  }
  // A preparation that saves and opens a plain copy, recording its call.
  void prepareByCopying() {
    // path and ids are recorded for the checks; the copy is written from the document's data,
    // opened, and the opened document handed to completion.
    setThirdPartyPreparerForTesting([this](const std::shared_ptr<sketch::MSDocument>& doc, const std::string& path,
                                           const rt::Value& ids, auto completion) {
      preparedPath = path;
      preparedIDs = ids;
      ASSERT_TRUE(sketch::DocumentFile::write(*doc->documentData(), path, nullptr));
      completion(sketch::DocumentController::shared().openDocument(path), std::nullopt);
    });
  }
  // Saving gives the document a file name, which the prepared copy's name carries.
  void saveDocumentAs(const std::string& name) {
    documentPath = base + "/" + name;
    ASSERT_TRUE(document->saveToPath(documentPath));
  }

  // Path and IDs the preparer was given; empty when it never ran.
  std::string documentPath;
  std::string preparedPath;
  rt::Value preparedIDs;
  // Set by the Zeplin run handler while the export runs.
  bool copyOpenWhileExporting = false;
  bool copyListed = false;
};

// The Zelto item goes into the Zeplin menu once, at index 1, and only when a Zeplin menu exists;
// an item already mentioning Zelto, in any case, keeps another from being added.
TEST_F(ZeplinItemTest, TheItemIsAddedOnceAtIndexOneAndOnlyWhenZeplinHasAMenu) {
  updateZeplinItem();  // no Zeplin plug-in: nothing, no failure
  EXPECT_TRUE(logLines().empty());

  installZeplin();
  auto sketch = TPSketch::shared();
  // Toggling and updating twice must still leave one added item: the two Zeplin commands plus one.
  for (int i = 0; i < 2; ++i) {
    sketch->toggleNestedSymbolsRendering();
    updateZeplinItem();
  }
  auto menu = zeplinMenu();
  ASSERT_EQ(menu->numberOfItems(), 3);
  EXPECT_EQ(menu->itemAtIndex(1)->title(), kZeplinItemTitle);
  EXPECT_EQ(menu->itemAtIndex(1)->keyEquivalent(), "");
  // The item targets TPSketch's shared instance, whose action runs the export.
  EXPECT_EQ(menu->itemAtIndex(1)->target(), sketch);

  // Any item mentioning the plug-in, whatever its case, counts as there.
  menu->removeItemAtIndex(1);
  menu->addItem(appkit::NSMenuItem::make("Old ZELTO export"));
  updateZeplinItem();
  // The renamed item at the end counts as the Zelto item, so nothing is added.
  EXPECT_EQ(menu->numberOfItems(), 3);
}

// Without selected layers, or without any document, the export shows the alert and nothing is
// prepared, run or written.
TEST_F(ZeplinItemTest, NothingSelectedShowsTheAlertAndChangesNothing) {
  installZeplin();
  updateZeplinItem();
  prepareByCopying();
  // Answers the alert the command is expected to show.
  appkit::ScriptedResponder::shared().pushAnswer("OK");
  zeplinMenu()->performActionForItemAtIndex(1);
  auto alerts = appkit::ScriptedResponder::shared().alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "No artboard selected");
  EXPECT_EQ(alerts[0].informativeText,
            "Please select the artboards you want to export to Zeplin.\n\n"
            "\u261D\uFE0F Selecting a layer inside the artboard should be enough.");
  EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
  // Without a document nothing is selected either.
  appkit::ScriptedResponder::shared().pushAnswer("OK");
  // An empty context has no document.
  runZeplinExport(rt::Value::dictOf());
  ASSERT_EQ(appkit::ScriptedResponder::shared().alerts().size(), 2u);
  EXPECT_EQ(appkit::ScriptedResponder::shared().alerts()[1].messageText, "No artboard selected");
  EXPECT_TRUE(preparedPath.empty());
  EXPECT_TRUE(sketch::AppController::shared()->runs().empty());
  EXPECT_TRUE(tmpEntries().empty());
}

// From the item to the removal: the copy is prepared from the selected artboards, exported instead
// of the document, closed afterwards, and deleted with its folder after kZeplinCopyLifetime, while
// other files in TMPDIR stay.
TEST_F(ZeplinItemTest, TheExporterRunsOnAPreparedCopyInAPrivateFolderRemovedAfterThirtySeconds) {
  installZeplin();
  updateZeplinItem();
  prepareByCopying();
  saveDocumentAs("Landing.sketch");
  auto a = page->artboards().at(0);
  // Two layers are selected, a child of a and box, which the expected IDs show also lies in a.
  document->documentData()->changeSelectionTo(rt::Value::arrayOf({rt::Value(a->layers().at(0)), rt::Value(box)}));
  // Something of the same name outside the run's own folder is never touched.
  ASSERT_TRUE(ns::writeFileAtomically(tmp + "com.zeltoapp.export", std::string("someone else's")));

  zeplinMenu()->performActionForItemAtIndex(1);

  // Only the artboard holding the selected layers, once.
  EXPECT_EQ(preparedIDs, rt::Value::arrayOf({a->objectID()}));
  fs::path out(preparedPath);
  std::string folder = out.parent_path().string();
  // The run's folder sits directly in the redirected TMPDIR.
  EXPECT_EQ(out.parent_path().parent_path().string() + "/", tmp);
  EXPECT_TRUE(std::regex_match(out.parent_path().filename().string(), std::regex("com\\.zeltoapp\\.export-......")));
  // The copy is named "Zelto-", three hex digits, "-" and the saved document's name.
  EXPECT_TRUE(std::regex_match(out.filename().string(), std::regex("Zelto-[0-9a-f]{3}-Landing\\.sketch")));
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // Exactly one run, of Zeplin's "export" command, given the prepared copy rather than the
  // document.
  const auto& runs = sketch::AppController::shared()->runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].identifier, "export");
  EXPECT_EQ(runs[0].bundleURL, zeplinBundleURL());
  auto copy = runs[0].context["document"].as<sketch::MSDocument>();
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, document);
  EXPECT_EQ(copy->path(), preparedPath);
  // The selection passed on is the artboard itself, found in the copy by its object ID, and the
  // copy's own selection matches it.
  ASSERT_EQ(runs[0].context["selection"].size(), 1u);
  auto selected = runs[0].context["selection"].at(0).as<sketch::MSLayer>();
  EXPECT_EQ(selected->objectID(), a->objectID());
  EXPECT_EQ(copy->selectedLayers(), std::vector<std::shared_ptr<sketch::MSLayer>>{selected});
  EXPECT_TRUE(runs[0].context["plugin"].isObject());  // the context the scripts handed over
  // The handler saw the copy open and on disk while it ran.
  EXPECT_TRUE(copyListed && copyOpenWhileExporting);
  // The copy is closed once the exporter returned.
  for (const auto& d : sketch::DocumentController::shared().documents()) EXPECT_NE(d, copy);

  // The copy survives until kZeplinCopyLifetime has fully passed and goes, with its folder, at
  // that moment; the same-named file outside the folder keeps its content.
  ns::RunLoop::main().advance(kZeplinCopyLifetime - 0.1);
  EXPECT_TRUE(ns::fileExists(preparedPath));
  ns::RunLoop::main().advance(0.1);
  EXPECT_FALSE(ns::fileExists(preparedPath));
  EXPECT_FALSE(ns::fileExists(folder));
  EXPECT_EQ(tmpEntries(), std::vector<std::string>{"com.zeltoapp.export"});
  EXPECT_EQ(ns::readTextFile(tmp + "com.zeltoapp.export"), "someone else's");
}

// The removal takes only the copy, leaving other files in the run's folder, and a draft's copy is
// named "Untitled".
TEST_F(ZeplinItemTest, CleanUpLeavesWhatOthersPutInTheFolder) {
  installZeplin();
  prepareByCopying();
  document->documentData()->changeSelectionTo(rt::Value(box));
  rt::Value context = TPSketch::staticJSContext();
  context.set("document", rt::Value(document));
  // Runs the export directly, with the shared script context and this document.
  runZeplinExport(context);
  std::string folder = fs::path(preparedPath).parent_path().string();
  // Written into the run's folder after the run; the timed removal must leave it.
  ASSERT_TRUE(ns::writeFileAtomically(folder + "/other", std::string("x")));
  ns::RunLoop::main().advance(kZeplinCopyLifetime);
  EXPECT_FALSE(ns::fileExists(preparedPath));
  EXPECT_TRUE(ns::fileExists(folder + "/other"));
  // A draft has no file name of its own.
  EXPECT_TRUE(std::regex_match(fs::path(preparedPath).filename().string(),
                               std::regex("Zelto-[0-9a-f]{3}-Untitled\\.sketch")));
}

// When the copy cannot be duplicated, no command runs, one failure line is logged, and nothing
// remains in TMPDIR even after the removal delay.
TEST_F(ZeplinItemTest, AFailedPreparationRunsNothingAndLeavesNothingBehind) {
  installZeplin();
  document->documentData()->changeSelectionTo(rt::Value(box));
  rt::Value context = TPSketch::staticJSContext();
  context.set("document", rt::Value(document));
  // No custom preparer is installed, so the plug-in's own preparation runs and fails at
  // duplication.
  sketch::setFailsToDuplicate(true);
  runZeplinExport(context);
  EXPECT_TRUE(sketch::AppController::shared()->runs().empty());
  ASSERT_EQ(logLines().size(), 1u);
  EXPECT_NE(logLines()[0].find("Preparing the copy failed"), std::string::npos);
  ns::RunLoop::main().advance(kZeplinCopyLifetime);
  EXPECT_TRUE(tmpEntries().empty());
}

}  // namespace
}  // namespace zelto::test
