// A link to a scheme the engine does not fetch is decided when it is
// clicked, as a main-frame navigation; refused, the page stays.
#include <gtest/gtest.h>

#include "platform/appkit/wk_web_view.h"
#include "platform/foundation/run_loop.h"
#include "platform/webkit/webkit_engine.h"
#include "tests/support/local_server.h"
#include "tests/support/web_engine_env.h"

namespace webkit {
namespace {

// Logs each decision as "main " or "frame " plus the URL. URLs beginning with "app:" are cancelled
// and all others allowed.
struct WebKitSchemeProbe : appkit::WKNavigationDelegate {
  std::vector<std::string> events;
  void decidePolicyForNavigationAction(appkit::WKWebView&, const appkit::WKNavigationAction& action,
                                       std::function<void(appkit::WKNavigationActionPolicy)> decide) override {
    events.push_back(std::string(action.targetFrameIsMainFrame ? "main " : "frame ") + action.request.url);
    // rfind from position 0 only matches at the start, which makes this a prefix test.
    const bool own = action.request.url.rfind("app:", 0) == 0;
    decide(own ? appkit::WKNavigationActionPolicy::Cancel : appkit::WKNavigationActionPolicy::Allow);
  }
  void didFinishNavigation(appkit::WKWebView&) override { events.push_back("finish"); }
  void didFailProvisionalNavigation(appkit::WKWebView&, const ns::Error&) override {
    events.push_back("provisional failure");
  }
};

class WebKitCustomScheme : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    // If the engine cannot be installed, the test stops here with the reason it gave.
    ASSERT_TRUE(installWebKitEngine({}, &why)) << why;
  }
  // The view goes before the engine does, whatever the test's outcome.
  void TearDown() override {
    view.reset();
    uninstallWebKitEngine();
  }
  std::shared_ptr<appkit::WKWebView> view;
};

TEST_F(WebKitCustomScheme, AClickOnAnAppLinkIsDecidedAtOnce) {
  auto probe = std::make_shared<WebKitSchemeProbe>();
  view = std::make_shared<appkit::WKWebView>(gfx::Rect{0, 0, 200, 100});
  view->setNavigationDelegate(probe);
  // Nothing listens on this port, so the base gives the page an origin without fetching anything.
  const std::string base = "http://127.0.0.1:" + std::to_string(zelto::test::closedPort()) + "/";
  // The escaped href reaches the delegate exactly as written, which is why the wait below looks
  // for the same string.
  view->loadHTMLString("<a id='l' href='app://pick%3A%201?after=x'>pick</a>", base);
  auto saw = [&](const std::string& event) {
    return std::find(probe->events.begin(), probe->events.end(), event) != probe->events.end();
  };
  // Waits for the initial load to finish first, so the click's decision cannot be mixed up with
  // the load's.
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return saw("finish"); }, 30));
  view->evaluateJavaScript("document.getElementById('l').click()");
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return saw("main app://pick%3A%201?after=x"); }, 30));
  std::optional<rt::Value> title;
  // After the cancelled navigation, the original page still answers scripts, so its link text is
  // unchanged.
  view->evaluateJavaScript("document.getElementById('l').textContent",
                           [&](const rt::Value& value, const auto&) { title = value; });
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return title.has_value(); }, 30));
  EXPECT_EQ(*title, rt::Value("pick"));
  EXPECT_FALSE(saw("provisional failure"));
}

}  // namespace
}  // namespace webkit
