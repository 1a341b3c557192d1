// The support chat against the local cloud, on the virtual clock: poll
// states, opening and closing, the link policy, pop-ups and file uploads.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/appkit/file_panels.h"
#include "plugin/cloud/chat_manager.h"
#include "tests/plugin/cloud/sheet_fixture.h"
#include "tests/support/cloud_server.h"

namespace zelto::test {
namespace {

constexpr double kStart = 1'700'000'000;

class ChatTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    // Remember the real time so TearDown can put the clock back; until then every poll date is
    // read against the virtual clock that starts at kStart.
    clockBefore = ns::Clock::now();
    ns::Clock::useVirtual(kStart);
    // Forget paths or cancels pushed by an earlier test, so only this test's scripted answers
    // reach the open panels.
    appkit::ScriptedFilePanels::shared().reset();
    auto& center = ns::NotificationCenter::defaultCenter();
    // Every post of either name goes into posted, and posts that carry a non-null object also go
    // into postedWithObject, so a test can tell posts sent with a sender apart from bare ones.
    for (const char* name : {kTPChatViewDismissed, kTPChatManagerUpdated})
      center.addObserver(name, nullptr, [this](const ns::Notification& n) {
        posted.push_back(n.name);
        if (n.object) postedWithObject.push_back(n.name);
      });
    // A 20 by 20 view that serves only as the anchor handed to showChatForButton.
    button = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 20, 20});
    // The chat is a signed-in user's: its routes answer only with a token.
    client()->setAccessToken(local->signUp("chat@example.com", std::string("pw")));
  }

  void TearDown() override {
    // Drop the shared chat manager before the base teardown, so the next sharedInstance starts
    // over with a fresh first poll.
    TPChatManager::resetForTesting();
    SheetTest::TearDown();
    ns::Clock::useVirtual(clockBefore);
  }

  // Writes the chat state as JSON to chat/state.json in the local cloud's data folder, creating
  // the folder first, before the poll the test wants to shape.
  void setChatState(const rt::Value& state) {
    std::filesystem::create_directories(local.dataFolder() + "/chat");
    std::ofstream(local.dataFolder() + "/chat/state.json") << *ns::toJSON(state);
  }
  // Builds a chat state with fixed page HTML and start script. The refresh is cast to int64 so the
  // value is stored as an integer; for example, state(true, false, 120) means enabled, nothing
  // unread and a refresh after 120 s.
  static rt::Value state(bool enabled, bool unread, long refresh) {
    return rt::Value::dictOf({{"enabled", enabled},
                              {"unread", unread},
                              {"html", "<p>chat</p>"},
                              {"start_chat_js", "start()"},
                              {"time_to_refresh", static_cast<std::int64_t>(refresh)}});
  }
  // Matches the path exactly and ignores the query, so "/users/me/chat/" never counts the
  // "/users/me/chat/unread/ack" requests.
  std::vector<cloud::RecordedRequest> chatRequests(const std::string& path) {
    std::vector<cloud::RecordedRequest> out;
    for (const auto& r : local->requests())
      if (r.path == path) out.push_back(r);
    return out;
  }
  // Returns "" for an absent parameter, so a missing include_html fails the comparison instead of
  // throwing.
  static std::string query(const cloud::RecordedRequest& r, const std::string& name) {
    auto it = r.query.find(name);
    return it == r.query.end() ? "" : it->second;
  }
  // The manager after its first poll has been answered.
  std::shared_ptr<TPChatManager> started() {
    auto manager = TPChatManager::sharedInstance();
    // A failed poll posts nothing but schedules a date, and a never-opened but enabled chat posts
    // without scheduling one, so either sign means the first reply has been handled; the plain
    // settle then drains what follows.
    settle([&] { return !posted.empty() || manager->nextPollDate(); });
    settle();
    return manager;
  }
  // Seconds from the virtual now to the next scheduled poll, or nullopt when none is scheduled; a
  // poll set for kStart + 120 read at kStart gives 120.
  std::optional<double> pollDelay(const TPChatManager& m) {
    auto date = m.nextPollDate();
    if (!date) return std::nullopt;
    return *date - ns::Clock::now();
  }
  int count(const std::string& name) const { return static_cast<int>(std::count(posted.begin(), posted.end(), name)); }
  // The web view of the chat view that is currently shown.
  std::shared_ptr<appkit::WKWebView> webview() { return TPChatView::current()->webview(); }

  double clockBefore = 0;
  LocalCloud local;
  std::vector<std::string> posted, postedWithObject;
  std::shared_ptr<appkit::NSView> button;
};

