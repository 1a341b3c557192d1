// Pictures through the engine's thumbnail view, the way systems before
// 10.13 take them, on the recording engine.
#include <gtest/gtest.h>

#include "platform/appkit/window.h"
#include "platform/foundation/process_info.h"
#include "plugin/website/web_view_screenshot.h"
#include "tests/plugin/website/web_to_image_fixture.h"

namespace zelto::test {
namespace {

// Tests here change the reported OS version, and TearDown resets it so the change cannot leak into
// later tests.
class WebToImageThumbnailTest : public WebToImageTest {
 protected:
  void TearDown() override {
    ns::ProcessInfo::resetOperatingSystemVersion();
    WebToImageTest::TearDown();
  }
};

TEST_F(WebToImageThumbnailTest, TheSystemVersionPicksTheWayPicturesAreTaken) {
  struct Case {
    std::optional<std::string> version;
    bool thumbnail;
  };
  // Versions below 10.13 take pictures through the thumbnail view. 10.13 and later, a missing
  // version and one that cannot be read use the ordinary snapshot.
  const std::vector<Case> cases = {{"10.12.6", true}, {"10.9", true},     {"10.13", false},
                                   {"14.2", false},   {std::nullopt, false}, {"unknown", false}};
  int n = 0;
  for (const auto& c : cases) {
    ns::ProcessInfo::setOperatingSystemVersion(c.version);
    const std::string snippet = "<p>" + std::to_string(n++) + "</p>";
    auto answers = render(snippet);
    auto view = viewOf(snippet);
    // The view can give pictures both ways, so the counters alone show which way was taken.
    view->setPlaysThumbnailSnapshots(true);
    view->setPlayedSnapshot(picture());
    const int snapshots = view->snapshotsTaken(), thumbnails = view->thumbnailSnapshotsTaken();
    view->playFinish();
    advance(20);
    const std::string name = c.version.value_or("none");
    EXPECT_EQ(*answers, (std::vector<WebToImageAnswer>{{0.5, true, 0, false}, {8.5, true, 0, true}})) << name;
    // Each job takes two pictures, the intermediate one and the final one, and both go the same
    // way.
    EXPECT_EQ(view->thumbnailSnapshotsTaken() - thumbnails, c.thumbnail ? 2 : 0) << name;
    EXPECT_EQ(view->snapshotsTaken() - snapshots, c.thumbnail ? 0 : 2) << name;
    // No thumbnail capture may still be held once the job is done.
    EXPECT_EQ(LMWKThumbnailView::capturesInFlight(), 0u) << name;
  }
}

// On 10.12 the thumbnail way is chosen, but this view has no thumbnail support. The job does not
// fall back to the ordinary snapshot, so no picture is taken and it ends with error 2 at 8.5 s.
TEST_F(WebToImageThumbnailTest, AnEngineWithoutThumbnailsGivesNoPictureAndTheJobEndsWithError2) {
  ns::ProcessInfo::setOperatingSystemVersion("10.12");
  auto answers = render("<p>old</p>");
  auto view = viewOf("<p>old</p>");
  view->setPlayedSnapshot(picture());  // the other snapshot would have one
  view->playFinish();
  advance(20);
  EXPECT_EQ(*answers, (std::vector<WebToImageAnswer>{{8.5, false, 2, true}}));
  EXPECT_EQ(view->thumbnailSnapshotsTaken(), 0);
  EXPECT_EQ(view->snapshotsTaken(), 0);
  EXPECT_TRUE(renderer()->webviewsInUse().empty());
}

TEST_F(WebToImageThumbnailTest, TheFakeViewAnswersForItsWebView) {
  auto webView = std::make_shared<appkit::WKWebView>(gfx::Rect{0, 0, 30, 20});
  LMFakeWKView fake(webView);
  EXPECT_EQ(fake.webView(), webView);
  // The fake view's window comes from where its web view sits, so a view in no window gives none.
  EXPECT_FALSE(fake.window());
  EXPECT_FALSE(fake._thumbnailView());
  EXPECT_EQ(fake.pageRef().page(), webView);
  document->window()->contentView()->addSubview(webView);
  // Once the web view is in the document window's content view, the fake reports that window.
  EXPECT_EQ(fake.window(), document->window());
  fake.setWebView(nullptr);
  // Clearing the web view also clears the page reference taken from it.
  EXPECT_FALSE(fake.pageRef());
}

TEST_F(WebToImageThumbnailTest, TheThumbnailViewLivesUntilItsCompletionHasReturned) {
  for (const bool supported : {true, false}) {
    auto webView = std::make_shared<appkit::WKWebView>(gfx::Rect{0, 0, 30, 20});
    webView->setPlaysThumbnailSnapshots(supported);
    webView->setPlayedSnapshot(gfx::Bitmap(60, 40));
    std::optional<std::optional<gfx::Bitmap>> answer;
    std::size_t aliveDuringCompletion = 0;
    captureScreenshotWithCompletionHandler(webView, [&](std::optional<gfx::Bitmap> image) {
      answer = std::move(image);
      // The count is read inside the completion, to show the thumbnail view is still held while
      // the completion runs.
      aliveDuringCompletion = LMWKThumbnailView::capturesInFlight();
    });
    // The view is 30 by 20 but the snapshot is 60 by 40, so the size check shows which one the
    // picture comes from.
    if (supported) {
      // The picture comes on a later turn; meanwhile only the capture holds the view.
      EXPECT_FALSE(answer);
      EXPECT_EQ(LMWKThumbnailView::capturesInFlight(), 1u);
      ns::RunLoop::main().runUntilIdle();
      ASSERT_TRUE(answer && *answer);
      EXPECT_EQ((*answer)->width(), 60);  // the snapshot's own pixel size
      EXPECT_EQ((*answer)->height(), 40);
    } else {
      // Without the call there is no picture, at once.
      ASSERT_TRUE(answer);
      EXPECT_FALSE(*answer);
    }
    EXPECT_EQ(aliveDuringCompletion, 1u) << supported;
    // After the completion returns, the capture has let the thumbnail view go.
    EXPECT_EQ(LMWKThumbnailView::capturesInFlight(), 0u) << supported;
    EXPECT_EQ(webView->thumbnailSnapshotsTaken(), supported ? 1 : 0);
  }
}

TEST_F(WebToImageThumbnailTest, TheThumbnailViewUsesOnlyTheSnapshotWhereTheEngineCan) {
  for (const bool supported : {true, false}) {
    auto webView = std::make_shared<appkit::WKWebView>(gfx::Rect{0, 0, 30, 20});
    webView->setPlaysThumbnailSnapshots(supported);
    LMWKThumbnailView view(webView, nullptr);
    // Both flags follow the web view's thumbnail support, and the thumbnail view starts with an
    // empty frame.
    EXPECT_EQ(view.exclusivelyUsesSnapshot(), supported);
    EXPECT_EQ(view.canRequestSnapshot(), supported);
    EXPECT_EQ(view.fakeWKView()->webView(), webView);
    EXPECT_EQ(view.frame(), gfx::Rect{});
  }
  EXPECT_TRUE(rt::NSClassFromString("_WKThumbnailView"));
  // The class is checked against the runtime's `_WKThumbnailView`, so it must be registered as a
  // subclass of it.
  EXPECT_TRUE(LMWKThumbnailView::staticClass().isSubclassOf(*rt::NSClassFromString("_WKThumbnailView")));
}

}  // namespace
}  // namespace zelto::test
