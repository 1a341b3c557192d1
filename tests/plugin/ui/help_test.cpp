// Text help popovers and the help-site popover: what they load, what the
// buttons open and report, and who receives the machine's serial number.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/appearance.h"
#include "platform/appkit/control.h"
#include "platform/appkit/event.h"
#include "platform/appkit/image.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/text_view.h"
#include "platform/appkit/web_view.h"
#include "platform/foundation/process_info.h"
#include "platform/runtime/exception.h"
#include "plugin/ui/help_controller.h"
#include "tests/plugin/host/host_fixture.h"
#include "tests/support/local_server.h"

namespace zelto {
namespace {

using appkit::NSPopover;
using appkit::NSView;
using appkit::NSWindow;

// Installed as the machine's serial number in SetUp, and compared against the header the help page
// request carries.
constexpr const char* kSerial = "C02ZELTO123";

// Returns the value of the first header whose name matches exactly, case included, or nullopt when
// no header has that name.
std::optional<std::string> headerValue(const ns::URLRequest& request, const std::string& name) {
  for (const auto& [key, value] : request.headers)
    if (key == name) return value;
  return std::nullopt;
}

class HelpTest : public test::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // Reads the configured help site address before each test. The case URLs in the serial-number
    // test are written against it.
    site = config::value(config::kMakerSiteURL);
    ns::ProcessInfo::setHardwareSerialNumber(kSerial);
    window = NSWindow::make({0, 0, 800, 600});
    // A 20x20 view near the window's top right that serves as the popover anchor.
    sender = std::make_shared<NSView>(gfx::Rect{600, 500, 20, 20});
    window->contentView()->addSubview(sender);
  }
  void TearDown() override {
    // Closes popovers left open so `shownPopovers()` starts empty, clears the serial number, and
    // waits for the shared URL session to go idle before the base teardown.
    for (const auto& popover : NSPopover::shownPopovers()) popover->close();
    ns::ProcessInfo::setHardwareSerialNumber(std::nullopt);
    ns::URLSession::shared().waitUntilIdle(10);
    HostTest::TearDown();
  }

  // Loaded from its nib, configured by `configure`, shown next to the sender.
  std::shared_ptr<TPHelpController> showHelp(const std::function<void(TPHelpController&)>& configure = {}) {
    // Configuration runs before `showInPopover`, so the settings are in force when the controller
    // decides what to show and load.
    auto help = TPHelpController::fromNib();
    if (configure) configure(*help);
    help->showInPopover(sender);
    return help;
  }

  // Takes the last argument of each recorded launch, which the tests compare as the opened
  // address.
  std::vector<std::string> opened() const {
    std::vector<std::string> urls;
    for (const auto& argv : launched) urls.push_back(argv.back());
    return urls;
  }

  std::string site;
  std::shared_ptr<NSWindow> window;
  std::shared_ptr<NSView> sender;
};

// ---- TDHelpController / MyNSPopover ----

TEST_F(HelpTest, TextPopoverShowsTheTextBelowTheSenderAndClosesOnReturnOnly) {
  TDHelpController::showWithText("Links open in a new tab.", sender);
  ASSERT_EQ(NSPopover::shownPopovers().size(), 1u);
  auto popover = std::dynamic_pointer_cast<MyNSPopover>(NSPopover::shownPopovers().back());
  ASSERT_NE(popover, nullptr);
  // Vibrant light appearance, transient behaviour, animated, anchored to the sender's bounds on
  // its MaxY edge.
  EXPECT_EQ(popover->appearance(), appkit::NSAppearance::appearanceNamed(appkit::NSAppearanceNameVibrantLight));
  EXPECT_EQ(popover->behavior(), appkit::NSPopoverBehavior::Transient);
  EXPECT_TRUE(popover->animates());
  EXPECT_EQ(popover->positioningView(), sender);
  EXPECT_EQ(popover->positioningRect(), sender->bounds());
  EXPECT_EQ(popover->preferredEdge(), appkit::NSRectEdge::MaxY);

  auto controller = std::dynamic_pointer_cast<TDHelpController>(popover->contentViewController());
  ASSERT_NE(controller, nullptr);
  // The controller's parent is the popover that shows it.
  EXPECT_EQ(controller->parent(), popover);
  EXPECT_EQ(controller->textView()->string(), "Links open in a new tab.");
  EXPECT_FALSE(controller->textView()->isEditable());

  // Other keys are swallowed: no text change, no beep, still shown.
  appkit::resetBeepCount();
  auto popoverWindow = popover->popoverWindow();
  // Neither an ordinary key nor Escape edits the read-only text, closes the popover or beeps.
  popoverWindow->sendEvent(*appkit::NSEvent::keyEvent(appkit::NSEventType::KeyDown, "x", 7));
  popoverWindow->sendEvent(*appkit::NSEvent::keyEvent(appkit::NSEventType::KeyDown, "\x1b", appkit::kVK_Escape));
  EXPECT_TRUE(popover->isShown());
  EXPECT_EQ(controller->textView()->string(), "Links open in a new tab.");
  EXPECT_EQ(appkit::beepCount(), 0);

  // Return alone closes the popover.
  popoverWindow->sendEvent(*appkit::NSEvent::keyEvent(appkit::NSEventType::KeyDown, "\r", appkit::kVK_Return));
  EXPECT_FALSE(popover->isShown());
}

