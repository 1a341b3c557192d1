#include <gtest/gtest.h>

#include "platform/appkit/wk_web_view.h"
#include "platform/foundation/run_loop.h"

namespace {

using appkit::WKWebView;

struct RecordingWebViewProbe : appkit::WKNavigationDelegate, appkit::WKScriptMessageHandler {
  std::vector<std::string> events;
  void didCommitNavigation(WKWebView&) override { events.push_back("commit"); }
  void didFinishNavigation(WKWebView&) override { events.push_back("finish"); }
  void didFailProvisionalNavigation(WKWebView&, const ns::Error& e) override {
    events.push_back("provisional " + std::to_string(e.code));
  }
  void didFailNavigation(WKWebView&, const ns::Error& e) override { events.push_back("failure " + std::to_string(e.code)); }
  void webViewWebContentProcessDidTerminate(WKWebView&) override { events.push_back("ended"); }
  void didReceiveScriptMessage(WKWebView&, const appkit::WKScriptMessage& m) override {
    events.push_back(m.name + " " + m.body.string());
  }
};

TEST(RecordingWebView, PlaysTheLoadsEventsMessagesAndSnapshotsATestGives) {
  auto probe = std::make_shared<RecordingWebViewProbe>();
  appkit::WKWebViewConfiguration configuration;
  configuration.userContentController->addScriptMessageHandler(probe, "callbackHandler");
  auto view = std::make_shared<WKWebView>(gfx::Rect{0, 0, 30, 20}, configuration);
  view->setNavigationDelegate(probe);
  EXPECT_FALSE(view->hasRealEngine());

  view->loadHTMLString("<p>x</p>", "https://base.test/");
  view->playCommit();
  view->playScriptMessage("callbackHandler", "done");
  view->playScriptMessage("elsewhere", "dropped");
  view->playFinish();
  view->playFailure(ns::Error("WebKitErrorDomain", 7));
  view->playProvisionalFailure(ns::Error("NSURLErrorDomain", -1004));
  view->playProcessEnd();
  EXPECT_EQ(probe->events, (std::vector<std::string>{"commit", "callbackHandler done", "finish", "failure 7",
                                                     "provisional -1004", "ended"}));

  // Scripts and snapshots answer on a later turn, with what the test set.
  bool answered = false;
  view->evaluateJavaScript("1 + 1", [&](const rt::Value& value, const std::optional<ns::Error>& error) {
    answered = value.isNull() && !error;
  });
  std::vector<std::optional<gfx::Bitmap>> pictures;
  view->takeSnapshot([&](std::optional<gfx::Bitmap> image) { pictures.push_back(std::move(image)); });
  view->setPlayedSnapshot(gfx::Bitmap(3, 2));
  view->takeSnapshot([&](std::optional<gfx::Bitmap> image) { pictures.push_back(std::move(image)); });
  EXPECT_FALSE(answered);
  EXPECT_TRUE(pictures.empty());
  ns::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(answered);
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_FALSE(pictures[0]);
  ASSERT_TRUE(pictures[1]);
  EXPECT_EQ(pictures[1]->width(), 3);
  EXPECT_EQ(view->snapshotsTaken(), 2);
  EXPECT_EQ(view->evaluatedScripts(), std::vector<std::string>{"1 + 1"});
}

}  // namespace
