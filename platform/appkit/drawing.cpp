/*
 * Converts the kit's fonts, colours and attributed strings into graphics text attributes.
 * Measuring and drawing use only the attributes at index 0. Two fixed palettes serve light and
 * dark appearance, and a view's effective appearance picks between them. `leadingNumber` scans a
 * string's numeric prefix by hand and hands only that span to strtod.
 */
#include "platform/appkit/drawing.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/appkit/appearance.h"
#include "platform/appkit/view.h"

namespace appkit {

// Both palettes are function statics built on the first call, so the returned references stay
// valid for the rest of the program.
const SystemColors& systemColors(bool dark) {
  static const SystemColors bright{gfx::Color::fromWhite255(0, 0.85),   gfx::Color::fromWhite255(0, 0.5),
                                   gfx::Color::fromWhite255(255),       gfx::Color::fromWhite255(200),
                                   gfx::Color::fromWhite255(255),       gfx::Color::fromRGB255(0, 122, 255),
                                   gfx::Color::fromRGB255(179, 215, 255)};
  static const SystemColors darkColors{gfx::Color::fromWhite255(255, 0.85), gfx::Color::fromWhite255(255, 0.55),
                                       gfx::Color::fromWhite255(80),        gfx::Color::fromWhite255(100),
                                       gfx::Color::fromWhite255(30),        gfx::Color::fromRGB255(10, 132, 255),
                                       gfx::Color::fromRGB255(63, 99, 139)};
  return dark ? darkColors : bright;
}

const SystemColors& systemColors(const NSView& view) {
  auto appearance = view.effectiveAppearance();
  // A view with no effective appearance gets the bright palette.
  return systemColors(appearance && appearance->isDark());
}

namespace {
gfx::TextAlignment alignmentOf(NSTextAlignment a) {
  switch (a) {
    case NSTextAlignment::Center: return gfx::TextAlignment::Center;
    case NSTextAlignment::Right: return gfx::TextAlignment::Right;
    // Every alignment other than Center and Right draws left aligned.
    default: return gfx::TextAlignment::Left;
  }
}

gfx::FontWeight weightOf(NSFont::Weight w) {
  switch (w) {
    case NSFont::Weight::Medium: return gfx::FontWeight::Medium;
    case NSFont::Weight::Semibold: return gfx::FontWeight::Semibold;
    case NSFont::Weight::Bold: return gfx::FontWeight::Bold;
    // Any weight other than the three listed maps to Regular.
    default: return gfx::FontWeight::Regular;
  }
}
}  // namespace

gfx::TextAttributes textAttributes(const NSFont& font, const gfx::Color& color, NSTextAlignment alignment,
                                   gfx::LineBreakMode lineBreak) {
  gfx::TextAttributes a;
  // "System" or an empty name leaves the font name at the graphics default.
  if (font.fontName != "System" && !font.fontName.empty()) a.fontName = font.fontName;
  a.size = font.pointSize;
  a.weight = weightOf(font.effectiveWeight());
  a.color = color;
  a.alignment = alignmentOf(alignment);
  a.lineBreak = lineBreak;
  return a;
}

gfx::TextAttributes textAttributes(const TextAttributes& attributes, const gfx::Color& defaultColor,
                                   gfx::LineBreakMode lineBreak) {
  // A missing foreground colour takes the caller's default, and `truncatesTail` overrides whatever
  // line break mode was passed.
  auto a = textAttributes(attributes.font, attributes.foregroundColor.value_or(defaultColor), attributes.alignment,
                          attributes.truncatesTail ? gfx::LineBreakMode::TruncateTail : lineBreak);
  // Bold only raises the weight: Medium or Semibold becomes Bold, and anything at or above Bold is
  // kept.
  if (attributes.bold && a.weight < gfx::FontWeight::Bold) a.weight = gfx::FontWeight::Bold;
  a.italic = attributes.italic;
  a.underline = attributes.underline;
  return a;
}

gfx::Size measureAttributedString(const NSAttributedString& text, double maxWidth) {
  // The colour is a placeholder here because it has no effect on the measured size.
  auto attrs = textAttributes(text.attributesAtIndex(0), gfx::Color::black());
  return gfx::measureText(text.string(), attrs, maxWidth);
}

void drawAttributedString(gfx::Context& context, const NSAttributedString& text, const gfx::Rect& rect,
                          const gfx::Color& defaultColor, gfx::LineBreakMode lineBreak) {
  // Empty text returns before reading attributes at index 0.
  if (text.length() == 0) return;
  auto first = text.attributesAtIndex(0);
  // The background fills the whole rect, not just the text's extent, and is skipped when fully
  // transparent.
  if (first.backgroundColor && first.backgroundColor->alpha > 0) {
    context.setFillColor(*first.backgroundColor);
    context.fillRect(rect);
  }
  context.drawText(text.string(), textAttributes(first, defaultColor, lineBreak), rect);
}

double leadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  // Recorded after the blanks so the sign is part of the parsed span.
  std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  // A sign or dot without digits yields 0, e.g. "-." or "+x".
  if (digits == 0) return 0;
  // An exponent is taken only when digits follow it: "1e" stops before the e and gives 1, while "
  // -3.5e2x" gives -350.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t e = i + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    if (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e]))) {
      while (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e]))) ++e;
      i = e;
    }
  }
  // strtod sees only the scanned span, so forms it would otherwise accept are cut short: "0x1A"
  // parses as "0" and gives 0.
  return std::strtod(std::string(text.substr(start, i - start)).c_str(), nullptr);
}

}  // namespace appkit
