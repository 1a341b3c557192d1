/*
 * Follows the plug-in from its load: recording the version on a fresh install, asking the
 * nested-symbols question after an update, installing hooks and the nested-symbols item two
 * seconds later, and restarting only without unsaved documents. Further tests cover TPSketch's
 * document queries, the cached current document, plug-in and script contexts, running menu items
 * by index, and the throttled event when the application becomes active. Time moves only through
 * the main run loop's advance(), so every delay is checked to its exact boundary.
 */
#include "tests/plugin/host/host_fixture.h"

#include "platform/appkit/menu.h"
#include "plugin/cloud/plugin_updater.h"
#include "plugin/entry/host_menu.h"
#include "plugin/entry/tp_sketch.h"
#include "plugin/panel/panel_controller.h"

namespace zelto::test {
namespace {

// User defaults keys: the nested-symbols setting, the last version the plug-in saw, and the last
// panel index, whose presence marks an earlier installation.
constexpr const char* kRender = "com.zeltoapp.render-nested-symbols";
constexpr const char* kLastVersion = "com.zeltoapp.last-zelto-version";
constexpr const char* kLastPanelIndex = "com.zeltoapp.last-panel-index";

class StartupTest : public HostTest {
 protected:
  ns::UserDefaults& defaults() { return ns::UserDefaults::standard(); }
  std::vector<appkit::AlertRecord> alerts() { return appkit::ScriptedResponder::shared().alerts(); }
};

// A fresh install stores nested rendering as off and records the version, with no alert even 10
// later; the host version globals come from the test host.
TEST_F(StartupTest, FreshInstallationNeverAsksAndRecordsTheVersion) {
  loadPlugin();
  EXPECT_EQ(defaults().objectForKey(kRender), rt::Value(false));
  EXPECT_EQ(defaults().stringForKey(kLastVersion), "1.0.0");
  EXPECT_FLOAT_EQ(tp_sketchVersion, 99.0f);
  EXPECT_TRUE(tp_isSketch44AndAbove);
  EXPECT_FALSE(tp_isSketchLessThan44);
  ns::RunLoop::main().advance(10);
  EXPECT_TRUE(alerts().empty());
}

TEST_F(StartupTest, AnUpdateAsksTheNestedSymbolsQuestionOnce) {
  struct Case {
    const char* answer;
    bool enabled;
    const char* event;
  };
  // Each answer must be stored, applied and sent as its event; only the Enable answer restarts.
  for (const auto& c : {Case{"Disable", false, "design.padding.render-nested-symbols.disabled"},
                        Case{"Enable & Restart Sketch", true, "design.padding.render-nested-symbols.enabled"}}) {
    // Run again for each case so each starts from fresh defaults and a fresh load.
    SetUp();
    defaults().setObject(kLastPanelIndex, 0);  // an earlier installation without a recorded version
    appkit::ScriptedResponder::shared().pushAnswer(c.answer);
    loadPlugin();
    // The question comes 2 after the load: none at 1.9, one at 2.0.
    ns::RunLoop::main().advance(1.9);
    EXPECT_TRUE(alerts().empty());
    ns::RunLoop::main().advance(0.1);
    ASSERT_EQ(alerts().size(), 1u) << c.answer;
    EXPECT_EQ(alerts()[0].messageText, "Zelto Padding - Nested Symbols");
    EXPECT_EQ(alerts()[0].buttons, (std::vector<std::string>{"Disable", "Enable & Restart Sketch"}));
    EXPECT_EQ(defaults().objectForKey(kRender), rt::Value(c.enabled));
    EXPECT_EQ(tp_renderingNestedSymbolsAllowed, c.enabled);
    EXPECT_EQ(events(), std::vector<std::string>{c.event});
    EXPECT_TRUE(launched.empty());
    // The restart follows 2 later and only after Enable: the main bundle is launched and exit
    // status 0 recorded.
    ns::RunLoop::main().advance(2);
    EXPECT_EQ(launched.size(), c.enabled ? 1u : 0u);
    if (c.enabled) {
      EXPECT_EQ(launched[0], (std::vector<std::string>{ns::Bundle::mainBundle().bundlePath()}));
      EXPECT_EQ(terminated, std::vector<int>{0});
    }
    // Cleared so the next case checks only its own launches, exits and events.
    launched.clear();
    terminated.clear();
    posts.clear();
  }
}

// performRestart refuses with an alert while a document has unsaved changes, launching and
// terminating nothing.
TEST_F(StartupTest, RestartIsRefusedWhileADocumentHasUnsavedChanges) {
  auto document = openDocument(false);
  document->updateChangeCount();
  TPPluginUpdater::performRestart();
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0].messageText, "Unsaved documents");
  EXPECT_EQ(alerts()[0].informativeText, "Please save open documents before restarting.");
  EXPECT_TRUE(launched.empty());
  EXPECT_TRUE(terminated.empty());
}

