/*
 * These tests check the renderer that turns an HTML snippet into a picture. Each `render` call
 * lends an offscreen web view, loads a page built around the snippet, and sends answers to the
 * callback as load events and timers fire. Five views can be in use at once; a sixth job waits
 * until a view is returned to the pool. The tests play the view's load, message and failure events
 * by hand and move the main run loop's clock with `advance`. They then compare the recorded
 * answers, each stamped with seconds since the request.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/appkit/window.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "platform/sketch/document.h"
#include "tests/plugin/website/web_to_image_fixture.h"

namespace zelto::test {
namespace {

using appkit::WKNavigationActionPolicy;

using WebToImageQueueTest = WebToImageTest;

// Only the setup is checked here, so no load events are played and no answer is expected.
TEST_F(WebToImageQueueTest, LoadsTheSnippetPageInAnOffscreenViewOfTheHostWindow) {
  auto answers = render("<p>Hi</p>", {320, 200});
  auto view = viewOf("<p>Hi</p>");
  ASSERT_TRUE(view);
  // The view is placed far outside any visible area but keeps the requested size, so the page lays
  // out at 320 by 200.
  EXPECT_EQ(view->frame(), (gfx::Rect{-100000, -1000000, 320, 200}));
  EXPECT_EQ(view->superview(), document->window()->contentView());
  ASSERT_EQ(view->loadedHTML().size(), 1u);
  // The page is loaded as a string, and this base URL is the address later treated as the page's
  // own in the navigation test.
  EXPECT_EQ(view->loadedHTML()[0].baseURL, "https://zeltoapp.com/");

  // The expected page inlines the bundle's jQuery file in a head script, so the test reads the
  // same resource the renderer reads.
  const auto jquery = ns::readTextFile(*ns::Bundle::pluginBundle().pathForResource("jquery-2.1.3.min", "js"));
  ASSERT_TRUE(jquery);
  const std::string style = "margin:0; padding:0; width: 100%; height:100%;";
  // The same fill-everything style is set on html, body and the wrapping div. The div adds a
  // wrapping flex row that centres the snippet both ways.
  EXPECT_EQ(view->loadedHTML()[0].html,
            "<!DOCTYPE html><html style=\"" + style + "\"><head><meta charset=\"UTF-8\"><title>title</title><script>" +
                *jquery + "</script></head><body style=\"" + style + "\"><div style=\"" + style +
                " display: flex; flex-direction:row; justify-content:center; align-items:center; "
                "flex-wrap:wrap;\"><p>Hi</p></div></body></html>");

  // There is exactly one user script, the AJAX handler, injected at document end into every frame.
  // It posts to the one message channel, `callbackHandler`, that the timing tests play messages
  // on.
  const auto& controller = *view->configuration().userContentController;
  ASSERT_EQ(controller.userScripts().size(), 1u);
  EXPECT_EQ(controller.userScripts()[0].source, TPWebToImage::ajaxHandlerScript());
  EXPECT_NE(controller.userScripts()[0].source.find("callbackHandler"), std::string::npos);
  EXPECT_EQ(controller.userScripts()[0].injectionTime, appkit::WKUserScriptInjectionTime::AtDocumentEnd);
  EXPECT_FALSE(controller.userScripts()[0].forMainFrameOnly);
  EXPECT_EQ(controller.messageChannels(), std::vector<std::string>{"callbackHandler"});
  // No answer comes before the load finishes.
  EXPECT_TRUE(answers->empty());
}

// The snapshot must be set before `playFinish`, or the captures that follow would find no picture.
TEST_F(WebToImageQueueTest, AQuietPageGivesAPictureHalfASecondAfterItsLoadAndTheFinalOneEightSecondsLater) {
  auto answers = render("<p>quiet</p>");
  auto view = viewOf("<p>quiet</p>");
  view->setPlayedSnapshot(picture());
  view->playFinish();
  advance(20);
  // The intermediate picture comes 0.5 s after the load ends. The final one comes 8 s after that,
  // at 8.5 s.
  EXPECT_EQ(*answers, (std::vector<WebToImageAnswer>{{0.5, true, 0, false}, {8.5, true, 0, true}}));
  EXPECT_TRUE(renderer()->tasksInProgressByWebview().empty());
  EXPECT_TRUE(renderer()->webviewsInUse().empty());
  // After the final answer, the view is cleared and put back in the pool. It is taken off its
  // superview and loses its navigation delegate, so it no longer reacts to events.
  EXPECT_EQ(renderer()->webviewPool(), std::vector<std::shared_ptr<appkit::WKWebView>>{view});
  EXPECT_FALSE(view->superview());
  EXPECT_FALSE(view->navigationDelegate());
}

TEST_F(WebToImageQueueTest, TheWaitAfterAMessageDependsOnTheParityOfTheCount) {
  struct Case {
    int messages;  // one a second after the load
    double final;  // when the final picture comes
  };
  // Messages come at 1, 2, ... s after the load. After the last one, the wait is 8 s for an odd
  // count and 2 s for an even one, plus the 0.5 s capture delay. For example, two messages end at
  // 2 + 2 + 0.5 = 4.5 s.
  for (const Case c : {Case{1, 1 + 8 + 0.5}, Case{2, 2 + 2 + 0.5}, Case{3, 3 + 8 + 0.5}, Case{4, 4 + 2 + 0.5}}) {
    const std::string snippet = "<p>" + std::to_string(c.messages) + "</p>";
    auto answers = render(snippet);
    auto view = viewOf(snippet);
    view->setPlayedSnapshot(picture());
    view->playFinish();
    for (int i = 0; i < c.messages; ++i) {
      advance(1);
      view->playScriptMessage("callbackHandler", rt::Value::dictOf({{"kind", "xhr"}}));
    }
    advance(20);
    ASSERT_FALSE(answers->empty());
    EXPECT_EQ(answers->back(), (WebToImageAnswer{c.final, true, 0, true})) << c.messages;
    // However many times the messages restart the wait, only one answer is final.
    EXPECT_EQ(std::count_if(answers->begin(), answers->end(), [](const auto& a) { return a.final; }), 1);
  }
}

TEST_F(WebToImageQueueTest, TheTenthRestartTakesTheFinalPictureAtOnce) {
  auto answers = render("<p>busy</p>");
  auto view = viewOf("<p>busy</p>");
  view->setPlayedSnapshot(picture());
  view->playFinish();
  // The nine messages all come at time zero, so no timer has run between them.
  for (int i = 0; i < 9; ++i) view->playScriptMessage("callbackHandler", rt::Value());
  // Messages on other channels or after the end count for nothing.
  advance(0.5);
  // At this limit the intermediate and final pictures are both taken at the first capture, 0.5 s
  // after the load.
  EXPECT_EQ(*answers, (std::vector<WebToImageAnswer>{{0.5, true, 0, false}, {0.5, true, 0, true}}));
  view->playScriptMessage("callbackHandler", rt::Value());
  advance(20);
  // The message after the end changes nothing, so the count stays at the two answers above.
  EXPECT_EQ(answers->size(), 2u);
}

TEST_F(WebToImageQueueTest, FiveViewsRenderAndTheSixthJobWaitsForTheFirstToEnd) {
  std::vector<std::shared_ptr<std::vector<WebToImageAnswer>>> answers;
  for (int i = 0; i < 6; ++i) answers.push_back(render("<p>" + std::to_string(i) + "</p>"));
  // Five views are lent out, and the sixth job stays queued in `tasks()` without a view.
  EXPECT_EQ(renderer()->webviewsInUse().size(), 5u);
  ASSERT_EQ(renderer()->tasks().size(), 1u);
  EXPECT_EQ(renderer()->tasks()[0]->snippet, "<p>5</p>");
  EXPECT_FALSE(viewOf("<p>5</p>"));

  auto first = viewOf("<p>0</p>");
  first->playProcessEnd();
  // When the process ends, the job ends at once with error code 1 and no picture.
  EXPECT_EQ(*answers[0], (std::vector<WebToImageAnswer>{{0, false, 1, true}}));
  EXPECT_TRUE(renderer()->tasks().empty());
  // The queued job takes the returned view straight away. That is why the view now shows two
  // loaded pages, its first job's and this one.
  EXPECT_EQ(viewOf("<p>5</p>"), first);  // reused from the pool
  EXPECT_EQ(first->loadedHTML().size(), 2u);
  EXPECT_EQ(renderer()->webviewsInUse().size(), 5u);

  // The most recently returned view is lent first.
  auto second = viewOf("<p>1</p>");
  auto third = viewOf("<p>2</p>");
  second->playProcessEnd();
  third->playProcessEnd();
  render("<p>next</p>");
  // The pool gives out the view returned last first, so `third` is reused and `second` stays
  // pooled.
  EXPECT_EQ(viewOf("<p>next</p>"), third);
  EXPECT_EQ(renderer()->webviewPool(), std::vector<std::shared_ptr<appkit::WKWebView>>{second});
}

TEST_F(WebToImageQueueTest, FailuresEndTheJobWithTheirError) {
  // The URL error's own code is passed on, and appears as -1004 in the expected answers below.
  const ns::Error refused(ns::kURLErrorDomain, ns::kURLErrorCannotConnectToHost);
  struct Case {
    const char* name;
    std::function<void(appkit::WKWebView&)> play;
    std::vector<WebToImageAnswer> answers;
  };
  const std::vector<Case> cases = {
      {"provisional failure", [&](auto& v) { v.playProvisionalFailure(refused); }, {{0, false, -1004, true}}},
      {"failure after commit",
       [&](auto& v) {
         v.playCommit();
         v.playFailure(refused);
       },
       {{0, false, -1004, true}}},
      {"process ended", [](auto& v) { v.playProcessEnd(); }, {{0, false, 1, true}}},
      // No picture: nothing for the intermediate capture, error 2 for the final one.
      {"no picture", [](auto& v) { v.playFinish(); }, {{8.5, false, 2, true}}},
      // Ended before its capture: the capture takes no picture.
      {"ended during the capture delay",
       [](auto& v) {
         v.setPlayedSnapshot(picture());
         v.playFinish();
         ns::RunLoop::main().advance(0.2);
         v.playProcessEnd();
       },
       {{0.2, false, 1, true}}},
  };
  for (const auto& c : cases) {
    auto answers = render(c.name);
    auto view = viewOf(c.name);
    // A pooled view may already count snapshots from earlier jobs, so only the change in the count
    // is compared.
    const int snapshots = view->snapshotsTaken();  // the view may come from the pool
    c.play(*view);
    advance(40);
    EXPECT_EQ(*answers, c.answers) << c.name;
    EXPECT_TRUE(renderer()->tasksInProgressByWebview().empty()) << c.name;
    // If a capture were still pending when the process ended, the snapshot count would have risen.
    // An unchanged count shows the capture was dropped.
    if (std::string(c.name) == "ended during the capture delay") EXPECT_EQ(view->snapshotsTaken(), snapshots);
  }
  // The error for an ended process has this domain, code 1 and description. It is compared as a
  // whole, not just by code.
  const auto& error = ns::Error::withDescription("com.zeltoapp.starlane", 1, "Failed to load preview");
  std::optional<ns::Error> seen;
  renderer()->generateImageFromSnippet("x", {10, 10}, [&](auto, std::optional<ns::Error> e, bool) { seen = e; });
  viewOf("x")->playProcessEnd();
  EXPECT_EQ(seen, error);
}

TEST_F(WebToImageQueueTest, AFailedLoadIsLogged) {
  auto answers = render("<p>log</p>");
  posts.clear();
  viewOf("<p>log</p>")->playProvisionalFailure(ns::Error::withDescription("WebKitErrorDomain", 7, "gone"));
  // The log is sent over the URL session, so the test waits for the session and then the run loop
  // before reading `posts`.
  ns::URLSession::shared().waitUntilIdle(5);
  ns::RunLoop::main().runUntilIdle();
  ASSERT_FALSE(posts.empty());
  // The logged body names the navigation delegate callback that reported the failure.
  EXPECT_NE(ns::toJSON(posts.back().body).value_or("").find("webView:didFailProvisionalNavigation:withError:"), std::string::npos);
}

TEST_F(WebToImageQueueTest, AnAlteredJQueryIsLeftOutAndLogged) {
  const std::string bundle = makeTempDir("web-to-image") + "/Zelto.sketchplugin";
  // A copy of the plugin bundle is made in a temporary folder, and text is appended to its jQuery
  // file. This changes the file without touching the real bundle.
  std::filesystem::copy(ZELTO_BUNDLE_PATH, bundle, std::filesystem::copy_options::recursive);
  const std::string jquery = bundle + "/Contents/Resources/jquery-2.1.3.min.js";
  std::ofstream(jquery, std::ios::app) << "window.altered = true;";
  ns::Bundle::setPluginBundlePath(bundle);
  posts.clear();
  render("<p>plain</p>");
  const std::string html = viewOf("<p>plain</p>")->loadedHTML().at(0).html;
  // The real bundle path is restored before any assertion, so a failing `ASSERT` below cannot
  // leave later tests reading the altered copy.
  ns::Bundle::setPluginBundlePath(ZELTO_BUNDLE_PATH);
  // The altered script is left out entirely: the head ends right after the title.
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_NE(html.find("<title>title</title></head>"), std::string::npos);
  ns::URLSession::shared().waitUntilIdle(5);
  ns::RunLoop::main().runUntilIdle();
  ASSERT_FALSE(posts.empty());
  EXPECT_NE(ns::toJSON(posts.back().body).value_or("").find("jQuery"), std::string::npos);
}

TEST_F(WebToImageQueueTest, AJobThatNeverSettlesGetsItsFinalPictureThirtySecondsAfterItStarted) {
  auto answers = render("<p>stuck</p>");
  auto view = viewOf("<p>stuck</p>");
  view->setPlayedSnapshot(picture());
  view->playCommit();
  advance(60);
  // A committed page that never finishes gets no intermediate picture. Its final one is taken 30 s
  // after the job started, plus the 0.5 s capture delay.
  EXPECT_EQ(*answers, (std::vector<WebToImageAnswer>{{30.5, true, 0, true}}));
  EXPECT_TRUE(renderer()->webviewsInUse().empty());
}

TEST_F(WebToImageQueueTest, ViewsLoadOnlyTheirPageAndWhatItPullsIntoFrames) {
  render("<iframe src='https://example.com/'></iframe>");
  auto view = viewOf("<iframe src='https://example.com/'></iframe>");
  // Navigations are answered in order. The page's own base URL is allowed the first time. The
  // frame load passed with `false` is allowed. Any other address, and the base URL a second time,
  // are cancelled.
  view->playNavigation("https://zeltoapp.com/");
  view->playNavigation("https://example.com/", false);
  view->playNavigation("https://elsewhere.example/");
  view->playNavigation("https://zeltoapp.com/");  // only once
  EXPECT_EQ(view->decisions(), (std::vector<std::pair<std::string, WKNavigationActionPolicy>>{
                                   {"https://zeltoapp.com/", WKNavigationActionPolicy::Allow},
                                   {"https://example.com/", WKNavigationActionPolicy::Allow},
                                   {"https://elsewhere.example/", WKNavigationActionPolicy::Cancel},
                                   {"https://zeltoapp.com/", WKNavigationActionPolicy::Cancel}}));
  // Requests for a new window are refused, and the view stays on its page.
  EXPECT_FALSE(view->playNewWindow("https://popup.example/"));
  EXPECT_EQ(view->URL(), "https://zeltoapp.com/");
}

}  // namespace
}  // namespace zelto::test
