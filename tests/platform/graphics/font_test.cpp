/*
 * Tests gfx::Font against the installed faces. They cover lookup by exact name, how metrics and
 * widths scale with size, glyph runs with pair kerning, and per-face advances. They also draw
 * glyphs and a blurred layer through gfx::Context into a Bitmap. Each test builds its own fonts
 * and bitmaps, so no test depends on another running first.
 */
#include "platform/graphics/font.h"

#include <gtest/gtest.h>

#include "platform/graphics/context.h"
#include "tests/platform/graphics/pixels.h"

namespace {

using gfx::Font;

TEST(Font, InstalledFontsAreFoundByPostScriptOrFamilyName) {
  auto byPostScript = Font::withName("DejaVuSans-Bold", 20);
  ASSERT_TRUE(byPostScript);
  EXPECT_EQ(byPostScript->postscriptName(), "DejaVuSans-Bold");
  auto byFamily = Font::withName("DejaVu Sans", 20);
  ASSERT_TRUE(byFamily);
  EXPECT_EQ(byFamily->postscriptName(), "DejaVuSans");  // the regular face
  // Lookup is exact and case-sensitive: an empty name, an uninstalled face and a lowercased
  // PostScript name all fail, as does a zero size below.
  for (const char* missing : {"System", "", "HelveticaNeue", "dejavusans"})
    EXPECT_FALSE(Font::withName(missing, 12)) << missing;
  EXPECT_FALSE(Font::withName("DejaVuSans", 0));
}

TEST(Font, MetricsScaleWithTheSize) {
  auto small = Font::withName("DejaVuSans", 10), large = Font::withName("DejaVuSans", 20);
  ASSERT_TRUE(small && large);
  EXPECT_GT(small->defaultLineHeight(), 10);
  // Every metric is linear in the size, so going from 10 to 20 doubles line height and widths to
  // within rounding.
  EXPECT_NEAR(large->defaultLineHeight(), 2 * small->defaultLineHeight(), 1e-9);
  EXPECT_NEAR(small->defaultLineHeight(), small->ascent() + small->descent() + small->leading(), 1e-9);
  EXPECT_NEAR(large->width("Hello"), 2 * small->width("Hello"), 1e-9);
  // Extra spacing is added once per code point: five letters at 1.5 add 7.5.
  EXPECT_NEAR(small->width("Hello", 1.5), small->width("Hello") + 5 * 1.5, 1e-9);
  EXPECT_GT(small->width("WWW"), small->width("iii"));
}

TEST(Font, AGlyphRunTakesTheAdvancesAndPairKerningOfTheFile) {
  auto font = Font::withName("DejaVuSans", 20);
  ASSERT_TRUE(font);
  // Narrow and wide letters keep their own advances.
  EXPECT_NEAR(font->glyphRun("iiii").width, 4 * font->width("i"), 1e-9);
  EXPECT_GT(font->glyphRun("mmmm").width, 3 * font->glyphRun("iiii").width);
  // The face kerns A and V together; each letter alone knows nothing of it.
  Font::GlyphRun av = font->glyphRun("AV");
  ASSERT_EQ(av.glyphs.size(), 2u);
  EXPECT_EQ(av.x[0], 0);
  // The second pen position sits more than a twentieth of the size (1 unit at 20) left of A's own
  // advance, which only the pair kerning can account for.
  EXPECT_LT(av.x[1], font->width("A") - 0.05 * 20);
  EXPECT_NEAR(av.width, av.x[1] + font->width("V"), 1e-9);
  Font::GlyphRun spaced = font->glyphRun("AV", 2);
  // A spacing of 2 on two glyphs widens the run by 4, so spacing follows every glyph, the last one
  // included.
  EXPECT_NEAR(spaced.width, av.width + 4, 1e-9);
}

// Advances are kept per face once read: each face still measures its own.
TEST(Font, EachFaceKeepsItsOwnAdvances) {
  auto regular = Font::withName("DejaVuSans", 20), bold = Font::withName("DejaVuSans-Bold", 20);
  auto mono = Font::withName("DejaVuSansMono", 20);
  ASSERT_TRUE(regular && bold && mono);
  const double first = regular->width("Wim");
  EXPECT_GT(bold->width("Wim"), first);
  EXPECT_NEAR(mono->width("Wim"), 3 * mono->width("i"), 1e-9);
  EXPECT_NE(mono->width("Wim"), first);
  // The regular face measured again after the other two gives the identical width, so advances
  // read for one face never leak into another.
  EXPECT_EQ(regular->width("Wim"), first);
}

TEST(Font, GlyphsAreDrawnInTheFillColourFromTheBaseline) {
  auto font = Font::withName("DejaVuSans", 30);
  ASSERT_TRUE(font);
  gfx::Bitmap bitmap(100, 50);
  gfx::Context context(bitmap);
  context.setFillColor(gfx::testing::kRed);
  context.drawGlyphs(*font, "HH", {10, 40});
  // Ink may reach from the baseline at y 40 up by the ascent, and from x 10 across the measured
  // width, with a pixel of slack on each side.
  EXPECT_FALSE(gfx::testing::inkOutside(bitmap, 10, 40 - int(font->ascent()) - 1, 10 + int(font->width("HH")) + 1, 41));
  int red = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) red += gfx::testing::near(bitmap.pixel(x, y), gfx::testing::kRed) ? 1 : 0;
  EXPECT_GT(red, 100);
}

TEST(Font, BlurredLayersSpreadNoFurtherThanTheirRadius) {
  gfx::Bitmap bitmap(60, 60, 2);
  gfx::Context context(bitmap);
  context.beginTransparencyLayer();
  context.setFillColor(gfx::testing::kBlue);
  context.fillRect({10, 10, 10, 10});
  context.endTransparencyLayer(4);
  // At scale 2 the 10-point square covers pixels 20 to 40; a radius of 4 points is 8 pixels, so
  // ink must stay within 12 to 48.
  EXPECT_FALSE(gfx::testing::inkOutside(bitmap, 12, 12, 48, 48));
  EXPECT_NEAR(bitmap.pixel(20, 30).alpha, 0.5, 0.1);  // the edge, in pixels at scale 2
  EXPECT_TRUE(gfx::testing::near(bitmap.pixel(30, 30), gfx::testing::kBlue));
}

}  // namespace
