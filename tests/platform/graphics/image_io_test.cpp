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

const std::string kData = std::string(ZELTO_TEST_DATA) + "/graphics/";

Bytes readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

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
  EXPECT_EQ(*back, b);

  std::string folder = zelto::test::makeTempDir("graphics");
  std::string path = folder + "/shots/roundtrip.png";
  ASSERT_TRUE(writePNG(b, path));
  std::optional<Bitmap> fromFile = readImageFile(path);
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
  Bytes jpeg = encodeJPEG(b, 500);  // clamped to 100
  ASSERT_EQ(sniffImageFormat(jpeg), ImageFormat::JPEG);
  std::optional<Bitmap> back = readImageData(jpeg);
  ASSERT_TRUE(back);
  EXPECT_TRUE(near(back->pixel(3, 3), kBlue, 0.08));
  EXPECT_TRUE(near(back->pixel(12, 3), Color::white(), 0.08));
  EXPECT_TRUE(encodeJPEG(Bitmap()).empty());
}

TEST(ImageIOTest, RefusesWhatIsNoWholeImage) {
  Bytes png = encodePNG(drawnSample());
  Bytes jpeg = readBytes(kData + "red-blue-16x8.jpg");
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"truncated PNG", Bytes(png.begin(), png.begin() + png.size() / 2)},
      {"truncated JPEG", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)},
      {"SVG without a size", readBytes(kData + "halves.svg")},
  };
  for (const Case& c : cases) EXPECT_FALSE(readImageData(c.bytes)) << c.name;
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

  EXPECT_FALSE(renderSVG(svg, {0, 10}));
  EXPECT_FALSE(renderSVG(encodePNG(drawnSample()), {10, 10}));
  EXPECT_FALSE(svgIntrinsicSize({'x'}));
}

}  // namespace
}  // namespace gfx
