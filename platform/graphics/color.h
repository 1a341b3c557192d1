#pragma once
// A colour in the device RGB colour space, each component from 0 to 1.
//
// Contract: components are stored as given (not clamped); the 0-255
// constructors divide by 255 exactly, so fromRGB255(255, 0, 0) == {1, 0, 0, 1}.
#include <optional>
#include <string_view>

namespace gfx {

struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }

  // Components as whole numbers n/255; alpha 0..1.
  static constexpr Color fromRGB255(int r, int g, int b, double a = 1) {
    return {r / 255.0, g / 255.0, b / 255.0, a};
  }
  // A grey of white level w/255.
  static constexpr Color fromWhite255(int w, double a = 1) { return fromRGB255(w, w, w, a); }
  // "#rgb", "#rrggbb" or "#rrggbbaa" (the "#" optional, either case);
  // anything else answers nothing rather than a guessed colour.
  static std::optional<Color> fromHex(std::string_view text);

  constexpr Color withAlpha(double a) const { return {red, green, blue, a}; }
  bool operator==(const Color&) const = default;
};

}  // namespace gfx
