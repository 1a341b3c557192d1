/*
 * Exercises how the export walk turns layers into image views and image files. The walk names each
 * image from a pool of taken names, picks its format and scale, and renders masks, shadows,
 * opacity and rotation. The tests also cover failed renders, screen and package thumbnails, and
 * native scale factors. Most tests build layers on the fixture's board, call walk(), look up views
 * in the returned screen dictionary with viewNamed, and read the written file back with written.
 * The run state `s` keeps taken image names across calls. Tests that reuse the board call
 * resetState first.
 */
#include <cmath>
#include <filesystem>

#include "platform/appkit/alert.h"
#include "platform/foundation/file_manager.h"
#include "platform/graphics/image_io.h"
#include "platform/sketch/layer_style.h"
#include "platform/sketch/shapes.h"
#include "plugin/export/export_keys.h"
#include "plugin/export/script/export/utils.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/host/layer_timeline.h"
#include "tests/plugin/export/walk_fixture.h"

namespace zelto::test {
namespace {

namespace fs = std::filesystem;
using appkit::ScriptedResponder;
using gfx::ImageFormat;

// Default fill for filled(), and the colour expected inside rendered shapes.
constexpr gfx::Color kRed{1, 0, 0, 1};

// The image a view refers to, read back from the assets folder.
struct Written {
  // Stays Unknown when the file named by the view could not be read.
  ImageFormat format = ImageFormat::Unknown;
  // Left empty when the file is missing or its data does not decode into pixels. SVG cases check
  // only the format.
  std::optional<gfx::Bitmap> bitmap;
};

class ExportImageTest : public ExportWalkTest {
 protected:
  // Adds the layer through the fixture and gives its style one solid fill part of type 0 in the
  // given colour. It returns the layer so callers can chain setters such as setHasClippingMask.
  template <class T>
  std::shared_ptr<T> filled(const std::shared_ptr<sketch::MSLayerGroup>& parent, const std::string& name, gfx::Rect frame,
                            gfx::Color color = kRed) {
    auto layer = add<T>(parent, name, frame);
    layer->style()->addStylePartOfType(0)->setColor(sketch::MSColor::colorWithRed(color.red, color.green, color.blue, color.alpha));
    return layer;
  }
  // Gives a uniformly coloured image of an exact pixel size. Output widths of 3 show that an image
  // was written from these pixels rather than rendered from the layer's frame.
  static std::shared_ptr<sketch::MSImageData> imageOf(int width, int height, gfx::Color color) {
    gfx::Bitmap bitmap(width, height);
    bitmap.fill(color);
    return sketch::MSImageData::withBitmap(bitmap);
  }
  // Reads assetsDirectory/fileName. On a failed read it returns the defaults, so the caller's
  // format and bitmap expectations fail instead of the test crashing. When the read succeeds it
  // also checks that the view's recorded md5 matches the bytes on disk.
  Written written(const rt::Value& view) {
    Written out;
    auto bytes = ns::readFile(s.assetsDirectory + "/" + view["fileName"].string());
    if (!bytes) return out;
    out.format = gfx::sniffImageFormat(*bytes);
    out.bitmap = gfx::readImageData(*bytes);
    EXPECT_EQ(view["md5"], rt::Value(md5(*bytes)));
    return out;
  }
  // The static `none` lets callers index the result even when no view has that name. The failed
  // expectation reports which name was missing.
  const rt::Value& viewNamed(const script::Dict& screen, const std::string& name) {
    const rt::Value* view = find(*screen, name);
    static const rt::Value none;
    EXPECT_TRUE(view) << name;
    return view ? *view : none;
  }
  // Allows 0.02 of error per channel. Colour channels are compared only when the expected alpha is
  // above zero, since a fully clear pixel's colour does not matter.
  static void expectColor(const gfx::Bitmap& bitmap, int x, int y, gfx::Color expected) {
    gfx::Color c = bitmap.pixel(x, y);
    EXPECT_NEAR(c.alpha, expected.alpha, 0.02) << x << "," << y;
    if (expected.alpha > 0) {
      EXPECT_NEAR(c.red, expected.red, 0.02) << x << "," << y;
      EXPECT_NEAR(c.green, expected.green, 0.02) << x << "," << y;
      EXPECT_NEAR(c.blue, expected.blue, 0.02) << x << "," << y;
    }
  }
};

// Fills the pool with "logo" and "logo-1" through "logo-101", 102 names in all, so the next free
// suffix is 102.
TEST_F(ExportImageTest, ImageNamesComeFromThePoolAndNeverRepeat) {
  for (int i = 0; i < 102; ++i) s.taken_image_names.insert(i == 0 ? "logo" : "logo-" + std::to_string(i));
  // Past the 102 names the count goes on rather than reusing "logo",
  // which would overwrite the first image.
  EXPECT_EQ(script::validImageName(s, "Logo"), "logo-102");
  // Returns 103 because the previous call reserved "logo-102" in taken_image_names.
  EXPECT_EQ(script::validImageName(s, "Logo"), "logo-103");
  // Names are lowercased, a tab becomes a hyphen and '!' is dropped. In "Café  Menü" the accented
  // letters are dropped and each of the two spaces becomes a hyphen, giving "caf--men".
  EXPECT_EQ(script::validImageName(s, "Home-Hero\tImage!"), "home-hero-image");
  EXPECT_EQ(script::validImageName(s, "Café  Menü"), "caf--men");
  // validImageName reserves names only in the run-wide set, not in the per-artboard list.
  EXPECT_TRUE(s.artboard_taken_image_names.empty());
  // "home-hero-image" was already reserved at the line above, so takeImageName adds suffix -1.
  // Unlike validImageName, it also records the name for the artboard.
  EXPECT_EQ(script::takeImageName(s, "Home Hero Image"), "home-hero-image-1");
  EXPECT_EQ(s.artboard_taken_image_names, std::vector<std::string>{"home-hero-image-1"});
}

// Without export formats the scale is 2x below 300 points wide and 1x from 300 up. With formats,
// the first format sets both the file type and the scale, and a fractional scale appears in the
// suffix as @1.5x.
TEST_F(ExportImageTest, ARenderedLayersFormatAndScaleFollowItsExportFormatThenItsSize) {
  struct Case {
    const char* what;
    gfx::Size size;
    std::vector<sketch::ExportFormat> formats;
    const char* fileName;
    ImageFormat format;
    int pixelWidth, pixelHeight;
  };
  const std::vector<Case> cases = {
      {"under 300 points", {200, 100}, {}, "home-hero-image@2x.png", ImageFormat::PNG, 400, 200},
      {"300 points or more", {400, 100}, {}, "home-hero-image.png", ImageFormat::PNG, 400, 100},
      {"first format jpg at 2x", {400, 100}, {{"jpg", 2}, {"png", 1}}, "home-hero-image@2x.jpg", ImageFormat::JPEG, 800, 200},
      {"first format png at 1.5x", {200, 100}, {{"png", 1.5}}, "home-hero-image@1.5x.png", ImageFormat::PNG, 300, 150},
      {"first format svg at 1x", {200, 100}, {{"svg", 1}}, "home-hero-image.svg", ImageFormat::SVG, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    resetState();
    // Clears the previous case's layers. The loop walks a copy of the list because each
    // removeFromParent changes the board's layers.
    for (const auto& l : std::vector<std::shared_ptr<sketch::MSLayer>>(board->layers())) l->removeFromParent();
    auto oval = filled<sketch::MSOvalShape>(board, "Hero Image", {10, 10, c.size.width, c.size.height});
    if (!c.formats.empty()) sketch::setExportFormats(*oval, c.formats);
    auto screen = walk();
    const rt::Value& view = viewNamed(screen, "Hero Image");
    EXPECT_EQ(view["model_class"], "TDModelImageView");
    EXPECT_EQ(view["imageName"], "home-hero-image");
    EXPECT_EQ(view["imageMode"], rt::Value(3));
    EXPECT_EQ(view["sketch_original_class"], "MSOvalShape");
    EXPECT_EQ(view["fileName"], c.fileName);
    Written file = written(view);
    EXPECT_EQ(file.format, c.format);
    // An SVG file yields no bitmap, so only its sniffed format is checked.
    if (c.format == ImageFormat::SVG) continue;
    ASSERT_TRUE(file.bitmap);
    EXPECT_EQ(file.bitmap->width(), c.pixelWidth);
    EXPECT_EQ(file.bitmap->height(), c.pixelHeight);
    // The centre lies inside the oval. The corner pixel (1,1) lies outside the ellipse and is only
    // checked for PNG, since JPEG keeps no transparency.
    expectColor(*file.bitmap, c.pixelWidth / 2, c.pixelHeight / 2, kRed);
    if (c.format == ImageFormat::PNG) expectColor(*file.bitmap, 1, 1, gfx::Color::clear());
  }
}

// Two 50-point ovals share a name. The second gets suffix -1, and both stay under 300 points, so
// both files are @2x.
TEST_F(ExportImageTest, ASecondLayerOfTheSameNameGetsTheNextNameAndTheScreenListsBoth) {
  filled<sketch::MSOvalShape>(board, "Hero Image", {0, 0, 50, 50});
  filled<sketch::MSOvalShape>(board, "Hero Image", {0, 60, 50, 50});
  auto screen = walk();
  const rt::Value& subviews = (*screen)["subviews"];
  ASSERT_EQ(subviews.size(), 2u);
  EXPECT_EQ(subviews.at(0)["fileName"], "home-hero-image@2x.png");
  EXPECT_EQ(subviews.at(1)["fileName"], "home-hero-image-1@2x.png");
  EXPECT_EQ((*screen)["imageFilenames"], rt::Value::arrayOf({"home-hero-image", "home-hero-image-1"}));
  // The artboard's thumbnail holds its name in the run, outside the screen's list.
  EXPECT_TRUE(s.taken_image_names.contains("home"));
}

// Bitmap layers at 400 points are written at 1x, as JPEG when fully opaque and PNG when partly
// transparent. Text is always 2x and its '+' is dropped from the name. Image fills set to Fill are
// written from their own 3-pixel image with imageMode 1, in a format chosen by alpha. The tiled
// fill is rendered instead: its 60 points become 120 pixels, with imageMode 3.
TEST_F(ExportImageTest, BitmapsTextAndImageFillsChooseTheirOwnFormats) {
  auto opaque = add<sketch::MSBitmapLayer>(board, "Photo", {0, 0, 400, 200});
  opaque->setImage(imageOf(4, 2, {0, 0, 1, 1}));
  auto clear = add<sketch::MSBitmapLayer>(board, "Icon", {0, 0, 400, 200});
  clear->setImage(imageOf(4, 2, {0, 0, 1, 0.5}));
  auto text = add<sketch::MSTextLayer>(board, "Title+zelto", {0, 0, 10, 10});
  // Sixty W's widen the text frame past 300 points, where a plain shape would drop to 1x.
  text->setStringValue(std::string(60, 'W'));
  ASSERT_GE(text->frame().width, 300);  // text gets 2x whatever its size
  // The expected width is taken from the frame the text actually gets, doubled and rounded.
  const int textPixels = int(std::lround(text->frame().width * 2));
  auto coverAlpha = add<sketch::MSRectangleShape>(board, "Cover", {0, 0, 60, 40});
  auto coverOpaque = add<sketch::MSRectangleShape>(board, "Banner", {0, 0, 60, 40});
  auto tiled = add<sketch::MSRectangleShape>(board, "Tiles", {0, 0, 60, 40});
  // Cover and Banner differ only in fill alpha, and Banner and Tiles differ only in pattern type.
  for (const auto& [layer, image, pattern] :
       {std::tuple{coverAlpha, imageOf(3, 2, {0, 1, 0, 0.5}), int(sketch::MSStyleFill::Fill)},
        std::tuple{coverOpaque, imageOf(3, 2, {0, 1, 0, 1}), int(sketch::MSStyleFill::Fill)},
        std::tuple{tiled, imageOf(3, 2, {0, 1, 0, 1}), int(sketch::MSStyleFill::Tile)}}) {
    auto fill = layer->style()->addStylePartOfType(0);
    fill->setFillType(sketch::MSStyleFill::Image);
    fill->setImage(image);
    fill->setPatternFillType(pattern);
  }
  auto screen = walk();

  struct Case {
    const char* name;
    const char* fileName;
    ImageFormat format;
    int imageMode;
    int pixelWidth;
  };
  for (const Case& c : {Case{"Photo", "home-photo.jpg", ImageFormat::JPEG, 3, 400},
                        Case{"Icon", "home-icon.png", ImageFormat::PNG, 3, 400},
                        Case{"Title+zelto", "home-titlezelto@2x.png", ImageFormat::PNG, 3, textPixels},
                        // An image fill set to fill is written from its own pixels.
                        Case{"Cover", "home-cover.png", ImageFormat::PNG, 1, 3},
                        Case{"Banner", "home-banner.jpg", ImageFormat::JPEG, 1, 3},
                        Case{"Tiles", "home-tiles@2x.png", ImageFormat::PNG, 3, 120}}) {
    SCOPED_TRACE(c.name);
    const rt::Value& view = viewNamed(screen, c.name);
    EXPECT_EQ(view["model_class"], "TDModelImageView");
    EXPECT_EQ(view["fileName"], c.fileName);
    EXPECT_EQ(view["imageMode"], rt::Value(c.imageMode));
    Written file = written(view);
    EXPECT_EQ(file.format, c.format);
    ASSERT_TRUE(file.bitmap);
    EXPECT_EQ(file.bitmap->width(), c.pixelWidth);
  }
  // Only the Cover view is checked for these two keys.
  EXPECT_EQ(viewNamed(screen, "Cover")["userChangedViewName"], rt::Value(true));
  EXPECT_EQ(viewNamed(screen, "Cover")["imageName"], "home-cover");
}

// Opacity 0.5 and rotation 30 go into the view as alpha 0.5 and rotation -30. The 100×50 oval is
// still rendered upright at full colour into 200×100 pixels. The layer keeps its own opacity
// afterwards, and no extra layers or clones are left behind.
TEST_F(ExportImageTest, OpacityAndRotationStayOutOfTheImage) {
  auto oval = filled<sketch::MSOvalShape>(board, "Badge", {20, 20, 100, 50});
  sketch::setOpacity(*oval, 0.5);
  sketch::setRotation(*oval, 30);
  // Page layer count before the walk, to show the walk's working copies are removed.
  std::size_t before = layersOnPage();
  auto screen = walk();
  const rt::Value& view = viewNamed(screen, "Badge");
  EXPECT_EQ(view["alpha"], rt::Value(0.5));
  EXPECT_EQ(view["rotation"], rt::Value(-30.0));
  EXPECT_EQ(view["width"], rt::Value(100.0));
  EXPECT_EQ(view["height"], rt::Value(50.0));
  Written file = written(view);
  ASSERT_TRUE(file.bitmap);
  EXPECT_EQ(file.bitmap->width(), 200);
  EXPECT_EQ(file.bitmap->height(), 100);
  expectColor(*file.bitmap, 100, 50, kRed);
  expectColor(*file.bitmap, 10, 50, kRed);  // the oval's left tip, not turned away
  expectColor(*file.bitmap, 2, 2, gfx::Color::clear());
  EXPECT_EQ(sketch::opacity(*oval), 0.5);
  EXPECT_EQ(layersOnPage(), before);
  EXPECT_TRUE(s.global_clones.empty());
}

// The shadow reaches 10 points left of the card, so the export rectangle starts at x 40 instead of
// 50 while the right edge stays at 150. That gives 110 points, 220 pixels at 2x, and the last
// column, 219, is still the card's red.
TEST_F(ExportImageTest, TheExportRectangleHoldsTheShadowAndTheLayersOwnFrame) {
  auto card = filled<sketch::MSRectangleShape>(board, "Card", {50, 20, 100, 40});
  sketch::addShadow(*card, sketch::Shadow{true, -10, 0, 0, 0});
  gfx::Rect rect = TPExport::exportRect(card);
  EXPECT_EQ(rect.x, 40);
  EXPECT_EQ(rect.maxX(), 150);  // the shadow is only on the left
  EXPECT_EQ(rect.y, 20);
  EXPECT_EQ(rect.height, 40);

  auto screen = walk();
  const rt::Value& view = viewNamed(screen, "Card");
  EXPECT_EQ(view["model_class"], "TDModelImageView");
  EXPECT_EQ(view["x"], rt::Value(40.0));
  EXPECT_EQ(view["width"], rt::Value(110.0));
  Written file = written(view);
  ASSERT_TRUE(file.bitmap);
  EXPECT_EQ(file.bitmap->width(), 220);
  expectColor(*file.bitmap, 219, 40, kRed);

  // In a run with the rectangle cache, a copy moved away reuses the
  // rectangle, shifted with it.
  auto& shared = *TPExport::sharedInstance();
  // Emplacing both optionals switches the rectangle cache on. The first exportRect call seeds it
  // for the card. The copy moved to 999999 gets x 999999−10 and width 110 without being measured
  // again. Both caches are reset afterwards because the shared instance outlives this test.
  shared.exportRectCache.emplace();
  shared.exportRectCacheOffset.emplace();
  TPExport::exportRect(card);
  auto copy = tpDuplicateForExport(card);
  copy->setOrigin({999999, 999999});
  gfx::Rect moved = TPExport::exportRect(copy);
  EXPECT_EQ(moved.x, 999999 - 10);
  EXPECT_EQ(moved.width, 110);
  copy->removeFromParent();
  shared.exportRectCache.reset();
  shared.exportRectCacheOffset.reset();
}

// The oval mask is the group's first, bottom layer, and the red rectangle sits above it. The group
// becomes a single image named after the group, with the rectangle's red at the centre. Pixels
// outside the round mask are clear.
TEST_F(ExportImageTest, AMaskAtTheBottomAndWhatItClipsBecomeOneImage) {
  auto stack = add<sketch::MSLayerGroup>(board, "Stack", {10, 10, 100, 100});
  filled<sketch::MSOvalShape>(stack, "Round", {0, 0, 100, 100}, {0, 0, 1, 1})->setHasClippingMask(true);
  filled<sketch::MSRectangleShape>(stack, "Fill", {0, 0, 100, 100});
  auto screen = walk();
  const rt::Value& group = viewNamed(screen, "Stack");
  ASSERT_EQ(group["subviews"].size(), 1u);
  const rt::Value& image = group["subviews"].at(0);
  EXPECT_EQ(image["model_class"], "TDModelImageView");
  EXPECT_EQ(image["imageName"], "home-stack");
  EXPECT_EQ(image["fileName"], "home-stack@2x.png");
  Written file = written(image);
  ASSERT_TRUE(file.bitmap);
  EXPECT_EQ(file.bitmap->width(), 200);
  expectColor(*file.bitmap, 100, 100, kRed);
  expectColor(*file.bitmap, 3, 3, gfx::Color::clear());  // outside the round mask
}

// The processing callback throws. duplicate_and_process_layer rethrows it, shows exactly one alert
// with the plugin's error text, and removes its duplicate, so the page and global_clones are as
// before.
TEST_F(ExportImageTest, AFailedRenderIsShownRaisedAndLeavesNoCopy) {
  auto oval = filled<sketch::MSOvalShape>(board, "Hero Image", {0, 0, 50, 50});
  std::size_t before = layersOnPage();
  EXPECT_ANY_THROW(script::duplicate_and_process_layer(s, oval, [](const auto&) -> script::Dict {
    throw rt::Exception("Boom", "the renderer failed");
  }));
  ASSERT_EQ(ScriptedResponder::shared().alerts().size(), 1u);
  EXPECT_EQ(ScriptedResponder::shared().alerts().at(0).messageText, "Something went wrong in zelto plugin");
  EXPECT_EQ(layersOnPage(), before);
  EXPECT_TRUE(s.global_clones.empty());
}

// Artboard thumbnails are 2x up to 480 points wide: 375×667 becomes 750×1334, while 1440×900 stays
// at 1x. Both package thumbnails end with 1334 pixels on the longer side; the wide one shrinks by
// 1334/1440 to 1334×834.
TEST_F(ExportImageTest, ThumbnailsOfThePackageAndOfEachArtboard) {
  board->setSize({375, 667});
  filled<sketch::MSRectangleShape>(board, "Top", {0, 0, 375, 100});
  auto wide = artboard("Wide", 1000);
  wide->setSize({1440, 900});
  struct Case {
    std::shared_ptr<sketch::MSArtboardGroup> artboard;
    const char* thumb;
    int width, height;  // 2x up to 480 points wide
    int packageWidth, packageHeight;
  };
  for (const Case& c : {Case{board, "thumbs/home.jpg", 750, 1334, 750, 1334}, Case{wide, "thumbs/wide.jpg", 1440, 900, 1334, 834}}) {
    auto screen = script::processArtboard(s, c.artboard);
    EXPECT_EQ((*screen)["thumbLocalPath"], rt::Value(s.exportDirectory + "/" + c.thumb));
    auto thumb = gfx::readImageFile(s.exportDirectory + "/" + c.thumb);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width(), c.width);
    EXPECT_EQ(thumb->height(), c.height);
    script::generate_thumb(s, c.artboard);
    auto package = gfx::readImageFile(s.exportDirectory + "/thumb.jpg");
    ASSERT_TRUE(package);
    EXPECT_EQ(package->width(), c.packageWidth);
    EXPECT_EQ(package->height(), c.packageHeight);
  }
  auto home = gfx::readImageFile(s.exportDirectory + "/thumbs/home.jpg");
  // At 2x, pixel row 100 is the bottom edge of the red "Top" rectangle, which is 100 points tall.
  // Row 1000 lies below it on the white artboard background.
  expectColor(*home, 375, 100, kRed);
  expectColor(*home, 375, 1000, gfx::Color::white());

  // A component gets a thumbnail of its own; its name stays out of the images'.
  auto component = add<sketch::MSLayerGroup>(board, "Home", {0, 200, 100, 50});
  filled<sketch::MSRectangleShape>(component, "Face", {0, 0, 100, 50});
  setTp_timelineType(component, "component");
  resetState();
  auto screen = walk();
  const rt::Value* view = find(*screen, "Home");
  ASSERT_TRUE(view);
  EXPECT_EQ((*view)["thumbLocalPath"], rt::Value(s.exportDirectory + "/thumbs/home-1.jpg"));
  auto thumb = gfx::readImageFile(s.exportDirectory + "/thumbs/home-1.jpg");
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->width(), 200);
  EXPECT_EQ((*screen)["imageFilenames"], rt::Value(rt::Value::Array{}));
}

// On platforms 1 and 2 the factor is 1. On platform 0 with allowCustom, most widths scale to 375
// points: 750×0.5, 125×3, 1125×⅓ and 200×1.875. The 1000-point landscape artboard gets 0.667.
// Without allowCustom, 200 stays at 1 and 1000 halves.
TEST_F(ExportImageTest, NativeScreensScaleToADeviceWidth) {
  struct Case {
    int platform;
    gfx::Size size;
    bool allowCustom;
    double factor;
  };
  for (const Case& c : {Case{1, {750, 1334}, true, 1}, Case{2, {750, 1334}, true, 1}, Case{0, {375, 667}, true, 1},
                        Case{0, {750, 1334}, true, 0.5}, Case{0, {125, 200}, true, 3}, Case{0, {1125, 2436}, true, 1.0 / 3},
                        Case{0, {200, 300}, true, 1.875}, Case{0, {200, 300}, false, 1},
                        Case{0, {1000, 500}, true, 0.667}, Case{0, {1000, 500}, false, 0.5}}) {
    TPExport::sharedInstance()->platform = c.platform;
    board->setSize(c.size);
    EXPECT_DOUBLE_EQ(TPExport::scaleFactorForArtboard(board, c.allowCustom), c.factor) << c.size.width;
  }
  // Puts the shared instance's platform back to 1 for the tests that follow.
  TPExport::sharedInstance()->platform = 1;
}

}  // namespace
}  // namespace zelto::test
