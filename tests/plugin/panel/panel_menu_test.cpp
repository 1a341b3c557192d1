/*
 * Tests the panel's menu actions, each driven by name through performAction, with the main run
 * loop drained afterwards. SetUp points the API, web-app and site addresses at a local port
 * through environment variables before the base fixture runs. TearDown removes them and reloads
 * the config so later tests see the defaults. Opened addresses and posted requests are read from
 * the launched and posts records, which act clears before each action. signIn sets the shared API
 * client's token and the shared user's flags.
 */
#include "platform/appkit/popover.h"
#include "platform/appkit/window.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/login_controller.h"
#include "plugin/cloud/page_project.h"
#include "plugin/cloud/plugin_updater.h"
#include "plugin/cloud/user.h"
#include "plugin/foundation/config.h"
#include "plugin/ui/help_controller.h"
#include "plugin/ui/progress_hud.h"
#include "tests/plugin/panel/panel_fixture.h"

namespace zelto::test {
namespace {

// Base of the web app; the token cases build their expected addresses from it, for example kWebApp
// plus /#/p/p1.
constexpr const char* kWebApp = "http://127.0.0.1:9/app";

class PanelMenuTest : public PanelTest {
 protected:
  void SetUp() override {
    // Account and token calls go to the closed local port, never out.
    setenv("ZELTO_API_URL", "http://127.0.0.1:9", 1);
    setenv("ZELTO_WEBAPP_URL", kWebApp, 1);
    setenv("ZELTO_SITE_URL", "http://127.0.0.1:9/site", 1);
    // The variables are set before the base SetUp, so anything it builds already sees the local
    // addresses.
    PanelTest::SetUp();
    // dynamic_pointer_cast gives null if the panel is not the auto-layout subclass, which the
    // assert catches.
    panel = std::dynamic_pointer_cast<TPAutoLayoutPanelController>(shownPanel());
    ASSERT_TRUE(panel);
  }
  void TearDown() override {
    PanelTest::TearDown();
    // The variables are unset only after the base TearDown. config::reload then drops the local
    // addresses.
    for (const char* name : {"ZELTO_API_URL", "ZELTO_WEBAPP_URL", "ZELTO_SITE_URL"}) unsetenv(name);
    config::reload();
  }
  void act(const char* action) {
    posts.clear();
    launched.clear();
    // performAction returns false for an action the panel does not handle; the action name is
    // printed on failure.
    ASSERT_TRUE(panel->performAction(action, nullptr)) << action;
    ns::RunLoop::main().runUntilIdle();
  }
  // The address opened last, waiting for a token request to fail first.
  std::string opened() {
    ns::RunLoop::main().runUntil([&] { return !launched.empty(); });
    // The address is the second element of the last launch record, or an empty string if the loop
    // stopped with nothing launched.
    return launched.empty() ? "" : launched.back().at(1);
  }
  int tokenRequests() const {
    // Only posts to the token path are counted, so other account calls leave the count alone.
    return static_cast<int>(std::count_if(posts.begin(), posts.end(),
                                          [](const Post& p) { return p.path == "/u/i/generate_token"; }));
  }
  std::shared_ptr<appkit::NSViewController> sheet() const {
    // Only a sheet attached to the document window counts; with none attached the answer is null.
    auto window = document->window()->attachedSheet();
    return window ? window->contentViewController() : nullptr;
  }
  void signIn(bool anonymous, bool loaded) {
    // A non-empty token marks the client as signed in; the anonymous and loaded flags decide which
    // account flow the login actions take.
    TPAPIClient::sharedClient()->setAccessToken(std::string("token"));
    TDUser::sharedInstance()->setIsAnonymous(anonymous);
    TDUser::sharedInstance()->setIsLoaded(loaded);
  }

