/*
 * Checks how the layers of a page are painted. renderPageRect draws a page rectangle at a scale
 * into a bitmap. trimmedRectForLayerAncestry and paintedBounds report where a layer's ink lands.
 * saveArtboardOrSlice writes a rectangle to a file whose format follows the extension. The tests
 * build layers with DocumentBuilder and style them with the fill, border, shadow, blur, opacity,
 * rotation, corner, mask and text helpers. They then sample pixels with near() within a tolerance,
 * count ink, or compare encoded bytes. Tests that loop over cases in one document remove each
 * case's layer before the next, so earlier layers never show in later renders.
 */
#include "platform/sketch/layer_rendering.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "platform/graphics/image_io.h"
#include "platform/sketch/export_host.h"
#include "platform/sketch/layer_style.h"
#include "platform/sketch/shapes.h"
#include "platform/sketch/text_layer.h"
#include "tests/platform/graphics/pixels.h"
#include "tests/platform/sketch/document_builder.h"
#include "tests/support/test_env.h"

namespace {

using namespace sketch;
using gfx::testing::kBlue;
using gfx::testing::kClear;
using gfx::testing::kGreen;
using gfx::testing::kRed;
using gfx::testing::near;

// Adds a new style part of type 0, the type these tests use for fills, and sets its colour.
void fill(MSLayer& layer, const gfx::Color& c) {
  layer.style()->addStylePartOfType(0)->setColor(MSColor::colorWithRed(c.red, c.green, c.blue, c.alpha));
}

// Reads a whole file as bytes. A file that cannot be opened gives an empty result, since its
// stream yields nothing.
gfx::Bytes read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return gfx::Bytes((std::istreambuf_iterator<char>(in)), {});
}

class LayerRenderingTest : public zelto::test::HostTest {
 protected:
  zelto::test::DocumentBuilder doc;
  std::shared_ptr<MSPage> page() { return doc.page(); }
  // Renders a rectangle of the fixture's page at the given scale, 1 by default.
  gfx::Bitmap render(const gfx::Rect& rect, double scale = 1) { return renderPageRect(*page(), rect, scale); }
};

TEST_F(LayerRenderingTest, AnOvalAtTwiceItsSizeFillsOnlyTheOval) {
  auto oval = doc.add<MSOvalShape>("Hero Image", {1000, 1000, 200, 100});
  fill(*oval, kRed);
  std::string dir = zelto::test::makeTempDir("oval");
  MSExportRequest request;
  request.rect = oval->absoluteRect();
  // The request covers the oval's canvas rectangle at scale 2, so the 200 × 100 oval becomes a 400
  // × 200 file.
  request.scale = 2;
  ASSERT_TRUE(saveArtboardOrSlice(*doc.doc(), request, dir + "/hero@2x.png"));
  auto image = gfx::readImageFile(dir + "/hero@2x.png");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 400);
  EXPECT_EQ(image->height(), 200);
  EXPECT_TRUE(near(image->pixel(200, 100), kRed));
  EXPECT_TRUE(near(image->pixel(6, 100), kRed));
  // (200, 100) is the centre and (6, 100) lies near the left end of the long axis, so both are
  // inked. The four near-corner points and (60, 20) fall outside the ellipse; for (60, 20), ((60 −
  // 200)/200)² + ((20 − 100)/100)² = 0.49 + 0.64 = 1.13 > 1.
  for (auto [x, y] : {std::pair{3, 3}, {396, 3}, {3, 196}, {396, 196}, {60, 20}})
    EXPECT_TRUE(near(image->pixel(x, y), kClear)) << x << "," << y;
}

TEST_F(LayerRenderingTest, RotationAndOpacityApplyAboutTheCentre) {
  auto oval = doc.add<MSOvalShape>("o", {0, 50, 200, 100});  // centre (100, 100)
  fill(*oval, kBlue);
  // Turning the 200 × 100 oval by 90° about (100, 100) stands it on end, spanning x 50–150 and y
  // 0–200, which is exactly its paintedBounds.
  setRotation(*oval, 90);
  // Opacity 0.5 halves the blue's alpha at every inked point.
  setOpacity(*oval, 0.5);
  auto image = render({0, 0, 200, 200});
  EXPECT_TRUE(near(image.pixel(100, 100), kBlue.withAlpha(0.5)));
  EXPECT_TRUE(near(image.pixel(100, 180), kBlue.withAlpha(0.5)));  // turned upright
  EXPECT_TRUE(near(image.pixel(180, 100), kClear));                 // where it lay
  EXPECT_EQ(paintedBounds(*oval), (gfx::Rect{50, 0, 100, 200}));
}

