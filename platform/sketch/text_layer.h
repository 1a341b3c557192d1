#pragma once
// What a host text layer holds beyond its string: its style (font, size,
// colour, kerning, line height, alignment, decorations, transform, lists),
// the style runs of its attributed string, and the measure and layout that
// fit its frame and draw it.
//
// Contract:
// - The layer's style and runs travel in its attributes ("textStyle",
//   "textRuns"), so copies, files and tree descriptions carry them.
// - Ranges count characters (code points) of the string. A run covers a
//   range with a whole style; where no run lies, the layer's style holds.
//   Runs that no longer fit the string are cut to it.
// - Fonts come from the installed ones (gfx::Font); "System", and any name
//   nothing installed carries, has none. A text whose styles all lack an
//   installed font keeps the host stand-in's fixed measure (MSTextLayer);
//   otherwise every character is as wide as its font draws it (plus its
//   kerning) and every line as high as the highest line height on it (the
//   style's, else the font's default; the fixed measure's for characters
//   without a font). Fixed-width text wraps at the last space that fits.
// - Setters of the style re-measure an auto-width layer as
//   `setStringValue` does (MSTextLayer::adjustFrameToFit).
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "platform/sketch/layer.h"

namespace gfx {
class Context;
}

namespace sketch {

// The host's text alignment: 0 left, 1 right, 2 centre, 3 justified.
enum class TextAlignment : int { Left = 0, Right = 1, Center = 2, Justified = 3 };

struct TextStyle {
  std::string fontName = "Helvetica";  // PostScript name
  double fontSize = 12;
  gfx::Color color = gfx::Color::black();
  double kerning = 0;
  double lineHeight = 0;  // 0: the font's default
  int alignment = 0;
  bool underline = false;
  bool strikethrough = false;
  int textTransform = 0;        // 0 none, 1 upper case, 2 lower case (whole layer)
  std::string listMarkerFormat;  // "{disc}", "{decimal}." or none (whole layer)
  bool operator==(const TextStyle&) const = default;
};

struct TextRun {
  std::size_t location = 0;
  std::size_t length = 0;
  TextStyle style;
  bool operator==(const TextRun&) const = default;
};

TextStyle textStyle(const MSTextLayer& layer);
void setTextStyle(MSTextLayer& layer, const TextStyle& style);
// Shorthands on the layer's style.
std::string fontPostscriptName(const MSTextLayer& layer);
double fontSize(const MSTextLayer& layer);
void setFont(MSTextLayer& layer, const std::string& postscriptName, double size);
gfx::Color textColor(const MSTextLayer& layer);
void setTextColor(MSTextLayer& layer, const gfx::Color& color);
double kerning(const MSTextLayer& layer);
void setKerning(MSTextLayer& layer, double kerning);
double lineHeight(const MSTextLayer& layer);  // 0: automatic
void setLineHeight(MSTextLayer& layer, double lineHeight);
int textAlignment(const MSTextLayer& layer);
void setTextAlignment(MSTextLayer& layer, int alignment);

// The style as the host's attribute dictionary of the whole text:
// "NSUnderline" and "NSStrikethrough" (1 when on), "NSParagraphStyle" with
// "textLists" ([{"markerFormat"}]) when a list marker is set,
// "MSAttributedStringTextTransformAttribute" when a transform is set.
rt::Value styleAttributes(const MSTextLayer& layer);

// Runs as set (empty: the layer's style over the whole text).
std::vector<TextRun> styleRuns(const MSTextLayer& layer);
void setStyleRuns(MSTextLayer& layer, const std::vector<TextRun>& runs);

// The attributed string: the text and runs that cover it without gaps,
// in order, neighbours with equal styles merged.
struct AttributedString {
  std::string string;
  std::vector<TextRun> runs;
  // {"string", "attributes": [{"location", "length", "NSFont": {"name",
  // "pointSize"}, "MSAttributedStringColorAttribute": colour, "NSKern",
  // "NSUnderline", "NSStrikethrough", "NSParagraphStyle": {"alignment",
  // "maximumLineHeight", "minimumLineHeight"}}]} — the host's tree form.
  rt::Value treeAsDictionary() const;
  // The characters [location, location + length).
  std::string substring(std::size_t location, std::size_t length) const;
};
AttributedString attributedStringValue(const MSTextLayer& layer);

// The installed font of a style, if any.
std::optional<gfx::Font> fontForStyle(const TextStyle& style);

// The layer's text laid out in its frame's width (fixed width) or free
// (auto width): what the measure and the renderer share.
struct TextLine {
  struct Segment {
    std::string text;
    TextStyle style;
    double x = 0;  // from the line's left
    double width = 0;
  };
  std::vector<Segment> segments;
  double top = 0;
  double height = 0;
  double baseline = 0;  // from the line's top
  double width = 0;
};
std::vector<TextLine> layoutText(const MSTextLayer& layer, double fixedWidth = 0);
gfx::Size measureTextLayer(const MSTextLayer& layer, double fixedWidth = 0);
// Draws the layer's lines into `frame` (the context in the frame's space).
void drawTextLayer(gfx::Context& context, const MSTextLayer& layer, const gfx::Rect& frame);

}  // namespace sketch