TEST_F(HelpTest, DismissingEitherControllerClosesItsPopover) {
  TDHelpController::showWithText("Help", sender);
  auto text = NSPopover::shownPopovers().back();
  // Dismissing the text controller closes its popover.
  text->contentViewController()->dismissController(nullptr);
  EXPECT_FALSE(text->isShown());

  auto help = showHelp([](TPHelpController& h) { h.setImage(appkit::NSImage::imageWithBitmap(gfx::Bitmap(10, 10))); });
  auto popover = help->parent();
  ASSERT_NE(popover, nullptr);
  // The help popover uses `kHelpPopoverSize`, transient behaviour and the MinX edge, unlike the
  // text popover.
  EXPECT_EQ(popover->contentSize(), kHelpPopoverSize);
  EXPECT_EQ(popover->behavior(), appkit::NSPopoverBehavior::Transient);
  EXPECT_EQ(popover->preferredEdge(), appkit::NSRectEdge::MinX);
  help->dismissController(nullptr);
  EXPECT_FALSE(popover->isShown());
}

// ---- TPHelpController: what it shows ----

TEST_F(HelpTest, APictureWinsOverAPageAndLoadsNothing) {
  auto picture = appkit::NSImage::imageWithBitmap(gfx::Bitmap(40, 30));
  auto help = showHelp([&](TPHelpController& h) {
    h.setImage(picture);
    // An address is also set, yet the picture is shown instead of the web view.
    h.setUrl(site + "/webview/timeline");
  });
  EXPECT_TRUE(help->webview()->isHidden());
  EXPECT_FALSE(help->imageView()->isHidden());
  EXPECT_EQ(help->imageView()->image(), picture);
  // No request was made at all, and the guide button does not offer "Open in Browser".
  EXPECT_FALSE(help->webview()->mainFrame()->request().has_value());
  EXPECT_NE(help->guideButton()->title(), "Open in Browser");
}

TEST_F(HelpTest, WithoutPictureOrAddressTheHelpSitePopoverPageLoadsAndOpensInTheBrowser) {
  auto help = showHelp();
  EXPECT_TRUE(help->imageView()->isHidden());
  EXPECT_FALSE(help->webview()->isHidden());
  const auto& request = help->webview()->mainFrame()->request();
  ASSERT_TRUE(request.has_value());
  // With neither picture nor address, the page loaded is the site's `/webview/popover`, with the
  // serial header attached, and `url()` reports that address.
  EXPECT_EQ(request->url, site + "/webview/popover");
  EXPECT_EQ(headerValue(*request, "X-Mac-Serial-Number"), kSerial);
  EXPECT_EQ(help->url(), site + "/webview/popover");
  EXPECT_FALSE(help->communityButton()->isHidden());

  // Nobody answers on the test site: the page stays empty, nothing is reported.
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !help->webview()->mainFrame()->isLoading(); }));
  EXPECT_EQ(help->webview()->mainFrame()->pageText(), "");

  EXPECT_EQ(help->guideButton()->title(), "Open in Browser");
  // The guide button posts its event, opens the page's address, and leaves the popover shown.
  help->guideButton()->performClick(nullptr);
  EXPECT_EQ(events(), std::vector<std::string>{"Promotions.Help-alert.Open-in-browser"});
  EXPECT_EQ(opened(), std::vector<std::string>{site + "/webview/popover"});
  EXPECT_TRUE(help->parent()->isShown());
}