TEST_F(LayerRenderingTest, TrimmedRectanglesHoldWhatIsPainted) {
  struct Case {
    const char* name;
    std::function<void(MSLayer&)> style;
    gfx::Rect trimmed;
  };
  // Each case styles a 40 × 40 rectangle at (20, 20) and gives the rectangle its ink must fill.
  // The left shadow copies the shape 10 to the left, so x runs 10–60 (width 50). The soft shadow
  // spans x 15–65 and y 20–70, which gives {15, 20, 50, 50}. A 4-wide border adds 4 on each side
  // when outside, 2 when centred and nothing when inside. A blur of 6 widens every side by 6, to
  // 14–66.
  const std::vector<Case> cases = {
      {"plain", [](MSLayer&) {}, {20, 20, 40, 40}},
      {"left shadow", [](MSLayer& l) { addShadow(l, {true, -10, 0, 0, 0, kBlue}); }, {10, 20, 50, 40}},
      {"soft shadow", [](MSLayer& l) { addShadow(l, {true, 0, 5, 4, 1, kBlue}); }, {15, 20, 50, 50}},
      {"outside border", [](MSLayer& l) { addBorder(l, {true, 4, Border::Outside, kBlue}); }, {16, 16, 48, 48}},
      {"centred border", [](MSLayer& l) { addBorder(l, {true, 4, Border::Centre, kBlue}); }, {18, 18, 44, 44}},
      {"inside border", [](MSLayer& l) { addBorder(l, {true, 4, Border::Inside, kBlue}); }, {20, 20, 40, 40}},
      {"blur", [](MSLayer& l) { setBlur(l, {true, 6}); }, {14, 14, 52, 52}},
  };
  for (const auto& c : cases) {
    auto shape = doc.add<MSRectangleShape>(c.name, {20, 20, 40, 40});
    fill(*shape, kRed);
    c.style(*shape);
    EXPECT_EQ(trimmedRectForLayerAncestry(*shape), c.trimmed) << c.name;
    // Every pixel drawn lies inside the trimmed rectangle, and its edges are
    // reached (a blur's last pixels fade to nothing).
    auto image = render({0, 0, 80, 80});
    const gfx::Rect& t = c.trimmed;
    EXPECT_FALSE(gfx::testing::inkOutside(image, int(t.x), int(t.y), int(t.maxX()), int(t.maxY()))) << c.name;
    // The probes sit 2 columns inside the left edge and 3 rows inside the bottom edge, so a
    // trimmed rectangle noticeably larger than the ink fails them.
    EXPECT_GT(image.pixel(int(t.x) + 2, int(t.midY())).alpha, 0) << c.name;
    EXPECT_GT(image.pixel(int(t.midX()), int(t.maxY()) - 3).alpha, 0) << c.name;
    // Removing the shape keeps the next case's render free of this case's layer.
    shape->removeFromParent();
  }
}

TEST_F(LayerRenderingTest, TrimmingTakesTheLayersOfAGroupAndItsShadow) {
  auto group = doc.add<MSLayerGroup>("g", {10, 20, 100, 50});
  auto child = doc.add<MSRectangleShape>("c", {5, 5, 10, 10}, group);
  addBorder(*child, {true, 4, Border::Outside});
  auto back = doc.add<MSRectangleShape>("b", {0, 0, 100, 50}, group);
  addBorder(*back, {true, 2, Border::Centre});
  // The child's outside border spans 1–19 in group space, which is (11, 21, 18, 18) on the canvas.
  // The back's centred 2-wide border reaches 1 beyond the group, x 9–111 and y 19–71. The shadow's
  // copy, 10 lower, pushes the bottom to 81, hence the height of 62.
  addShadow(*group, {true, 0, 10, 0, 0});
  // The shadow follows all the group draws, the centred border included.
  EXPECT_EQ(trimmedRectForLayerAncestry(*group), (gfx::Rect{9, 19, 102, 62}));
  EXPECT_EQ(trimmedRectForLayerAncestry(*child), (gfx::Rect{11, 21, 18, 18}));
}

