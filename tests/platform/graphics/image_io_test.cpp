/*
 * Tests image encoding and decoding. They cover PNG and JPEG round trips through bytes and files,
 * a GIF's first frame, SVG rendering, and refusal of truncated, foreign or oversized input. Most
 * cases start from drawnSample or a fixture file, check the sniffed format, decode with
 * readImageData or readImageFile, and compare pixels with the tolerance helpers. declaringSize
 * rewrites a valid header to claim a huge size, so the pixel budget is tested without huge files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/graphics/context.h"
#include "platform/graphics/image_io.h"
#include "pixels.h"
#include "tests/support/test_env.h"

namespace gfx {
namespace {

using testing::kBlue;
using testing::kClear;
using testing::kRed;
using testing::near;

// Fixtures live under the data root given at build time by ZELTO_TEST_DATA.
const std::string kData = std::string(ZELTO_TEST_DATA) + "/graphics/";

Bytes readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file; a missing file yields empty bytes, which the decoders then refuse.
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A small bitmap with antialiased rounded edges under a translucent ellipse, so a round trip has
// to keep partial alpha and blended colours exactly.
Bitmap drawnSample() {
  Bitmap b(12, 9);
  Context c(b);
  c.setFillColor(kRed);
  c.fillRoundedRect({1, 1, 10, 7}, 3);
  c.setFillColor({0, 0.4, 1, 0.35});
  c.fillEllipse({4, 2, 8, 7});
  return b;
}

TEST(ImageIOTest, PNGRoundTripKeepsEveryPixel) {
  Bitmap b = drawnSample();
  Bytes png = encodePNG(b);
  ASSERT_EQ(sniffImageFormat(png), ImageFormat::PNG);
  std::optional<Bitmap> back = readImageData(png);
  ASSERT_TRUE(back);
  // PNG is lossless, so the decoded bitmap must equal the source pixel for pixel.
  EXPECT_EQ(*back, b);

  std::string folder = zelto::test::makeTempDir("graphics");
  // The shots subfolder does not exist yet, so this write passes only if writePNG creates it.
  std::string path = folder + "/shots/roundtrip.png";
  ASSERT_TRUE(writePNG(b, path));
  std::optional<Bitmap> fromFile = readImageFile(path);
  // An empty bitmap is refused; the folder is removed before the file checks so a failing assert
  // does not leave it behind.
  EXPECT_FALSE(writePNG(Bitmap(), folder + "/empty.png"));
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(fromFile);
  EXPECT_EQ(*fromFile, b);
}

TEST(ImageIOTest, ReadsTheJPEGFixture) {
  std::optional<Bitmap> b = readImageFile(kData + "red-blue-16x8.jpg");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->width(), 16);
  EXPECT_EQ(b->height(), 8);
  EXPECT_TRUE(near(b->pixel(2, 4), kRed, 0.08));
  EXPECT_TRUE(near(b->pixel(13, 4), kBlue, 0.08));
}

TEST(ImageIOTest, JPEGEncodingPutsWhiteBehindTransparency) {
  Bitmap b(16, 8);
  Context c(b);
  c.setFillColor(kBlue);
  c.fillRect({0, 0, 8, 8});
  // Only the left half is filled; JPEG has no alpha, so the clear right half comes back white.
  Bytes jpeg = encodeJPEG(b, 500);  // clamped to 100
  ASSERT_EQ(sniffImageFormat(jpeg), ImageFormat::JPEG);
  std::optional<Bitmap> back = readImageData(jpeg);
  ASSERT_TRUE(back);
  EXPECT_TRUE(near(back->pixel(3, 3), kBlue, 0.08));
  EXPECT_TRUE(near(back->pixel(12, 3), Color::white(), 0.08));
  EXPECT_TRUE(encodeJPEG(Bitmap()).empty());
}

// A picture whose encoding outgrows the encoder's first room, with rows
// over white in every band, comes back whole.
TEST(ImageIOTest, ALargeJPEGEncodingKeepsEveryRow) {
  Bitmap b(320, 203);
  std::uint32_t seed = 7;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 320; ++x) b.data()[y * 320 + x] = 0xff000000u | ((seed = seed * 1664525u + 1013904223u) >> 8);
  Context c(b);
  c.setFillColor(kBlue);
  c.fillRect({0, 100, 160, 103});
  Bytes jpeg = encodeJPEG(b, 100);
  // More than 64 KiB of output, so the encoder's buffer has had to grow at least once.
  EXPECT_GT(jpeg.size(), 64u << 10);
  std::optional<Bitmap> back = readImageData(jpeg);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->width(), 320);
  ASSERT_EQ(back->height(), 203);
  // Rows from just below the noise down to the last one, 202, check that every band after the
  // growth came through.
  for (int y : {104, 150, 199, 202}) {
    EXPECT_TRUE(near(back->pixel(40, y), kBlue, 0.08)) << y;
    EXPECT_TRUE(near(back->pixel(280, y), Color::white(), 0.08)) << y;
  }
}

TEST(ImageIOTest, ReadsAGIFsFirstFrame) {
  const Color green{0, 1, 0, 1};
  struct Case {
    const char* file;
    Color bottomRight;
  } cases[] = {
      {"quarters-4x4.gif", Color::white()},
      {"quarters-4x4-interlaced.gif", Color::white()},
      {"quarters-4x4-white-clear.gif", kClear},  // white is its transparent index
  };
  for (const Case& c : cases) {
    Bytes gif = readBytes(kData + c.file);
    ASSERT_EQ(sniffImageFormat(gif), ImageFormat::GIF) << c.file;
    std::optional<Bitmap> b = readImageData(gif);
    ASSERT_TRUE(b) << c.file;
    ASSERT_EQ(b->size(), (Size{4, 4})) << c.file;
    EXPECT_TRUE(near(b->pixel(0, 0), kRed)) << c.file;
    EXPECT_TRUE(near(b->pixel(3, 1), kBlue)) << c.file;
    EXPECT_TRUE(near(b->pixel(1, 2), green)) << c.file;
    // The bottom-right quarter is white in the plain and interlaced files, and clear where white
    // is the transparent index.
    EXPECT_TRUE(near(b->pixel(3, 3), c.bottomRight)) << c.file;
  }
}

// Bytes whose header declares `width` × `height` pixels, as the format
// writes the size.
Bytes declaringSize(Bytes image, std::uint32_t width, std::uint32_t height) {
  // Writes the low 16 bits of v at `at`, high byte first when bigEndian.
  auto put16 = [&](std::size_t at, std::uint32_t v, bool bigEndian) {
    image[at] = static_cast<std::uint8_t>(bigEndian ? v >> 8 : v);
    image[at + 1] = static_cast<std::uint8_t>(bigEndian ? v : v >> 8);
  };
  switch (sniffImageFormat(image)) {
    case ImageFormat::PNG:  // IHDR: 32-bit width and height at 16
      for (int i = 0; i < 4; ++i) {
        // Big-endian 32-bit fields: byte i takes bits 24 - 8i upward, so byte 0 is the most
        // significant.
        image[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        image[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
      }
      break;
    case ImageFormat::JPEG:  // the frame header: height, then width
      // Scans for the first 0xFF 0xC0 or 0xFF 0xC2 marker; height sits 5 bytes after the 0xFF and
      // width 7 bytes after it.
      for (std::size_t at = 2; at + 9 < image.size(); ++at)
        if (image[at] == 0xff && (image[at + 1] == 0xc0 || image[at + 1] == 0xc2)) {
          put16(at + 5, height, true);
          put16(at + 7, width, true);
          break;
        }
      break;
    case ImageFormat::GIF:  // the logical screen
      put16(6, width, false);
      put16(8, height, false);
      break;
    // Any other format comes back unchanged.
    default: break;
  }
  return image;
}

TEST(ImageIOTest, RefusesPicturesAboveThePixelBudget) {
  // A few bytes can declare any size; past 64 Mi pixels nothing is read
  // (the pixels alone would take a quarter of a gigabyte and more).
  Bytes sources[] = {encodePNG(drawnSample()), readBytes(kData + "red-blue-16x8.jpg"),
                     readBytes(kData + "quarters-4x4.gif")};
  for (const Bytes& source : sources) {
    ASSERT_TRUE(readImageData(source));
    // 30000 × 30000 is 900 M pixels and 9000 × 8000 is 72 M, both above 64 Mi (67,108,864), so
    // each is refused although the bytes are otherwise valid.
    EXPECT_FALSE(readImageData(declaringSize(source, 30000, 30000))) << int(sniffImageFormat(source));
    EXPECT_FALSE(readImageData(declaringSize(source, 9000, 8000))) << int(sniffImageFormat(source));
  }
  // An SVG may declare any size; only its rendering is held to the budget.
  std::string text = R"(<svg xmlns="http://www.w3.org/2000/svg" width="30000" height="30000"/>)";
  Bytes svg(text.begin(), text.end());
  EXPECT_EQ(svgIntrinsicSize(svg), (Size{30000, 30000}));
  EXPECT_FALSE(renderSVG(svg, {30000, 30000}));
  // The budget counts device pixels: 5000 × 5000 at scale 2 is 10000 × 10000, 100 M pixels.
  EXPECT_FALSE(renderSVG(svg, {5000, 5000}, 2));
  EXPECT_TRUE(renderSVG(svg, {64, 64}));
}

TEST(ImageIOTest, RefusesWhatIsNoWholeImage) {
  Bytes png = encodePNG(drawnSample());
  Bytes jpeg = readBytes(kData + "red-blue-16x8.jpg");
  Bytes gif = readBytes(kData + "quarters-4x4.gif");
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"truncated PNG", Bytes(png.begin(), png.begin() + png.size() / 2)},
      {"truncated JPEG", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)},
      {"truncated GIF", Bytes(gif.begin(), gif.begin() + gif.size() / 2)},
      {"GIF without a frame", Bytes(gif.begin(), gif.begin() + 25)},
      {"SVG without a size", readBytes(kData + "halves.svg")},
  };
  for (const Case& c : cases) EXPECT_FALSE(readImageData(c.bytes)) << c.name;
  // A missing file fails the same way as unreadable bytes.
  EXPECT_FALSE(readImageFile(kData + "no-such-file.png"));
}

TEST(ImageIOTest, SVGRendersAtAnySize) {
  Bytes svg = readBytes(kData + "halves.svg");
  EXPECT_EQ(svgIntrinsicSize(svg), (Size{10, 10}));

  struct Case {
    Size size;
    int scale;
  } cases[] = {{{10, 10}, 1}, {{40, 40}, 1}, {{20, 20}, 2}};
  for (const Case& c : cases) {
    std::optional<Bitmap> b = renderSVG(svg, c.size, c.scale);
    ASSERT_TRUE(b);
    // The returned bitmap's size equals the requested size at either scale.
    EXPECT_EQ(b->size(), c.size);
    int w = b->width(), h = b->height();
    // Left half red, right half blue above and empty below.
    EXPECT_TRUE(near(b->pixel(w / 4, h / 2), kRed)) << w;
    EXPECT_TRUE(near(b->pixel(3 * w / 4, h / 4), kBlue)) << w;
    EXPECT_TRUE(near(b->pixel(3 * w / 4, 3 * h / 4), kClear)) << w;
  }

  // A wider size keeps the drawing's proportions, centred.
  std::optional<Bitmap> wide = renderSVG(svg, {40, 20});
  ASSERT_TRUE(wide);
  EXPECT_TRUE(near(wide->pixel(5, 10), kClear));
  EXPECT_TRUE(near(wide->pixel(12, 10), kRed));

  // A zero width, PNG bytes and one byte of text are all refused.
  EXPECT_FALSE(renderSVG(svg, {0, 10}));
  EXPECT_FALSE(renderSVG(encodePNG(drawnSample()), {10, 10}));
  EXPECT_FALSE(svgIntrinsicSize({'x'}));
}

}  // namespace
}  // namespace gfx