TEST_F(StartupTest, AnsweredQuestionOrSameVersionAsksNothing) {
  // An older version with the question already answered, and the current version, both load
  // without asking; the recorded version becomes 1.0.0 either way.
  for (const auto& preset : {rt::Value::dictOf({{kLastVersion, "0.9"}, {kRender, true}}),
                             rt::Value::dictOf({{kLastVersion, "1.0.0"}})}) {
    SetUp();
    for (const auto& [k, v] : preset.dict()) defaults().setObject(k, v);
    loadPlugin();
    ns::RunLoop::main().advance(5);
    EXPECT_TRUE(alerts().empty()) << preset.description();
    EXPECT_EQ(defaults().stringForKey(kLastVersion), "1.0.0");
  }
}

// TPSketch's shared instance and the nested-symbols item appear only after 2; the item starts off,
// and choosing it turns rendering on, stores true and posts the enabled event.
TEST_F(StartupTest, HooksAndTheNestedSwitchArriveTwoSecondsAfterLoad) {
  loadPlugin();
  EXPECT_FALSE(TPSketch::existingShared());
  ns::RunLoop::main().advance(2);
  ASSERT_TRUE(TPSketch::existingShared());
  auto submenu = pluginSubmenu("Zelto");
  ASSERT_TRUE(submenu);
  auto item = submenu->itemWithTitle("Enable Padding and Stacks for Nested Symbols");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->state(), appkit::NSControlStateValueOff);

  submenu->performActionForItemAtIndex(submenu->indexOfItem(item));
  EXPECT_TRUE(tp_renderingNestedSymbolsAllowed);
  EXPECT_EQ(item->state(), appkit::NSControlStateValueOn);
  EXPECT_EQ(defaults().objectForKey(kRender), rt::Value(true));
  EXPECT_EQ(events(), std::vector<std::string>{"design.padding.render-nested-symbols.enabled"});
  TPSketch::updateNestedToggle();  // refreshes, never adds a second item
  long count = 0;
  for (const auto& i : submenu->items()) count += i->title() == item->title();
  EXPECT_EQ(count, 1);
}

// A second start() keeps the shared instance, and one layer change gives one
// currentDocumentUpdated call, which a second set of hooks would double.
TEST_F(StartupTest, StartRunsOnceAndInstallsTheHooksOnce) {
  loadPlugin();
  auto document = openDocument(false);
  TPSketch::start();
  auto shared = TPSketch::shared();
  TPSketch::start();
  EXPECT_EQ(TPSketch::shared(), shared);
  auto listener = std::make_shared<RecordingListener>();
  shared->addListener(listener);
  document->layerPositionPossiblyChanged();
  EXPECT_EQ(listener->calls, std::vector<std::string>{"currentDocumentUpdated"});
}

// A newly opened document becomes current only after 0.5; until then the first is returned.
TEST_F(StartupTest, CurrentDocumentIsCachedForHalfASecond) {
  loadPlugin();
  auto first = openDocument();
  EXPECT_EQ(TPSketch::currentDocument(), first);
  auto second = openDocument();
  EXPECT_EQ(TPSketch::currentDocument(), first);
  ns::RunLoop::main().advance(0.5);
  EXPECT_EQ(TPSketch::currentDocument(), second);

  // After start(), a window becoming key empties the cache, so the key window's document is
  // returned at once.
  TPSketch::start();
  sketch::UserActions(first).makeWindowKey();  // a window became key: the cache is emptied
  EXPECT_EQ(TPSketch::currentDocument(), first);
}

