// Image utilities: tinting and its cache, mirroring, content-mode placement
// and drawing, and images scaled by their file name or drawn from SVG.
#include "plugin/ui/image_utils.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/appkit/image_view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/file_manager.h"
#include "platform/graphics/image_io.h"
#include "plugin/entry/tp_sketch.h"
#include "plugin/ui/theme.h"
#include "tests/platform/graphics/pixels.h"
#include "tests/plugin/host/host_fixture.h"

namespace zelto {
namespace {

using gfx::testing::inkCount;
using gfx::testing::kBlue;
using gfx::testing::kClear;
using gfx::testing::kRed;
using gfx::testing::near;

std::shared_ptr<appkit::NSImage> solidImage(int width, int height, const gfx::Color& color) {
  gfx::Bitmap bitmap(width, height);
  bitmap.fill(color);
  return appkit::NSImage::imageWithBitmap(std::move(bitmap));
}

TEST(ImageUtilsTest, ScaleFromFileName) {
  const std::pair<const char*, float> cases[] = {
      {"icon@2x.png", 2},
      {"icon.png", 1},
      {"icon@3x.png", 3},
      {"icon@2", 1},       // fewer than two characters after the "@"
      {"icon@0x.png", 1},  // zero
      {"icon@x2.png", 1},  // a non-digit reads as zero
      {"icon@10x.png", 1},  // one digit only
      {"icon@9x.png", 9},
      {"/images@2x/icon.png", 2},  // folders are searched too
      {"a@2x@3x.png", 2},          // the first "@" counts
      {"", 1},
  };
  for (const auto& [name, scale] : cases) EXPECT_EQ(TDImage::scaleFromFileName(name), scale) << name;
}

TEST(ImageUtilsTest, FilesLoadAtTheScaleOfTheirName) {
  std::string folder = test::makeTempDir("tdimage");
  gfx::Bitmap pixels(200, 100);
  pixels.fill(kRed);
  ASSERT_TRUE(gfx::writePNG(pixels, folder + "/icon@2x.png"));
  ASSERT_TRUE(gfx::writePNG(pixels, folder + "/icon.png"));
  ASSERT_TRUE(ns::writeFileAtomically(folder + "/broken@2x.png", std::string("not an image")));

  auto retina = TDImage::initWithContentsOfFile(folder + "/icon@2x.png");
  EXPECT_EQ(retina->size(), (gfx::Size{100, 50}));
  EXPECT_EQ(retina->scale(), 2);
  // Drawn into its own size it keeps every pixel.
  EXPECT_EQ(retina->bitmapRepresentation(2).width(), 200);

  auto plain = TDImage::initWithContentsOfFile(folder + "/icon.png");
  EXPECT_EQ(plain->size(), (gfx::Size{200, 100}));
  EXPECT_EQ(plain->scale(), 1);

  for (const char* unreadable : {"/broken@2x.png", "/missing.png"}) {
    auto image = TDImage::initWithContentsOfFile(folder + unreadable);
    ASSERT_TRUE(image) << unreadable;
    EXPECT_EQ(image->size(), (gfx::Size{0, 0})) << unreadable;
  }
  std::filesystem::remove_all(folder);
}

TEST(ImageUtilsTest, ContentModePlacement) {
  struct Case {
    const char* what;
    gfx::Size image;
    gfx::Rect rect;
    int mode;
    ContentModePlacement expected;
  };
  // With the small 50x40 image in the wide 200x100 rectangle at (10, 20), centring puts it at x =
  // 10 + (200 − 50) / 2 = 85 and y = 20 + (100 − 40) / 2 = 50. The corner and edge modes (6 to 13)
  // place it the same way, with y counting up from the rectangle's bottom: bottom is y 20 and top
  // is 20 + 100 − 40 = 80. Only those modes report clipped, and not when the image already fills
  // the rectangle exactly.
  const gfx::Size small{50, 40};
  const gfx::Rect wide{10, 20, 200, 100};
  // Aspect fit scales by the smaller ratio: min(200/50, 100/40) = 2.5 gives 125x100, with x = 10 +
  // (200 − 125) / 2 = 47.5, expected as 47. Aspect fill scales by the larger ratio: 4 gives
  // 200x160, with y = 20 + (100 − 160) / 2 = −10. Centring 50x40 in 101x41 gives 25.5 and 0.5,
  // which round down to 25 and 0. Mode 5 fills when the image is smaller and centres when it is
  // larger. An image with no area, like any unknown or negative mode, falls back to stretching.
  const Case cases[] = {
      {"stretch", small, wide, 0, {wide, false}},
      {"redraw stretches", small, wide, 3, {wide, false}},
      {"unknown mode stretches", small, wide, 14, {wide, false}},
      {"negative mode stretches", small, wide, -1, {wide, false}},
      {"aspect fit by height", small, wide, 1, {{47, 20, 125, 100}, false}},
      {"aspect fit by width", {200, 100}, {0, 0, 100, 100}, 1, {{0, 25, 100, 50}, false}},
      {"aspect fill by width", small, wide, 2, {{10, -10, 200, 160}, false}},
      {"aspect fill by height", {200, 100}, {0, 0, 100, 100}, 2, {{-50, 0, 200, 100}, false}},
      {"centre", small, wide, 4, {{85, 50, 50, 40}, false}},
      {"centre rounds down", small, {0, 0, 101, 41}, 4, {{25, 0, 50, 40}, false}},
      {"smaller image: mode 5 fills", small, wide, 5, {{10, -10, 200, 160}, false}},
      {"larger image: mode 5 centres", {100, 100}, {0, 0, 50, 50}, 5, {{-25, -25, 100, 100}, false}},
      {"mode 5 into twice the size", {100, 100}, {0, 0, 200, 200}, 5, {{0, 0, 200, 200}, false}},
      {"bottom", small, wide, 6, {{85, 20, 50, 40}, true}},
      {"top", small, wide, 7, {{85, 80, 50, 40}, true}},
      {"left", small, wide, 8, {{10, 50, 50, 40}, true}},
      {"right", small, wide, 9, {{160, 50, 50, 40}, true}},
      {"bottom left", small, wide, 10, {{10, 20, 50, 40}, true}},
      {"bottom right", small, wide, 11, {{160, 20, 50, 40}, true}},
      {"top left", small, wide, 12, {{10, 80, 50, 40}, true}},
      {"top right", small, wide, 13, {{160, 80, 50, 40}, true}},
      {"exact size, fit", {50, 40}, {5, 5, 50, 40}, 1, {{5, 5, 50, 40}, false}},
      {"exact size, corner", {50, 40}, {5, 5, 50, 40}, 13, {{5, 5, 50, 40}, false}},
      {"image without area", {0, 0}, wide, 1, {wide, false}},
  };
  for (const auto& c : cases) {
    auto placed = contentModePlacement(c.image, c.rect, c.mode);
    // The message prints the rectangle that was actually drawn, so a failing case shows its real
    // numbers rather than only that it differs.
    EXPECT_EQ(placed.drawn, c.expected.drawn) << c.what << ": got " << placed.drawn.x << "," << placed.drawn.y << " "
                                              << placed.drawn.width << "x" << placed.drawn.height;
    EXPECT_EQ(placed.clipped, c.expected.clipped) << c.what;
  }
}

TEST(ImageUtilsTest, DrawingByContentModeLandsWherePlacedAndClips) {
  // A 20x10 red image has 200 pixels, so 200 inked pixels means it was drawn whole, once and at
  // its own size.
  auto image = solidImage(20, 10, kRed);
  // A view that is not flipped: y runs up from the bitmap's bottom edge.
  auto draw = [&](const gfx::Rect& rect, int mode) {
    // Each draw gets a fresh, fully clear 40x40 bitmap, so ink counts come from that one draw
    // alone.
    gfx::Bitmap bitmap(40, 40);
    gfx::Context context(bitmap);
    context.flip(40);
    drawInRect(*image, context, rect, mode);
    return bitmap;
  };
  // Bottom left: the lowest rows of the bitmap.
  gfx::Bitmap corner = draw({0, 0, 40, 40}, 10);
  // Bottom left fills columns 0 to 19 and, with y up, bitmap rows 30 to 39. These four probes
  // check its two far corners and the first pixel just past each edge.
  EXPECT_TRUE(near(corner.pixel(0, 39), kRed));
  EXPECT_TRUE(near(corner.pixel(19, 30), kRed));
  EXPECT_TRUE(near(corner.pixel(20, 39), kClear));
  EXPECT_TRUE(near(corner.pixel(0, 29), kClear));
  // The following check draws into a 10x5 rectangle in the same corner mode; clipping leaves only
  // 10 × 5 = 50 of the 200 pixels.
  EXPECT_EQ(inkCount(corner), 200);

  // The clipped modes never draw outside the rectangle...
  EXPECT_EQ(inkCount(draw({0, 0, 10, 5}, 10)), 50);
  // ...the centring ones may.
  gfx::Bitmap centred = draw({10, 10, 4, 4}, 4);
  // Centring the 20x10 image in the 4x4 rectangle at (10, 10) puts it at x = 10 + (4 − 20) / 2 = 2
  // and y = 10 + (4 − 10) / 2 = 7. It spills past the rectangle on every side, yet all 200 pixels
  // are inked.
  EXPECT_EQ(inkCount(centred), 200);
  // The drawn image's lowest-left point (2, 7) becomes bitmap row 40 − 7 − 1 = 32 once y runs up.
  EXPECT_TRUE(near(centred.pixel(2, 40 - 7 - 1), kRed));
}

TEST(ImageUtilsTest, TintKeepsAlphaAndNothingMeansACopy) {
  gfx::Bitmap pixels(3, 1);
  pixels.setPixel(0, 0, kRed);
  pixels.setPixel(1, 0, kRed.withAlpha(0.5));
  auto image = appkit::NSImage::imageWithBitmap(pixels);
  image->setName("sample");

  // Tinting replaces each pixel's colour with blue and keeps that pixel's alpha: the full red
  // pixel turns full blue, the half-alpha one turns half-alpha blue, and the clear third pixel
  // stays clear.
  auto tinted = imageTintedWithColor(*image, appkit::NSColor::withColor(kBlue));
  ASSERT_TRUE(tinted && tinted->bitmap());
  EXPECT_NE(tinted, image);
  EXPECT_EQ(tinted->size(), image->size());
  EXPECT_TRUE(near(tinted->bitmap()->pixel(0, 0), kBlue));
  EXPECT_TRUE(near(tinted->bitmap()->pixel(1, 0), kBlue.withAlpha(0.5)));
  EXPECT_TRUE(near(tinted->bitmap()->pixel(2, 0), kClear));
  EXPECT_EQ(*image->bitmap(), pixels);  // the source is left alone

  // A null colour still gives a new image object: an untinted copy that keeps the pixels, the size
  // and the name.
  auto copy = imageTintedWithColor(*image, nullptr);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, image);
  EXPECT_EQ(*copy->bitmap(), pixels);
  EXPECT_EQ(copy->size(), image->size());
  EXPECT_EQ(copy->name(), "sample");