  std::shared_ptr<TPAutoLayoutPanelController> panel;
};

TEST_F(PanelMenuTest, WebPagesOpenAfterTheirEvent) {
  struct Case {
    const char* action;
    const char* event;
    const char* address;
  };
  // Each action must post exactly its one event and then open its address; two of the actions
  // share the community event and address.
  const Case cases[] = {
      {"openWebsite:", "Settings.Open-website.Pressed", "http://127.0.0.1:9/site/code-export/"},
      {"openCommunity:", "Settings.Community.Pressed", "http://127.0.0.1:9/site/community/"},
      {"openZeltoWebsite:", "Settings.Community.Pressed", "http://127.0.0.1:9/site/community/"},
      {"openAutoLayoutWebsite:", "Settings.Website.Pressed", "http://127.0.0.1:9/site/docs/layout/"},
      {"openTimelineDocsWebsite:", "Settings.Docs.Pressed", "http://127.0.0.1:9/site/docs/timeline/"},
      // No recipient.
      {"shareViaEmail:", "Settings.Share.Pressed", "mailto:?SUBJECT=Zelto&BODY=http:%2F%2F127.0.0.1:9%2Fsite"},
  };
  for (const auto& c : cases) {
    act(c.action);
    // events() is compared whole, so any extra event from the action fails the case.
    EXPECT_EQ(events(), std::vector<std::string>{c.event}) << c.action;
    EXPECT_EQ(opened(), c.address) << c.action;
  }
}

TEST_F(PanelMenuTest, UpdateCheckChangeLogAndSectionToggles) {
  act("checkForUpdate:");
  EXPECT_EQ(events(), std::vector<std::string>{"Settings.Check-for-update.Pressed"});
  act("showChangeLog:");
  EXPECT_EQ(events(), std::vector<std::string>{"Settings.Whats-new.Pressed"});
  // The change log is a shared panel, so it is checked through its shared instance.
  EXPECT_TRUE(TPChangeLogPanel::sharedInstance()->isShown());

  act("toggleAutolayout:");
  EXPECT_TRUE(panel->outlets().buttonsAutoLayout->isHidden());
  // The toggle hides the row and stores the flag at once, without waiting for an animation.
  EXPECT_TRUE(ns::UserDefaults::standard().boolForKey(kHideAutoLayoutKey));
  act("toggleStarlane:");
  EXPECT_TRUE(panel->outlets().buttonsStarlane->isHidden());
  EXPECT_TRUE(ns::UserDefaults::standard().boolForKey(kHideStarlaneKey));
  // A second toggle shows the Starlane row again.
  act("toggleStarlane:");
  EXPECT_FALSE(panel->outlets().buttonsStarlane->isHidden());
}

TEST_F(PanelMenuTest, LoginSignsUpAnAnonymousUserAndLogsANamedOneOut) {
  // Anonymous but loaded, so the login action opens the login sheet in signup mode.
  signIn(true, true);
  act("loginPressed:");
  EXPECT_EQ(events(), std::vector<std::string>{"Settings.Login.Pressed"});
  auto login = std::dynamic_pointer_cast<TPLoginController>(sheet());
  ASSERT_TRUE(login);
  EXPECT_TRUE(login->signupMode());
  login->dismissController(nullptr);

  signIn(false, true);
  // The title is set by hand to match a signed-in user. The press then logs out with no sheet and
  // resets the title.
  panel->outlets().loginMenuItemLogo->setTitle("Logout");
  act("loginPressed:");
  EXPECT_EQ(events(), std::vector<std::string>{"Settings.Logout.Pressed"});
  EXPECT_FALSE(sheet());
  EXPECT_FALSE(TPAPIClient::sharedClient()->isLoggedInNotAnonymous());
  EXPECT_EQ(panel->outlets().loginMenuItemLogo->title(), "Signup or Login");
}

TEST_F(PanelMenuTest, TheAccountSheetFollowsALoginWhenTheUserIsNotLoaded) {
  // With the user not loaded, asking for the account first shows the login sheet in login mode;
  // the account sheet comes only from its post-login block.
  signIn(true, false);
  ns::NotificationCenter::defaultCenter().post("ShowMyAccount");
  auto login = std::dynamic_pointer_cast<TPLoginController>(sheet());
  ASSERT_TRUE(login);
  EXPECT_FALSE(login->signupMode());
  login->dismissController(nullptr);
  ASSERT_TRUE(login->postSuccessfullLoginBlock());
  // Running the block as a successful login would must put up the account sheet.
  login->postSuccessfullLoginBlock()();
  ASSERT_TRUE(sheet());
  EXPECT_EQ(sheet()->objcClass().name(), "TPMyAccountController");
  sheet()->dismissController(nullptr);

  // Once the user is loaded, the menu action goes straight to the account sheet.
  TDUser::sharedInstance()->setIsLoaded(true);
  act("myAccountPressed:");
  ASSERT_TRUE(sheet());
  EXPECT_EQ(sheet()->objcClass().name(), "TPMyAccountController");
  sheet()->dismissController(nullptr);
}

TEST_F(PanelMenuTest, TheTokenGoesOnlyToTheWebApp) {
  signIn(false, true);
  TPAPIClient::sharedClient()->setLastFetchedUser(rt::Value::dictOf({{"email", "ann@example.com"}}));
  struct Case {
    const char* name;
    const char* action;
    std::optional<std::string> projectId, draft;
    std::string address;
    int tokenRequests;
  };
  const std::string app = kWebApp;
  // A case asks for a token only when the address it opens is on the web app, and a draft on
  // another host asks for none. A draft address that is not a web page falls back to the web-app
  // root and still asks for a token.
  const Case cases[] = {
      {"project never uploaded", "openProjectPressed:", std::nullopt, std::nullopt, app, 1},
      {"project", "openProjectPressed:", std::string("p1"), std::nullopt, app + "/#/p/p1", 1},
      {"no draft", "openLastDraftPressed:", std::nullopt, std::nullopt, app, 1},
      {"draft on the web app", "openLastDraftPressed:", std::nullopt, app + "/#/d/7", app + "/#/d/7", 1},
      {"draft elsewhere", "openLastDraftPressed:", std::nullopt, std::string("https://example.com/d/7"),
       "https://example.com/d/7", 0},
      {"draft that is no web page", "openLastDraftPressed:", std::nullopt, std::string("file:///etc/passwd"), app, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The project id and last draft are stored on the page before each action; nullopt leaves that
    // value unset.
    setTp_pageProjectId(page, c.projectId);
    setTp_pageProjectLastDraft(page, c.draft);
    act(c.action);
    EXPECT_EQ(opened(), c.address);
    // act cleared the posts, so the count covers only this action.
    EXPECT_EQ(tokenRequests(), c.tokenRequests);
  }
}

TEST_F(PanelMenuTest, TheTimelineHelpOpensLeftOfThePanelAndOffersTheTutorial) {
  act("showIntroducingTimeline:");
  // Exactly one popover must be on screen, and it holds the help controller.
  auto shown = appkit::NSPopover::shownPopovers();
  ASSERT_EQ(shown.size(), 1u);
  auto help = std::dynamic_pointer_cast<TPHelpController>(shown[0]->contentViewController());
  ASSERT_TRUE(help);
  EXPECT_EQ(help->parent(), shown[0]);
  // The content is fixed at 480 by 294 and anchored on the minimum-X edge, so it opens to the left
  // of the panel.
  EXPECT_EQ(shown[0]->contentSize(), (gfx::Size{480, 294}));
  EXPECT_EQ(shown[0]->preferredEdge(), appkit::NSRectEdge::MinX);
  EXPECT_EQ(shown[0]->positioningView(), document->window()->contentView());
  const auto& subpanel = panel->outlets().subpanel;
  // The anchor rectangle is the subpanel's bounds in the coordinates of the window's content view.
  EXPECT_EQ(shown[0]->positioningRect(),
            document->window()->contentView()->convertRect(subpanel->bounds(), subpanel.get()));
  EXPECT_TRUE(help->shouldShowGuideButton());
  EXPECT_TRUE(help->shouldHideCommunityButton());
  EXPECT_EQ(help->customGuideTitle(), "Start Tutorial");
  ASSERT_TRUE(help->customGuideBlock());
  help->customGuideBlock()();  // the bundle's tutorial opens as a document of its own
  // The tutorial becomes the current document, separate from the test's document.
  auto tutorial = sketch::DocumentController::shared().currentDocument();
  ASSERT_TRUE(tutorial);
  EXPECT_NE(tutorial, document);
}

TEST_F(PanelMenuTest, AMissingOverlayTextShowsNothing) {
  // With no text no HUD is created; real text adds one to the window's content view.
  panel->showBlackOverlayWithText(std::nullopt);
  EXPECT_FALSE(panel->outlets().hud);
  panel->showBlackOverlayWithText(std::string("Hello"));
  ASSERT_TRUE(panel->outlets().hud);
  EXPECT_EQ(panel->outlets().hud->superview(), document->window()->contentView());
}

}  // namespace
}  // namespace zelto::test
