/*
 * Tests text layers and the style, image and coding functions used alongside them. Auto-width text
 * is measured with installed fonts and measured again when its string, kerning or line height
 * changes. Fixed-width text wraps at spaces. Fonts that are not installed fall back to
 * MSTextLayer::measure. Style runs are merged and cut to the text length and listed in the tree
 * form. The tests also cover image data encoding and an encode/decode round trip of an artboard
 * with varied layers.
 */
#include "platform/sketch/text_layer.h"

#include <gtest/gtest.h>

#include "platform/graphics/image_io.h"
#include "platform/sketch/document_file.h"
#include "platform/sketch/export_host.h"
#include "platform/sketch/layer_coding.h"
#include "platform/sketch/layer_style.h"
#include "platform/sketch/shapes.h"
#include "tests/platform/sketch/document_builder.h"

namespace {

using namespace sketch;

class TextLayerTest : public zelto::test::HostTest {
 protected:
  zelto::test::DocumentBuilder doc;
};

TEST_F(TextLayerTest, InstalledFontsMeasureAndReMeasureAutoWidthText) {
  auto text = doc.text("t", "Hello", {10, 20, 5, 5});
  setFont(*text, "DejaVuSans", 16);
  auto font = gfx::Font::withName("DejaVuSans", 16);
  ASSERT_TRUE(font);
  // Auto width keeps the origin and sets the size to the rounded-up text width and the font's
  // default line height.
  EXPECT_EQ(text->frame(), (gfx::Rect{10, 20, std::ceil(font->width("Hello")), std::ceil(font->defaultLineHeight())}));
  text->setStringValue("Hello, world");
  EXPECT_EQ(text->frame().width, std::ceil(font->width("Hello, world")));
  setKerning(*text, 2);
  EXPECT_EQ(text->frame().width, std::ceil(font->width("Hello, world", 2)));
  setLineHeight(*text, 30);
  text->setStringValue("a\nb");
  // With a line height of 30, the two lines "a" and "b" give a height of 2 × 30 = 60.
  EXPECT_EQ(text->frame().height, 60);
}

TEST_F(TextLayerTest, FixedWidthTextWrapsAtSpacesAndKeepsItsWidth) {
  auto text = doc.text("t", "", {0, 0, 10, 10});
  setFont(*text, "DejaVuSans", 10);
  text->setTextBehaviour(int(TextBehaviour::Fixed));
  auto font = gfx::Font::withName("DejaVuSans", 10);
  // One unit wider than "word word", so a third word cannot fit and must move to a second line.
  text->setWidth(font->width("word word") + 1);
  text->setStringValue("word word word");
  text->adjustFrameToFit();
  EXPECT_EQ(text->frame().width, font->width("word word") + 1);
  // Two lines at the default line height, rounded up, while the width stays as set.
  EXPECT_EQ(text->frame().height, std::ceil(2 * font->defaultLineHeight()));
  auto lines = layoutText(*text, text->frame().width);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].segments[0].text, "word word");
  EXPECT_EQ(lines[1].segments[0].text, "word");
}

TEST_F(TextLayerTest, FontsThatAreNotInstalledKeepTheFixedMeasure) {
  // None of these names is an installed font, so the frame keeps the fixed measure and no font is
  // found for the style.
  for (const char* name : {"System", "Helvetica", "NoSuchFont-Bold"}) {
    auto text = doc.text("t", "", {0, 0, 1, 1});
    setFont(*text, name, 16);
    text->setStringValue("abc");
    EXPECT_EQ(text->frame().size(), MSTextLayer::measure("abc")) << name;
    EXPECT_FALSE(fontForStyle(textStyle(*text))) << name;
  }
}