  // An image drawn on demand is tinted at the density it is drawn.
  auto rendered = appkit::NSImage::imageWithSize({2, 2}, [](gfx::Size points, int scale) {
    // The drawing callback is asked for a point size and a scale, so the bitmap it returns is
    // points × scale pixels and only its first pixel is red.
    gfx::Bitmap b = gfx::Bitmap::withPointSize(points, scale);
    b.setPixel(0, 0, kRed);
    return b;
  });
  // Asking the tinted image for scale 2 gives 4x4 pixels. The clear pixel at (1, 1) shows the
  // callback was run at density 2 and then tinted; a 1x result scaled up would have turned that
  // pixel blue as well.
  gfx::Bitmap drawn = imageTintedWithColor(*rendered, appkit::NSColor::withColor(kBlue))->bitmapRepresentation(2);
  EXPECT_EQ(drawn.width(), 4);
  EXPECT_TRUE(near(drawn.pixel(0, 0), kBlue));
  EXPECT_TRUE(near(drawn.pixel(1, 1), kClear));
}

TEST(ImageUtilsTest, MirroredLeftToRight) {
  gfx::Bitmap pixels(2, 1);
  pixels.setPixel(0, 0, kRed);
  pixels.setPixel(1, 0, kBlue);
  auto image = appkit::NSImage::imageWithBitmap(pixels);
  auto mirrored = flippedHorizontally(*image);
  EXPECT_EQ(mirrored->size(), image->size());
  EXPECT_TRUE(near(mirrored->bitmap()->pixel(0, 0), kBlue));
  EXPECT_TRUE(near(mirrored->bitmap()->pixel(1, 0), kRed));
  EXPECT_TRUE(near(image->bitmap()->pixel(0, 0), kRed));
  // Converting the mirrored image to a CGImage yields exactly its bitmap, so the mirror is backed
  // by plain pixels.
  EXPECT_EQ(CGImage(*mirrored), *mirrored->bitmap());
}

class BundleImageTest : public test::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // Bundle images resolve only once the plugin is loaded, so every test here starts with it
    // loaded.
    loadPlugin();
  }
};