// The serial number identifies the machine: only the maker's help site may see it.
TEST_F(HelpTest, SerialNumberGoesOnlyToTheHelpSite) {
  // Pins the site address so the hand-written case URLs below match it.
  ASSERT_EQ(site, "http://127.0.0.1:9");
  struct Case {
    std::optional<std::string> url;
    bool carriesSerial;
  };
  // The header is sent only when scheme, host name and port all match the site, with the scheme
  // compared regardless of case. The default page (nullopt) is on the site and carries it.
  const Case cases[] = {
      {std::nullopt, true},
      {"http://127.0.0.1:9/webview/timeline", true},
      {"HTTP://127.0.0.1:9/webview/other?x=1", true},
      {"http://127.0.0.1:10/webview/popover", false},             // another port
      {"https://127.0.0.1:9/webview/popover", false},             // another scheme
      {"http://localhost:9/webview/popover", false},              // another host name
      {"http://127.0.0.1:9@localhost:10/webview/popover", false},  // the site only as user info
      {"127.0.0.1:9 written without any scheme", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.value_or("(default page)"));
    auto help = showHelp([&](TPHelpController& h) { h.setUrl(c.url); });
    const auto& request = help->webview()->mainFrame()->request();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->url, c.url.value_or(site + "/webview/popover"));
    EXPECT_EQ(headerValue(*request, "X-Mac-Serial-Number"), c.carriesSerial ? std::optional<std::string>(kSerial)
                                                                            : std::nullopt);
    // Requests carrying the serial allow only same-origin redirects, and the others follow any
    // redirect.
    EXPECT_EQ(request->redirects, c.carriesSerial ? ns::RedirectPolicy::SameOrigin : ns::RedirectPolicy::Follow);
    // Each case closes its popover before the next is shown.
    help->dismissController(nullptr);
  }

  // A machine without a serial number sends no header at all.
  ns::ProcessInfo::setHardwareSerialNumber(std::nullopt);
  // After the serial is cleared, the default page request has no serial header.
  auto help = showHelp();
  EXPECT_EQ(headerValue(*help->webview()->mainFrame()->request(), "X-Mac-Serial-Number"), std::nullopt);
}

// The help site sends the page on: the serial number follows it on the
// site, and another site is never asked at all.
TEST_F(HelpTest, ARedirectOffTheHelpSiteIsNotFollowed) {
  // What one server saw: its name joined with the request path, and the serial header value if the
  // request had one.
  struct Seen {
    std::string where;  // server name and path
    std::optional<std::string> serial;
    bool operator==(const Seen&) const = default;
  };
  // Server handlers and the test thread both touch `seen`, so each access happens under this lock.
  std::mutex mutex;
  std::vector<Seen> seen;
  // Records every request, then redirects as `redirects` says or answers `page`.
  auto serve = [&](test::LocalServer& server, const std::string& name, const std::string& page,
                   const std::map<std::string, std::string>& redirects) {
    // `name`, `page` and `redirects` are captured by value because `serve` returns before any
    // request arrives. `mutex` and `seen` outlive the servers and are captured by reference.
    server.http.Get(R"(/.*)", [&, name, page, redirects](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex);
        seen.push_back({name + req.path, req.has_header(kSerialNumberHeader)
                                             ? std::optional(req.get_header_value(kSerialNumberHeader))
                                             : std::nullopt});
      }
      // A path listed in `redirects` gets a redirect to its target, and any other path gets `page`
      // as HTML.
      if (auto to = redirects.find(req.path); to != redirects.end())
        res.set_redirect(to->second);
      else
        res.set_content(page, "text/html");
    });
    server.start();
  };
  test::LocalServer other, helpSite;
  serve(other, "other", "another site", {});
  // The help site redirects `/moved` to its own `/here`, and `/elsewhere` to the other server's
  // `/page`.
  serve(helpSite, "help", "help page", {{"/moved", "/here"}, {"/elsewhere", other.url("/page")}});
  // The configured help site is `helpSite` until the test ends.
  struct SiteSetting {
    std::optional<std::string> saved;
    explicit SiteSetting(const std::string& url) {
      // Saves the previous value of the site variable so the destructor can restore it, or unset
      // it if there was none. It still runs when an assertion returns early.
      if (const char* old = std::getenv(config::kMakerSiteURL.env)) saved = old;
      setenv(config::kMakerSiteURL.env, url.c_str(), 1);
    }
    ~SiteSetting() {
      if (saved)
        setenv(config::kMakerSiteURL.env, saved->c_str(), 1);
      else
        unsetenv(config::kMakerSiteURL.env);
    }
  } siteSetting(helpSite.url(""));

  struct Case {
    const char* path;
    const char* page;
    std::vector<Seen> seen;
  };
  // `/moved`: both requests reach the help site with the serial. `/elsewhere`: only the first
  // request is made, the other server is never contacted, and the page stays empty.
  const Case cases[] = {
      {"/moved", "help page", {{"help/moved", kSerial}, {"help/here", kSerial}}},
      {"/elsewhere", "", {{"help/elsewhere", kSerial}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    {
      std::lock_guard lock(mutex);
      // Cleared per case, so the comparison covers only this case's requests.
      seen.clear();
    }
    auto help = showHelp([&](TPHelpController& h) { h.setUrl(helpSite.url(c.path)); });
    EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return !help->webview()->mainFrame()->isLoading(); }));
    EXPECT_EQ(help->webview()->mainFrame()->pageText(), c.page);
    // Held while comparing, so no handler can append during the check.
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen, c.seen);
    help->dismissController(nullptr);
  }
}