TEST_F(LayerRenderingTest, BordersSitInsideAcrossOrOutsideTheEdge) {
  struct Case {
    int position;
    int firstInked, lastInked;  // columns of the left edge at x = 10
  };
  // The 4-wide border sits on the left edge x = 10. Inside it covers columns 10–13, centred 8–11
  // (2 on each side), outside 6–9. Row 20 is scanned over columns 4–15, so both sides of each band
  // are checked.
  for (const Case& c : {Case{Border::Inside, 10, 13}, Case{Border::Centre, 8, 11}, Case{Border::Outside, 6, 9}}) {
    auto shape = doc.add<MSRectangleShape>("r", {10, 10, 20, 20});
    addBorder(*shape, {true, 4, c.position, kRed});
    auto image = render({0, 0, 40, 40});
    for (int x = 4; x < 16; ++x) {
      bool inked = x >= c.firstInked && x <= c.lastInked;
      EXPECT_TRUE(near(image.pixel(x, 20), inked ? kRed : kClear)) << c.position << " at " << x;
    }
    shape->removeFromParent();
  }
}

TEST_F(LayerRenderingTest, DashedBordersLeaveGaps) {
  auto shape = doc.add<MSRectangleShape>("r", {10, 10, 40, 20});
  addBorder(*shape, {true, 2, Border::Inside, kRed});
  setDashPattern(*shape, {4, 4});
  auto image = render({0, 0, 60, 40});
  int inked = 0;
  // Row 10 is the top edge of the inside border. Columns 12–47 give 36 samples, and a 4-on, 4-off
  // dash inks about half of them, near 18. A count strictly between 12 and 24 shows gaps without
  // the edge being all gap.
  for (int x = 12; x < 48; ++x) inked += image.pixel(x, 10).alpha > 0.5;
  EXPECT_GT(inked, 12);
  EXPECT_LT(inked, 24);
}

TEST_F(LayerRenderingTest, CornerRadiiRoundTheirOwnCorners) {
  auto round = doc.add<MSRectangleShape>("all", {0, 0, 40, 40});
  setCornerRadius(*round, 20);
  fill(*round, kRed);
  auto mixed = doc.add<MSRectangleShape>("mixed", {50, 0, 40, 40});
  // Only the mixed rectangle's first radius is 0: its top-left point (51, 1) stays inked, while
  // its rounded top-right corner leaves (88, 1) clear.
  setCornerRadii(*mixed, {0, 20, 20, 20});
  fill(*mixed, kRed);
  // Equal radii give a single value; mixed radii give all four joined by semicolons.
  EXPECT_EQ(cornerRadiusString(*mixed), "0;20;20;20");
  EXPECT_EQ(cornerRadiusString(*round), "20");
  auto image = render({0, 0, 90, 40});
  EXPECT_TRUE(near(image.pixel(1, 1), kClear));
  EXPECT_TRUE(near(image.pixel(20, 20), kRed));
  EXPECT_TRUE(near(image.pixel(51, 1), kRed));
  EXPECT_TRUE(near(image.pixel(88, 1), kClear));
}

TEST_F(LayerRenderingTest, GradientAndImageFillsPaintTheShape) {
  auto shaded = doc.add<MSRectangleShape>("g", {0, 0, 20, 100});
  auto gradient = shaded->style()->addStylePartOfType(0);
  gradient->setFillType(MSStyleFill::Gradient);
  // The gradient runs from the top centre (0.5, 0) to the bottom centre (0.5, 1) in the shape's
  // unit coordinates, red at stop 0 and blue at stop 1. Row 1 is therefore near red and row 98
  // near blue, within 0.05.
  gradient->setGradient({MSGradient::Linear, {0.5, 0}, {0.5, 1}, {kRed, kBlue}, {0, 1}});
  auto pictured = doc.add<MSOvalShape>("i", {30, 0, 100, 100});
  auto image = pictured->style()->addStylePartOfType(0);
  image->setFillType(MSStyleFill::Image);
  gfx::Bitmap green(2, 2);
  green.fill(kGreen);
  image->setImage(MSImageData::withBitmap(green));
  auto disabled = pictured->style()->addStylePartOfType(0);
  disabled->setColor(MSColor::colorWithRed(1, 0, 0, 1));
  // A disabled fill is not painted, so the oval's centre shows the green image rather than the red
  // fill added after it.
  disabled->setIsEnabled(false);
  auto bitmap = render({0, 0, 130, 100});
  EXPECT_TRUE(near(bitmap.pixel(10, 1), kRed, 0.05));
  EXPECT_TRUE(near(bitmap.pixel(10, 98), kBlue, 0.05));
  EXPECT_TRUE(near(bitmap.pixel(80, 50), kGreen));
  // (32, 2) lies inside the oval's frame but outside the oval itself, so no fill reaches it.
  EXPECT_TRUE(near(bitmap.pixel(32, 2), kClear));
}

