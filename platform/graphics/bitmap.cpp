/*
 * Holds pixels in one block from malloc or calloc, released with free, sized width × height.
 * capacity_ records how many pixels that block holds, so reshape can reuse it. Pixels are stored
 * premultiplied: setPixel multiplies each component by alpha before rounding to 8 bits, and pixel
 * divides back. Copies take exactly width × height pixels, and moves leave the source empty. The
 * free functions start from a copy and then draw into it with a Context or rearrange its rows.
 */
#include "platform/graphics/bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "platform/graphics/context.h"

namespace gfx {

namespace {
// Clamps to 0..1 and rounds to the nearest of 256 levels. For example, 0.5 gives lround(127.5) =
// 128.
std::uint32_t channel(double component) {
  return static_cast<std::uint32_t>(std::lround(std::clamp(component, 0.0, 1.0) * 255.0));
}
}  // namespace

Bitmap::Bitmap(int pixelWidth, int pixelHeight, int scale)
    : width_(pixelWidth), height_(pixelHeight), scale_(std::max(1, scale)) {
  if (width_ <= 0 || height_ <= 0 || width_ > kMaxSide || height_ > kMaxSide) width_ = height_ = 0;
  if (count() == 0) return;
  // calloc gives zeroed memory, so a new bitmap is transparent black.
  pixels_.reset(static_cast<std::uint32_t*>(std::calloc(count(), sizeof(std::uint32_t))));
  if (!pixels_) throw std::bad_alloc();
  capacity_ = count();
}

Bitmap::Bitmap(const Bitmap& other) : width_(other.width_), height_(other.height_), scale_(other.scale_) {
  if (count() == 0) return;
  // No zeroing is needed, because the memcpy below writes every pixel. The copy's capacity is the
  // pixels in use, not the source's capacity.
  pixels_.reset(static_cast<std::uint32_t*>(std::malloc(count() * sizeof(std::uint32_t))));
  if (!pixels_) throw std::bad_alloc();
  capacity_ = count();
  std::memcpy(pixels_.get(), other.pixels_.get(), count() * sizeof(std::uint32_t));
}

Bitmap& Bitmap::operator=(const Bitmap& other) {
  // Builds the copy first and then moves it in, so a failed allocation leaves this bitmap
  // unchanged.
  if (this != &other) *this = Bitmap(other);
  return *this;
}

Bitmap::Bitmap(Bitmap&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      scale_(other.scale_),
      capacity_(std::exchange(other.capacity_, 0)),
      pixels_(std::move(other.pixels_)) {}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  scale_ = other.scale_;
  capacity_ = std::exchange(other.capacity_, 0);
  pixels_ = std::move(other.pixels_);
  return *this;
}

bool Bitmap::reshape(int pixelWidth, int pixelHeight) {
  // For example, a 100 × 100 bitmap (capacity 10000) reshaped to 50 × 200 keeps its memory and
  // answers true. Reshaped to 200 × 200, it is rebuilt and answers false. An invalid size leaves
  // it empty and answers false.
  const bool fits = pixelWidth > 0 && pixelHeight > 0 && pixelWidth <= kMaxSide && pixelHeight <= kMaxSide &&
                    static_cast<std::size_t>(pixelWidth) * static_cast<std::size_t>(pixelHeight) <= capacity_;
  if (!fits) {
    const int scale = scale_;
    *this = Bitmap();  // the old memory goes before the new is taken
    *this = Bitmap(pixelWidth, pixelHeight, scale);
    return false;
  }
  width_ = pixelWidth;
  height_ = pixelHeight;
  return true;
}

bool Bitmap::operator==(const Bitmap& other) const {
  return width_ == other.width_ && height_ == other.height_ && scale_ == other.scale_ &&
         (count() == 0 || std::memcmp(pixels_.get(), other.pixels_.get(), count() * sizeof(std::uint32_t)) == 0);
}

Bitmap Bitmap::withPointSize(Size points, int scale) {
  scale = std::max(1, scale);
  auto pixels = [&](double p) {
    // For example, 10.2 points at scale 2 gives ceil(20.4) = 21 pixels.
    double n = std::ceil(p * scale);
    return n > 0 && n <= kMaxSide ? static_cast<int>(n) : 0;  // NaN fails both tests
  };
  return Bitmap(pixels(points.width), pixels(points.height), scale);
}

std::uint32_t Bitmap::rawPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

Color Bitmap::pixel(int x, int y) const {
  std::uint32_t p = rawPixel(x, y);
  double a = p >> 24;
  if (a == 0) return Color::clear();
  // Divides by alpha on the 0..255 scale: the word 0x80400000 has alpha 128, so red is 64/128 =
  // 0.5. The min caps a component stored above its alpha.
  auto un = [&](int shift) { return std::min(1.0, ((p >> shift) & 0xff) / a); };
  return {un(16), un(8), un(0), a / 255.0};
}

void Bitmap::setPixel(int x, int y, const Color& color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  double a = std::clamp(color.alpha, 0.0, 1.0);
  // For example, (1, 0.5, 0, 0.5) gives alpha 128, red 128, green lround(63.75) = 64 and blue 0,
  // which makes the word 0x80804000.
  std::uint32_t word = channel(a) << 24 | channel(color.red * a) << 16 | channel(color.green * a) << 8 |
                       channel(color.blue * a);
  pixels_[static_cast<std::size_t>(y) * width_ + x] = word;
}

void Bitmap::fill(const Color& color) {
  if (isEmpty()) return;
  // Converts the colour once through setPixel, then copies that word over every pixel.
  setPixel(0, 0, color);
  std::fill(pixels_.get(), pixels_.get() + count(), pixels_[0]);
}

Bitmap tinted(const Bitmap& bitmap, const Color& color) {
  Bitmap result = bitmap;
  Context context(result);
  context.setCompositeOp(CompositeOp::SourceAtop);
  context.setFillColor(color);
  // size() is in points and the context scales by the bitmap's scale, so this rectangle covers
  // every pixel.
  context.fillRect({{0, 0}, result.size()});
  return result;
}

Bitmap flippedHorizontally(const Bitmap& bitmap) {
  Bitmap result = bitmap;
  for (int y = 0; y < bitmap.height(); ++y) {
    std::uint32_t* row = result.data() + static_cast<std::size_t>(y) * bitmap.width();
    std::reverse(row, row + bitmap.width());
  }
  return result;
}

Bitmap flippedVertically(const Bitmap& bitmap) {
  Bitmap result = bitmap;
  for (int y = 0; y < bitmap.height(); ++y)
    std::copy_n(bitmap.data() + static_cast<std::size_t>(bitmap.height() - 1 - y) * bitmap.width(), bitmap.width(),
                result.data() + static_cast<std::size_t>(y) * bitmap.width());
  return result;
}

}  // namespace gfx