// ---- TPHelpController: the buttons ----

TEST_F(HelpTest, GuideButtonRunsTheBlockOrOpensTheGuideOrThePage) {
  // Guide-button settings per case, with the expected button title, posted event and opened
  // addresses.
  struct Case {
    const char* name;
    std::optional<std::string> title;
    bool withBlock;
    bool showGuide;
    std::optional<std::string> link;
    const char* expectedTitle;
    const char* expectedEvent;
    std::vector<std::string> expectedOpened;
  };
  const std::string page = "http://127.0.0.1:9/webview/links";
  // A block takes precedence over any link and opens nothing, posting an event built from the
  // custom title. A guide with a link opens that link, and without a link opens the default docs
  // address. With the guide off, the button opens the page and takes the custom title.
  const Case cases[] = {
      {"custom block", "Start Tutorial", true, true, "http://127.0.0.1:9/ignored", "Start Tutorial",
       "Promotions.Help-alert.Start Tutorial", {}},
      {"guide with link", std::nullopt, false, true, "http://127.0.0.1:9/docs/custom", "Read the Guide",
       "Promotions.Help-alert.Guide", {"http://127.0.0.1:9/docs/custom"}},
      {"guide without link", std::nullopt, false, true, std::nullopt, "Read the Guide", "Promotions.Help-alert.Guide",
       {"http://127.0.0.1:9/docs/v1/starlane/"}},
      {"custom title on the browser button", "Read More", false, false, std::nullopt, "Read More",
       "Promotions.Help-alert.Open-in-browser", {page}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the recorded posts and launches so `events()` and `opened()` reflect only this case's
    // click.
    posts.clear();
    launched.clear();
    int blockRuns = 0;
    auto help = showHelp([&](TPHelpController& h) {
      h.setUrl(page);
      h.setCustomGuideTitle(c.title);
      h.setShouldShowGuideButton(c.showGuide);
      h.setCustomGuideLink(c.link);
      if (c.withBlock) h.setCustomGuideBlock([&] { ++blockRuns; });
    });
    EXPECT_EQ(help->guideButton()->title(), c.expectedTitle);
    help->guideButton()->performClick(nullptr);
    EXPECT_EQ(events(), std::vector<std::string>{c.expectedEvent});
    EXPECT_EQ(blockRuns, c.withBlock ? 1 : 0);
    EXPECT_EQ(opened(), c.expectedOpened);
    // The popover stays open after the button press.
    EXPECT_TRUE(help->parent()->isShown());
    help->dismissController(nullptr);
  }
}

TEST_F(HelpTest, CommunityButtonOpensTheCommunityPageAndCanBeHidden) {
  auto help = showHelp();
  help->communityButton()->performClick(nullptr);
  EXPECT_EQ(events(), std::vector<std::string>{"Promotions.Help-alert.Community"});
  // The community button posts its event and opens the site's `/community/` page without closing
  // the popover.
  EXPECT_EQ(opened(), std::vector<std::string>{site + "/community/"});
  EXPECT_TRUE(help->parent()->isShown());

  // A separate controller with the community button hidden.
  auto hidden = showHelp([](TPHelpController& h) { h.setShouldHideCommunityButton(true); });
  EXPECT_TRUE(hidden->communityButton()->isHidden());
}

TEST_F(HelpTest, AGuideBlockThatRaisesIsLoggedAndThePopoverStays) {
  auto help = showHelp([](TPHelpController& h) {
    h.setCustomGuideTitle("Start Tutorial");
    // A guide block that throws on every run.
    h.setCustomGuideBlock([] { throw rt::Exception("tutorial missing"); });
  });
  // Called directly rather than through a click, so the exception path of `guidePressed:` is
  // exercised on its own.
  help->guidePressed(nullptr);
  bool logged = false;
  // Requires a single log line carrying both the method name and the exception text.
  for (const auto& line : logLines())
    logged = logged || (line.find("-[TPHelpController guidePressed:]") != std::string::npos &&
                        line.find("Exception: tutorial missing") != std::string::npos);
  EXPECT_TRUE(logged);
  EXPECT_TRUE(help->parent()->isShown());
}

}  // namespace
}  // namespace zelto
