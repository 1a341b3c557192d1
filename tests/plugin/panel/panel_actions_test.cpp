/*
 * Tests the panel controller's actions: unstacking, the breakpoints bar, keyboard shortcuts, the
 * help popover, the exports and sites sheets, the restart prompt, the update state and the
 * throttled refresh of an anonymous user. The fixture points the account API at a closed local
 * port through an environment variable. Teardown waits for outstanding URL session work and drains
 * the run loop before removing the variable, so late answers stay in the test that caused them.
 * The helpers click and drain, name the attached sheet's controller class, and count recorded
 * posts by path.
 */
#include "platform/appkit/alert.h"
#include "platform/appkit/popover.h"
#include "platform/appkit/view_controller.h"
#include "platform/appkit/window.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/login_controller.h"
#include "plugin/cloud/user.h"
#include "plugin/foundation/config.h"
#include "plugin/layout/stack_settings.h"
#include "plugin/panel/breakpoints_bar.h"
#include "platform/foundation/url_session.h"
#include "plugin/panel/panel_sheets.h"
#include "plugin/panel/shortcuts.h"
#include "plugin/ui/help_controller.h"
#include "tests/plugin/panel/panel_fixture.h"

namespace zelto::test {
namespace {

class PanelActionsTest : public PanelTest {
 protected:
  void SetUp() override {
    // Account calls go to the closed local port, never out.
    setenv("ZELTO_API_URL", "http://127.0.0.1:9", 1);
    PanelTest::SetUp();
    panel = shownPanel();
  }
  void TearDown() override {
    // The lists a test opened fetch from the closed port: their answers
    // (and alerts) belong to this test, not the next.
    ns::URLSession::shared().waitUntilIdle(10);
    ns::RunLoop::main().runUntilIdle();
    PanelTest::TearDown();
    unsetenv("ZELTO_API_URL");
    // Config is reloaded after the variable is removed, so later configuration reads no longer see
    // the local port.
    config::reload();
  }
  void click(const std::shared_ptr<appkit::NSButton>& button) {
    ASSERT_TRUE(button);
    button->performClick(nullptr);
    ns::RunLoop::main().runUntilIdle();
  }
  // The sheet the document window shows now, by its controller's class.
  std::string sheetShown() const {
    auto sheet = document->window()->attachedSheet();
    auto controller = sheet ? sheet->contentViewController() : nullptr;
    // An empty string means no sheet is attached or the sheet has no controller; tests compare
    // against it to check that no sheet was shown.
    return controller ? controller->objcClass().name() : "";
  }
  int requestsTo(const std::string& path) const {
    return static_cast<int>(std::count_if(posts.begin(), posts.end(), [&](const Post& p) { return p.path == path; }));
  }

