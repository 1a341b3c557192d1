#pragma once
// A bitmap of 32-bit premultiplied ARGB pixels (native-endian words, the
// layout Cairo draws into), with a scale: points × scale = pixels.
//
// Contract: a bitmap is a value (copying copies the pixels); a new one is
// fully transparent. `pixel` answers unpremultiplied components from 0 to 1
// and transparent black outside the bitmap. Rows are top-down and tightly
// packed (stride = width × 4 bytes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"

namespace gfx {

class Bitmap {
 public:
  // The largest side Cairo draws into; a bigger bitmap would take memory
  // for pixels that no drawing could ever reach.
  static constexpr int kMaxSide = 32767;

  Bitmap() = default;
  // Pixel dimensions; a scale below 1 is taken as 1. A side of 0 or less,
  // or above kMaxSide, gives an empty bitmap (0 × 0).
  Bitmap(int pixelWidth, int pixelHeight, int scale = 1);
  // Enough pixels for `points` at `scale` (each side rounded up).
  static Bitmap withPointSize(Size points, int scale = 1);
  Bitmap(const Bitmap& other);
  Bitmap& operator=(const Bitmap& other);
  Bitmap(Bitmap&& other) noexcept;
  Bitmap& operator=(Bitmap&& other) noexcept;

  int width() const { return width_; }
  int height() const { return height_; }
  int scale() const { return scale_; }
  void setScale(int scale) { scale_ = scale < 1 ? 1 : scale; }
  Size size() const { return {double(width_) / scale_, double(height_) / scale_}; }  // points
  bool isEmpty() const { return width_ == 0 || height_ == 0; }
  int stride() const { return width_ * 4; }

  std::uint32_t* data() { return pixels_.get(); }
  const std::uint32_t* data() const { return pixels_.get(); }
  std::uint32_t rawPixel(int x, int y) const;  // premultiplied ARGB; 0 outside

  Color pixel(int x, int y) const;
  void setPixel(int x, int y, const Color& color);  // ignored outside
  void fill(const Color& color);

  bool operator==(const Bitmap& other) const;

  // A new pixel size (scale kept). The memory stays when it holds that
  // many pixels, and their words are then whatever lay there (the answer
  // is true); otherwise the bitmap is made anew, fully transparent.
  bool reshape(int pixelWidth, int pixelHeight);

 private:
  struct Free {
    void operator()(std::uint32_t* pixels) const { std::free(pixels); }
  };
  std::size_t count() const { return static_cast<std::size_t>(width_) * height_; }

  int width_ = 0;
  int height_ = 0;
  int scale_ = 1;
  std::size_t capacity_ = 0;  // pixels the memory holds
  // Zeroed by the allocator: a large picture that is mostly empty (a GIF's
  // screen around a small frame) costs the pages drawn on, not a pass over
  // every pixel.
  std::unique_ptr<std::uint32_t[], Free> pixels_;
};

// The colour wherever the bitmap has alpha, keeping that alpha (the colour
// composited source-atop over the whole bitmap).
Bitmap tinted(const Bitmap& bitmap, const Color& color);
// Mirrored left to right, and top to bottom; same size and scale.
Bitmap flippedHorizontally(const Bitmap& bitmap);
Bitmap flippedVertically(const Bitmap& bitmap);

}  // namespace gfx
