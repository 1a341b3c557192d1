#include "platform/media/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace media {

namespace {

constexpr int kBuckets = 1 << 15;  // 5 bits per channel

int bucketOf(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3); }
int channelOf(int bucket, int axis) { return (bucket >> (10 - 5 * axis)) & 31; }

struct Box {
  std::vector<int> buckets;
  long count = 0;
  int longestAxis = 0;
  int range = 0;
};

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

// Premultiplied ARGB to straight RGB, composited on white unless the pixel
// is to become transparent.
void unpack(std::uint32_t argb, bool onWhite, std::uint8_t out[3], std::uint8_t& alpha) {
  alpha = std::uint8_t(argb >> 24);
  for (int c = 0; c < 3; ++c) {
    int v = int((argb >> (16 - 8 * c)) & 0xff);
    if (onWhite) {
      v = std::min(255, v + 255 - alpha);
    } else if (alpha > 0 && alpha < 255) {
      v = std::min(255, (v * 255 + alpha / 2) / alpha);
    }
    out[c] = std::uint8_t(v);
  }
}

bool fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

}  // namespace

Quantized quantizeMedianCut(const std::vector<std::uint8_t>& rgb, const std::vector<bool>& skip, int maxColors) {
  const std::size_t n = rgb.size() / 3;
  std::vector<long> counts(kBuckets, 0);
  std::vector<std::array<long, 3>> sums(kBuckets, {0, 0, 0});
  for (std::size_t p = 0; p < n; ++p) {
    if (!skip.empty() && skip[p]) continue;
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
  if (boxes[0].buckets.empty()) boxes.clear();
  maxColors = std::max(1, maxColors);
  while (int(boxes.size()) < maxColors) {
    // The box with the widest spread that can still be cut.
    int pick = -1;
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
    if (skip.empty() || !skip[p]) q.indices[p] = indexOfBucket[bucketOf(rgb[3 * p], rgb[3 * p + 1], rgb[3 * p + 2])];
  return q;
}

std::vector<int> gifDelaysInHundredths(const std::vector<double>& seconds) {
  std::vector<int> out;
  double total = 0;
  long written = 0;
  for (double s : seconds) {
    total += std::max(0.0, s);
    long upTo = std::lround(total * 100);
    out.push_back(int(upTo - written));
    written = upTo;
  }
  return out;
}

bool writeGif(const std::string& path, const std::vector<GifFrame>& frames, const GifOptions& options,
              std::string* error) {
  if (frames.empty()) return fail(error, "no frames");
  const int width = frames[0].image.width(), height = frames[0].image.height();
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return fail(error, "no usable frame size");
  int gifError = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &gifError);
  if (!gif) return fail(error, std::string("cannot create ") + path + ": " + GifErrorString(gifError));
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) == GIF_OK;
  if (ok && options.loopForever) {
    static const unsigned char kApp[] = "NETSCAPE2.0";
    static const unsigned char kLoop[] = {1, 0, 0};  // sub-block 1, repeat count 0 = forever
    ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, kApp) == GIF_OK && EGifPutExtensionBlock(gif, 3, kLoop) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
  }
  std::vector<double> seconds;
  for (const auto& f : frames) seconds.push_back(f.delaySeconds);
  const std::vector<int> delays = gifDelaysInHundredths(seconds);
  const std::size_t pixels = std::size_t(width) * std::size_t(height);
  std::vector<std::uint8_t> rgb(pixels * 3);
  std::vector<bool> clear(pixels);
  std::vector<GifPixelType> line(std::size_t(width), 0);
  for (std::size_t i = 0; ok && i < frames.size(); ++i) {
    const gfx::Bitmap& image = frames[i].image;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        std::size_t p = std::size_t(y) * std::size_t(width) + std::size_t(x);
        std::uint32_t argb = (x < image.width() && y < image.height()) ? image.rawPixel(x, y) : 0;
        std::uint8_t alpha = 0;
        unpack(argb, !options.transparent, &rgb[3 * p], alpha);
        clear[p] = options.transparent && alpha < 128;
      }
    Quantized q = quantizeMedianCut(rgb, options.transparent ? clear : std::vector<bool>{}, 255);
    const int colors = int(q.palette.size() / 3);
    const int transparentIndex = colors;  // one past the used colours
    std::array<GifColorType, 256> map{};
    for (int c = 0; c < colors; ++c) map[c] = {q.palette[3 * c], q.palette[3 * c + 1], q.palette[3 * c + 2]};
    ColorMapObject* colorMap = GifMakeMapObject(256, map.data());
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = options.transparent ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = delays[i];
    gcb.TransparentColor = options.transparent ? transparentIndex : NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    ok = colorMap && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, width, height, false, colorMap) == GIF_OK;
    for (int y = 0; ok && y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        std::size_t p = std::size_t(y) * std::size_t(width) + std::size_t(x);
        line[std::size_t(x)] = clear[p] ? GifPixelType(transparentIndex) : q.indices[p];
      }
      ok = EGifPutLine(gif, line.data(), width) == GIF_OK;
    }
    if (colorMap) GifFreeMapObject(colorMap);
  }
  if (!ok) gifError = gif->Error;
  int closeError = 0;
  if (EGifCloseFile(gif, &closeError) != GIF_OK && ok) {
    ok = false;
    gifError = closeError;
  }
  if (!ok) return fail(error, std::string("cannot write ") + path + ": " + GifErrorString(gifError));
  return true;
}

}  // namespace media
