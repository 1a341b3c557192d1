#pragma once
// Text attributes and the text measure that every layout uses.
//
// Contract: `measureText` never asks the installed fonts, so a layout is
// the same on every machine: a code point is size × 0.6 wide, a line is
// ceil(size × 1.2) high. Lines end at "\n" (a trailing one starts an empty
// line); wrapping modes then break lines longer than `maxWidth`, at the last
// space that fits when word wrapping, else after the last character that
// fits (always at least one per line). Clipping and truncating modes never
// wrap: their width is at most `maxWidth`. Empty text is 0 wide and one line
// high, so an empty field keeps its height. Drawing (Context::drawText) breaks
// lines by this same measure, then sets each line's glyphs at the font's
// own advances.
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"

namespace gfx {

enum class TextAlignment { Left, Center, Right };
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };
enum class FontWeight { Regular, Medium, Semibold, Bold };

struct TextAttributes {
  std::string fontName = "DejaVu Sans";
  double size = 13;
  FontWeight weight = FontWeight::Regular;
  bool italic = false;
  bool underline = false;
  Color color = Color::black();
  TextAlignment alignment = TextAlignment::Left;
  LineBreakMode lineBreak = LineBreakMode::WordWrap;

  bool bold() const { return weight >= FontWeight::Semibold; }
  bool operator==(const TextAttributes&) const = default;
};

constexpr double kGlyphWidthPerPoint = 0.6;
inline double glyphWidth(double size) { return size * kGlyphWidthPerPoint; }
inline double lineHeight(double size) { return std::ceil(size * 1.2); }

// The width of `text` in code points × glyph width (one line, no breaks).
double textWidth(std::string_view text, double size);

// The lines as they are drawn within `maxWidth`: wrapped, or truncated with
// "…" by the mode (clipped lines are kept whole; the drawing clips them).
std::vector<std::string> layoutLines(std::string_view text, const TextAttributes& attrs,
                                     double maxWidth = std::numeric_limits<double>::infinity());

Size measureText(std::string_view text, const TextAttributes& attrs,
                 double maxWidth = std::numeric_limits<double>::infinity());

}  // namespace gfx