TEST_F(LayerRenderingTest, AMaskClipsTheLayersAboveItInItsGroupOnly) {
  auto group = doc.add<MSLayerGroup>("g", {0, 0, 100, 100});
  auto mask = doc.add<MSOvalShape>("mask", {0, 0, 100, 100}, group);
  fill(*mask, kBlue);
  // The mask is the group's first layer. The rectangle added after it is clipped to the oval, so
  // the rectangle's corner point (95, 95) is clear while its centre is red.
  mask->setHasClippingMask(true);
  auto above = doc.add<MSRectangleShape>("above", {0, 0, 100, 100}, group);
  fill(*above, kRed);
  auto outside = doc.add<MSRectangleShape>("outside", {0, 0, 10, 10});
  fill(*outside, kGreen);
  auto image = render({0, 0, 100, 100});
  EXPECT_TRUE(near(image.pixel(50, 50), kRed));
  EXPECT_TRUE(near(image.pixel(95, 95), kClear));
  EXPECT_TRUE(near(image.pixel(2, 2), kGreen));  // a layer of the page, not of the group
}

TEST_F(LayerRenderingTest, ShadowsInnerShadowsAndFlipsDrawWhereTheyBelong) {
  auto shadowed = doc.add<MSRectangleShape>("s", {10, 10, 20, 20});
  fill(*shadowed, kRed);
  addShadow(*shadowed, {true, -8, 0, 0, 0, kBlue});
  auto inner = doc.add<MSRectangleShape>("i", {50, 10, 20, 20});
  fill(*inner, kRed);
  addInnerShadow(*inner, {true, 6, 0, 0, 0, kBlue});
  auto triangle = doc.add<MSShapePathLayer>("t", {80, 10, 20, 20});
  triangle->setPoints({CurvePoint({0, 0}), CurvePoint({0, 1}), CurvePoint({0.5, 1})}, true);  // ink on the left half
  fill(*triangle, kGreen);
  setFlipped(*triangle, true, false);
  // The shadow shifts 8 left to span x 2–22, which puts (4, 20) in blue. The inner shadow, offset
  // 6, leaves a blue band inside the left edge at 52 and red further in at 67. At row 27 the
  // unflipped triangle inks about x 80–88, so the horizontal flip inks (97, 27) and clears (82,
  // 27).
  auto image = render({0, 0, 110, 40});
  EXPECT_TRUE(near(image.pixel(4, 20), kBlue));    // the shadow left of the shape
  EXPECT_TRUE(near(image.pixel(20, 20), kRed));
  EXPECT_TRUE(near(image.pixel(52, 20), kBlue));   // inner shadow along the left inside
  EXPECT_TRUE(near(image.pixel(67, 20), kRed));
  EXPECT_TRUE(near(image.pixel(97, 27), kGreen));  // mirrored to the right
  EXPECT_TRUE(near(image.pixel(82, 27), kClear));
}

TEST_F(LayerRenderingTest, BlurSoftensTheEdgeWithinItsRadius) {
  auto shape = doc.add<MSRectangleShape>("b", {20, 20, 40, 40});
  fill(*shape, kRed);
  setBlur(*shape, {true, 6});
  auto image = render({0, 0, 80, 80});
  // With a blur of 6, alpha at the edge x = 20 is about half. Three columns outside (17) still has
  // some ink, seven outside (13) has none, and the centre stays fully red.
  EXPECT_NEAR(image.pixel(20, 40).alpha, 0.5, 0.1);
  EXPECT_GT(image.pixel(17, 40).alpha, 0);
  EXPECT_TRUE(near(image.pixel(40, 40), kRed));
  EXPECT_TRUE(near(image.pixel(13, 40), kClear));
}

