#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/appkit/web_view.h"
#include "platform/foundation/run_loop.h"
#include "tests/support/test_env.h"

namespace {

using appkit::WebView;

// Pages are files: the session fetches file URLs as it fetches HTTP ones,
// and no test may reach beyond the machine.
std::string writePage(const std::string& name, const std::string& text) {
  static const std::string dir = zelto::test::makeTempDir("web-view");
  std::string path = dir + "/" + name;
  std::ofstream(path) << text;
  return "file://" + path;
}

ns::URLRequest requestFor(const std::string& url) {
  ns::URLRequest request;
  request.url = url;
  return request;
}

bool finishLoading(const WebView& view) {
  return ns::RunLoop::main().runUntil([&] { return !view.mainFrame()->isLoading(); }, 10);
}

// Lets every transfer still in flight end and deliver (or be dropped).
void drainTransfers() {
  ASSERT_TRUE(ns::URLSession::shared().waitUntilIdle(10));
  ns::RunLoop::main().runUntilIdle();
}

TEST(WebView, LoadsThePageOfItsRequestAndKeepsTheRequestReadable) {
  auto view = std::make_shared<WebView>(gfx::Rect{0, 0, 200, 100});
  std::string url = writePage("page.html", "<p>Help page</p>");
  ns::URLRequest request = requestFor(url);
  request.setHeader("X-Test", "one");

  view->mainFrame()->loadRequest(request);
  ASSERT_TRUE(view->mainFrame()->request().has_value());
  EXPECT_EQ(view->mainFrame()->request()->url, url);
  EXPECT_EQ(view->mainFrame()->request()->headers, request.headers);
  EXPECT_TRUE(view->mainFrame()->isLoading());
  EXPECT_EQ(view->mainFrame()->pageText(), "");  // nothing before the run loop delivers

  ASSERT_TRUE(finishLoading(*view));
  EXPECT_EQ(view->mainFrame()->pageText(), "<p>Help page</p>");
}

TEST(WebView, FailedLoadsLeaveThePageEmpty) {
  struct Case {
    const char* name;
    std::string url;
  };
  const Case cases[] = {
      {"connection refused", "http://127.0.0.1:9/webview/popover"},
      {"missing file", "file:///nonexistent/zelto/page.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = std::make_shared<WebView>();
    // A page shown before is cleared by the next load, even when it fails.
    view->mainFrame()->loadRequest(requestFor(writePage("before.html", "before")));
    ASSERT_TRUE(finishLoading(*view));
    ASSERT_EQ(view->mainFrame()->pageText(), "before");

    view->mainFrame()->loadRequest(requestFor(c.url));
    ASSERT_TRUE(finishLoading(*view));
    EXPECT_EQ(view->mainFrame()->pageText(), "");
    EXPECT_EQ(view->mainFrame()->request()->url, c.url);
  }
}

TEST(WebView, ALaterLoadOrAStopWinsOverTheTransferBeforeIt) {
  auto view = std::make_shared<WebView>();
  view->mainFrame()->loadRequest(requestFor(writePage("first.html", "first")));
  view->mainFrame()->loadRequest(requestFor(writePage("second.html", "second")));
  drainTransfers();
  EXPECT_FALSE(view->mainFrame()->isLoading());
  EXPECT_EQ(view->mainFrame()->pageText(), "second");

  view->mainFrame()->loadRequest(requestFor(writePage("stopped.html", "stopped")));
  view->mainFrame()->stopLoading();
  EXPECT_FALSE(view->mainFrame()->isLoading());
  drainTransfers();
  EXPECT_EQ(view->mainFrame()->pageText(), "");

  // A view that goes away mid-load is simply forgotten by its transfer.
  auto gone = std::make_shared<WebView>();
  gone->mainFrame()->loadRequest(requestFor(writePage("gone.html", "gone")));
  gone.reset();
  drainTransfers();
}

}  // namespace
