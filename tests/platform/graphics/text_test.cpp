#include <gtest/gtest.h>

#include "platform/graphics/context.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text.h"
#include "pixels.h"

namespace gfx {
namespace {

// Attributes at `size` with the given break mode; every other field keeps its TextAttributes
// default.
TextAttributes sized(double size, LineBreakMode mode = LineBreakMode::WordWrap) {
  TextAttributes attrs;
  attrs.size = size;
  attrs.lineBreak = mode;
  return attrs;
}

// An infinite width never forces a wrap or a truncation.
constexpr double kNoLimit = std::numeric_limits<double>::infinity();

TEST(TextTest, MeasureIsFixedByCodePointsAndSize) {
  using M = LineBreakMode;
  // Worked example: "hello" at 10 is 5 × 6 = 30 wide; "hello world" word-wrapped in 48 gives two
  // lines, so 24 high, each at most 30 wide, while char-wrapping fills a line with 8 glyphs, 48
  // wide.
  struct Case {
    const char* text;
    double size;
    M mode;
    double maxWidth;
    Size expected;
  } cases[] = {
      {"hello", 10, M::WordWrap, kNoLimit, {30, 12}},
      {"ab", 13, M::WordWrap, kNoLimit, {15.6, 16}},  // lines are ceil(13 × 1.2) high
      {"", 10, M::WordWrap, kNoLimit, {0, 12}},
      {"a\nbcd", 10, M::WordWrap, kNoLimit, {18, 24}},
      {"a\n", 10, M::WordWrap, kNoLimit, {6, 24}},
      {"h\xC3\xA9llo \xE2\x86\x92", 10, M::WordWrap, kNoLimit, {42, 12}},  // 7 code points
      {"\xF0\x9F\x98\x80", 10, M::WordWrap, kNoLimit, {6, 12}},
      {"\xFF\xFE", 10, M::WordWrap, kNoLimit, {12, 12}},  // stray bytes count one each
      {"hello world", 10, M::WordWrap, 48, {30, 24}},
      {"hello world", 10, M::CharWrap, 48, {48, 24}},
      {"abcdefghij", 10, M::WordWrap, 24, {24, 36}},
      {"ab", 10, M::WordWrap, 0, {6, 24}},  // at least one glyph a line
      {"hello world", 10, M::TruncateTail, 30, {30, 12}},
      {"hello world", 10, M::Clip, 30, {30, 12}},
      {"hi", 10, M::Clip, 30, {12, 12}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(measureText(c.text, sized(c.size, c.mode), c.maxWidth), c.expected)
        << c.text << " in " << c.maxWidth;
}

TEST(TextTest, LinesWrapAndTruncateByMode) {
  using M = LineBreakMode;
  using Lines = std::vector<std::string>;
  // At size 10, 30 holds five glyphs, so truncation keeps four letters and the ellipsis, cut from
  // the end, front or middle by mode; each hard-newline line is truncated on its own.
  struct Case {
    const char* text;
    M mode;
    double maxWidth;
    Lines expected;
  } cases[] = {
      {"hello big world", M::WordWrap, 48, {"hello", "big", "world"}},
      {"abcd efgh", M::WordWrap, 24, {"abcd", "efgh"}},  // the space at the limit breaks
      {"a   b", M::WordWrap, 12, {"a", "b"}},
      {"hello world", M::CharWrap, 48, {"hello wo", "rld"}},
      {"hello world", M::TruncateTail, 30, {"hell\u2026"}},
      {"hello world", M::TruncateHead, 30, {"\u2026orld"}},
      {"hello world", M::TruncateMiddle, 30, {"he\u2026ld"}},
      {"hello\nworld", M::TruncateTail, 24, {"hel\u2026", "wor\u2026"}},
      {"short", M::TruncateTail, 30, {"short"}},
      {"", M::WordWrap, 30, {""}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(layoutLines(c.text, sized(10, c.mode), c.maxWidth), c.expected) << c.text;
}

TEST(TextTest, DrawingStaysInItsRectAndAligns) {
  struct Case {
    TextAlignment alignment;
    int minX, maxX;  // where ink may be: the measured box, a pixel of slack
  } cases[] = {
      {TextAlignment::Left, 0, 32},
      {TextAlignment::Center, 34, 67},
      {TextAlignment::Right, 69, 100},
  };
  // "Hello" measures 30 × 12; centred in 100 it starts at 35 and right-aligned at 70, and the
  // bounds allow a pixel of slack either side.
  for (const Case& k : cases) {
    Bitmap b(100, 20);
    Context c(b);
    TextAttributes attrs = sized(10);
    attrs.alignment = k.alignment;
    attrs.color = testing::kRed;
    c.drawText("Hello", attrs, {0, 0, 100, 20});
    EXPECT_GT(testing::inkCount(b), 20);
    EXPECT_FALSE(testing::inkOutside(b, k.minX, 0, k.maxX, 12)) << int(k.alignment);
  }
}

TEST(TextTest, GlyphsSitAtTheirFontsAdvancesNotInCells) {
  // Set as the canvas sets a line in the same face: pen by pen, unkerned.
  TextAttributes attrs = sized(20);
  auto font = Font::withName("DejaVuSans", 20);
  ASSERT_TRUE(font);
  for (const char* text : {"iiii", "mmmm", "Wil"}) {
    Bitmap kit(160, 30), canvas(160, 30);
    Context(kit).drawText(text, attrs, {0, 0, 160, 30});
    Context c(canvas);
    c.drawGlyphs(*font, text, {0, 19});
    // Only the leftmost and rightmost ink columns are compared, within a pixel, so antialiasing
    // differences between the two paths do not matter.
    std::pair<int, int> drawn = testing::inkColumns(kit), expected = testing::inkColumns(canvas);
    EXPECT_NEAR(drawn.first, expected.first, 1) << text;
    EXPECT_NEAR(drawn.second, expected.second, 1) << text;
  }
  // Kerning pulls V under A, so the pair ends left of the letters set apart.
  Bitmap kerned(160, 30), apart(160, 30);
  Context(kerned).drawText("AVAV", attrs, {0, 0, 160, 30});
  Context(apart).drawGlyphs(*font, "AVAV", {0, 20});
  // drawText's right edge must be more than 2 pixels left of the unkerned glyphs' right edge.
  EXPECT_LT(testing::inkColumns(kerned).second, testing::inkColumns(apart).second - 2);
}

TEST(TextTest, ALineTooWideForItsRectangleIsNarrowedNotCut) {
  // Hyphens, then a bar: the bar is the last thing on the line, and tall.
  Bitmap b(40, 30);
  // The eight glyphs at size 20 are wider than 40 in Clip mode; a bar at least 12 rows tall in
  // columns 30 to 39 shows the line was narrowed to fit, not cut before the bar.
  Context(b).drawText("-------|", sized(20, LineBreakMode::Clip), {0, 0, 40, 30});
  int tallest = 0;
  for (int x = 30; x < 40; ++x) {
    int rows = 0;
    for (int y = 0; y < 30; ++y) rows += b.pixel(x, y).alpha > 0.25;
    tallest = std::max(tallest, rows);
  }
  EXPECT_GE(tallest, 12);
}

TEST(TextTest, DrawingIsUprightWhicheverWayYRuns) {
  TextAttributes attrs = sized(12);
  attrs.weight = FontWeight::Bold;
  attrs.underline = true;
  Bitmap down(60, 40), up(60, 40);
  {
    Context c(down);
    c.drawText("Tg\nL", attrs, {5, 3, 50, 34});
  }
  {
    Context c(up);
    // flip(40) makes y run upward over the 40-row bitmap; the text must still come out identical
    // to the unflipped drawing, underline included.
    c.flip(40);
    c.drawText("Tg\nL", attrs, {5, 3, 50, 34});  // visually from y 3 to 37 as well
  }
  EXPECT_GT(testing::inkCount(down), 30);
  EXPECT_EQ(up, down);
}

}  // namespace
}  // namespace gfx
