/*
 * Writes animated GIFs through giflib, giving each frame its own palette. create opens the file
 * and writes the screen descriptor and, when asked, the loop extension. Each addFrame unpacks the
 * bitmap into the shared rgb and clear buffers, quantizes it to at most 255 colours, and writes a
 * graphics control extension, an image descriptor with a local colour map, and the rows. finish
 * closes the file. Quantizing first tries an exact hash of the frame's colours, then falls back to
 * median cut over a 5-bit-per-channel histogram.
 */
#include "platform/media/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace media {

namespace {

constexpr int kBuckets = 1 << 15;  // 5 bits per channel

// Example: (200, 100, 50) falls in channel buckets 25, 12, 6, packed as 25 << 10 | 12 << 5 | 6.
// channelOf reads them back with axis 0 as red, 1 green, 2 blue.
int bucketOf(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3); }
int channelOf(int bucket, int axis) { return (bucket >> (10 - 5 * axis)) & 31; }

struct Box {
  std::vector<int> buckets;
  long count = 0;
  int longestAxis = 0;
  int range = 0;
};

// Finds the box's spread on each axis in bucket units (0 to 31) and keeps the widest. Starting
// from -1 gives a one-bucket box range 0 on red, while an empty box stays at -1.
void measure(Box& box) {
  std::array<int, 3> lo{31, 31, 31}, hi{0, 0, 0};
  for (int b : box.buckets)
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], channelOf(b, a));
      hi[a] = std::max(hi[a], channelOf(b, a));
    }
  box.range = -1;
  for (int a = 0; a < 3; ++a)
    if (hi[a] - lo[a] > box.range) {
      box.range = hi[a] - lo[a];
      box.longestAxis = a;
    }
}

bool skipped(const std::vector<std::uint8_t>& skip, std::size_t p) { return !skip.empty() && skip[p]; }

// The frame's own colours when there are no more than `maxColors` of them.
// Interface pictures are mostly flat fills, so most frames end here, exact.
bool exactPalette(const std::vector<std::uint8_t>& rgb, const std::vector<std::uint8_t>& skip, int maxColors,
                  Quantized& q) {
  constexpr std::uint32_t kSlots = 1024;  // a power of two, over 4 × 255
  // Bit 24 is always set in a key, so black stays distinct from an empty slot. At most maxColors
  // (no more than 256) keys go in before giving up, so probing always finds a free slot.
  std::array<std::uint32_t, kSlots> keys{};  // colour | 1 << 24; 0 is empty
  std::array<std::uint8_t, kSlots> index{};
  const std::size_t n = rgb.size() / 3;
  q.indices.assign(n, 0);
  q.palette.clear();
  std::uint32_t lastKey = 0;
  std::uint8_t lastIndex = 0;
  for (std::size_t p = 0; p < n; ++p) {
    // Skipped pixels keep index 0; addFrame replaces them with the transparent index.
    if (skipped(skip, p)) continue;
    const std::uint32_t key = 1u << 24 | std::uint32_t(rgb[3 * p]) << 16 | std::uint32_t(rgb[3 * p + 1]) << 8 |
                              std::uint32_t(rgb[3 * p + 2]);
    // Runs of one colour, as in flat fills, reuse the last index without hashing.
    if (key != lastKey) {
      // The top 10 bits of the 32-bit product pick one of the 1024 slots; collisions probe
      // linearly and wrap around.
      std::uint32_t slot = (key * 2654435761u) >> 22;
      while (keys[slot] && keys[slot] != key) slot = (slot + 1) & (kSlots - 1);
      if (!keys[slot]) {
        const int colors = int(q.palette.size() / 3);
        // On one colour too many, the partly filled q is abandoned and quantize rebuilds it by
        // median cut.
        if (colors == maxColors) return false;
        keys[slot] = key;
        index[slot] = std::uint8_t(colors);
        q.palette.insert(q.palette.end(), {rgb[3 * p], rgb[3 * p + 1], rgb[3 * p + 2]});
      }
      lastKey = key;
      lastIndex = index[slot];
    }
    q.indices[p] = lastIndex;
  }
  return true;
}

