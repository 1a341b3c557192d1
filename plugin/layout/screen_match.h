#pragma once
// Recognising a screen-size preset in an artboard, and resizing artboards
// to presets or turning them on their side while keeping the device they
// show. The presets are one platform's list (screen_presets.h).
//
// An artboard may be drawn at a multiple of its preset's size: its scale
// factor is the number its size is multiplied by to give the preset's
// (1 at the preset's size, 0.5 at twice it). Sizes written back are whole
// points: nearest(v) takes v as a float to the nearest whole number, halves
// to even.
#include <memory>
#include <optional>

#include "platform/graphics/geometry.h"
#include "platform/runtime/value.h"

namespace sketch {
class MSLayer;
}

namespace zelto {

float nearestWholePoint(double value);

// A preset found for one size, as the preset stores it (unswapped).
struct TPScreenPresetFit {
  gfx::Size size;
  bool landscape = false;  // it fits on its side
};

// The preset that fits W x H at factor 1: as wide as W upright or on its
// side and no taller than H; among several, an exact fit, then an upright
// one, then the first.
std::optional<TPScreenPresetFit> internalResSizeFromArtboardSize(const rt::Value::Array& presets, gfx::Size size);
// The first factor at which some preset is larger in both sides; 1 when none.
float guessScaleForArtboardSize(const rt::Value::Array& presets, gfx::Size size);

struct TPScreenMatch {
  gfx::Size size;                 // the matched preset's size, 0 x 0 without a match
  float scale = 1;                // the factor of the match, else the guessed one
  std::optional<bool> landscape;  // only on a match
  bool matched() const { return size.width != 0; }
};
// Tries the factors 1, 0.5, 1/3, 2/3 and 0.25 in that order.
TPScreenMatch resSizeFromArtboardSize(const rt::Value::Array& presets, gfx::Size size);

// Resizes the artboard to the preset at the artboard's own factor and
// orientation and lays its contents out again. An artboard as tall as its
// matched screen (or twice it) takes the preset's size; a longer page keeps
// the space under its content and stays a point taller than the screen.
// One already at the preset's upright size is left alone.
void resizeArtboardToPreset(const std::shared_ptr<sketch::MSLayer>& artboard, const rt::Value::Array& presets,
                            const rt::Value& preset);
// Turns the artboard between portrait and landscape, keeping the device
// size matched in it (its own sides without a match) and its factor. A
// long page keeps its height, or grows to its content, and stays a point
// taller than the new screen height.
void toggleArtboardOrientation(const std::shared_ptr<sketch::MSLayer>& artboard, const rt::Value::Array& presets);
// The artboard's size for one preset at the given factor and orientation.
gfx::Size presetSizeForArtboard(gfx::Size preset, float scale, bool landscape);

}  // namespace zelto
