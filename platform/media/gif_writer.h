#pragma once
// Animated GIF files from bitmaps, frame by frame or in one go.
//
// Contract: every frame fills the whole canvas (the size given at
// creation; a frame of another size is drawn at the top left and clipped,
// what it does not cover is clear). Each frame gets its own palette of at
// most 255 colours: exact when the frame has no more, else by median cut.
// Delays are kept in hundredths of a second with the rounding remainder
// carried, so the sum of the written delays never strays more than 1/100 s
// from the sum asked for. With `transparent`, a pixel whose alpha is below
// one half becomes the palette's transparent index and each frame is
// disposed to the background before the next; otherwise pixels are
// composited on white. The NETSCAPE2.0 loop block (repeat forever) is
// written only with `loopForever`. A writer dropped unfinished leaves an
// incomplete file, which the caller removes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"

namespace media {

struct GifFrame {
  gfx::Bitmap image;
  double delaySeconds = 0;
};

struct GifOptions {
  bool loopForever = false;
  bool transparent = false;
};

class GifWriter {
 public:
  // Null, with the reason in `error`, when the size is unusable or the
  // file cannot be created.
  static std::unique_ptr<GifWriter> create(const std::string& path, int width, int height, const GifOptions& options,
                                           std::string* error = nullptr);
  ~GifWriter();
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  // False once the writer has failed or finished.
  bool addFrame(const gfx::Bitmap& image, double delaySeconds, std::string* error = nullptr);
  int framesWritten() const;
  // Closes the file; false when it is not complete (no frame, a write error).
  bool finish(std::string* error = nullptr);

 private:
  struct Impl;
  explicit GifWriter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// False, with the reason in `error`, when nothing or no complete file could
// be written (no frames, an empty first frame, a file error). The canvas is
// the first frame's size.
bool writeGif(const std::string& path, const std::vector<GifFrame>& frames, const GifOptions& options,
              std::string* error = nullptr);

// The delays in hundredths for the given delays in seconds, the rounding
// remainder carried from frame to frame.
std::vector<int> gifDelaysInHundredths(const std::vector<double>& seconds);

// A palette of at most `maxColors` colours for the pixels of `rgb` (three
// bytes per pixel) not marked in `skip` (empty: none skipped), and the
// index of a palette colour for each pixel. Exact when the pixels hold no
// more than `maxColors` colours, else by median cut.
struct Quantized {
  std::vector<std::uint8_t> palette;  // r, g, b triplets
  std::vector<std::uint8_t> indices;
};
Quantized quantize(const std::vector<std::uint8_t>& rgb, const std::vector<std::uint8_t>& skip, int maxColors);

}  // namespace media