TEST_F(BundleImageTest, NamedImagesAreTintedOnceAndMissesAreNotCached) {
  const std::string name = "video_layer_list_icon";
  auto bundle = tdImageNamed(name);
  ASSERT_TRUE(bundle);
  // The two look-ups return the very same image object, not two loads of the same file.
  EXPECT_EQ(bundle, TPSketch::imageWithName(name));

  auto red = appkit::NSColor::withColor(kRed);
  auto first = imageNamedTint(name, red);
  ASSERT_TRUE(first);
  EXPECT_NE(first, bundle);
  // The same name and colour, even as another colour object, is the cached image.
  EXPECT_EQ(imageNamedTint(name, appkit::NSColor::withColor(kRed)), first);
  EXPECT_NE(imageNamedTint(name, appkit::NSColor::withColor(kBlue)), first);

  std::size_t before = tintCacheCountForTesting();
  // A name the bundle lacks gives null and adds no cache entry, so repeated misses never fill the
  // cache.
  EXPECT_FALSE(imageNamedTint("no_such_image", red));
  EXPECT_EQ(tintCacheCountForTesting(), before);
}

TEST_F(BundleImageTest, TheTintCacheIsDroppedWholeAt150) {
  const std::string name = "video_layer_list_icon";
  int shade = 0;
  // Each call makes a colour not used before: red is shade % 256, green is shade / 256, blue is
  // fixed at 7. Shade 257, for example, gives (1, 1, 7).
  auto nextColour = [&shade] {
    ++shade;
    return appkit::NSColor::withColor(gfx::Color::fromRGB255(shade % 256, shade / 256, 7));
  };
  // From whatever earlier look-ups left: fill up, and one more key starts afresh.
  while (tintCacheCountForTesting() < 150) imageNamedTint(name, nextColour());
  // Once the cache holds 150 entries, the next new key empties it and then stores itself, which
  // leaves a count of 1.
  auto firstColour = nextColour();
  auto first = imageNamedTint(name, firstColour);
  ASSERT_EQ(tintCacheCountForTesting(), 1u);
  EXPECT_EQ(imageNamedTint(name, firstColour), first);

  // Each of the new colours for counts 2 to 150 adds exactly one entry. No drop happens while the
  // count is only reaching 150.
  for (std::size_t count = 2; count <= 150; ++count) {
    imageNamedTint(name, nextColour());
    ASSERT_EQ(tintCacheCountForTesting(), count);  // the 150th is still cached
  }
  // The next look-up, even of a cached key, starts from an empty cache.
  EXPECT_NE(imageNamedTint(name, firstColour), first);
  // The clear happens before firstColour is looked up, so it is tinted again as a new object and
  // is once more the only entry.
  EXPECT_EQ(tintCacheCountForTesting(), 1u);
}

