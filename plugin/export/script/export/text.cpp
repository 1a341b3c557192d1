/*
 * Turns a host text layer into a label dictionary for the model, writing over the common keys
 * already in the caller's dictionary. processTextLayer sets class, font, size, colour,
 * decorations, kerning, line height, text and alignment. It then corrects the frame for how the
 * text draws, measuring a fixed-width layer on a temporary registered copy, and last merges the
 * styled spans TPExport computes from the finished label. Font size, kerning and line height are
 * multiplied by the run's export_scale_factor.
 */
#include "plugin/export/script/export/text.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/sketch/export_host.h"
#include "platform/sketch/text_layer.h"
#include "plugin/export/export_text.h"
#include "plugin/export/script/export/color.h"
#include "plugin/export/script/export/predicates.h"
#include "plugin/export/script/export/utils.h"
#include "plugin/export/tp_export.h"
#include "plugin/foundation/string_utils.h"

namespace zelto::script {

using sketch::MSTextLayer;

namespace {

constexpr const char* kIsPasswordKey = "isPassword";

struct LabelFont {
  std::string name;  // as the model writes it; "System" when not installed
  double defaultLineHeight = 0;
};

// Private font names are normalised: the desk interface family becomes HelveticaNeue and a leading
// dot is dropped. When no font answers the lookup name the label uses "System"; if that also gives
// no font, defaultLineHeight stays 0, which matters only when the layer sets no line height of its
// own.
LabelFont labelFont(const MSTextLayer& layer) {
  LabelFont font{sketch::fontPostscriptName(layer)};
  double size = sketch::fontSize(layer);
  if (auto at = font.name.find(".HelveticaNeueDeskInterface"); at != std::string::npos)
    font.name.replace(at, std::string_view(".HelveticaNeueDeskInterface").size(), "HelveticaNeue");
  if (font.name.starts_with(".")) font.name.erase(0, 1);

  std::string lookup = font.name;
  if (lookup.starts_with(".")) lookup.erase(0, 1);
  // Only the lookup maps the bare family to its regular face; the written name keeps "SFUIText".
  if (lookup == "SFUIText") lookup = "SFUIText-Regular";
  if (!gfx::Font::withName(lookup, size)) {
    log("[textLayerData] Missing font '" + font.name + "', using system");
    font.name = "System";
  }
  if (auto installed = gfx::Font::withName(font.name, size))
    font.defaultLineHeight = installed->defaultLineHeight();
  else
    log("[textLayerData] nil NSFont:" + font.name);
  return font;
}

// The host's alignment (0 left, 1 right, 2 centre, 3 justified) as the
// model counts it (0 centre, 1 right, 2 left, 3 justified).
int labelAlignment(int sketchAlignment) {
  switch (sketchAlignment) {
    case 1: return 1;
    case 2: return 0;
    case 3: return 3;
    // Left (0) and any value outside 0 to 3 become 2, the model's left.
    default: return 2;
  }
}
// Model alignment values as labelAlignment returns them, used for the horizontal nudges below.
constexpr int kRight = 1;
constexpr int kCentre = 0;

// Line heights the platform gives text of these sizes when none is set.
double fallbackLineHeight(double size) {
  // Integer size bands only: 16 gives 19, while 0, 24 and above, or a fraction between bands such
  // as 14.5, give 0.
  if (size >= 1 && size <= 2) return size + 1;
  if (size >= 3 && size <= 14) return size + 2;
  if (size >= 15 && size <= 18) return size + 3;
  if (size >= 19 && size <= 23) return size + 4;
  return 0;
}

std::string transformed(std::string text, const rt::Value& transform) {
  // 1 upper-cases and 2 lower-cases byte by byte; any other number or a non-number leaves the text
  // as it is.
  int mode = transform.isNumber() ? int(transform.intValue()) : 0;
  if (mode == 1 || mode == 2)
    for (char& c : text) c = char(mode == 1 ? std::toupper(static_cast<unsigned char>(c)) : std::tolower(static_cast<unsigned char>(c)));
  return text;
}

struct Size {
  double width, height;
};

// The text measured at its natural width, on a registered copy that leaves
// the document again at once.
Size naturalSize(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& layer) {
  auto copy = sketch::duplicate(layer);
  // Registered so that removeAllClones can still take the copy out if this function never reaches
  // removeClone.
  registerClone(s, copy);
  auto text = std::static_pointer_cast<MSTextLayer>(copy);
  text->setTextBehaviour(static_cast<int>(sketch::TextBehaviour::AutoWidth));
  // The unchanged string is assigned again after the behaviour switch and before the frame is
  // read.
  text->setStringValue(text->stringValue());
  Size size{copy->frame().width, copy->frame().height};
  removeClone(s, copy);
  return size;
}

}  // namespace

Dict processTextLayer(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& layer, const Dict& dict) {
  if (!isText(layer)) return nullptr;
  auto text = std::static_pointer_cast<MSTextLayer>(layer);
  const double f = s.export_scale_factor;
  rt::Value& label = *dict;
  // Adds to a numeric key, counting a missing or non-number value as 0.
  auto move = [&](const char* key, double by) { label.set(key, numberOrZero(label[key]) + by); };

  label.set("model_class", "TDModelLabel");
  if (viewTypeOf(layer) == "TDModelTextView") {
    label.set("model_class", "TDModelTextView");
    label.set("isPassword", valueForKey(kIsPasswordKey, layer).boolValue());
    label.set("nativeBackground", false);
    double height = numberOrZero(label["height"]);
    // Text inputs get at least 30 output units of height, turned back into points by dividing by
    // the scale: with f = 2 the least height is 15, so a 10-high field becomes 15 and moves up
    // ceil(2.5) + 1 = 4.
    double least = std::ceil(30 / f);
    if (height < least) {
      label.set("height", least);
      move("y", -(std::ceil((least - height) / 2) + 1));
    }
  }

  LabelFont font = labelFont(*text);
  double size = sketch::fontSize(*text) * f;
  label.set("font", font.name);
  label.set("textSize", textSizeText(size));
  label.set("textColor", colorDictionary(sketch::textColor(*text)));

  rt::Value style = sketch::styleAttributes(*text);
  if (style.isDictionary()) {
    label.set("hasUnderline", style["NSUnderline"] == rt::Value(1));
    label.set("hasStrike", style["NSStrikethrough"] == rt::Value(1));
    const rt::Value& lists = style["NSParagraphStyle"]["textLists"];
    if (lists.size() > 0) {
      const rt::Value& marker = lists.at(0)["markerFormat"];
      label.set("hasBullets", marker == rt::Value("{disc}"));
      label.set("hasNumbers", marker == rt::Value("{decimal}."));
    }
  }

  double kern = sketch::kerning(*text) * f;
  label.set("kern", kern);
  double ownLineHeight = sketch::lineHeight(*text);
  double lineHeight = (ownLineHeight != 0 ? ownLineHeight : font.defaultLineHeight) * f;
  label.set("lineHeight", lineHeight);
  label.set("text", transformed(text->stringValue(), style["MSAttributedStringTextTransformAttribute"]));
  int alignment = labelAlignment(sketch::textAlignment(*text));
  label.set("alignment", alignment);
  label.set("color", clearColor());

  // A box shorter than the font size grows to it and moves up by the difference, keeping its
  // bottom edge: y 100, height 12, size 17 becomes y 95, height 17.
  if (numberOrZero(label["height"]) < size) {
    move("y", -(size - numberOrZero(label["height"])));
    label.set("height", size);
  }

  const double boxWidth = layer->frame().width * f;
  // Two extra units of width; right-aligned text moves left by both and centred text by one, which
  // keeps the right edge or the centre where it was.
  label.set("width", boxWidth + 2);
  if (alignment == kRight) move("x", -2);
  if (alignment == kCentre) move("x", -1);

  bool autoWidth = text->textBehaviour() == static_cast<int>(sketch::TextBehaviour::AutoWidth);
  label.set("isAutoWidth", autoWidth);
  if (autoWidth && kern != 0) move("width", kern);
  if (text->textBehaviour() == static_cast<int>(sketch::TextBehaviour::Fixed)) {
    Size natural = naturalSize(s, layer);
    double autoW = natural.width * f, autoH = natural.height * f;
    double width = boxWidth + kern;
    // Fixed text takes box plus one kern, unless its natural width is under box plus two kerns, in
    // which case it takes the larger of natural width and box plus one kern. With box 100 and kern
    // 1: natural 90 gives 101, natural 101.5 gives 101.5, natural 105 gives 101.
    if (autoW < boxWidth + 2 * kern) width = std::max(autoW, boxWidth + kern);
    // True when measuring the text unwrapped leaves its height unchanged.
    label.set("isMinWidth", autoH == layer->frame().height * f);
    label.set("width", width);
    // Half the extra width to the left, then 1 to the right, undoing the earlier shift of 1: width
    // 101 on box 100 moves +0.5, a net -0.5.
    if (alignment == kCentre) move("x", -(width - boxWidth) / 2 + 1);
  }

  // Reached only when neither the layer nor the font gave a line height.
  if (lineHeight == 0) label.set("lineHeight", fallbackLineHeight(size));

  rt::Value spans = TPExport::textLayerSpans(layer, label);
  if (spans["spans"].isArray()) label.set("spans", spans["spans"]);
  // A span line height, when present, overrides every value set above.
  if (!spans["lineHeight"].isNull()) label.set("lineHeight", spans["lineHeight"]);
  return dict;
}

}  // namespace zelto::script
