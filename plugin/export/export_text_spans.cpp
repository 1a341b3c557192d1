/*
 * Splits a text layer into styled spans for export. spanBounds takes the style change points from
 * the runs of the attributed string's tree. spanDict builds one span dictionary per range between
 * bounds, merging every overlapping run and removing keys that have no source or that match the
 * parent label. spansLineHeightCorrection then picks one line height for the label and strips it
 * from the spans that match. textLayerSpans reads the string once and runs these steps in that
 * order, each inside tpProtect.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>

#include "platform/graphics/font.h"
#include "platform/sketch/text_layer.h"
#include "plugin/export/export_text.h"
#include "plugin/export/tp_export.h"
#include "plugin/foundation/logging.h"
#include "plugin/model/span.h"
#include "plugin/foundation/string_utils.h"

namespace zelto {

namespace {

// Throws for any other layer type; every caller runs this inside tpProtect.
const sketch::MSTextLayer& textLayerOf(const std::shared_ptr<sketch::MSLayer>& layer) {
  auto text = std::dynamic_pointer_cast<sketch::MSTextLayer>(layer);
  if (!text) throw rt::Exception(rt::kInvalidArgumentException, "Not a text layer");
  return *text;
}

// The model keeps these numbers as floats: a double and its float are the
// same value here, or a span would repeat what its label already says.
bool sameValue(const rt::Value& a, const rt::Value& b) {
  // Bools are left to == so that true is not taken as equal to the number 1. For example, a stored
  // 1.1f and the double 1.1 compare equal once both are floats.
  if (a.isNumber() && b.isNumber() && !a.isBool() && !b.isBool())
    return static_cast<float>(a.doubleValue()) == static_cast<float>(b.doubleValue());
  return a == b;
}

// The paragraph style's alignment as the model counts it.
int spanAlignment(int paragraphAlignment) {
  // Swaps 0 and 2, keeps 1, and maps any other value to 3.
  switch (paragraphAlignment) {
    case 0: return 2;
    case 1: return 1;
    case 2: return 0;
    default: return 3;
  }
}

// Compares on the 0–255 scale, and a missing component reads as 0. For example, red 0.5 gives
// round(127.5)=128 and 0.501 gives round(127.755)=128, so the two are equal.
bool sameColorIn255ths(const rt::Value& a, const rt::Value& b) {
  for (const char* component : {"red", "green", "blue", "alpha"})
    if (std::round(numberOrZero(a[component]) * 255) != std::round(numberOrZero(b[component]) * 255)) return false;
  return true;
}

// The places where the text's style changes, its ends included, from the
// runs of its attributed string's tree.
std::vector<std::size_t> spanBounds(const sketch::AttributedString& attString, const rt::Value& tree) {
  // The end comes from the last run of attString, or is 0 with no runs. The set sorts and removes
  // duplicates: runs 0..5 and 5..12 give {0,5,12}.
  std::set<std::size_t> bounds{0, attString.runs.empty() ? 0 : attString.runs.back().location + attString.runs.back().length};
  for (const auto& run : tree["attributes"].array()) {
    auto location = static_cast<std::size_t>(numberOrZero(run["location"]));
    bounds.insert(location);
    bounds.insert(location + static_cast<std::size_t>(numberOrZero(run["length"])));
  }
  return std::vector<std::size_t>(bounds.begin(), bounds.end());
}

// The span model of one range of the text, given its tree.
rt::Value spanDict(TPExport::TextRange range, const sketch::AttributedString& attString, const rt::Value& tree,
                   const rt::Value& parentModelDict, int index) {
  auto span = TDModel::create<TDModelSpan>();
  span->variableID = "span" + std::to_string(index + 1);
  span->setText(attString.substring(range.location, range.length));
  // These two keys are always removed from the span.
  std::vector<std::string> dropped{"pSpacing", "linebreak"};

  rt::Value attributes = rt::Value::Dictionary{};
  // Merges the attributes of every run that overlaps the half-open range; when two runs share a
  // key, the later run's value wins.
  for (const auto& run : tree["attributes"].array()) {
    auto location = static_cast<std::size_t>(numberOrZero(run["location"]));
    auto end = location + static_cast<std::size_t>(numberOrZero(run["length"]));
    if (location >= range.location + range.length || end <= range.location) continue;
    for (const auto& [key, value] : run.dict()) attributes.set(key, value);
  }

  // The host's own color key wins over NSColor; a missing alpha means fully opaque.
  const rt::Value& color = attributes.contains("MSAttributedStringColorAttribute")
                               ? attributes["MSAttributedStringColorAttribute"]
                               : attributes["NSColor"];
  if (color.isDictionary())
    span->textColor = modelColor({numberOrZero(color["red"]), numberOrZero(color["green"]), numberOrZero(color["blue"]),
                                  color.contains("alpha") ? numberOrZero(color["alpha"]) : 1.0});

  const rt::Value& fontAttribute = attributes["NSFont"];
  std::optional<gfx::Font> font;
  if (fontAttribute.isDictionary() && fontAttribute["name"].isString()) {
    double size = numberOrZero(fontAttribute["pointSize"]);
    span->font = fontAttribute["name"].string();
    span->textSize = textSizeText(size);
    // The font object is kept only as the second fallback for line height below.
    font = gfx::Font::withName(*span->font, size);
  } else {
    dropped.insert(dropped.end(), {"font", "textSize"});
  }

  // A flag is set only when the attribute is a number that is true; otherwise the key is removed,
  // so the span never carries a false flag.
  auto flagOrDrop = [&](const char* attribute, bool& field, const char* key) {
    if (attributes[attribute].isNumber() && attributes[attribute].boolValue())
      field = true;
    else
      dropped.emplace_back(key);
  };
  flagOrDrop("NSUnderline", span->hasUnderline, "hasUnderline");
  flagOrDrop("NSStrikethrough", span->hasStrike, "hasStrike");

  if (attributes["NSKern"].isNumber())
    span->kern = static_cast<float>(attributes["NSKern"].doubleValue());
  else
    dropped.emplace_back("kern");

  const rt::Value& paragraph = attributes["NSParagraphStyle"];
  // Line height comes from the first available source: the paragraph's maximum line height when it
  // is positive, then the font's default line height, then the parent label's lineHeight; with
  // none of these the key is removed.
  if (numberOrZero(paragraph["maximumLineHeight"]) > 0)
    span->lineHeight = static_cast<float>(numberOrZero(paragraph["maximumLineHeight"]));
  else if (font)
    span->lineHeight = static_cast<float>(font->defaultLineHeight());
  else if (parentModelDict["lineHeight"].isNumber())
    span->lineHeight = static_cast<float>(parentModelDict["lineHeight"].doubleValue());
  else
    dropped.emplace_back("lineHeight");

  if (paragraph.isDictionary())
    span->alignment = spanAlignment(int(numberOrZero(paragraph["alignment"])));
  else
    dropped.emplace_back("alignment");

  rt::Value dict = span->toDictionary();
  // Removes every key collected above from the dictionary form, whatever value it holds there.
  for (const auto& key : dropped) dict.erase(key);

  for (const char* key : {"font", "textSize", "textColor", "linebreak", "alignment", "kern", "lineHeight", "pSpacing",
                          "hasUnderline", "hasStrike"}) {
    // lineHeight is left for spansLineHeightCorrection; a key missing on either side is kept as it
    // is.
    if (std::string_view(key) == "lineHeight" || !dict.contains(key) || !parentModelDict.contains(key)) continue;
    bool same = std::string_view(key) == "textColor" ? sameColorIn255ths(parentModelDict[key], dict[key])
                                                     : sameValue(parentModelDict[key], dict[key]);
    if (same) dict.erase(key);
  }
  return dict;
}

}  // namespace

std::string textSizeText(double size) {
  char text[64];
  // For example, 12.0 gives "12" and 12.5 gives "12.50".
  std::snprintf(text, sizeof text, size == std::floor(size) ? "%.0f" : "%.2f", size);
  return text;
}

rt::Value TPExport::textLayerSpans(const std::shared_ptr<sketch::MSLayer>& layer, const rt::Value& modelDict) {
  return tpProtect("+[TPExport textLayerSpans:modelDict:]", [&]() -> rt::Value {
    // The text's runs are read once for all its spans.
    std::optional<sketch::AttributedString> attString;
    rt::Value tree;
    // Runs under textLayerSpansStart's name, so a failure while reading the text is reported under
    // that method.
    std::vector<std::size_t> bounds = tpProtect("+[TPExport textLayerSpansStart:]", [&] {
      attString = sketch::attributedStringValue(textLayerOf(layer));
      tree = attString->treeAsDictionary();
      return spanBounds(*attString, tree);
    });
    // Two bounds are one style over the whole text (none: an empty text).
    if (bounds.size() <= 2) return {};
    rt::Value spans = rt::Value::Array{};
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
      rt::Value span = tpProtect("+[TPExport spanDictForRange:attString:parentModelDict:index:]", [&] {
        // Range i runs from bounds[i] to bounds[i+1], and the span gets variableID "span" followed
        // by i+1.
        return spanDict({bounds[i], bounds[i + 1] - bounds[i]}, *attString, tree, modelDict, int(i));
      });
      // One failed span aborts the whole list through the outer tpProtect.
      if (span.isNull()) throw rt::Exception(rt::kInternalInconsistencyException, "A span could not be made");
      spans.mutableArray().push_back(std::move(span));
    }
    // Also removes matching lineHeight keys from the spans in place.
    rt::Value lineHeight = spansLineHeightCorrection(spans, modelDict);
    return rt::Value::dictOf({{"lineHeight", lineHeight}, {"spans", spans}});
  });
}

// Single-step form: it parses the text and its tree again on every call.
std::vector<std::size_t> TPExport::textLayerSpansStart(const std::shared_ptr<sketch::MSLayer>& layer) {
  return tpProtect("+[TPExport textLayerSpansStart:]", [&] {
    sketch::AttributedString attString = sketch::attributedStringValue(textLayerOf(layer));
    return spanBounds(attString, attString.treeAsDictionary());
  });
}

rt::Value TPExport::spanDictForRange(TextRange range, const sketch::AttributedString& attString,
                                     const rt::Value& parentModelDict, int index) {
  return tpProtect("+[TPExport spanDictForRange:attString:parentModelDict:index:]", [&] {
    // Builds the tree again for each call, unlike textLayerSpans, which shares one tree across all
    // spans.
    return spanDict(range, attString, attString.treeAsDictionary(), parentModelDict, index);
  });
}

rt::Value TPExport::spansLineHeightCorrection(rt::Value& spans, const rt::Value& parentLabelDict) {
  return tpProtect("+[TPExport spansLineHeightCorrection:parentLabelDict:]", [&]() -> rt::Value {
    const rt::Value& labelLineHeight = parentLabelDict["lineHeight"];
    const rt::Value& labelSize = parentLabelDict["textSize"];
    // Sizes are text; the host reads text as the number it spells.
    auto sizeOf = [](const rt::Value& size) { return size.doubleValue(); };
    // The smallest size starts from the label's own size.
    double smallest = sizeOf(labelSize);
    bool allMatch = true;
    for (const auto& span : spans.array()) {
      bool hasSize = span.contains("textSize");
      if (!sameValue(span["lineHeight"], labelLineHeight) || (hasSize && sizeOf(span["textSize"]) != sizeOf(labelSize)))
        allMatch = false;
      if (hasSize) smallest = std::min(smallest, sizeOf(span["textSize"]));
    }
    // A number, not the size's text: the label's line height is decoded
    // only from a number, and would be lost as text.
    rt::Value result = allMatch ? labelLineHeight : rt::Value(smallest);
    for (auto& span : spans.mutableArray())
      if (span.contains("lineHeight") && sameValue(span["lineHeight"], result)) span.erase("lineHeight");
    return result;
  });
}

}  // namespace zelto