Quantized medianCut(const std::vector<std::uint8_t>& rgb, const std::vector<std::uint8_t>& skip, int maxColors) {
  const std::size_t n = rgb.size() / 3;
  // Pixel counts and channel sums per bucket let each palette entry be the true mean of its pixels
  // rather than the bucket's centre.
  std::vector<long> counts(kBuckets, 0);
  std::vector<std::array<long, 3>> sums(kBuckets, {0, 0, 0});
  for (std::size_t p = 0; p < n; ++p) {
    if (skipped(skip, p)) continue;
    int b = bucketOf(rgb[3 * p], rgb[3 * p + 1], rgb[3 * p + 2]);
    ++counts[b];
    for (int c = 0; c < 3; ++c) sums[b][c] += rgb[3 * p + c];
  }
  std::vector<Box> boxes(1);
  for (int b = 0; b < kBuckets; ++b)
    if (counts[b]) {
      boxes[0].buckets.push_back(b);
      boxes[0].count += counts[b];
    }
  measure(boxes[0]);
  // When every pixel is skipped there is no box, and the palette comes out empty.
  if (boxes[0].buckets.empty()) boxes.clear();
  while (int(boxes.size()) < maxColors) {
    // The box with the widest spread that can still be cut.
    int pick = -1;
    // Ties in spread go to the box with more pixels. A one-bucket box cannot be cut, so the loop
    // ends when no box can be cut or the colour budget is reached.
    for (int i = 0; i < int(boxes.size()); ++i)
      if (boxes[i].buckets.size() > 1 && (pick < 0 || boxes[i].range > boxes[pick].range ||
                                          (boxes[i].range == boxes[pick].range && boxes[i].count > boxes[pick].count)))
        pick = i;
    if (pick < 0) break;
    Box& box = boxes[pick];
    int axis = box.longestAxis;
    std::sort(box.buckets.begin(), box.buckets.end(),
              [axis](int a, int b) { return channelOf(a, axis) < channelOf(b, axis); });
    // Cut at the median pixel, leaving at least one bucket on each side.
    long half = box.count / 2, seen = 0;
    std::size_t cut = 1;
    // The cut stops before the last bucket, so the upper box is never empty. Example: counts 10,
    // 1, 1 with half 6 cut after the first bucket; counts 1, 1, 10 cut after the second.
    for (std::size_t i = 0; i + 1 < box.buckets.size(); ++i) {
      seen += counts[box.buckets[i]];
      cut = i + 1;
      if (seen >= half) break;
    }
    Box upper;
    upper.buckets.assign(box.buckets.begin() + long(cut), box.buckets.end());
    box.buckets.resize(cut);
    box.count = 0;
    for (int b : box.buckets) box.count += counts[b];
    for (int b : upper.buckets) upper.count += counts[b];
    measure(box);
    measure(upper);
    boxes.push_back(std::move(upper));
  }
  Quantized q;
  std::vector<std::uint8_t> indexOfBucket(kBuckets, 0);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    std::array<long, 3> sum{0, 0, 0};
    for (int b : boxes[i].buckets) {
      indexOfBucket[b] = std::uint8_t(i);
      for (int c = 0; c < 3; ++c) sum[c] += sums[b][c];
    }
    for (int c = 0; c < 3; ++c)
      q.palette.push_back(std::uint8_t((sum[c] + boxes[i].count / 2) / std::max(1L, boxes[i].count)));
  }
  q.indices.resize(n, 0);
  for (std::size_t p = 0; p < n; ++p)
    if (!skipped(skip, p)) q.indices[p] = indexOfBucket[bucketOf(rgb[3 * p], rgb[3 * p + 1], rgb[3 * p + 2])];
  return q;
}

bool fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

}  // namespace

Quantized quantize(const std::vector<std::uint8_t>& rgb, const std::vector<std::uint8_t>& skip, int maxColors) {
  // Out-of-range budgets are clamped, so 0 still allows one colour and 300 allows 256.
  maxColors = std::clamp(maxColors, 1, 256);
  Quantized q;
  if (exactPalette(rgb, skip, maxColors, q)) return q;
  return medianCut(rgb, skip, maxColors);
}

