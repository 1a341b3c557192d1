#pragma once
// Shared drawing pieces of the kit's views: system colours by appearance,
// fonts and attributed text turned into the graphics context's text
// attributes.
#include <memory>
#include <string_view>

#include "platform/appkit/attributed_string.h"
#include "platform/graphics/context.h"
#include "platform/graphics/text.h"

namespace appkit {

class NSView;
class NSAttributedString;

// The standard colours a view draws with when nobody set its own.
struct SystemColors {
  gfx::Color label;
  gfx::Color secondaryLabel;
  gfx::Color controlBackground;
  gfx::Color controlBorder;
  gfx::Color textBackground;
  gfx::Color accent;
  gfx::Color selectedText;
};
const SystemColors& systemColors(bool dark);
const SystemColors& systemColors(const NSView& view);  // by its effective appearance

gfx::TextAttributes textAttributes(const NSFont& font, const gfx::Color& color,
                                   NSTextAlignment alignment = NSTextAlignment::Left,
                                   gfx::LineBreakMode lineBreak = gfx::LineBreakMode::WordWrap);
gfx::TextAttributes textAttributes(const TextAttributes& attributes, const gfx::Color& defaultColor,
                                   gfx::LineBreakMode lineBreak = gfx::LineBreakMode::WordWrap);

// The size the text takes (the first run's attributes set the font).
gfx::Size measureAttributedString(const NSAttributedString& text, double maxWidth);
// Draws the text from the top of `rect` with the first run's attributes;
// runs with their own colour or underline keep them.
void drawAttributedString(gfx::Context& context, const NSAttributedString& text, const gfx::Rect& rect,
                          const gfx::Color& defaultColor, gfx::LineBreakMode lineBreak = gfx::LineBreakMode::WordWrap);

// Leading number of a text as NSString reads it: blanks skipped, optional
// sign, digits with an optional fraction and exponent; 0 when none.
double leadingNumber(std::string_view text);

}  // namespace appkit
