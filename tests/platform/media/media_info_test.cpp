/*
 * Tests decodeFramesRGB on a two-frame GIF written with GifWriter. Each frame reaches the callback
 * as packed RGB with its size. A false return from the callback stops decoding early without the
 * call failing, and a missing file fails with a "cannot open" error.
 */
#include "platform/media/media_info.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/media/gif_writer.h"
#include "tests/support/test_env.h"

namespace media {
namespace {

class MediaInfoTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = zelto::test::makeTempDir("media-info"); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir;
};

TEST_F(MediaInfoTest, DecodesEveryPictureAsRGBAndStopsWhenAsked) {
  const std::string path = dir + "/two.gif";
  auto writer = GifWriter::create(path, 4, 2, {});
  ASSERT_TRUE(writer);
  for (gfx::Color color : {gfx::Color{1, 0, 0, 1}, gfx::Color{0, 0, 1, 1}}) {
    gfx::Bitmap frame(4, 2);
    frame.fill(color);
    ASSERT_TRUE(writer->addFrame(frame, 0.1));
  }
  ASSERT_TRUE(writer->finish());

  std::vector<std::vector<int>> firstPixels;
  // Records the first pixel's three bytes from each frame, in decoding order.
  ASSERT_TRUE(decodeFramesRGB(path, [&](const std::uint8_t* rgb, int width, int height) {
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 2);
    firstPixels.push_back({rgb[0], rgb[1], rgb[2]});
    return true;
  }));
  EXPECT_EQ(firstPixels, (std::vector<std::vector<int>>{{255, 0, 0}, {0, 0, 255}}));

  int seen = 0;
  // The callback returns false on its first frame, so exactly one frame is seen and the call still
  // succeeds.
  ASSERT_TRUE(decodeFramesRGB(path, [&](const std::uint8_t*, int, int) { return ++seen < 1; }));
  EXPECT_EQ(seen, 1);

  std::string error;
  EXPECT_FALSE(decodeFramesRGB(dir + "/missing.gif", [](const std::uint8_t*, int, int) { return true; }, &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace media