TEST_F(LayerRenderingTest, ArtboardsSymbolsTextAndBitmapsAreDrawn) {
  auto plain = doc.artboard("plain", {0, 0, 50, 50});
  auto tinted = doc.artboard("tinted", {60, 0, 50, 50});
  // The plain artboard is painted white, as the check at (2, 2) shows; the tinted one is painted
  // green.
  setBackgroundColor(*tinted, kGreen, false);
  auto red = std::make_shared<MSSymbolMaster>();
  red->setFrame({0, 200, 20, 20});
  page()->addLayer(red);
  fill(*doc.add<MSRectangleShape>("r", {0, 0, 20, 20}, red), kRed);
  auto blue = std::make_shared<MSSymbolMaster>();
  blue->setFrame({40, 200, 20, 20});
  page()->addLayer(blue);
  fill(*doc.add<MSRectangleShape>("b", {0, 0, 20, 20}, blue), kBlue);
  auto outer = std::make_shared<MSSymbolMaster>();
  outer->setFrame({80, 200, 20, 20});
  page()->addLayer(outer);
  auto nested = doc.instance(red, {0, 0, 20, 20}, outer);
  auto swapped = doc.instance(outer, {10, 10, 20, 20}, plain);
  // outer holds an instance of red. The instance placed on plain overrides that nested instance,
  // keyed by its objectID, to blue's symbolID, so (20, 20) shows blue rather than red.
  swapped->setOverrides(rt::Value::dictOf({{nested->objectID(), rt::Value::dictOf({{"symbolID", blue->symbolID()}})}}));
  auto text = doc.text("t", "HH", {5, 5, 40, 30}, tinted);
  setFont(*text, "DejaVuSans", 20);
  setTextColor(*text, kRed);
  gfx::Bitmap pixels(4, 4);
  pixels.fill(kBlue);
  auto bitmap = doc.add<MSBitmapLayer>("bmp", {0, 40, 10, 10}, plain);
  bitmap->setImage(MSImageData::withBitmap(pixels));

  auto image = render({0, 0, 110, 50});
  EXPECT_TRUE(near(image.pixel(2, 2), gfx::Color::white()));
  EXPECT_TRUE(near(image.pixel(62, 48), kGreen));
  EXPECT_TRUE(near(image.pixel(20, 20), kBlue));  // the override's master
  EXPECT_TRUE(near(image.pixel(5, 45), kBlue));
  int red_ink = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 60; x < 110; ++x) red_ink += near(image.pixel(x, y), kRed, 0.1) ? 1 : 0;
  EXPECT_GT(red_ink, 20);
}

TEST_F(LayerRenderingTest, TextLinesFollowTheirAlignmentColourAndDecoration) {
  struct Case {
    int alignment;
    int inkFrom, inkTo;  // columns where the glyphs may lie
  };
  // In the 100-wide fixed box, alignment 0 keeps the ink in columns 0–40, 1 in 60–100 and 2 in
  // 30–70. More than 20 inked pixels proves that something was drawn at all.
  for (const Case& c : {Case{0, 0, 40}, Case{1, 60, 100}, Case{2, 30, 70}}) {
    auto text = doc.text("t", "", {0, 0, 100, 40});
    text->setTextBehaviour(int(TextBehaviour::Fixed));
    TextStyle style;
    style.fontName = "DejaVuSans";
    style.fontSize = 16;
    style.color = kRed;
    style.alignment = c.alignment;
    setTextStyle(*text, style);
    text->setStringValue("Hi");
    auto image = render({0, 0, 100, 40});
    EXPECT_FALSE(gfx::testing::inkOutside(image, c.inkFrom, 0, c.inkTo, 40)) << c.alignment;
    EXPECT_GT(gfx::testing::inkCount(image), 20) << c.alignment;
    text->removeFromParent();
  }
  auto underlined = doc.text("u", "", {0, 0, 100, 40});
  TextStyle style;
  style.fontName = "DejaVuSans";
  style.fontSize = 16;
  style.color = kBlue;
  style.underline = true;
  setTextStyle(*underlined, style);
  underlined->setStringValue("____ ____");  // a space breaks the glyphs' line, not the underline
  auto font = gfx::Font::withName("DejaVuSans", 16);
  auto image = render({0, 0, 100, 40});
  bool underlined_space = false;
  // The probed column is 3 left of where "____ " ends, inside the space. Any row there with alpha
  // above 0.5 is the underline running across the space.
  for (int y = 0; y < 40; ++y) underlined_space |= image.pixel(int(font->width("____ ")) - 3, y).alpha > 0.5;
  EXPECT_TRUE(underlined_space);
}