TEST_F(TextLayerTest, RunsCoverTheTextAndShowInTheTreeForm) {
  auto text = doc.text("t", "ab\xc3\xa9 cd", {0, 0, 1, 1});  // six characters
  TextStyle base;
  base.fontName = "DejaVuSans";
  base.fontSize = 14;
  setTextStyle(*text, base);
  TextStyle bold = base;
  bold.fontName = "DejaVuSans-Bold";
  bold.underline = true;
  bold.kerning = 1;
  // The runs [1,3) and [3,4) use the same style and touch, so they merge into one run at 1 with
  // length 3. The run starting at 4 is cut to the six characters, giving length 2, and the base
  // run at 0 makes three runs.
  setStyleRuns(*text, {{1, 2, bold}, {3, 1, bold}, {4, 10, base}});
  AttributedString string = attributedStringValue(*text);
  ASSERT_EQ(string.runs.size(), 3u);  // equal neighbours merged, cut to the text
  EXPECT_EQ(string.runs[1].location, 1u);
  EXPECT_EQ(string.runs[1].length, 3u);
  EXPECT_EQ(string.runs[2].location, 4u);
  EXPECT_EQ(string.runs[2].length, 2u);
  // Locations count characters, not bytes, so the two-byte character takes one place.
  EXPECT_EQ(string.substring(1, 3), "b\xc3\xa9 ");
  rt::Value tree = string.treeAsDictionary();
  const rt::Value& second = tree["attributes"].array()[1];
  EXPECT_EQ(second["location"].intValue(), 1);
  EXPECT_EQ(second["NSFont"]["name"].string(), "DejaVuSans-Bold");
  EXPECT_EQ(second["NSFont"]["pointSize"].doubleValue(), 14);
  EXPECT_EQ(second["NSUnderline"].intValue(), 1);
  EXPECT_EQ(second["NSKern"].doubleValue(), 1);
  // The base run has no kerning, so its entry has no NSKern at all.
  EXPECT_TRUE(tree["attributes"].array()[0]["NSKern"].isNull());
  // The bold run measures wider than the same text in the regular face.
  auto regular = gfx::Font::withName("DejaVuSans", 14), heavy = gfx::Font::withName("DejaVuSans-Bold", 14);
  // The width adds each run's own measure: regular "a", bold "b\xc3\xa9 " with kerning 1, and
  // regular "cd", rounded up once.
  EXPECT_EQ(text->frame().width, std::ceil(regular->width("a") + heavy->width("b\xc3\xa9 ", 1) + regular->width("cd")));
}

TEST_F(TextLayerTest, StyleAttributesCarryDecorationsListsAndTransforms) {
  auto text = doc.text("t", "x", {0, 0, 1, 1});
  // A new text layer has no underline and no paragraph style; its default font and size are
  // checked at the end.
  EXPECT_EQ(styleAttributes(*text)["NSUnderline"].intValue(), 0);
  EXPECT_TRUE(styleAttributes(*text)["NSParagraphStyle"].isNull());
  TextStyle style = textStyle(*text);
  style.strikethrough = true;
  style.textTransform = 1;
  style.listMarkerFormat = "{disc}";
  setTextStyle(*text, style);
  rt::Value attributes = styleAttributes(*text);
  EXPECT_EQ(attributes["NSStrikethrough"].intValue(), 1);
  EXPECT_EQ(attributes["MSAttributedStringTextTransformAttribute"].intValue(), 1);
  EXPECT_EQ(attributes["NSParagraphStyle"]["textLists"].array()[0]["markerFormat"].string(), "{disc}");
  EXPECT_EQ(fontPostscriptName(*text), "Helvetica");
  EXPECT_EQ(fontSize(*text), 12);
}

TEST_F(TextLayerTest, ImageDataKnowsItsAlphaAndGivesPNGAndJPEGData) {
  gfx::Bitmap opaque(3, 2);
  opaque.fill({0, 1, 0, 1});
  gfx::Bitmap clear = opaque;
  // Clearing one pixel's alpha is enough for hasAlpha to report true.
  clear.setPixel(0, 0, {0, 0, 0, 0});
  auto solid = MSImageData::withBitmap(opaque), holed = MSImageData::withBitmap(clear);
  EXPECT_FALSE(solid->hasAlpha());
  EXPECT_TRUE(holed->hasAlpha());
  auto png = holed->representationUsingType(MSImageData::FileType::PNG);
  EXPECT_EQ(gfx::sniffImageFormat(png), gfx::ImageFormat::PNG);
  EXPECT_EQ(*gfx::readImageData(png), clear);
  auto jpeg = solid->representationUsingType(MSImageData::FileType::JPEG, 0.9);
  EXPECT_EQ(gfx::sniffImageFormat(jpeg), gfx::ImageFormat::JPEG);
  // A JPEG quality of 0.9 gives the same bytes as encoding the bitmap directly at 90.
  EXPECT_EQ(jpeg, gfx::encodeJPEG(opaque, 90));
  // Three bytes that form no known image give no image data.
  EXPECT_FALSE(MSImageData::withData({1, 2, 3}));
}