TEST(ImageUtilsTest, SvgImagesRenderAtTheWindowsDensity) {
  std::string folder = test::makeTempDir("svg");
  // The SVG draws a 10x10 red square. The second file is plain text, which is not an SVG at all.
  ASSERT_TRUE(ns::writeFileAtomically(
      folder + "/shape.svg",
      std::string("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                  "<rect width='10' height='10' fill='#ff0000'/></svg>")));
  ASSERT_TRUE(ns::writeFileAtomically(folder + "/text.svg", std::string("plain text")));

  auto view = appkit::NSView::make<appkit::NSImageView>();
  // The image takes the requested 20x30 size rather than the SVG's own 10x10, and the red square
  // is scaled to cover all of it.
  auto image = TDImage::initWithSVGFilePath(folder + "/shape.svg", {20, 30}, view);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), (gfx::Size{20, 30}));
  // Without a window it renders at the density the drawing asks for.
  EXPECT_EQ(image->bitmapRepresentation(1).width(), 20);
  // The point (10, 15) is the middle of the 20x30 image, well inside the scaled square.
  EXPECT_TRUE(near(image->bitmapRepresentation(1).pixel(10, 15), kRed));

  auto window = appkit::NSWindow::make({0, 0, 100, 100});
  window->contentView()->addSubview(view);
  window->setBackingScaleFactor(3);
  // Inside a window with backing factor 3, a request at scale 1 still yields 20 × 3 = 60 pixels,
  // because the window's density wins over the one the drawing asks for.
  EXPECT_EQ(image->bitmapRepresentation(1).width(), 60);
  // The window's density is read at each drawing.
  window->setBackingScaleFactor(2);
  EXPECT_EQ(image->bitmapRepresentation(1).width(), 40);

  // Unlike initWithContentsOfFile, which returns an empty image, a file that is not SVG or does
  // not exist gives null.
  EXPECT_FALSE(TDImage::initWithSVGFilePath(folder + "/text.svg", {20, 30}, view));
  EXPECT_FALSE(TDImage::initWithSVGFilePath(folder + "/missing.svg", {20, 30}, view));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zelto