  std::shared_ptr<TPPanelController> panel;
};

// Only Stack is a stack group before the click; after it, neither is. The hook records the names
// passed to each changeSelectionTo: call made during the click. It is removed straight after the
// click, so later selection changes are not recorded.
TEST_F(PanelActionsTest, UnstackingTurnsOnlyTheSelectedStacksBackIntoGroups) {
  auto stack = add<sketch::MSLayerGroup>(artboard, "Stack", {0, 0, 100, 100});
  add(stack, "One", {0, 0, 100, 20});
  add(stack, "Two", {0, 30, 100, 20});
  auto plain = add<sketch::MSLayerGroup>(artboard, "Plain", {0, 120, 100, 40});
  add(plain, "Three");
  tp_setAsStackGroup(stack);
  select({stack, plain});
  std::vector<std::vector<std::string>> selections;
  auto hook = sketch::MSDocumentData::staticClass().hookSelector(
      "changeSelectionTo:", rt::HookPosition::After, [&](rt::HookInfo& info) {
        std::vector<std::string> names;
        for (const auto& l : info.arguments.at(0).array()) names.push_back(l.as<sketch::MSLayer>()->name());
        selections.push_back(names);
      });
  click(panel->outlets().unstackGroupButton);
  rt::Class::removeHook(hook);
  EXPECT_FALSE(tp_isStackGroup(stack));
  EXPECT_FALSE(tp_isStackGroup(plain));
  // Two selection changes in this order: first Plain alone, then Plain and Stack together.
  EXPECT_EQ(selections, (std::vector<std::vector<std::string>>{{"Plain"}, {"Plain", "Stack"}}));
}

// The breakpoints button toggles the bar's visibility on each click. The shortcuts button logs one
// event and makes the settings window key.
TEST_F(PanelActionsTest, TheBreakpointsAndShortcutsButtonsOpenTheirTools) {
  click(panel->outlets().breakpointsButton);
  auto bar = TPBreakpointsBar::existingBarForWindow(document->window());
  ASSERT_TRUE(bar);
  EXPECT_FALSE(bar->isHidden());
  click(panel->outlets().breakpointsButton);
  EXPECT_TRUE(bar->isHidden());

  posts.clear();
  click(panel->outlets().keyboardShortcutsButton);
  EXPECT_EQ(events(), std::vector<std::string>{"Settings.Keyboard-shortcuts.Pressed"});
  auto window = TPSettingsPanel::sharedInstance()->outlets().window;
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isKeyWindow());
}

// Exactly one popover may be shown, and it must hold a help controller with the guide button,
// parented to that popover, at the fixed help size and with transient behaviour.
TEST_F(PanelActionsTest, HelpOpensAGuidePopoverBesideTheButton) {
  click(panel->outlets().helpButton);
  auto shown = appkit::NSPopover::shownPopovers();
  ASSERT_EQ(shown.size(), 1u);
  auto help = std::dynamic_pointer_cast<TPHelpController>(shown[0]->contentViewController());
  ASSERT_TRUE(help);
  EXPECT_TRUE(help->shouldShowGuideButton());
  EXPECT_EQ(help->parent(), shown[0]);
  EXPECT_EQ(shown[0]->contentSize(), kHelpPopoverSize);
  EXPECT_EQ(shown[0]->behavior(), appkit::NSPopoverBehavior::Transient);
}

// While another document is current, neither action shows a sheet on this panel's window. After
// this window becomes key, each case sets or clears the token, runs its action and checks the
// sheet's controller class.
TEST_F(PanelActionsTest, ExportsAndSitesOpenAsSheetsOnlyInTheCurrentDocumentsPanel) {
  auto other = openDocument();  // now the current document
  panel->myExportsClicked(nullptr);
  panel->manageHostedWebsites(nullptr);
  EXPECT_EQ(sheetShown(), "");

  sketch::UserActions(document).makeWindowKey();
  ns::RunLoop::main().advance(1);  // past the bridge's memory of the current document
  struct Case {
    const char* name;
    bool signedIn;
    std::function<void()> act;
    const char* sheet;
  };
  const Case cases[] = {
      {"exports", false, [&] { panel->myExportsClicked(nullptr); }, "TDMyExportsController"},
      {"sites, nobody signed in", false, [&] { panel->manageHostedWebsites(nullptr); }, "TPLoginController"},
      {"sites, anonymous user", true, [&] { panel->manageHostedWebsites(nullptr); }, "TPMySitesController"},
      {"sites from the menu's notification", true,
       [] { ns::NotificationCenter::defaultCenter().post("ShowMyExports"); }, "TPMySitesController"},
  };
  for (const auto& c : cases) {
    TPAPIClient::sharedClient()->setAccessToken(c.signedIn ? std::optional<std::string>("token") : std::nullopt);
    c.act();
    EXPECT_EQ(sheetShown(), c.sheet) << c.name;
    // The sheet is dismissed so the next case starts with none attached.
    if (auto sheet = document->window()->attachedSheet()) sheet->contentViewController()->dismissController(nullptr);
  }
}

// The login sheet is dismissed and the block it holds for after a successful login is run
// directly; that block must open the sites sheet.
TEST_F(PanelActionsTest, AfterLoggingInFromTheSitesButtonTheSitesSheetFollows) {
  TPAPIClient::sharedClient()->setAccessToken(std::nullopt);
  panel->manageHostedWebsites(nullptr);
  auto sheet = document->window()->attachedSheet();
  ASSERT_TRUE(sheet);
  auto login = std::dynamic_pointer_cast<TPLoginController>(sheet->contentViewController());
  ASSERT_TRUE(login);
  login->dismissController(nullptr);
  ASSERT_TRUE(login->postSuccessfullLoginBlock());
  login->postSuccessfullLoginBlock()();
  EXPECT_EQ(sheetShown(), "TPMySitesController");
  document->window()->attachedSheet()->contentViewController()->dismissController(nullptr);
}

// performedUpdate shows the restart button, and the scripted responder answers the confirmation
// the click raises. Restart logs the press event twice and relaunches, while Cancel logs it once
// and does not relaunch.
TEST_F(PanelActionsTest, TheRestartButtonAsksFirstAndLogsAgainOnlyOnRestart) {
  struct Case {
    const char* answer;
    int restartEvents;
    bool relaunched;
  };
  document->clearChangeCount();  // saved: the restart is not refused
  for (const Case& c : {Case{"Restart", 2, true}, Case{"Cancel", 1, false}}) {
    posts.clear();
    launched.clear();
    panel->performedUpdate();
    EXPECT_FALSE(panel->outlets().restartButton->isHidden());
    appkit::ScriptedResponder::shared().pushAnswer(c.answer);
    click(panel->outlets().restartButton);
    const auto logged = events();
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "Settings.Restart-Sketch.Pressed"), c.restartEvents) << c.answer;
    EXPECT_EQ(!launched.empty(), c.relaunched) << c.answer;
  }
}

// The plugin bundle now points at an empty temporary folder. Activation then keeps the update
// button shown, keeps the restart button hidden and logs the unreadable version exactly once.
TEST_F(PanelActionsTest, AnUnreadableVersionShowsNoFinishedUpdateAndIsLogged) {
  panel->updateAvailable();
  ns::Bundle::setPluginBundlePath(makeTempDir("no-manifest") + "/Zelto.sketchplugin");
  posts.clear();
  appkit::NSApplication::shared().activate();
  EXPECT_FALSE(panel->outlets().updateButton->isHidden());
  EXPECT_TRUE(panel->outlets().restartButton->isHidden());
  const auto lines = logLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("version cannot be read") != std::string::npos; }),
            1);
}

// Two panels are open, but each activation is counted against /users/me as one request. At 0 s the
// count is 1, at 59 s still 1 and at 60 s it is 2. Once the user is no longer anonymous, a further
// 60 s adds none.
TEST_F(PanelActionsTest, TwoPanelsRefreshAnAnonymousUserOncePerMinuteOfActivations) {
  openDocument();
  TPPanelController::showPanelForCurrentWindow();
  TPAPIClient::sharedClient()->setAccessToken(std::string("token"));
  TDUser::sharedInstance()->setIsAnonymous(true);
  posts.clear();
  auto activate = [this] {
    appkit::NSApplication::shared().activate();
    return requestsTo("/users/me");
  };
  EXPECT_EQ(activate(), 1);
  ns::RunLoop::main().advance(59);
  EXPECT_EQ(activate(), 1);
  ns::RunLoop::main().advance(1);
  EXPECT_EQ(activate(), 2);
  TDUser::sharedInstance()->setIsAnonymous(false);
  ns::RunLoop::main().advance(60);
  EXPECT_EQ(activate(), 2);
}

}  // namespace
}  // namespace zelto::test
