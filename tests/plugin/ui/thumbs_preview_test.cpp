/*
 * Checks how the thumbnail strip lays out a single row of images. Each thumbnail is 100 high at y
 * 10, with its width taken from the image's aspect ratio and capped at 200, and thumbnails sit 10
 * apart after a 10 margin. With a containing scroll view, the strip also takes the scroll view's
 * height, centres a row narrower than it and becomes its document view. Without one, it gets no
 * height and no superview. Loading from a folder happens asynchronously and replaces the row on a
 * later main run-loop turn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/appkit/color.h"
#include "platform/appkit/image.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/image_io.h"
#include "plugin/ui/thumbs_preview_view.h"
#include "plugin/ui/view_utils.h"
#include "tests/support/test_env.h"

namespace zelto {
namespace {

// Builds an image of the given point size whose representation is drawn on demand as a plain
// bitmap at whatever scale is asked for, so no file is needed.
std::shared_ptr<appkit::NSImage> blankImage(gfx::Size size) {
  return appkit::NSImage::imageWithSize(size, [](gfx::Size points, int scale) {
    return gfx::Bitmap::withPointSize(points, scale);
  });
}

std::vector<double> thumbLefts(const TPThumbsPreviewView& strip) {
  std::vector<double> xs;
  for (const auto& v : strip.imageViews()) xs.push_back(v->frame().x);
  return xs;
}

std::vector<double> thumbWidths(const TPThumbsPreviewView& strip) {
  std::vector<double> ws;
  for (const auto& v : strip.imageViews()) ws.push_back(v->frame().width);
  return ws;
}

TEST(ThumbsStripTest, LaysOutOneRowOfBoundedWidths) {
  struct Case {
    std::vector<gfx::Size> sizes;
    std::vector<double> widths;
    std::vector<double> lefts;
    double stripWidth;
  };
  // Worked example for the first case: 375×667 at height 100 is about 56 wide and 1440×900 is 160
  // wide. The lefts are 10 and 10 + 56 + 10 = 76, and the strip is 76 + 160 + 10 = 246. A 300×100
  // image would be 300 wide but is capped at 200, so its strip is 220. An empty row leaves only
  // the 10 margin.
  const Case cases[] = {
      {{{375, 667}, {1440, 900}}, {56, 160}, {10, 76}, 246},
      {{{300, 100}}, {200}, {10}, 220},
      {{}, {}, {}, 10},
  };
  for (const auto& c : cases) {
    auto strip = appkit::NSView::make<TPThumbsPreviewView>();
    std::vector<std::shared_ptr<appkit::NSImage>> images;
    for (auto size : c.sizes) images.push_back(blankImage(size));
    strip->layoutImages(images);
    EXPECT_EQ(thumbWidths(*strip), c.widths);
    EXPECT_EQ(thumbLefts(*strip), c.lefts);
    EXPECT_EQ(strip->frame().width, c.stripWidth);
    // No scroll view: no height, installed nowhere.
    EXPECT_EQ(strip->frame().height, 0);
    EXPECT_EQ(strip->superview(), nullptr);
    for (const auto& v : strip->imageViews()) {
      EXPECT_EQ(v->frame().y, 10);
      EXPECT_EQ(v->frame().height, 100);
      EXPECT_EQ(tnCornerRadius(*v), 2);
    }
  }
}

TEST(ThumbsStripTest, CentresAShortRowAndInstallsItselfInTheScrollView) {
  auto window = appkit::NSWindow::make({0, 0, 800, 600});
  window->setBackingScaleFactor(2);
  auto scroll = appkit::NSView::make<appkit::NSScrollView>(gfx::Rect{0, 0, 500, 120});
  scroll->setContentView(appkit::NSView::make<appkit::NSClipView>(gfx::Rect{0, 0, 500, 120}));
  window->contentView()->addSubview(scroll);
  auto strip = appkit::NSView::make<TPThumbsPreviewView>();
  strip->setContainingScrollView(scroll);
  scroll->setDocumentView(strip);
  setTnBgColor(*strip, appkit::NSColor::colorWithWhite(0.5, 1));

  strip->layoutImages({blankImage({375, 667}), blankImage({1440, 900})});
  // The row is 246 wide inside a 500-wide scroll view, so it shifts by (500 − 246) / 2 = 127,
  // giving lefts 10 + 127 = 137 and 76 + 127 = 203. The strip itself widens to 500 and takes the
  // 120 height.
  EXPECT_EQ(thumbLefts(*strip), (std::vector<double>{137, 203}));
  EXPECT_EQ(strip->frame().width, 500);
  EXPECT_EQ(strip->frame().height, 120);
  EXPECT_EQ(scroll->contentView()->documentView(), strip);
  EXPECT_EQ(strip->superview(), scroll->contentView());
  EXPECT_EQ(scroll->contentView()->backgroundColor(), tnBgColor(*strip));
  EXPECT_EQ(tnBorderWidth(*strip->imageViews()[0]), 0.5);

  // A second layout leaves only its own thumbnails; a wide row stays put.
  strip->layoutImages({blankImage({300, 100}), blankImage({300, 100}), blankImage({300, 100})});
  EXPECT_EQ(strip->imageViews().size(), 3u);
  EXPECT_EQ(strip->subviews().size(), 3u);
  // Three 200-wide thumbnails need 10 + 3 × 210 = 640, which is wider than the 500 scroll view, so
  // no centring offset is added.
  EXPECT_EQ(thumbLefts(*strip), (std::vector<double>{10, 220, 430}));
  EXPECT_EQ(strip->frame().width, 640);
}

TEST(ThumbsStripTest, LoadsOnlyTheListedImagesOffTheMainThread) {
  std::string folder = test::makeTempDir("thumbs");
  ASSERT_TRUE(gfx::writePNG(gfx::Bitmap::withPointSize({375, 667}), folder + "/a.png"));
  ASSERT_TRUE(gfx::writePNG(gfx::Bitmap::withPointSize({144, 90}), folder + "/b.png"));
  ASSERT_TRUE(gfx::writePNG(gfx::Bitmap::withPointSize({300, 100}), folder + "/old.png"));
  std::ofstream(folder + "/notes.png") << "not an image";

  struct Case {
    std::string folder;
    std::optional<std::vector<std::string>> names;
    std::vector<double> widths;  // sorted: the row follows the folder's own order
  };
  // The listed notes.png cannot be decoded and gone.png does not exist, so only a.png and b.png
  // show; old.png is present but unlisted. No list at all, or a missing folder, both end with an
  // empty row.
  const Case cases[] = {
      {folder, std::vector<std::string>{"a.png", "b.png", "notes.png", "gone.png"}, {56, 160}},
      {folder, std::nullopt, {}},
      {folder + "/missing", std::vector<std::string>{"a.png"}, {}},
  };
  for (const auto& c : cases) {
    auto strip = appkit::NSView::make<TPThumbsPreviewView>();
    // A 10×10 placeholder is 100 wide, making the strip 10 + 100 + 10 = 120. Waiting for that
    // width to change detects when the loaded row has replaced it, including an empty row that
    // shrinks it to 10.
    strip->layoutImages({blankImage({10, 10})});
    strip->loadImagesInPath(c.folder, c.names);
    // Nothing changes until a later main turn.
    EXPECT_EQ(strip->imageViews().size(), 1u);
    // The one placeholder thumbnail made the strip 120 wide.
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return strip->frame().width != 120; }));
    auto widths = thumbWidths(*strip);
    std::sort(widths.begin(), widths.end());
    EXPECT_EQ(widths, c.widths);
  }
}

}  // namespace
}  // namespace zelto