std::vector<int> gifDelaysInHundredths(const std::vector<double>& seconds) {
  std::vector<int> out;
  double total = 0;
  long written = 0;
  for (double s : seconds) {
    total += std::max(0.0, s);
    // Rounding the running total, not each delay, carries the remainder. Example: 0.333 s three
    // times gives 33, 34, 33, totalling 100 for 99.9 asked. Negative delays count as zero.
    long upTo = std::lround(total * 100);
    out.push_back(int(upTo - written));
    written = upTo;
  }
  return out;
}

struct GifWriter::Impl {
  std::string path;
  GifFileType* gif = nullptr;
  int width = 0, height = 0;
  GifOptions options;
  double totalSeconds = 0;
  long writtenHundredths = 0;
  int frames = 0;
  bool done = false;
  std::vector<std::uint8_t> rgb, clear;
  std::vector<GifPixelType> line;

  // Closes a file still open after a failed create or a writer dropped unfinished; finish clears
  // gif so the file is not closed twice.
  ~Impl() {
    if (gif) EGifCloseFile(gif, nullptr);
  }
  bool failWith(std::string* error, int code) {
    done = true;
    return fail(error, "cannot write " + path + ": " + GifErrorString(code));
  }
  // Straight RGB of one frame, composited on white unless the pixel is to
  // become transparent; `clear` marks those.
  void unpack(const gfx::Bitmap& image) {
    const bool onWhite = !options.transparent;
    const int w = std::min(width, image.width()), h = std::min(height, image.height());
    // Parts of the canvas the image does not cover stay clear when transparency is on, else white.
    std::fill(clear.begin(), clear.end(), std::uint8_t(options.transparent));
    std::fill(rgb.begin(), rgb.end(), std::uint8_t(onWhite ? 255 : 0));
    for (int y = 0; y < h; ++y) {
      const std::uint32_t* row = image.data() + std::size_t(y) * std::size_t(image.width());
      std::uint8_t* out = &rgb[std::size_t(y) * std::size_t(width) * 3];
      std::uint8_t* cut = &clear[std::size_t(y) * std::size_t(width)];
      for (int x = 0; x < w; ++x, out += 3) {
        const std::uint32_t argb = row[x];
        const unsigned alpha = argb >> 24;
        unsigned r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
        if (onWhite) {
          // Adds white's share (255 − alpha) to each channel, which composites premultiplied
          // channels over white. Example: alpha 128 and red 64 give 191.
          r = std::min(255u, r + 255 - alpha);
          g = std::min(255u, g + 255 - alpha);
          b = std::min(255u, b + 255 - alpha);
        } else {
          // Below half alpha the pixel becomes transparent. Partly covered pixels are divided back
          // by alpha: red 64 at alpha 128 gives (64·255 + 64) / 128 = 128.
          cut[x] = alpha < 128;
          if (alpha > 0 && alpha < 255) {
            r = std::min(255u, (r * 255 + alpha / 2) / alpha);
            g = std::min(255u, (g * 255 + alpha / 2) / alpha);
            b = std::min(255u, (b * 255 + alpha / 2) / alpha);
          }
        }
        out[0] = std::uint8_t(r);
        out[1] = std::uint8_t(g);
        out[2] = std::uint8_t(b);
      }
    }
  }
};

GifWriter::GifWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GifWriter::~GifWriter() = default;

std::unique_ptr<GifWriter> GifWriter::create(const std::string& path, int width, int height, const GifOptions& options,
                                             std::string* error) {
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) {
    fail(error, "no usable frame size");
    return nullptr;
  }
  int gifError = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &gifError);
  if (!gif) {
    fail(error, std::string("cannot create ") + path + ": " + GifErrorString(gifError));
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  impl->gif = gif;
  impl->width = width;
  impl->height = height;
  impl->options = options;
  const std::size_t pixels = std::size_t(width) * std::size_t(height);
  impl->rgb.resize(pixels * 3);
  impl->clear.resize(pixels);
  impl->line.resize(std::size_t(width));
  // Marks the file as GIF89, which the extension blocks need.
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) == GIF_OK;
  if (ok && options.loopForever) {
    static const unsigned char kApp[] = "NETSCAPE2.0";
    static const unsigned char kLoop[] = {1, 0, 0};  // sub-block 1, repeat count 0 = forever
    ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, kApp) == GIF_OK && EGifPutExtensionBlock(gif, 3, kLoop) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
  }
  if (!ok) {
    // Returning drops the Impl, whose destructor closes the half-written file.
    impl->failWith(error, gif->Error);
    return nullptr;
  }
  return std::unique_ptr<GifWriter>(new GifWriter(std::move(impl)));
}