TEST_F(TextLayerTest, CopiesAndFilesKeepShapesTextStylesAndImages) {
  auto artboard = doc.artboard("a", {0, 0, 100, 100});
  auto text = doc.text("t", "Hi", {0, 0, 10, 10}, artboard);
  setFont(*text, "DejaVuSans", 13);
  setStyleRuns(*text, {{0, 1, textStyle(*text)}});
  gfx::Bitmap pixels(2, 2);
  pixels.fill({1, 0, 0, 0.5});
  auto bitmap = doc.add<MSBitmapLayer>("b", {0, 0, 2, 2}, artboard);
  bitmap->setImage(MSImageData::withBitmap(pixels));
  auto path = doc.add<MSShapePathLayer>("p", {0, 0, 10, 10}, artboard);
  path->setPoints({CurvePoint({0, 0}, gfx::Point{0.5, 0}), CurvePoint({1, 1})}, false);
  auto rectangle = doc.add<MSRectangleShape>("r", {0, 0, 10, 10}, artboard);
  setCornerRadii(*rectangle, {1, 2, 3, 4});
  addInnerShadow(*rectangle, {true, 1, 2, 3, 0, {0, 0, 1, 1}});
  auto fill = rectangle->style()->addStylePartOfType(0);
  fill->setFillType(MSStyleFill::Gradient);
  fill->setGradient({MSGradient::Radial, {0.5, 0.5}, {1, 1}, {{1, 0, 0, 1}, {0, 0, 1, 1}}, {0, 1}});
  auto imageFill = rectangle->style()->addStylePartOfType(0);
  imageFill->setFillType(MSStyleFill::Image);
  imageFill->setImage(MSImageData::withBitmap(pixels));
  imageFill->setPatternFillType(MSStyleFill::Tile);
  imageFill->setIsEnabled(false);

  // Encoding and then decoding the artboard must rebuild every layer, with the same tree
  // description.
  auto copy = std::static_pointer_cast<MSArtboardGroup>(LayerCoding::decode(LayerCoding::encode(*artboard)));
  EXPECT_EQ(treeAsDictionaryDescription(*copy), treeAsDictionaryDescription(*artboard));
  auto& layers = copy->layers();
  auto copiedText = std::static_pointer_cast<MSTextLayer>(layers[0]);
  EXPECT_EQ(textStyle(*copiedText), textStyle(*text));
  EXPECT_EQ(styleRuns(*copiedText), styleRuns(*text));
  auto copiedBitmap = std::static_pointer_cast<MSBitmapLayer>(layers[1]);
  ASSERT_TRUE(copiedBitmap->image());
  EXPECT_EQ(copiedBitmap->image()->image(), pixels);
  EXPECT_EQ(std::static_pointer_cast<MSShapePathLayer>(layers[2])->points(), path->points());
  auto& copiedRectangle = *layers[3];
  // The four corner radii are joined with semicolons.
  EXPECT_EQ(cornerRadiusString(copiedRectangle), "1;2;3;4");
  EXPECT_EQ(innerShadows(copiedRectangle).size(), 1u);
  const auto& fills = copiedRectangle.style()->fills();
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0]->gradient(), fill->gradient());
  EXPECT_FALSE(fills[1]->isEnabled());
  EXPECT_EQ(fills[1]->patternFillType(), MSStyleFill::Tile);
  ASSERT_TRUE(fills[1]->image());
  // The image fill is disabled, so only the gradient fill counts as enabled.
  EXPECT_EQ(copiedRectangle.style()->enabledFills().size(), 1u);
}

}  // namespace
