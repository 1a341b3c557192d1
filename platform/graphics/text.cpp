/*
 * Lays text out by a fixed width per code point. The text is cut at newlines and each piece is
 * split into UTF-8 code points. The line-break mode then wraps the piece at words or characters,
 * keeps it whole to be clipped, or truncates it with an ellipsis to the glyph count that fits.
 * measureText runs the same layout, taking the widest line for the width and the line count times
 * the line height for the height, so measured and drawn lines agree.
 */
#include "platform/graphics/text.h"

#include <algorithm>

namespace gfx {

namespace {

// The text split into code points (each a view of its UTF-8 bytes). A stray
// byte that starts no valid sequence counts as one, so broken text still
// measures.
std::vector<std::string_view> codePoints(std::string_view text) {
  std::vector<std::string_view> points;
  std::size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    // UTF-8 lead byte patterns: 0xxxxxxx is one byte, 110xxxxx two, 1110xxxx three, 11110xxx four;
    // a continuation byte or any other lead counts as one.
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    // A sequence cut off by the end of the text, or with a byte that is not 10xxxxxx, falls back
    // to its lead byte alone, so the following byte is read afresh.
    if (i + length > text.size()) length = 1;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) length = 1;
    points.push_back(text.substr(i, length));
    i += length;
  }
  return points;
}

using Points = std::vector<std::string_view>;

std::string join(Points::const_iterator begin, Points::const_iterator end) {
  std::string out;
  for (auto it = begin; it != end; ++it) out += *it;
  return out;
}

// How many glyphs fit in `width`; a tiny tolerance keeps 10 × 7.8 from
// fitting only 9 through rounding.
std::size_t glyphsThatFit(double width, double size) {
  // NaN fails this test too, so an unbounded or undefined width fits any number of glyphs.
  if (!(width < std::numeric_limits<double>::infinity())) return std::numeric_limits<std::size_t>::max();
  double g = glyphWidth(size);
  // A zero or negative size fits anything in a positive width; a width of zero or less fits
  // nothing, and wrap still puts one glyph per line.
  if (!(g > 0) || !(width > 0)) return width > 0 ? std::numeric_limits<std::size_t>::max() : 0;
  return static_cast<std::size_t>(std::floor(width / g + 1e-9));
}

void wrap(const Points& line, std::size_t perLine, bool atWords, std::vector<std::string>& out) {
  perLine = std::max<std::size_t>(1, perLine);
  std::size_t start = 0;
  while (line.size() - start > perLine) {
    std::size_t end = start + perLine, next = end;
    if (atWords) {
      // The last space at or before the limit ends the line; the spaces at
      // the break belong to no line.
      for (std::size_t i = end + 1; i-- > start + 1;) {
        if (line[i] == " ") {
          std::size_t first = i;
          while (first > start && line[first - 1] == " ") --first;
          if (first == start) break;
          end = first;
          next = i;
          while (next < line.size() && line[next] == " ") ++next;
          break;
        }
      }
    }
    out.push_back(join(line.begin() + start, line.begin() + end));
    start = next;
  }
  out.push_back(join(line.begin() + start, line.end()));
}

std::string truncate(const Points& line, std::size_t fit, LineBreakMode mode) {
  if (line.size() <= fit) return join(line.begin(), line.end());
  // One glyph goes to the ellipsis. Example: 8 points with fit 5 gives keep 4, so tail keeps the
  // first 4, head the last 4, and middle 2 + "…" + 2. A fit of 0 gives "…" alone.
  std::size_t keep = fit > 0 ? fit - 1 : 0;
  const std::string ellipsis = "\u2026";
  switch (mode) {
    case LineBreakMode::TruncateHead:
      return ellipsis + join(line.end() - keep, line.end());
    case LineBreakMode::TruncateMiddle:
      return join(line.begin(), line.begin() + (keep + 1) / 2) + ellipsis + join(line.end() - keep / 2, line.end());
    default:
      return join(line.begin(), line.begin() + keep) + ellipsis;
  }
}

}  // namespace

double textWidth(std::string_view text, double size) {
  return static_cast<double>(codePoints(text).size()) * glyphWidth(size);
}

std::vector<std::string> layoutLines(std::string_view text, const TextAttributes& attrs, double maxWidth) {
  if (std::isnan(maxWidth)) maxWidth = std::numeric_limits<double>::infinity();
  std::size_t fit = glyphsThatFit(maxWidth, attrs.size);
  std::vector<std::string> lines;
  for (std::size_t start = 0;;) {
    std::size_t stop = text.find('\n', start);
    // A trailing "\n" leaves start at the end, so the last piece is empty and adds an empty line;
    // empty text likewise yields one empty line.
    Points line = codePoints(text.substr(start, stop == std::string_view::npos ? std::string_view::npos : stop - start));
    switch (attrs.lineBreak) {
      case LineBreakMode::WordWrap:
      case LineBreakMode::CharWrap:
        wrap(line, fit, attrs.lineBreak == LineBreakMode::WordWrap, lines);
        break;
      case LineBreakMode::Clip:
        lines.push_back(join(line.begin(), line.end()));
        break;
      default:
        lines.push_back(truncate(line, fit, attrs.lineBreak));
    }
    if (stop == std::string_view::npos) break;
    start = stop + 1;
  }
  return lines;
}

Size measureText(std::string_view text, const TextAttributes& attrs, double maxWidth) {
  if (std::isnan(maxWidth)) maxWidth = std::numeric_limits<double>::infinity();
  std::vector<std::string> lines = layoutLines(text, attrs, maxWidth);
  double width = 0;
  for (const std::string& line : lines) width = std::max(width, textWidth(line, attrs.size));
  // Wrapped lines already hold no more than fit glyphs, apart from the one-glyph minimum. Clipped
  // lines and a lone ellipsis can be wider, so they are capped to the width, with a negative width
  // counting as 0.
  if (attrs.lineBreak != LineBreakMode::WordWrap && attrs.lineBreak != LineBreakMode::CharWrap)
    width = std::min(width, std::max(0.0, maxWidth));
  return {width, static_cast<double>(lines.size()) * lineHeight(attrs.size)};
}

}  // namespace gfx
