/*
 * A text layer's style and style runs are stored as encoded dictionaries in the layer's attributes
 * and decoded afresh on every read. Setters read the whole style, change one field and write it
 * back, then re-fit auto-width layers. Layout splits the possibly case-transformed string into
 * UTF-8 characters and gives each its style, runs over the layer's style. Each character is
 * measured through a per-call metrics cache, and lines break at newlines and, at a fixed width, at
 * spaces. Measuring and drawing share that layout. Measuring keeps the fixed measure when no style
 * has an installed font.
 */
#include "platform/sketch/text_layer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "platform/graphics/context.h"
#include "platform/sketch/layer_attributes.h"

namespace sketch {

namespace {

using attributes::flag;
using attributes::number;

// Decorations, transform and list marker are written only when set, and decodeStyle reads their
// absence as off, zero or empty, so a style survives an encode and decode round trip unchanged.
rt::Value encodeStyle(const TextStyle& s) {
  rt::Value v = rt::Value::dictOf({{"fontName", s.fontName},
                                   {"fontSize", s.fontSize},
                                   {"color", attributes::encodeColor(s.color)},
                                   {"kerning", s.kerning},
                                   {"lineHeight", s.lineHeight},
                                   {"alignment", std::int64_t(s.alignment)}});
  if (s.underline) v.set("underline", true);
  if (s.strikethrough) v.set("strikethrough", true);
  if (s.textTransform) v.set("textTransform", std::int64_t(s.textTransform));
  if (!s.listMarkerFormat.empty()) v.set("listMarkerFormat", s.listMarkerFormat);
  return v;
}

// A non-dictionary value yields the default style. fontSize and colour fall back to TextStyle's
// defaults when missing, and a fontName that is not a string keeps the default name.
TextStyle decodeStyle(const rt::Value& v) {
  TextStyle s;
  if (!v.isDictionary()) return s;
  if (v["fontName"].isString()) s.fontName = v["fontName"].string();
  s.fontSize = number(v["fontSize"], s.fontSize);
  s.color = attributes::decodeColor(v["color"], s.color);
  s.kerning = number(v["kerning"]);
  s.lineHeight = number(v["lineHeight"]);
  s.alignment = int(number(v["alignment"]));
  s.underline = flag(v["underline"]);
  s.strikethrough = flag(v["strikethrough"]);
  s.textTransform = int(number(v["textTransform"]));
  if (v["listMarkerFormat"].isString()) s.listMarkerFormat = v["listMarkerFormat"].string();
  return s;
}

// Lengths follow UTF-8 lead bytes. For example, "é" is 0xC3 0xA9, and 0xC3 >> 5 is 6, so it is
// taken as one two-byte character. A continuation or invalid lead byte, or a sequence cut short by
// the end of the text, is taken as a single byte, so the loop always advances.
std::vector<std::string> characters(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    if (i + length > text.size()) length = 1;
    out.emplace_back(text.substr(i, length));
    i += length;
  }
  return out;
}

// Only auto-width layers are re-fitted; other behaviours keep their frame when the text or style
// changes.
void changed(MSTextLayer& layer) {
  if (layer.textBehaviour() == static_cast<int>(TextBehaviour::AutoWidth)) layer.adjustFrameToFit();
}

template <class F>
void editStyle(MSTextLayer& layer, F edit) {
  TextStyle style = textStyle(layer);
  edit(style);
  setTextStyle(layer, style);
}

// The style of every character: the runs over the layer's style.
std::vector<TextStyle> styleOfEachCharacter(const MSTextLayer& layer, std::size_t count) {
  // Every character starts with the layer's style. Later runs overwrite earlier ones where they
  // overlap, and indices at or past count are ignored. Example: count 5 and run {3, 4} restyle
  // characters 3 and 4 only.
  std::vector<TextStyle> styles(count, textStyle(layer));
  for (const auto& run : styleRuns(layer))
    for (std::size_t i = run.location; i < std::min(count, run.location + run.length); ++i) styles[i] = run.style;
  return styles;
}

// Case is changed byte by byte with std::toupper and std::tolower. Any other transform value
// leaves the text as it is.
std::string transformed(std::string text, int transform) {
  if (transform == 1)
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (transform == 2)
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Metrics of one style: its installed font, or the fixed measure with the
// stand-in face for drawing.
struct Metrics {
  std::optional<gfx::Font> font;
  bool installed = false;
  double lineHeight = 0;
  double ascent = 0, descent = 0;
  // Without an installed font every character gets the same fixed width, whatever the character
  // and kerning.
  double width(const std::string& character, double kern) const {
    return installed ? font->width(character, kern) : MSTextLayer::kGlyphWidth;
  }
};

// Entries are keyed by font name and size only. A style's explicit line height is laid over a copy
// at each lookup, so styles differing only in line height share one font lookup.
class MetricsCache {
 public:
  const Metrics& of(const TextStyle& style) {
    auto key = std::make_pair(style.fontName, style.fontSize);
    auto found = cache_.find(key);
    if (found != cache_.end()) return withLineHeight(found->second, style);
    Metrics m;
    m.font = fontForStyle(style);
    m.installed = m.font.has_value();
    // The fallback face is loaded only so there is something to draw with. It is loaded at size 12
    // when the style's size is not positive.
    if (!m.font) m.font = gfx::Font::withName("DejaVu Sans", style.fontSize > 0 ? style.fontSize : 12);
    // If even the fallback face is missing, ascent and descent come from the style's size.
    // Example: size 10 gives 8 and 2.
    m.ascent = m.font ? m.font->ascent() : style.fontSize * 0.8;
    m.descent = m.font ? m.font->descent() : style.fontSize * 0.2;
    m.lineHeight = m.installed ? m.font->defaultLineHeight() : MSTextLayer::kLineHeight;
    return withLineHeight(cache_.emplace(key, m).first->second, style);
  }

 private:
  const Metrics& withLineHeight(const Metrics& m, const TextStyle& style) {
    // A line height of zero or less means automatic, so the cached entry is answered as it is.
    // Otherwise the answer is scratch_, which the next lookup overwrites, so callers must use the
    // reference before calling of() again.
    if (style.lineHeight <= 0) return m;
    scratch_ = m;
    scratch_.lineHeight = style.lineHeight;
    return scratch_;
  }
  std::map<std::pair<std::string, double>, Metrics> cache_;
  Metrics scratch_;
};

}  // namespace

// The style is decoded from the attributes on every call; nothing is cached on the layer.
TextStyle textStyle(const MSTextLayer& layer) { return decodeStyle(attributes::get(layer, "textStyle")); }
void setTextStyle(MSTextLayer& layer, const TextStyle& style) {
  attributes::set(layer, "textStyle", encodeStyle(style));
  changed(layer);
}

std::string fontPostscriptName(const MSTextLayer& layer) { return textStyle(layer).fontName; }
double fontSize(const MSTextLayer& layer) { return textStyle(layer).fontSize; }
void setFont(MSTextLayer& layer, const std::string& name, double size) {
  editStyle(layer, [&](TextStyle& s) { s.fontName = name, s.fontSize = size; });
}
gfx::Color textColor(const MSTextLayer& layer) { return textStyle(layer).color; }
void setTextColor(MSTextLayer& layer, const gfx::Color& color) { editStyle(layer, [&](TextStyle& s) { s.color = color; }); }
double kerning(const MSTextLayer& layer) { return textStyle(layer).kerning; }
void setKerning(MSTextLayer& layer, double value) { editStyle(layer, [&](TextStyle& s) { s.kerning = value; }); }
double lineHeight(const MSTextLayer& layer) { return textStyle(layer).lineHeight; }
void setLineHeight(MSTextLayer& layer, double value) { editStyle(layer, [&](TextStyle& s) { s.lineHeight = value; }); }
int textAlignment(const MSTextLayer& layer) { return textStyle(layer).alignment; }
void setTextAlignment(MSTextLayer& layer, int value) { editStyle(layer, [&](TextStyle& s) { s.alignment = value; }); }

// NSUnderline and NSStrikethrough are always present, as 0 or 1. The paragraph style appears only
// when a list marker is set.
rt::Value styleAttributes(const MSTextLayer& layer) {
  TextStyle s = textStyle(layer);
  rt::Value v = rt::Value::dictOf({{"NSUnderline", std::int64_t(s.underline)},
                                   {"NSStrikethrough", std::int64_t(s.strikethrough)}});
  if (!s.listMarkerFormat.empty())
    v.set("NSParagraphStyle",
          rt::Value::dictOf({{"alignment", std::int64_t(s.alignment)},
                             {"textLists", rt::Value::Array{rt::Value::dictOf({{"markerFormat", s.listMarkerFormat}})}}}));
  if (s.textTransform) v.set("MSAttributedStringTextTransformAttribute", std::int64_t(s.textTransform));
  return v;
}

std::vector<TextRun> styleRuns(const MSTextLayer& layer) {
  std::vector<TextRun> runs;
  const rt::Value list = attributes::get(layer, "textRuns");
  if (list.isArray())
    for (const auto& r : list.array())
      runs.push_back({std::size_t(std::max(0.0, number(r["location"]))), std::size_t(std::max(0.0, number(r["length"]))),
                      decodeStyle(r["style"])});
  return runs;
}

void setStyleRuns(MSTextLayer& layer, const std::vector<TextRun>& runs) {
  rt::Value list = rt::Value::Array{};
  for (const auto& r : runs)
    list.mutableArray().push_back(rt::Value::dictOf({{"location", std::int64_t(r.location)},
                                                     {"length", std::int64_t(r.length)},
                                                     {"style", encodeStyle(r.style)}}));
  // An empty list removes the attribute with a null Value instead of storing an empty array.
  attributes::set(layer, "textRuns", runs.empty() ? rt::Value() : list);
  changed(layer);
}

// Locations count characters, not bytes. Example: "abc" with a single run {1, 1, bold} gives {0,
// 1, base}, {1, 1, bold}, {2, 1, base}.
AttributedString attributedStringValue(const MSTextLayer& layer) {
  AttributedString out;
  out.string = layer.stringValue();
  auto count = characters(out.string).size();
  auto styles = styleOfEachCharacter(layer, count);
  for (std::size_t i = 0; i < count; ++i) {
    if (!out.runs.empty() && out.runs.back().style == styles[i])
      ++out.runs.back().length;
    else
      out.runs.push_back({i, 1, styles[i]});
  }
  return out;
}

// NSKern, NSUnderline and NSStrikethrough appear only when set. The line height is written as both
// the maximum and the minimum, and is 0 when automatic.
rt::Value AttributedString::treeAsDictionary() const {
  rt::Value list = rt::Value::Array{};
  for (const auto& run : runs) {
    const TextStyle& s = run.style;
    rt::Value entry = rt::Value::dictOf(
        {{"location", std::int64_t(run.location)},
         {"length", std::int64_t(run.length)},
         {"NSFont", rt::Value::dictOf({{"name", s.fontName}, {"pointSize", s.fontSize}})},
         {"MSAttributedStringColorAttribute", attributes::encodeColor(s.color)},
         {"NSParagraphStyle", rt::Value::dictOf({{"alignment", std::int64_t(s.alignment)},
                                                 {"maximumLineHeight", s.lineHeight},
                                                 {"minimumLineHeight", s.lineHeight}})}});
    if (s.kerning != 0) entry.set("NSKern", s.kerning);
    if (s.underline) entry.set("NSUnderline", std::int64_t(1));
    if (s.strikethrough) entry.set("NSStrikethrough", std::int64_t(1));
    list.mutableArray().push_back(std::move(entry));
  }
  return rt::Value::dictOf({{"string", string}, {"attributes", list}});
}

// The range is clipped to the string's character count, so a location past the end gives an empty
// string.
std::string AttributedString::substring(std::size_t location, std::size_t length) const {
  auto chars = characters(string);
  std::string out;
  for (std::size_t i = location; i < std::min(chars.size(), location + length); ++i) out += chars[i];
  return out;
}

std::optional<gfx::Font> fontForStyle(const TextStyle& style) { return gfx::Font::withName(style.fontName, style.fontSize); }

std::vector<TextLine> layoutText(const MSTextLayer& layer, double fixedWidth) {
  TextStyle base = textStyle(layer);
  // The case transform is applied before the split, so layout measures and draws the transformed
  // characters.
  auto chars = characters(transformed(layer.stringValue(), base.textTransform));
  auto styles = styleOfEachCharacter(layer, chars.size());
  MetricsCache metrics;

  std::vector<TextLine> lines;
  struct Item {
    std::size_t index;
    double width;
  };
  // A line's height is the largest line height among its styles. The baseline centres the tallest
  // ascent plus descent in that height. Example: height 20 with ascent 12 and descent 4 gives a
  // baseline of (20 - 16) / 2 + 12 = 14. An empty line takes the layer's style, so blank lines
  // still have height.
  auto finish = [&](const std::vector<Item>& items) {
    TextLine line;
    double ascent = 0, bestHeight = 0;
    auto consider = [&](const TextStyle& style) {
      const Metrics& m = metrics.of(style);
      line.height = std::max(line.height, m.lineHeight);
      if (m.ascent + m.descent > bestHeight) bestHeight = m.ascent + m.descent, ascent = m.ascent;
    };
    if (items.empty()) consider(base);
    double x = 0;
    for (const Item& item : items) {
      const TextStyle& style = styles[item.index];
      consider(style);
      if (line.segments.empty() || !(line.segments.back().style == style))
        line.segments.push_back({"", style, x, 0});
      line.segments.back().text += chars[item.index];
      line.segments.back().width += item.width;
      x += item.width;
    }
    // Spaces that end a wrapped line take no room.
    line.width = x;
    line.baseline = (line.height - bestHeight) / 2 + ascent;
    line.top = lines.empty() ? 0 : lines.back().top + lines.back().height;
    lines.push_back(std::move(line));
  };

  std::vector<Item> current;
  double x = 0;
  // The loop runs one step past the end so the last line is finished. A newline ends a line
  // without joining it, so a trailing newline adds an empty last line.
  for (std::size_t i = 0; i <= chars.size(); ++i) {
    if (i == chars.size() || chars[i] == "\n") {
      finish(current);
      current.clear();
      x = 0;
      continue;
    }
    double w = metrics.of(styles[i]).width(chars[i], styles[i].kerning);
    // A break needs a positive width and a non-empty line, so one character wider than the width
    // still gets a line of its own. The 1e-9 tolerance absorbs rounding. A space never triggers a
    // break; it may overflow and is trimmed later.
    if (fixedWidth > 0 && !current.empty() && x + w > fixedWidth + 1e-9 && chars[i] != " ") {
      // Break after the last space of the line, else before this character.
      std::size_t cut = current.size();
      // The search stops above index 0, so a leading space is never a cut point. Without a space
      // the whole line is finished and this character starts the next one. Example: "ab cd" with
      // 10-wide characters and width 40 breaks at "d", leaving "ab" and "cd".
      for (std::size_t k = current.size(); k-- > 1;)
        if (chars[current[k].index] == " ") {
          cut = k + 1;
          break;
        }
      std::vector<Item> rest(current.begin() + long(cut), current.end());
      current.resize(cut);
      while (!current.empty() && chars[current.back().index] == " ") current.pop_back();
      finish(current);
      current = rest;
      x = 0;
      // The next line starts with the carried-over characters, so its width is rebuilt from them.
      for (const Item& item : current) x += item.width;
    }
    current.push_back({i, w});
    x += w;
  }
  return lines;
}

gfx::Size measureTextLayer(const MSTextLayer& layer, double fixedWidth) {
  // The fixed measure is kept only when neither the layer's style nor any run has an installed
  // font.
  bool anyInstalled = fontForStyle(textStyle(layer)).has_value();
  for (const auto& run : styleRuns(layer)) anyInstalled = anyInstalled || fontForStyle(run.style).has_value();
  if (!anyInstalled) return MSTextLayer::measure(layer.stringValue(), fixedWidth);
  gfx::Size size;
  for (const auto& line : layoutText(layer, fixedWidth)) {
    size.width = std::max(size.width, line.width);
    size.height += line.height;
  }
  // A fixed width is answered as given. Otherwise the widest line is rounded up. The summed line
  // heights are rounded up too; for example, 10.2 + 12.5 gives 23.
  size.width = fixedWidth > 0 ? fixedWidth : std::ceil(size.width);
  size.height = std::ceil(size.height);
  return size;
}

void drawTextLayer(gfx::Context& context, const MSTextLayer& layer, const gfx::Rect& frame) {
  // Only fixed-behaviour layers wrap to the frame's width; the others are laid out unwrapped.
  bool fixed = layer.textBehaviour() == static_cast<int>(TextBehaviour::Fixed);
  MetricsCache metrics;
  for (const auto& line : layoutText(layer, fixed ? frame.width : 0)) {
    // Tops only grow, so the first line starting at or below the frame's bottom ends the drawing.
    if (line.top >= frame.height) break;
    int alignment = line.segments.empty() ? textAlignment(layer) : line.segments.front().style.alignment;
    // Value 1 aligns right and value 2 centres; any other value, justified included, starts at the
    // left. Example: a 60-wide line centred in a 100-wide frame starts at 20.
    double left = alignment == 1 ? frame.width - line.width : alignment == 2 ? (frame.width - line.width) / 2 : 0;
    double baseline = frame.y + line.top + line.baseline;
    for (const auto& segment : line.segments) {
      const Metrics& m = metrics.of(segment.style);
      gfx::Context::State state(context);
      context.setFillColor(segment.style.color);
      double x = frame.x + left + segment.x;
      // The thickness is a fourteenth of the font size, at least 0.5. At size 14 it is 1, and the
      // underline sits 1.5 below the baseline.
      double thickness = std::max(segment.style.fontSize / 14, 0.5);
      if (segment.style.underline) context.fillRect({x, baseline + thickness * 1.5, segment.width, thickness});
      if (segment.style.strikethrough) context.fillRect({x, baseline - m.ascent * 0.3, segment.width, thickness});
      // Decorations are drawn even when no face could be loaded; only the glyphs are skipped.
      if (!m.font) continue;
      double drawn = m.font->width(segment.text, segment.style.kerning);
      // The glyphs are scaled horizontally by the laid-out width over the drawn width. Example: 30
      // laid out and 24 drawn gives a scale of 1.25. The drawn > 0 check keeps the division
      // defined.
      if (!m.installed && drawn > 0) {
        // Characters without an installed font keep the fixed measure's
        // places; the stand-in face is squeezed into them.
        context.translate(x, baseline);
        context.scale(segment.width / drawn, 1);
        context.drawGlyphs(*m.font, segment.text, {0, 0}, segment.style.kerning);
      } else {
        context.drawGlyphs(*m.font, segment.text, {x, baseline}, segment.style.kerning);
      }
    }
  }
}

}  // namespace sketch
