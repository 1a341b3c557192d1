#pragma once
// A colour in the device RGB colour space, each component from 0 to 1.
namespace gfx {

struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  static constexpr Color black() { return {0, 0, 0, 1}; }
  bool operator==(const Color&) const = default;
};

}  // namespace gfx