TEST_F(ChatTest, RepliesDecideWhenTheNextPollComes) {
  // clickedBefore seeds kTPClickedChatKey, fail turns the chat route into a 500, and delay is the
  // expected wait until the next poll, with nullopt meaning no poll is scheduled.
  struct Case {
    const char* name;
    bool clickedBefore;
    rt::Value reply;
    bool fail;
    std::optional<double> delay;
  };
  // 86400 s, one day, is the expected wait when the reply gives no refresh, when the user never
  // opened a disabled chat, and after a failure.
  const Case cases[] = {
      {"opened before, refresh 120", true, state(true, false, 120), false, 120.0},
      {"opened before, no refresh", true, state(true, false, 0), false, 86400.0},
      {"never opened, enabled", false, state(true, false, 120), false, std::nullopt},
      {"never opened, not enabled", false, state(false, false, 0), false, 86400.0},
      {"failure", true, state(true, false, 120), true, 86400.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh manager, no injected failures, no recorded requests and no
    // notifications, so the counts below cover this case alone.
    TPChatManager::resetForTesting();
    local->clearFailures();
    local->clearRequests();
    posted.clear();
    ns::UserDefaults::standard().setObject(kTPClickedChatKey, c.clickedBefore);
    setChatState(c.reply);
    if (c.fail) local->failRoute({.method = "GET", .path = "/users/me/chat/", .status = 500});
    auto manager = started();
    EXPECT_EQ(pollDelay(*manager), c.delay);
    EXPECT_EQ(count(kTPChatManagerUpdated), c.fail ? 0 : 1);
    // The flag follows the user's history rather than the reply: in "never opened, enabled" the
    // reply says unread is false, yet the flag is set because the chat was never clicked.
    EXPECT_EQ(manager->unreadFlag(), !c.fail && !c.clickedBefore);
    auto first = chatRequests("/users/me/chat/");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(query(first[0], "include_html"), "1");
    // Without a scheduled poll there is no second request to time.
    if (!c.delay) continue;
    // One second short of the delay nothing new is sent; with a delay of 120, at 119 s there is
    // still one request and at 120 s there are two.
    ns::RunLoop::main().advance(*c.delay - 1);
    settle();
    EXPECT_EQ(chatRequests("/users/me/chat/").size(), 1u);
    ns::RunLoop::main().advance(1);
    settle([&] { return chatRequests("/users/me/chat/").size() == 2; });
    auto all = chatRequests("/users/me/chat/");
    ASSERT_EQ(all.size(), 2u);
    // With a page in hand the next poll only asks for the state.
    EXPECT_EQ(query(all[1], "include_html"), c.fail ? "1" : "0");
  }
}

TEST_F(ChatTest, OpeningClearsTheUnreadFlagOnceAndEveryClosingIsHeardOnce) {
  // No clicked flag is set here, so as in the "never opened, enabled" case no poll is scheduled.
  setChatState(state(true, true, 0));
  auto manager = started();
  ASSERT_TRUE(manager->unreadFlag());
  ASSERT_FALSE(manager->nextPollDate());
  // Clear what the first poll posted, so only what opening posts is checked.
  posted.clear();

  manager->showChatForButton(button);
  // Opening sends the unread acknowledgement; wait until it has reached the cloud before checking
  // the state it leaves.
  settle([&] { return chatRequests("/users/me/chat/unread/ack").size() == 1; });
  EXPECT_TRUE(manager->isChatOpen());
  EXPECT_FALSE(manager->unreadFlag());
  EXPECT_TRUE(ns::UserDefaults::standard().boolForKey(kTPClickedChatKey));
  // Opening posts the update exactly once, and that post carries an object.
  EXPECT_EQ(postedWithObject, std::vector<std::string>{kTPChatManagerUpdated});
  EXPECT_EQ(chatRequests("/users/me/chat/unread/ack").size(), 1u);
  // While the chat is opened, the manager polls every 300 s.
  EXPECT_EQ(pollDelay(*manager), 300.0);
  EXPECT_EQ(std::count(events.begin(), events.end(), "Panel-Bar.Chat.Pressed"), 1);
  ASSERT_EQ(webview()->loadedHTML().size(), 1u);
  EXPECT_EQ(webview()->loadedHTML()[0].html, "<p>chat</p>");
  // The page's base URL is the cloud's /plugin.chat, which chatLinkDecision treats as the chat's
  // own page.
  EXPECT_EQ(webview()->loadedHTML()[0].baseURL, local.url("/plugin.chat"));
  auto popover = TPChatView::currentPopover();
  EXPECT_TRUE(popover->isShown());
  // Semitransient popovers close on a click outside them, which the next step simulates.
  EXPECT_EQ(popover->behavior(), appkit::NSPopoverBehavior::Semitransient);

  // An outside click closes it: the manager hears it once and the next
  // press opens the same page again, running the start script.
  ns::RunLoop::main().advance(10);
  auto elsewhere = std::make_shared<appkit::NSWindow>(gfx::Rect{500, 500, 10, 10});
  // A click in an unrelated window at 500,500 closes transient popovers, as an outside click
  // would.
  appkit::NSPopover::closeTransientPopovers(*elsewhere);
  EXPECT_EQ(count(kTPChatViewDismissed), 1);
  EXPECT_FALSE(manager->isChatOpen());
  // Still 300 rather than 290 after the 10 s advance, so closing restarts the 300 s wait from the
  // moment of closing.
  EXPECT_EQ(pollDelay(*manager), 300.0);
  manager->showChatForButton(button);
  EXPECT_TRUE(popover->isShown());
  // Reopening reuses the same view and popover: the HTML is not loaded again, but the start script
  // runs.
  EXPECT_EQ(webview()->loadedHTML().size(), 1u);
  EXPECT_EQ(webview()->evaluatedScripts(), std::vector<std::string>{"start()"});

  // The page's own hook closes it the same way, once.
  webview()->playNavigation("hook://onHide");
  EXPECT_FALSE(popover->isShown());
  EXPECT_EQ(count(kTPChatViewDismissed), 2);
  EXPECT_FALSE(manager->isChatOpen());
  manager->dismissChat();  // nothing shown: the manager is told all the same
  // dismissChat posts the dismissal even though nothing was shown, so the count goes from 2 to 3.
  EXPECT_EQ(count(kTPChatViewDismissed), 3);
  // The acknowledgement is sent only on the first opening, not on reopenings or closings.
  EXPECT_EQ(chatRequests("/users/me/chat/unread/ack").size(), 1u);
}

TEST_F(ChatTest, ALoginRebuildsTheChatWithTheCurrentPage) {
  ns::UserDefaults::standard().setObject(kTPClickedChatKey, true);
  setChatState(state(true, false, 120));
  auto manager = started();
  manager->showChatForButton(button);
  auto first = TPChatView::current();
  // The new state has no unread flag and no start script; only the HTML is checked.
  setChatState(rt::Value::dictOf({{"enabled", true}, {"html", "<p>new</p>"}, {"time_to_refresh", 120}}));
  // Clear requests so that only the poll caused by the login is counted.
  local->clearRequests();

  ns::NotificationCenter::defaultCenter().post(kTDUserLoggedInNotification);
  // Wait until the manager holds the new page from the login's poll.
  settle([&] { return manager->chatHtml() == std::optional<std::string>("<p>new</p>"); });
  EXPECT_FALSE(manager->isChatOpen());
  // The login closes the open chat and drops its popover rather than updating it in place.
  EXPECT_FALSE(TPChatView::currentPopover());
  auto polls = chatRequests("/users/me/chat/");
  ASSERT_EQ(polls.size(), 1u);
  // The login's poll asks for the page again even though the manager already had one.
  EXPECT_EQ(query(polls[0], "include_html"), "1");
  manager->showChatForButton(button);
  // The next press builds a new view, loaded with the new HTML.
  EXPECT_NE(TPChatView::current(), first);
  ASSERT_EQ(webview()->loadedHTML().size(), 1u);
  EXPECT_EQ(webview()->loadedHTML()[0].html, "<p>new</p>");
}

TEST_F(ChatTest, OnlyTheChatPageStaysAndOnlyWebAndMailAddressesLeave) {
  using D = TPChatLinkDecision;
  // Only this URL, with or without a trailing slash, counts as the chat's own page; the table maps
  // each URL and pop-up flag to a decision.
  const std::string base = local.url("/plugin.chat");
  // Among other rules, the table shows that the chat page opened as a pop-up loads inside the
  // chat, that a deeper path under it goes outside, that only the onHide hook dismisses, and that
  // schemes match regardless of case. Only web and mail addresses may leave; file, data,
  // javascript, other schemes and scheme-less text are refused.
  const std::tuple<std::string, bool, D> cases[] = {
      {"about:blank", false, D::Allow},
      {base, false, D::Allow},
      {base + "/", false, D::Allow},
      {base, true, D::LoadInChat},
      {base + "/other", false, D::OpenOutside},
      {"hook://onHide", false, D::Dismiss},
      {"hook://other", false, D::Ignore},
      {"https://help.example.org/a", false, D::OpenOutside},
      {"HTTP://example.org", true, D::OpenOutside},
      {"mailto:help@example.org", false, D::OpenOutside},
      {"file:///etc/passwd", false, D::Refuse},
      {"data:text/html,<b>x</b>", false, D::Refuse},
      {"javascript:alert(1)", false, D::Refuse},
      {"ssh://h", false, D::Refuse},
      {"no-scheme", false, D::Refuse},
  };
  // Streams the URL with any failure, so it shows which row broke.
  for (const auto& [url, popup, decision] : cases) EXPECT_EQ(chatLinkDecision(url, popup), decision) << url;
}

TEST_F(ChatTest, LinksPopUpsAndUploadsGoThroughTheChatViewsDelegates) {
  ns::UserDefaults::standard().setObject(kTPClickedChatKey, true);
  // The clicked flag is set and the refresh is 0, so opening shows the chat without the unread
  // path.
  setChatState(state(true, false, 0));
  auto manager = started();
  manager->showChatForButton(button);
  auto view = TPChatView::current();
  using P = appkit::WKNavigationActionPolicy;

  webview()->playNavigation("https://example.org/doc");
  webview()->playNavigation("file:///etc/passwd");
  webview()->playNavigation("ssh://h");
  webview()->playNavigation(local.url("/plugin.chat/"));
  // The web view cancels every navigation except the chat page; outside links are cancelled there
  // and opened elsewhere.
  const std::vector<std::pair<std::string, P>> decided = {{"https://example.org/doc", P::Cancel},
                                                          {"file:///etc/passwd", P::Cancel},
                                                          {"ssh://h", P::Cancel},
                                                          {local.url("/plugin.chat/"), P::Allow}};
  EXPECT_EQ(webview()->decisions(), decided);
  // Only the https link reaches opened; the refused file and ssh URLs are dropped, not opened.
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/doc"});

  // A pop-up to the chat's page loads in the chat; one elsewhere goes out;
  // each hidden pop-up goes after its first decision, or after 5 s.
  auto inChat = webview()->playNewWindow(local.url("/plugin.chat"));
  auto outside = webview()->playNewWindow("https://example.org/pop");
  auto undecided = webview()->playNewWindow("https://example.org/slow");
  // Each pop-up gets its own hidden web view, held in tempTabs and added under the chat view.
  ASSERT_TRUE(inChat && outside && undecided);
  EXPECT_EQ(view->tempTabs().size(), 3u);
  EXPECT_EQ(inChat->superview(), view);
  // A pop-up's first navigation decides its fate: to the chat page it becomes a request in the
  // main web view, and elsewhere it is opened outside; either way the pop-up is removed.
  inChat->playNavigation(local.url("/plugin.chat"));
  outside->playNavigation("https://example.org/pop");
  ASSERT_EQ(webview()->requests().size(), 1u);
  EXPECT_EQ(webview()->requests()[0].url, local.url("/plugin.chat"));
  EXPECT_EQ(opened.back(), "https://example.org/pop");
  EXPECT_EQ(view->tempTabs(), std::vector<std::shared_ptr<appkit::WKWebView>>{undecided});
  // The undecided pop-up is removed from tempTabs and from its superview 5 s after it was made.
  ns::RunLoop::main().advance(5);
  EXPECT_TRUE(view->tempTabs().empty());
  EXPECT_FALSE(undecided->superview());

  // Scripted panels answer in order: the first open panel gets this path, and the second is
  // cancelled.
  appkit::ScriptedFilePanels::shared().pushPath("/tmp/shot.png");
  appkit::ScriptedFilePanels::shared().pushCancel();
  webview()->playOpenPanel({.allowsMultipleSelection = true});
  webview()->playOpenPanel({});
  // Run the loop so the panel answers reach the web view.
  ns::RunLoop::main().runUntilIdle();
  // A chosen file comes back as a one-element list, and a cancel comes back as nullopt.
  const std::vector<std::optional<std::vector<std::string>>> answers = {std::vector<std::string>{"/tmp/shot.png"},
                                                                        std::nullopt};
  EXPECT_EQ(webview()->openPanelAnswers(), answers);
  auto panels = appkit::ScriptedFilePanels::shared().panels();
  ASSERT_EQ(panels.size(), 2u);
  // The first panel is an open panel that lets the user choose files but not directories.
  EXPECT_TRUE(panels[0].open && panels[0].canChooseFiles && !panels[0].canChooseDirectories);
}

}  // namespace
}  // namespace zelto::test
