/*
 * Matching scales the artboard's size by each factor in turn, and at each factor looks for a
 * preset whose width equals the scaled width, upright or on its side. Ties are narrowed to an
 * exact fit, then an upright one. resSizeFromArtboardSize yields the preset's unscaled size, the
 * factor and the orientation. The resize and toggle steps derive their target sides from that
 * result. They lay the sublayers out again after each size change, and measure content height
 * around width changes so that a long page keeps the space under its content. Every side written
 * back is rounded through nearestWholePoint.
 */
#include "plugin/layout/screen_match.h"

#include <algorithm>
#include <cmath>

#include "platform/sketch/layer.h"
#include "plugin/layout/apply.h"
#include "plugin/layout/screen_presets.h"

namespace zelto {
namespace {

// Order decides the factor: the first one with a fit wins. So an artboard that fits at factor 1
// never gets 0.5, even if it would fit there too.
constexpr float kMatchingFactors[] = {1.0f, 0.5f, 1.0f / 3, 2.0f / 3, 0.25f};
// Guessing uses only the first three factors, and each is tried against every preset before the
// next.
constexpr float kGuessingFactors[] = {1.0f, 0.5f, 1.0f / 3};

struct PresetSide {
  float width = 0, height = 0;
};

// A preset's sides as floats; a missing side reads 0, which fits nothing.
PresetSide sidesOf(const rt::Value& preset) {
  return {static_cast<float>(presetWidth(preset).value_or(0)), static_cast<float>(presetHeight(preset).value_or(0))};
}

gfx::Size scaled(gfx::Size size, float factor) {
  // Each side is multiplied in double and then rounded. E.g. 750 x 1334 at 0.5 gives 375 x 667,
  // and 1125 wide at 1/3 gives 375.
  return {nearestWholePoint(static_cast<double>(factor) * size.width),
          nearestWholePoint(static_cast<double>(factor) * size.height)};
}

// Keeps the candidates that pass, unless none does.
template <class Test>
void narrow(std::vector<PresetSide>& candidates, Test test) {
  std::vector<PresetSide> kept;
  for (const auto& c : candidates)
    if (test(c)) kept.push_back(c);
  if (!kept.empty()) candidates = std::move(kept);
}

}  // namespace

float nearestWholePoint(double value) { return std::nearbyint(static_cast<float>(value)); }

std::optional<TPScreenPresetFit> internalResSizeFromArtboardSize(const rt::Value::Array& presets, gfx::Size size) {
  const auto W = static_cast<float>(size.width), H = static_cast<float>(size.height);
  std::vector<PresetSide> candidates;
  for (const auto& preset : presets) {
    const auto p = sidesOf(preset);
    // Width must equal W exactly; the other side may be shorter than H, so a long scrolling page
    // still matches. E.g. 375 x 2000 keeps a 375 x 667 preset.
    if ((p.width == W && p.height <= H) || (p.height == W && p.width <= H)) candidates.push_back(p);
  }
  if (candidates.size() >= 2)
    narrow(candidates, [&](const PresetSide& p) {
      return (p.width == W && p.height == H) || (p.height == W && p.width == H);
    });
  // Among remaining ties, presets fitting only on their side drop out; if none fits upright,
  // narrow keeps them all and the front one is taken.
  if (candidates.size() >= 2) narrow(candidates, [&](const PresetSide& p) { return p.width == W && p.height <= H; });
  if (candidates.empty()) return std::nullopt;
  const auto& p = candidates.front();
  // landscape is set when W matched the preset's height. A square preset matches as upright, since
  // the width is checked first.
  return TPScreenPresetFit{{p.width, p.height}, W != p.width};
}

float guessScaleForArtboardSize(const rt::Value::Array& presets, gfx::Size size) {
  for (float factor : kGuessingFactors) {
    const gfx::Size s = scaled(size, factor);
    for (const auto& preset : presets) {
      const auto p = sidesOf(preset);
      // The match is strict in both sides: a preset equal to the scaled size in a side does not
      // count.
      if (p.width > static_cast<float>(s.width) && p.height > static_cast<float>(s.height)) return factor;
    }
  }
  return 1;
}

TPScreenMatch resSizeFromArtboardSize(const rt::Value::Array& presets, gfx::Size size) {
  for (float factor : kMatchingFactors) {
    auto fit = internalResSizeFromArtboardSize(presets, scaled(size, factor));
    // A preset lacking its width reads 0 and can only fit a zero-wide size; such a fit is treated
    // as no match.
    if (fit && fit->size.width != 0) return {fit->size, factor, fit->landscape};
  }
  // No factor matched: the size is 0 x 0, the scale is guessed and landscape is unset, so callers
  // fall back to the artboard's own proportions.
  return {{0, 0}, guessScaleForArtboardSize(presets, size), std::nullopt};
}

gfx::Size presetSizeForArtboard(gfx::Size preset, float scale, bool landscape) {
  // Dividing by the factor undoes it: preset 375 x 667 at 0.5 gives 750 x 1334.
  const float w = nearestWholePoint(static_cast<float>(preset.width) / scale);
  const float h = nearestWholePoint(static_cast<float>(preset.height) / scale);
  return landscape ? gfx::Size{h, w} : gfx::Size{w, h};
}

void resizeArtboardToPreset(const std::shared_ptr<sketch::MSLayer>& artboard, const rt::Value::Array& presets,
                            const rt::Value& preset) {
  if (!artboard) return;
  const double fw = artboard->frame().width, fh = artboard->frame().height;
  const auto match = resSizeFromArtboardSize(presets, {fw, fh});
  // Without a match, an artboard wider than tall counts as landscape.
  const bool landscape = match.landscape.value_or(fw > fh);
  const auto p = sidesOf(preset);
  const gfx::Size upright = presetSizeForArtboard({p.width, p.height}, match.scale, false);
  if (fw == upright.width && fh == upright.height) return;
  const gfx::Size target = landscape ? gfx::Size{upright.height, upright.width} : upright;
  // The reference is the unscaled preset side. At factor 1 the artboard's height equals it, and at
  // 0.5 it is twice it, e.g. 1334 against 2 x 667. Without a match the reference is 0.
  const double reference = landscape ? match.size.width : match.size.height;
  if (fh == reference || fh == 2 * reference) {
    artboard->setSize(target);
    tp_applyModelConstraintsForSublayers(artboard);
    return;
  }
  // A page taller than its screen keeps the space under its content.
  const double before = tp_wrappingContentHeight(artboard);
  artboard->setWidth(target.width);
  tp_applyModelConstraintsForSublayers(artboard);
  const double after = tp_wrappingContentHeight(artboard);
  // Example: fh 2000, content 1500 before and 1700 after, target height 667. The result is
  // max(668, 500 + 1700) = 2200. The new height never drops below the screen height plus one
  // point.
  artboard->setHeight(std::max(target.height + 1, std::max(fh - before, 0.0) + after));
  tp_applyModelConstraintsForSublayers(artboard);
}

void toggleArtboardOrientation(const std::shared_ptr<sketch::MSLayer>& artboard, const rt::Value::Array& presets) {
  if (!artboard) return;
  const double fw = artboard->frame().width, fh = artboard->frame().height;
  const auto shortSide = static_cast<float>(std::min(fw, fh)), longSide = static_cast<float>(std::max(fw, fh));
  const auto match = resSizeFromArtboardSize(presets, {fw, fh});
  const bool landscape = match.landscape.value_or(fw > fh);
  const float rw = static_cast<float>(match.size.width), rh = static_cast<float>(match.size.height);
  // Without a match the artboard's own short and long sides stand in for the preset's.
  const float P = rw != 0 ? rw : shortSide, Q = rw != 0 ? rh : longSide;
  // The preset's side is compared at the artboard's scale, so an artboard
  // drawn at 2x is recognised as screen-sized too.
  const float s = match.scale;
  const bool screenSized = landscape ? nearestWholePoint(rw / s) == shortSide : nearestWholePoint(rh / s) == longSide;
  // The sides swap. E.g. a landscape 1334 x 750 matched on its side to 375 x 667 at 0.5 becomes
  // 750 x 1334.
  const float newWidth = nearestWholePoint((landscape ? P : Q) / s);
  const float newHeight = nearestWholePoint((landscape ? Q : P) / s);
  // The width is set and the layout run before measuring, so the content height below is taken at
  // the new width.
  artboard->setWidth(newWidth);
  if (screenSized) {
    artboard->setHeight(newHeight);
    tp_applyModelConstraintsForSublayers(artboard);
    return;
  }
  tp_applyModelConstraintsForSublayers(artboard);
  const double content = tp_wrappingContentHeight(artboard);
  // max(fh - content, 0) + content is fh when the content fits, else the content height. Either
  // way it is floored at the new screen height plus one.
  artboard->setHeight(std::max(static_cast<double>(newHeight) + 1, std::max(fh - content, 0.0) + content));
  tp_applyModelConstraintsForSublayers(artboard);
}

}  // namespace zelto
