/*
 * Runs the real web engine in views that report each navigation decision, commit, finish, failure
 * and script message to a probe, and checks them in order. SetUp installs the engine and makes a
 * fresh probe, makeView creates a view wired to that probe, and TearDown releases the view before
 * uninstalling the engine. Results arrive asynchronously, so each test starts the work and then
 * spins the main run loop until a condition holds or thirty seconds pass. Covered: loading a page,
 * script results and thrown errors, snapshots, user scripts in frames, refused navigations and
 * connection failures.
 */
#include "platform/webkit/webkit_engine.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/appkit/wk_web_view.h"
#include "platform/foundation/run_loop.h"
#include "tests/support/local_server.h"
#include "tests/support/web_engine_env.h"

namespace webkit {
namespace {

using appkit::WKNavigationActionPolicy;
using appkit::WKWebView;

// Every event of one view, in order, and what it decides.
struct WebKitEngineProbe : appkit::WKNavigationDelegate, appkit::WKScriptMessageHandler {
  // Event strings are "main <url>" or "frame <url>" for decisions, plus "commit", "finish",
  // "provisional failure" and "failure".
  std::vector<std::string> events;
  std::vector<rt::Value> messages;
  // When empty, every navigation is allowed.
  std::function<WKNavigationActionPolicy(const appkit::WKNavigationAction&)> policy;

  void decidePolicyForNavigationAction(WKWebView&, const appkit::WKNavigationAction& action,
                                       std::function<void(WKNavigationActionPolicy)> decide) override {
    events.push_back(std::string(action.targetFrameIsMainFrame ? "main " : "frame ") + action.request.url);
    decide(policy ? policy(action) : WKNavigationActionPolicy::Allow);
  }
  void didCommitNavigation(WKWebView&) override { events.push_back("commit"); }
  void didFinishNavigation(WKWebView&) override { events.push_back("finish"); }
  void didFailProvisionalNavigation(WKWebView&, const ns::Error&) override { events.push_back("provisional failure"); }
  void didFailNavigation(WKWebView&, const ns::Error&) override { events.push_back("failure"); }
  void didReceiveScriptMessage(WKWebView&, const appkit::WKScriptMessage& message) override {
    // Keeps only each message's body, in the order the messages arrive.
    messages.push_back(message.body);
  }
  // A linear search, so it tells whether an event happened but not where in the order.
  bool saw(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
};

class WebKitEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(installWebKitEngine({}, &why)) << why;
    probe = std::make_shared<WebKitEngineProbe>();
  }
  void TearDown() override {
    // The view holds engine resources, so it is released before the engine is uninstalled.
    view.reset();
    uninstallWebKitEngine();
  }
  // A real view of 300 × 200 points reporting to the probe.
  void makeView(appkit::WKWebViewConfiguration configuration = {}) {
    view = std::make_shared<WKWebView>(gfx::Rect{0, 0, 300, 200}, std::move(configuration));
    view->setNavigationDelegate(probe);
    ASSERT_TRUE(view->hasRealEngine());
  }
  // The engine runs in processes of its own: wait for it, bounded.
  bool waitFor(const std::function<bool()>& done) { return ns::RunLoop::main().runUntil(done, 30); }