// Without documents every query comes back empty; with two, a lookup by document data ID finds the
// background one, and the symbol-detach document is the current one until set.
TEST_F(StartupTest, DocumentQueries) {
  loadPlugin();
  EXPECT_FALSE(TPSketch::currentDocument());
  EXPECT_FALSE(TPSketch::isCurrentDocumentEdited());
  EXPECT_FALSE(TPSketch::documentDataWithID("none"));
  // Lets the 0.5 cache lapse so the documents opened next are seen.
  ns::RunLoop::main().advance(1);

  auto background = openDocument(false);
  auto document = openDocument();
  EXPECT_TRUE(TPSketch::isCurrentDocumentEdited());  // a draft, though untouched
  EXPECT_EQ(TPSketch::documentDataWithID(background->documentData()->objectID()), background->documentData());
  EXPECT_EQ(TPSketch::documentDataWithID("unknown"), nullptr);
  EXPECT_EQ(TPSketch::currentArtboard()->name(), "A");
  EXPECT_EQ(TPSketch::documentForSymbolDetach(), document);
  TPSketch::setDocumentForSymbolDetach(background);
  EXPECT_EQ(TPSketch::documentForSymbolDetach(), background);
}

// With no context set, pluginContext() is null and logs one error line of the form "[ERROR]
// Warning +[TPSketch pluginContext] [Line N] - Failed to get context".
TEST_F(StartupTest, PluginContextAndScriptContext) {
  loadPlugin();
  EXPECT_FALSE(TPSketch::pluginContext());
  ASSERT_EQ(logLines().size(), 1u);
  EXPECT_EQ(logLines()[0].rfind("[ERROR] Warning +[TPSketch pluginContext] [Line ", 0), 0u);
  EXPECT_NE(logLines()[0].find("] - Failed to get context"), std::string::npos);
  EXPECT_TRUE(TPSketch::staticJSContextWithCurrentDoc().isNull());

  auto stored = openDocument();
  // A context the application makes for the first plug-in's togglePanel command, while stored is
  // current.
  rt::Value context = sketch::Application::shared().makeContext(sketch::Application::shared().plugins()[0], "togglePanel");
  TPSketch::setPluginContextDictionary(context);
  ASSERT_TRUE(TPSketch::pluginContext());
  EXPECT_EQ(TPSketch::pluginContext()->document(), stored);
  EXPECT_TRUE(TPSketch::pluginContext()->command());

  // After 1 the cache no longer holds stored, so the script context with the current document sees
  // now.
  ns::RunLoop::main().advance(1);
  auto now = openDocument();
  auto box = now->currentPage()->allDescendants().at(2);
  now->documentData()->changeSelectionTo(rt::Value::arrayOf({box}));
  rt::Value js = TPSketch::staticJSContextWithCurrentDoc();
  EXPECT_EQ(js["document"].object(), now);
  EXPECT_EQ(js["selection"], rt::Value::arrayOf({box}));
  // The static context still carries the document of the stored plug-in context.
  EXPECT_EQ(TPSketch::staticJSContext()["document"].object(), stored);
}

// performMenuItemAtIndex runs a command through the Zelto submenu; with that submenu gone it logs
// one error instead.
TEST_F(StartupTest, MenuItemsRunByIndexAndAMissingMenuIsReported) {
  loadPlugin();
  auto document = openDocument(false);
  TPSketch::performMenuItemAtIndex(0);  // "Show / Hide Panel" through the plug-in's script
  auto panel = TPPanelController::panelOfWindow(document->window());
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->isViewVisible());

  auto plugins = appkit::NSApplication::shared().mainMenu()->itemWithTitle("Plugins")->submenu();
  plugins->removeItem(plugins->itemWithTitle("Zelto"));
  TPSketch::performMenuItemAtIndex(0);
  ASSERT_EQ(logLines().size(), 1u);
  EXPECT_NE(logLines()[0].find("[ERROR] Warning +[TPSketch performMenuItemAtIndex:] [Line "), std::string::npos);
  EXPECT_NE(logLines()[0].find("] - Failed to find plugin menu (Zelto)"), std::string::npos);
}

// The first activation posts "Plugin started with Sketch"; one 17999 later posts nothing, and one
// 18000 after the first posts again.
TEST_F(StartupTest, ApplicationBecomingActiveChecksForUpdatesWithAThrottledEvent) {
  loadPlugin();
  TPSketch::start();
  appkit::NSApplication::shared().activate();
  ns::RunLoop::main().advance(17999);
  appkit::NSApplication::shared().activate();
  EXPECT_EQ(events(), std::vector<std::string>{"Plugin started with Sketch"});
  ns::RunLoop::main().advance(1);
  appkit::NSApplication::shared().activate();
  EXPECT_EQ(events().size(), 2u);
}

}  // namespace
}  // namespace zelto::test