TEST_F(LayerRenderingTest, FilesTakeTheirFormatFromTheExtension) {
  auto oval = doc.add<MSOvalShape>("o", {0, 0, 200, 100});
  fill(*oval, kRed);
  std::string dir = zelto::test::makeTempDir("formats");
  // This overload takes the rectangle and scale directly; at 1.5 the 200-wide rectangle becomes
  // 300 pixels. The empty corner of the JPEG reads white, since JPEG has no transparency.
  ASSERT_TRUE(saveArtboardOrSlice({0, 0, 200, 100}, 1.5, dir + "/o.jpg"));
  auto jpeg = gfx::readImageData(read(dir + "/o.jpg"));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(gfx::sniffImageFormat(read(dir + "/o.jpg")), gfx::ImageFormat::JPEG);
  EXPECT_EQ(jpeg->width(), 300);
  EXPECT_TRUE(near(jpeg->pixel(150, 75), kRed, 0.05));
  EXPECT_TRUE(near(jpeg->pixel(2, 2), gfx::Color::white(), 0.05));

  ASSERT_TRUE(saveArtboardOrSlice({0, 0, 200, 100}, 2, dir + "/o.svg"));
  auto svg = read(dir + "/o.svg");
  std::string text(svg.begin(), svg.end());
  // At scale 2 the SVG declares a width of 400 and draws the oval as a path. Rendering it at 400 ×
  // 200 gives red at the centre and clear at the corner.
  EXPECT_NE(text.find("width=\"400\""), std::string::npos);
  EXPECT_NE(text.find("<path"), std::string::npos);
  auto drawn = gfx::renderSVG(svg, {400, 200});
  ASSERT_TRUE(drawn);
  EXPECT_TRUE(near(drawn->pixel(200, 100), kRed));
  EXPECT_TRUE(near(drawn->pixel(3, 3), kClear));

  // Blurred effects reach vector files as pixels in place.
  auto shadowed = doc.add<MSRectangleShape>("s", {300, 0, 20, 20});
  fill(*shadowed, kRed);
  addShadow(*shadowed, {true, 0, 20, 2, 0, kBlue.withAlpha(0.5)});
  // The shadow lies 20 below the 20-high shape, so the slice is 44 high to hold it. In the
  // rendered file, (10, 30) must come out as half-clear blue.
  ASSERT_TRUE(saveArtboardOrSlice({300, 0, 20, 44}, 1, dir + "/s.svg"));
  auto soft = gfx::renderSVG(read(dir + "/s.svg"), {20, 44});
  ASSERT_TRUE(soft);
  EXPECT_TRUE(near(soft->pixel(10, 30), kBlue.withAlpha(0.5)));
  EXPECT_TRUE(near(soft->pixel(10, 10), kRed));
}

// Renders of one size follow each other: none shows what an earlier drew.
TEST_F(LayerRenderingTest, EachRenderStartsFromNothing) {
  auto oval = doc.add<MSOvalShape>("o", {0, 0, 200, 100});
  fill(*oval, kRed);
  std::string dir = zelto::test::makeTempDir("again");
  for (const char* extension : {".png", ".jpg"}) {
    // For each format, the drawn file is written just before the empty one of the same size. Red
    // left in the empty file would mean the earlier render showed through.
    ASSERT_TRUE(saveArtboardOrSlice({0, 0, 200, 100}, 1, dir + "/drawn" + extension));
    ASSERT_TRUE(saveArtboardOrSlice({500, 0, 200, 100}, 1, dir + "/empty" + extension));
    auto drawn = gfx::readImageFile(dir + "/drawn" + extension);
    auto empty = gfx::readImageFile(dir + "/empty" + extension);
    ASSERT_TRUE(drawn && empty) << extension;
    EXPECT_TRUE(near(drawn->pixel(100, 50), kRed, 0.05)) << extension;
    // Nothing there: transparent, or white in a JPEG.
    const gfx::Color none = std::string(extension) == ".png" ? kClear : gfx::Color::white();
    EXPECT_TRUE(near(empty->pixel(100, 50), none, 0.05)) << extension;
  }
}

