#include <cmath>
#include <mutex>

#include "platform/appkit/image.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/window.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/process_info.h"
#include "platform/sketch/co_script.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/chat_manager.h"
#include "plugin/cloud/page_project.h"
#include "plugin/foundation/config.h"
#include "plugin/host/host_views.h"
#include "plugin/panel/interactions_editor_entry.h"
#include "plugin/ui/alert.h"
#include "tests/plugin/panel/panel_fixture.h"
#include "tests/support/local_server.h"

namespace zelto::test {
namespace {

class ConcretePanelTest : public PanelTest {
 protected:
  struct EditorOpen {
    std::shared_ptr<sketch::MSLayer> layer;
    long mode;
  };
  void SetUp() override {
    PanelTest::SetUp();
    setInteractionsEditorOpener([this](const std::shared_ptr<sketch::MSLayer>& layer, long mode) {
      editorOpens.push_back({layer, mode});
    });
  }
  std::vector<EditorOpen> editorOpens;
  void TearDown() override {
    ns::ProcessInfo::resetOperatingSystemVersion();
    PanelTest::TearDown();
  }
  std::shared_ptr<TPAutoLayoutPanelController> concrete() {
    return std::dynamic_pointer_cast<TPAutoLayoutPanelController>(TPPanelController::panelForCurrentWindow());
  }
  // Shows the panel of a freshly opened document, as at a launch.
  std::shared_ptr<TPAutoLayoutPanelController> launch() {
    if (document) sketch::DocumentController::shared().closeDocument(document);
    document = openDocument();
    page = document->currentPage();
    artboard = page->artboards().at(0);
    TPPanelController::showPanelForCurrentWindow();
    return concrete();
  }
  static std::vector<bool> tabsShown(const TPAutoLayoutPanelController& panel) {
    const auto& t = panel.tabOutlets();
    return {!t.panelTabLayout->isHidden(), !t.panelTabPrototype->isHidden(), !t.panelTabExport->isHidden()};
  }
  static std::vector<int> buttonStates(const TPAutoLayoutPanelController& panel) {
    const auto& t = panel.tabOutlets();
    return {t.tabButtonLayout->state(), t.tabButtonPrototype->state(), t.tabButtonExport->state()};
  }
  static rt::Value storedIndex() { return ns::UserDefaults::standard().objectForKey(kLastPanelIndexKey); }
  std::string popupText() const {
    auto popup = shownPopup();
    return popup ? popup->text() : "";
  }
  std::shared_ptr<TPAlert> shownAlert() const {
    auto sheet = document->window()->attachedSheet();
    return sheet ? std::dynamic_pointer_cast<TPAlert>(sheet->contentViewController()) : nullptr;
  }
};

TEST_F(ConcretePanelTest, TheRememberedTabComesBackShortlyAfterTheFirstAppearance) {
  struct Case {
    const char* name;
    rt::Value stored;  // null: none
    std::vector<bool> shown;
    rt::Value storedAfter;
  };
  const Case cases[] = {
      {"first launch shows Prototype", rt::Value(), {false, true, false}, rt::Value(1)},
      {"Layout", rt::Value(0), {true, false, false}, rt::Value(0)},
      {"Export", rt::Value(2), {false, false, true}, rt::Value(2)},
      {"outside the tabs counts as absent", rt::Value(7), {false, true, false}, rt::Value(1)},
      {"negative", rt::Value(-1), {false, true, false}, rt::Value(1)},
      {"not a number", rt::Value("2"), {false, true, false}, rt::Value(1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& defaults = ns::UserDefaults::standard();
    defaults.removeObject(kLastPanelIndexKey);
    if (!c.stored.isNull()) defaults.setObject(kLastPanelIndexKey, c.stored);
    auto panel = launch();
    ASSERT_TRUE(panel);
    EXPECT_EQ(tabsShown(*panel), (std::vector<bool>{false, false, false}));
    ns::RunLoop::main().advance(kRestoreTabDelay - 0.1);
    EXPECT_FALSE(panel->currentTabView());
    ns::RunLoop::main().advance(0.2);
    EXPECT_EQ(tabsShown(*panel), c.shown);
    EXPECT_EQ(storedIndex(), c.storedAfter);
    // Later appearances restore nothing again.
    panel->selectTabWithIndex(0);
    TPPanelController::togglePanelForCurrentWindow();
    TPPanelController::togglePanelForCurrentWindow();
    ns::RunLoop::main().advance(kRestoreMinimizedDelay + 1);
    EXPECT_EQ(tabsShown(*panel), (std::vector<bool>{true, false, false}));
  }
}

TEST_F(ConcretePanelTest, TabButtonsSwitchTabsAndTheShownTabsButtonChangesNothing) {
  auto panel = launch();
  ns::RunLoop::main().advance(kRestoreTabDelay);
  const auto& t = panel->tabOutlets();
  t.tabButtonExport->performClick(nullptr);
  EXPECT_EQ(tabsShown(*panel), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(buttonStates(*panel), (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(storedIndex(), rt::Value(2));
  EXPECT_DOUBLE_EQ(panel->view()->frame().height, panel->outlets().stackView->fittingSize().height);

  ns::UserDefaults::standard().setObject(kLastPanelIndexKey, 0);
  t.tabButtonExport->performClick(nullptr);
  EXPECT_EQ(storedIndex(), rt::Value(0));  // nothing written

  // An index outside the tabs changes nothing and stores nothing.
  panel->selectTabWithIndex(3);
  EXPECT_EQ(tabsShown(*panel), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(storedIndex(), rt::Value(0));

  t.tabButtonLayout->performClick(nullptr);
  EXPECT_EQ(tabsShown(*panel), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(buttonStates(*panel), (std::vector<int>{1, 0, 0}));
}

TEST_F(ConcretePanelTest, MinimisingHidesTheShownTabAndTheNextLaunchComesUpMinimised) {
  auto panel = launch();
  ns::RunLoop::main().advance(kRestoreTabDelay);
  posts.clear();
  panel->tabOutlets().minimizeButton->performClick(nullptr);
  EXPECT_TRUE(panel->isMinimized());
  for (const auto& v : {panel->currentTabView(), panel->outlets().subpanel, panel->outlets().panelPreviewFooter})
    EXPECT_TRUE(v->isHidden()) << v->identifier();
  EXPECT_TRUE(ns::UserDefaults::standard().boolForKey(kPanelMinimizedKey));
  EXPECT_EQ(events(), std::vector<std::string>{"Panel-Bar.Toggle-minimized.Pressed"});

  panel = launch();
  EXPECT_TRUE(panel->isMinimized());
  ns::RunLoop::main().advance(kRestoreMinimizedDelay);
  EXPECT_TRUE(panel->isMinimized());
  EXPECT_TRUE(panel->currentTabView()->isHidden());
  EXPECT_TRUE(panel->outlets().subpanel->isHidden());

  panel->minimizePressed(nullptr);
  EXPECT_FALSE(panel->currentTabView()->isHidden());
  EXPECT_FALSE(ns::UserDefaults::standard().boolForKey(kPanelMinimizedKey));
}

// The chat server's answers come from a local server the test steers.
class ChatButtonTest : public ConcretePanelTest {
 protected:
  void SetUp() override {
    server.http.Get("/users/me/chat/", [this](const httplib::Request&, httplib::Response& response) {
      std::lock_guard lock(mutex);
      response.set_content(std::string("{\"enabled\":") + (enabled ? "true" : "false") +
                               ",\"unread\":" + (unread ? "true" : "false") +
                               ",\"html\":\"<p>chat</p>\",\"time_to_refresh\":60}",
                           "application/json");
    });
    server.http.Post("/users/me/chat/unread/ack", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("{}", "application/json");
    });
    server.start();
    setenv("ZELTO_CHAT_URL", server.url("").c_str(), 1);
    ConcretePanelTest::SetUp();
  }
  void TearDown() override {
    ConcretePanelTest::TearDown();
    unsetenv("ZELTO_CHAT_URL");
    config::reload();
  }
  // The server's state from now on, heard by the manager's next poll.
  void serve(bool isEnabled, bool isUnread) {
    {
      std::lock_guard lock(mutex);
      enabled = isEnabled;
      unread = isUnread;
    }
    // Until the manager holds what this state answers: a reply to an
    // earlier poll may come first. Until the chat is first clicked the
    // manager reads "unread" whatever the server says.
    auto chat = TPChatManager::sharedInstance();
    const bool shownUnread = isUnread || !ns::UserDefaults::standard().boolForKey(kTPClickedChatKey);
    chat->updateFromAPI();
    EXPECT_TRUE(ns::RunLoop::main().runUntil(
        [&] { return chat->chatEnabled() == isEnabled && chat->unreadFlag() == shownUnread; }, 30));
  }

  LocalServer server;
  std::mutex mutex;
  bool enabled = false, unread = false;
};

// Whether the button shows the named bundle image, tinted by the theme:
// tinting keeps the picture's shape (its alpha) and changes only its colour.
bool showsTinted(const appkit::NSButton& button, const char* name) {
  auto shown = button.image();
  auto original = TPHostAccess::imageWithName(name);
  if (!shown || !original || shown->size() != original->size()) return false;
  const gfx::Bitmap a = shown->bitmapRepresentation(), b = original->bitmapRepresentation();
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (std::abs(a.pixel(x, y).alpha - b.pixel(x, y).alpha) > 0.02) return false;
  return true;
}

TEST_F(ChatButtonTest, TheChatButtonFollowsTheChatAndTheUsersChoice) {
  auto panel = launch();
  const auto& button = panel->tabOutlets().chatButton;
  const auto& item = panel->tabOutlets().toggleChatButton;
  auto chat = TPChatManager::sharedInstance();
  serve(false, false);
  EXPECT_TRUE(button->isHidden());
  serve(true, false);
  EXPECT_FALSE(button->isHidden());
  serve(true, true);
  EXPECT_TRUE(showsTinted(*button, "panel_chat_unread"));
  EXPECT_FALSE(showsTinted(*button, "panel_chat"));

  // Pressing opens the chat (reading the message), pressing again closes it.
  button->performClick(nullptr);
  EXPECT_TRUE(chat->isChatOpen());
  EXPECT_TRUE(showsTinted(*button, "panel_chat"));
  button->performClick(nullptr);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(chat->isChatOpen());

  item->performAction();
  EXPECT_TRUE(button->isHidden());
  EXPECT_EQ(item->title(), "Show Chat Support");
  serve(true, true);
  EXPECT_TRUE(button->isHidden());

  // Disabled by the server, it stays hidden after "Show Chat Support".
  serve(false, false);
  item->performAction();
  EXPECT_EQ(item->title(), "Hide Chat Support");
  EXPECT_TRUE(button->isHidden());
  serve(true, false);
  EXPECT_FALSE(button->isHidden());
}

TEST_F(ConcretePanelTest, TheTimelineButtonsOpenTheEditorForOneGroupOrSymbol) {
  auto panel = launch();
  auto groupA = add<sketch::MSLayerGroup>(artboard, "Group A");
  auto groupB = add<sketch::MSLayerGroup>(artboard, "Group B");
  auto symbol = add<sketch::MSSymbolInstance>(artboard, "Symbol");
  TPHostAccess::setZeltoModelProperty("timelineType", "animation", symbol);
  auto text = artboard->layers().at(0);
  struct Case {
    const char* name;
    std::vector<std::shared_ptr<sketch::MSLayer>> selection;
    bool components;  // else the animation button
    long headerMode;
    const char* popup;  // empty: the editor opens
    long mode;
  };
  const Case cases[] = {
      {"two groups", {groupA, groupB}, false, 1, "Select an Artboard or a Group to create animation", 0},
      {"a text layer", {text}, false, 1, "Select an Artboard or a Group to create animation", 0},
      {"nothing, interaction mode", {}, true, 1, "Select a Symbol / Artboard / Group to Create an Interaction", 0},
      {"nothing, animation mode", {}, true, 0, "Select a Symbol / Artboard / Group to Create an Animation", 0},
      {"a group", {groupA}, false, 1, "", 0},
      {"a group as a component", {groupA}, true, 1, "", 1},
      {"a stored animation wins over the header", {symbol}, true, 1, "", 0},
      {"an artboard", {artboard}, true, 0, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hidePopup();
    TPPanelController::showPanelForCurrentWindow();
    select(c.selection);
    panel->outlets().interactionHeader->setMode(c.headerMode);
    const std::size_t before = editorOpens.size();
    if (c.components)
      panel->timelineComponentsPressed(nullptr);
    else
      panel->timelineAnimationPressed(nullptr);
    EXPECT_EQ(popupText(), c.popup);
    if (*c.popup) {
      EXPECT_EQ(editorOpens.size(), before);
      continue;
    }
    ASSERT_EQ(editorOpens.size(), before + 1);
    EXPECT_EQ(editorOpens.back().layer, c.selection.front());
    EXPECT_EQ(editorOpens.back().mode, c.mode);
    EXPECT_FALSE(panel->isViewVisible());
  }
}

TEST_F(ConcretePanelTest, BeforeSierraTheEditorStaysClosedAndAnAlertExplainsWhy) {
  auto panel = launch();
  auto group = add<sketch::MSLayerGroup>(artboard, "Group");
  select({group});
  ns::ProcessInfo::setOperatingSystemVersion("10.11.6");
  appkit::ScriptedResponder::shared().reset();
  posts.clear();
  panel->timelineAnimationPressed(nullptr);
  EXPECT_TRUE(editorOpens.empty());
  auto alerts = appkit::ScriptedResponder::shared().alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Ahoy sailor");
  EXPECT_EQ(alerts[0].informativeText, "Interactions are supported from MacOS Sierra (10.12), sorry.");
  EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(events(), std::vector<std::string>{"Prototype.Interaction.Failed"});
  EXPECT_TRUE(panel->isViewVisible());

  ns::ProcessInfo::setOperatingSystemVersion("10.12");
  panel->timelineAnimationPressed(nullptr);
  EXPECT_EQ(editorOpens.size(), 1u);
}

// "Connect a Domain" against a local API server.
class ConnectDomainTest : public ConcretePanelTest {
 protected:
  void SetUp() override {
    server.http.Get(R"(/v2/projects/(\w+))", [this](const httplib::Request& request, httplib::Response& response) {
      ++projectRequests;
      response.status = status;
      response.set_content(answer.empty() ? std::string("{\"error\":\"x\"}") : answer, "application/json");
      (void)request;
    });
    server.http.Post("/u/i/generate_token", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("{\"token\":\"once-abc\"}", "application/json");
    });
    server.start();
    setenv("ZELTO_API_URL", server.url("").c_str(), 1);
    setenv("ZELTO_WEBAPP_URL", "http://127.0.0.1:9/app", 1);
    ConcretePanelTest::SetUp();
    panel = launch();
    TPAPIClient::sharedClient()->setAccessToken("long-lived");
  }
  void TearDown() override {
    ConcretePanelTest::TearDown();
    unsetenv("ZELTO_API_URL");
    unsetenv("ZELTO_WEBAPP_URL");
    config::reload();
  }
  void press(int expectedRequests) {
    panel->manageHostingPressed(nullptr);
    ns::RunLoop::main().runUntil([&] { return projectRequests == expectedRequests && !loadingShown(); });
    ns::RunLoop::main().runUntilIdle();
  }
  bool loadingShown() const {
    auto alert = shownAlert();
    return alert && alert->message() == "Loading your project...";
  }
  std::optional<std::string> opened() {
    ns::RunLoop::main().runUntil([&] { return !launched.empty(); }, 5);
    if (launched.empty()) return std::nullopt;
    return launched.back().back();
  }

  LocalServer server;
  int status = 200;
  std::string answer;
  int projectRequests = 0;
  std::shared_ptr<TPAutoLayoutPanelController> panel;
};

TEST_F(ConnectDomainTest, WithoutAProjectOrForAMissingOneThePreviewIsOffered) {
  struct Case {
    const char* name;
    bool project;
    int status;
    const char* title;
    const char* message;
    std::optional<std::string> action;
    const char* cancel;
  };
  const char* upload = "Let\u2019s start by uploading your design to the cloud and preview in browser.";
  const Case cases[] = {
      {"no project", false, 0, "Connect a Domain", upload, "Preview", "Cancel"},
      {"404", true, 404, "Connect a Domain", upload, "Preview", "Cancel"},
      {"403", true, 403, "Connect a Domain", upload, "Preview", "Cancel"},
      {"500", true, 500, "Failed Connecting to Project", "Please check your internet connection.", std::nullopt,
       "Dismiss"},
  };
  int requests = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setTp_pageProjectId(page, c.project ? std::optional<std::string>("p1") : std::nullopt);
    status = c.status;
    posts.clear();
    press(c.project ? ++requests : requests);
    EXPECT_EQ(events(), std::vector<std::string>{"Export.Hosting.Manage.Pressed"});
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), c.title);
    EXPECT_EQ(alert->message(), c.message);
    EXPECT_EQ(alert->actionTitle(), c.action);
    EXPECT_EQ(alert->cancelTitle(), c.cancel);
    // The preview that starts is a first one: its export reports nothing,
    // so the flow ends there.
    ns::UserDefaults::standard().setObject("com.zeltoapp.createdProjectOnce", rt::Value(false));
    sketch::COScript::registerFunction("previewInBrowser", [](const rt::Value&, sketch::ScriptState&) { return rt::Value(); });
    if (c.action)
      alert->actionPressed(nullptr);
    else
      alert->cancelPressed(nullptr);
    const std::size_t expectedEvents = c.action ? 2 : 1;
    if (c.action && c.project) ++requests;  // the preview looks the project up again
    // The server counts a request before its reply reaches the panel, which
    // turns the buttons back on.
    // The alert's end gives the document window the key back, which the
    // plug-in logs as a window switch; only the flow's own events count here.
    auto flowEvents = [&] {
      auto all = events();
      std::erase(all, "Window switch while plugin installed");
      return all;
    };
    ns::RunLoop::main().runUntil(
        [&] {
          return flowEvents().size() == expectedEvents && projectRequests == requests &&
                 panel->outlets().previewInBrowserButton->isEnabled();
        },
        5);
    ns::RunLoop::main().runUntilIdle();
    EXPECT_EQ(flowEvents().size(), expectedEvents);
    if (c.action) EXPECT_EQ(flowEvents().back(), "Export.Draft.Preview-in-browser");
    EXPECT_TRUE(panel->outlets().previewInBrowserButton->isEnabled());
    EXPECT_FALSE(shownAlert());
  }
}

TEST_F(ConnectDomainTest, TheProjectsSettingsOpenWithTheTokenOnlyOnTheWebApp) {
  setTp_pageProjectId(page, std::string("p1"));
  struct Case {
    const char* name;
    const char* answer;
    const char* opened;
  };
  const Case cases[] = {
      {"settings address on the web app", R"({"domain_settings_url":"http://127.0.0.1:9/app/#/d/1"})",
       "http://127.0.0.1:9/app/#/d/1?t=once-abc"},
      {"settings address elsewhere gets no token", R"({"domain_settings_url":"https://elsewhere.example/d?x=1"})",
       "https://elsewhere.example/d?x=1"},
      {"no settings address", R"({"short_id":"abc12"})",
       "http://127.0.0.1:9/app/#/project/settings/abc12/website?t=once-abc"},
  };
  int requests = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    launched.clear();
    answer = c.answer;
    press(++requests);
    EXPECT_FALSE(shownAlert());
    EXPECT_EQ(opened(), c.opened);
  }
}

TEST_F(ConnectDomainTest, AReplyAfterCancellingIsIgnored) {
  setTp_pageProjectId(page, std::string("p1"));
  answer = R"({"short_id":"abc12"})";
  panel->manageHostingPressed(nullptr);
  ASSERT_TRUE(loadingShown());
  EXPECT_EQ(shownAlert()->actionTitle(), std::nullopt);
  shownAlert()->cancelPressed(nullptr);
  ns::RunLoop::main().runUntil([&] { return projectRequests == 1 && ns::RunLoop::main().pendingBlocks() == 0; });
  ns::RunLoop::main().runUntil([] { return ns::URLSession::shared().waitUntilIdle(0); });
  ns::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(shownAlert());
  EXPECT_TRUE(launched.empty());
}

}  // namespace
}  // namespace zelto::test