int GifWriter::framesWritten() const { return impl_->frames; }

bool GifWriter::addFrame(const gfx::Bitmap& image, double delaySeconds, std::string* error) {
  Impl& m = *impl_;
  if (m.done) return fail(error, "the writer has already finished or failed");
  m.unpack(image);
  // Asking for 255 colours keeps transparentIndex, the count of used colours, at 255 or less, so
  // it always fits the 256-entry map.
  Quantized q = quantize(m.rgb, m.options.transparent ? m.clear : std::vector<std::uint8_t>{}, 255);
  const int colors = int(q.palette.size() / 3);
  const int transparentIndex = colors;  // one past the used colours
  std::array<GifColorType, 256> map{};
  for (int c = 0; c < colors; ++c) map[std::size_t(c)] = {q.palette[3 * c], q.palette[3 * c + 1], q.palette[3 * c + 2]};
  ColorMapObject* colorMap = GifMakeMapObject(256, map.data());
  if (!colorMap) return m.failWith(error, E_GIF_ERR_NOT_ENOUGH_MEM);
  // A failure above leaves the delay total untouched; from here the remainder is carried as in
  // gifDelaysInHundredths.
  m.totalSeconds += std::max(0.0, delaySeconds);
  const long upTo = std::lround(m.totalSeconds * 100);
  GraphicsControlBlock gcb{};
  // Disposing to background keeps the previous frame from showing through this frame's clear
  // pixels.
  gcb.DisposalMode = m.options.transparent ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
  gcb.UserInputFlag = false;
  gcb.DelayTime = int(upTo - m.writtenHundredths);
  gcb.TransparentColor = m.options.transparent ? transparentIndex : NO_TRANSPARENT_COLOR;
  m.writtenHundredths = upTo;
  GifByteType ext[4];
  EGifGCBToExtension(&gcb, ext);
  bool ok = EGifPutExtension(m.gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK &&
            EGifPutImageDesc(m.gif, 0, 0, m.width, m.height, false, colorMap) == GIF_OK;
  GifFreeMapObject(colorMap);
  for (int y = 0; ok && y < m.height; ++y) {
    const std::size_t row = std::size_t(y) * std::size_t(m.width);
    for (int x = 0; x < m.width; ++x) {
      const std::size_t p = row + std::size_t(x);
      // Clear pixels take the transparent index whatever quantize gave them.
      m.line[std::size_t(x)] = m.clear[p] ? GifPixelType(transparentIndex) : q.indices[p];
    }
    ok = EGifPutLine(m.gif, m.line.data(), m.width) == GIF_OK;
  }
  if (!ok) return m.failWith(error, m.gif->Error);
  ++m.frames;
  return true;
}

bool GifWriter::finish(std::string* error) {
  Impl& m = *impl_;
  if (m.done) return fail(error, "the writer has already finished or failed");
  m.done = true;
  int closeError = 0;
  // done is set first, so even a failed close leaves the writer finished.
  const int result = EGifCloseFile(m.gif, &closeError);
  m.gif = nullptr;  // closed (and freed) whatever the result
  if (result != GIF_OK) return fail(error, "cannot write " + m.path + ": " + GifErrorString(closeError));
  // A file with no frames is still closed, but reported as incomplete.
  if (m.frames == 0) return fail(error, "no frames");
  return true;
}

bool writeGif(const std::string& path, const std::vector<GifFrame>& frames, const GifOptions& options,
              std::string* error) {
  if (frames.empty()) return fail(error, "no frames");
  // The canvas is the first frame's size, so an empty first frame fails in create.
  auto writer = GifWriter::create(path, frames[0].image.width(), frames[0].image.height(), options, error);
  if (!writer) return false;
  for (const auto& f : frames)
    if (!writer->addFrame(f.image, f.delaySeconds, error)) return false;
  return writer->finish(error);
}

}  // namespace media