// A render into a bitmap left from an earlier one of the same size, drawn
// over or not, matches a render into a new bitmap pixel for pixel.
TEST_F(LayerRenderingTest, ARenderOverAnEarlierOneMatchesAFreshRender) {
  struct Case {
    const char* name;
    std::function<void(MSArtboardGroup&)> change;
    gfx::Rect rect;
  };
  // Each case changes the artboard in one way before the exports. The last case leaves it
  // unchanged and exports a rectangle starting 20 to the left of it and 10 above it.
  const Case cases[] = {
      {"opaque background", [](MSArtboardGroup&) {}, {0, 0, 100, 60}},
      {"coloured background", [](MSArtboardGroup& a) { setBackgroundColor(a, kGreen, false); }, {0, 0, 100, 60}},
      {"clear background", [](MSArtboardGroup& a) { setBackgroundColor(a, kClear, false); }, {0, 0, 100, 60}},
      {"half-clear background", [](MSArtboardGroup& a) { setBackgroundColor(a, gfx::Color{0, 0, 1, 0.5}, false); },
       {0, 0, 100, 60}},
      {"faded", [](MSArtboardGroup& a) { setOpacity(a, 0.5); }, {0, 0, 100, 60}},
      {"turned", [](MSArtboardGroup& a) { setRotation(a, 10); }, {0, 0, 100, 60}},
      {"blurred", [](MSArtboardGroup& a) { setBlur(a, Blur{true, 3}); }, {0, 0, 100, 60}},
      {"hidden", [](MSArtboardGroup& a) { a.setIsVisible(false); }, {0, 0, 100, 60}},
      {"rectangle beyond the artboard", [](MSArtboardGroup&) {}, {-20, -10, 100, 60}},
  };
  std::string dir = zelto::test::makeTempDir("over");
  for (const auto& c : cases) {
    zelto::test::DocumentBuilder fresh(false);
    // The red oval at x 500, away from the artboard, is exported first at the same 100 × 60 size,
    // so every second export follows one that drew red.
    auto ink = fresh.add<MSOvalShape>("ink", {500, 0, 100, 60});
    fill(*ink, kRed);
    auto artboard = fresh.artboard("a", {0, 0, 100, 60});
    // Drawing that removes and masks ink within its own layers.
    auto box = fresh.add<MSRectangleShape>("box", {10, 10, 30, 20}, artboard);
    fill(*box, gfx::Color{0, 0, 1, 0.5});
    addShadow(*box, {true, 3, 3, 2, 1, kRed});
    addInnerShadow(*box, {true, 2, 2, 3, 1, kGreen});
    addBorder(*box, {true, 3, Border::Outside, kRed});
    auto faded = fresh.add<MSOvalShape>("faded", {50, 20, 30, 30}, artboard);
    fill(*faded, kGreen);
    setOpacity(*faded, 0.3);
    setBlur(*faded, Blur{true, 2});
    c.change(*artboard);
    MSExportRequest first, second;
    first.rect = {500, 0, 100, 60};
    second.rect = c.rect;
    // For each extension, the ink export comes right before the over export. Every case rewrites
    // the same file names.
    for (const char* extension : {".png", ".jpg"}) {
      ASSERT_TRUE(saveArtboardOrSlice(*fresh.doc(), first, dir + "/ink" + extension));
      ASSERT_TRUE(saveArtboardOrSlice(*fresh.doc(), second, dir + "/over" + extension));
    }
    gfx::Bitmap expected = renderPageRect(*fresh.page(), c.rect, 1);
    // The expectation renders c.rect into a new bitmap and encodes it with encodePNG and
    // encodeJPEG(…, 90). The exported files must match those bytes exactly.
    EXPECT_TRUE(read(dir + "/over.png") == gfx::encodePNG(expected)) << c.name;
    EXPECT_TRUE(read(dir + "/over.jpg") == gfx::encodeJPEG(expected, 90)) << c.name;
  }
}

}  // namespace
