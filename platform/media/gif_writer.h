#pragma once
// Animated GIF files from bitmaps, in one go.
//
// Contract: every frame fills the whole canvas (the first frame's pixel
// size; a frame of another size is drawn at the top left and clipped).
// Each frame gets its own palette of at most 255 colours (median cut).
// Delays are kept in hundredths of a second with the rounding remainder
// carried, so the sum of the written delays never strays more than 1/100 s
// from the sum asked for. With `transparent`, a pixel whose alpha is below
// one half becomes the palette's transparent index and each frame is
// disposed to the background before the next; otherwise pixels are
// composited on white. The NETSCAPE2.0 loop block (repeat forever) is
// written only with `loopForever`.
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

// False, with the reason in `error`, when nothing or no complete file could
// be written (no frames, an empty first frame, a file error).
bool writeGif(const std::string& path, const std::vector<GifFrame>& frames, const GifOptions& options,
              std::string* error = nullptr);

// The delays in hundredths for the given delays in seconds, the rounding
// remainder carried from frame to frame.
std::vector<int> gifDelaysInHundredths(const std::vector<double>& seconds);

// A palette of at most `maxColors` colours for the opaque pixels of
// `rgb` (three bytes per pixel), by median cut; and the index of the
// nearest palette colour for each pixel.
struct Quantized {
  std::vector<std::uint8_t> palette;  // r, g, b triplets
  std::vector<std::uint8_t> indices;
};
Quantized quantizeMedianCut(const std::vector<std::uint8_t>& rgb, const std::vector<bool>& skip, int maxColors);

}  // namespace media