  std::shared_ptr<WebKitEngineProbe> probe;
  std::shared_ptr<WKWebView> view;
};

TEST_F(WebKitEngineTest, LoadsRunsScriptsAndPhotographsThePage) {
  makeView();
  // Nothing listens on this port. The HTML comes from the string, and the base only sets the
  // page's URL.
  const std::string base = "http://127.0.0.1:" + std::to_string(zelto::test::closedPort()) + "/";
  view->loadHTMLString(
      "<html><head><title>T</title></head><body style='margin:0;background:#ff8000'>"
      "<div style='width:100px;height:50px;background:#0000ff'></div></body></html>",
      base);
  ASSERT_TRUE(waitFor([&] { return probe->saw("finish"); }));
  // Exactly one decision, for the base URL, followed by commit and finish, with no failure between
  // them.
  EXPECT_EQ(probe->events, (std::vector<std::string>{"main " + base, "commit", "finish"}));

  std::optional<rt::Value> result;
  view->evaluateJavaScript("[document.title, window.innerWidth, {a: 1}]",
                           [&](const rt::Value& value, const std::optional<ns::Error>& error) {
                             EXPECT_FALSE(error);
                             result = value;
                           });
  ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
  // The array comes back element by element. innerWidth is 300, matching the view's width, and the
  // object literal becomes a dictionary.
  EXPECT_EQ(*result, rt::Value::arrayOf({"T", 300, rt::Value::dictOf({{"a", 1}})}));

  std::optional<ns::Error> scriptError;
  view->evaluateJavaScript("throw new Error('no')", [&](const rt::Value&, const std::optional<ns::Error>& error) {
    // A missing error is replaced by domain "none", so the check below fails if the script's
    // exception was not reported.
    scriptError = error.value_or(ns::Error("none", 0));
  });
  ASSERT_TRUE(waitFor([&] { return scriptError.has_value(); }));
  EXPECT_NE(scriptError->domain, "none");

  // The outer optional records that the callback ran. The inner one is empty if no image was
  // produced.
  std::optional<std::optional<gfx::Bitmap>> picture;
  view->takeSnapshot([&](std::optional<gfx::Bitmap> image) { picture = std::move(image); });
  ASSERT_TRUE(waitFor([&] { return picture.has_value(); }));
  ASSERT_TRUE(picture->has_value());
  const gfx::Bitmap& image = **picture;
  // The bitmap matches the view's 300 × 200 size.
  ASSERT_EQ(image.width(), 300);
  ASSERT_EQ(image.height(), 200);
  EXPECT_EQ(image.rawPixel(10, 10), 0xff0000ffu);    // the blue box, top left
  EXPECT_EQ(image.rawPixel(200, 150), 0xffff8000u);  // the page's orange
}

TEST_F(WebKitEngineTest, UserScriptsPostOnTheirChannelFromEveryFrame) {
  appkit::WKWebViewConfiguration configuration;
  configuration.userContentController->addUserScript(
      {"window.webkit.messageHandlers.callbackHandler.postMessage(location.href)",
       appkit::WKUserScriptInjectionTime::AtDocumentEnd, false});
  configuration.userContentController->addScriptMessageHandler(probe, "callbackHandler");
  makeView(configuration);
  // Port 9 is not served. The page and the iframe both come from strings.
  view->loadHTMLString("<p>top</p><iframe srcdoc='<b>inner</b>'></iframe>", "http://127.0.0.1:9/");
  ASSERT_TRUE(waitFor([&] { return probe->messages.size() >= 2 && probe->saw("finish"); }));
  std::vector<std::string> where;
  for (const auto& m : probe->messages) where.push_back(m.string());
  // The order of frames is not fixed, so the URLs are sorted before comparing.
  std::sort(where.begin(), where.end());
  EXPECT_EQ(where, (std::vector<std::string>{"about:srcdoc", "http://127.0.0.1:9/"}));
}

TEST_F(WebKitEngineTest, NavigationsAreDecidedOnceWithTheirFrameAndRefusalsFailNothing) {
  zelto::test::LocalServer server;
  // /a embeds /frame and, once loaded, sends the main frame to /b, which the policy below refuses.
  server.http.Get("/a", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<iframe src='/frame'></iframe><script>onload = () => location.href = '/b'</script>",
                    "text/html");
  });
  server.http.Get("/frame", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<i>frame</i>", "text/html");
  });
  server.http.Get("/b", [](const httplib::Request&, httplib::Response& res) { res.set_content("b", "text/html"); });
  // Incremented on the server's thread and read here, hence atomic.
  std::atomic<int> awayRequests = 0;
  server.http.Get("/away", [&](const httplib::Request&, httplib::Response& res) {
    ++awayRequests;
    res.set_content("away", "text/html");
  });
  server.start();
  probe->policy = [&](const appkit::WKNavigationAction& action) {
    const bool refused = action.request.url == server.url("/b") || action.request.url == server.url("/away");
    return refused ? WKNavigationActionPolicy::Cancel : WKNavigationActionPolicy::Allow;
  };
  makeView();
  view->loadRequest({.url = server.url("/a")});
  ASSERT_TRUE(waitFor([&] { return probe->saw("main " + server.url("/b")); }));
  // Let a load that should not happen have its chance.
  ns::RunLoop::main().runUntil([] { return false; }, 0.5);
  // The iframe's load is decided as a frame navigation, and the refused /b appears only as a
  // decision, with no commit or failure after it.
  EXPECT_EQ(probe->events, (std::vector<std::string>{"main " + server.url("/a"), "commit",
                                                     "frame " + server.url("/frame"), "finish",
                                                     "main " + server.url("/b")}));
  // The refusal leaves the view on /a.
  EXPECT_EQ(view->URL(), server.url("/a"));

  // Without frames on the page, its navigation is the main frame's and is
  // refused before its request leaves.
  probe->events.clear();
  view->loadHTMLString("<p>plain</p><script>onload = () => location.href = '/away'</script>", server.url("/"));
  ASSERT_TRUE(waitFor([&] { return probe->saw("main " + server.url("/away")); }));
  ns::RunLoop::main().runUntil([] { return false; }, 0.5);
  // Zero requests shows that the refused navigation never reached the server.
  EXPECT_EQ(awayRequests, 0);
  EXPECT_EQ(view->URL(), server.url("/"));

  // A failed connection fails before commit.
  probe->events.clear();
  // Nothing accepts connections on this port, so the load fails before anything commits.
  view->loadRequest({.url = "http://127.0.0.1:" + std::to_string(zelto::test::closedPort()) + "/"});
  ASSERT_TRUE(waitFor([&] { return probe->saw("provisional failure"); }));
  EXPECT_FALSE(probe->saw("commit"));
}

}  // namespace
}  // namespace webkit
