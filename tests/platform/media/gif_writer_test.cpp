/*
 * Tests the GIF writer: delay rounding with a carried remainder, palette quantisation, streaming
 * frames through GifWriter, and whole-file writeGif with the loop and transparency options. Files
 * go into a fresh temporary folder for each fixture test. They are checked by running ffprobe and
 * ffmpeg through media_probe, and by searching the raw bytes for the loop extension and the
 * graphics control block.
 */
#include "platform/media/gif_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "tests/platform/media/media_probe.h"
#include "tests/support/test_env.h"

namespace media {
namespace {

// A w × h bitmap filled with one colour.
gfx::Bitmap gifWriterSolid(int w, int h, gfx::Color color) {
  gfx::Bitmap b(w, h);
  b.fill(color);
  return b;
}

class GifWriterTest : public ::testing::Test {
 protected:
  // Each fixture test gets its own folder, removed with its contents afterwards.
  void SetUp() override { dir = zelto::test::makeTempDir("media-gif"); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir;
};

struct GifWriterDelayCase {
  const char* name;
  std::vector<double> seconds;
  std::vector<int> hundredths;
};

TEST(GifWriterDelays, RemainderIsCarried) {
  // 1/30 s is 3.33 hundredths: the first rounds to 3 and carries 0.33, the second becomes 3.67 and
  // rounds to 4 carrying -0.33, and the third is exactly 3.
  const std::vector<GifWriterDelayCase> cases = {
      {"thirtieths", {1 / 30.0, 1 / 30.0, 1 / 30.0}, {3, 4, 3}},
      {"exact", {0.5, 0.25}, {50, 25}},
      {"tiny steps add up", {0.004, 0.004, 0.004}, {0, 1, 0}},
      {"negative counts as none", {-1, 0.1}, {0, 10}},
  };
  for (const auto& c : cases) EXPECT_EQ(gifDelaysInHundredths(c.seconds), c.hundredths) << c.name;
  // However many frames, the total stays within 1/100 s of the asked one.
  std::vector<double> many(97, 1 / 30.0);
  auto d = gifDelaysInHundredths(many);
  EXPECT_NEAR(std::accumulate(d.begin(), d.end(), 0) / 100.0, 97 / 30.0, 0.01);
}

TEST(GifWriterQuantize, FewColoursStayExactAndManyAreCut) {
  // Colours a 5-bit histogram would merge stay apart while they fit.
  std::vector<std::uint8_t> rgb = {255, 0, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 254, 1, 0};
  Quantized q = quantize(rgb, {}, 255);
  // Four distinct colours, 3 bytes each: the palette is packed RGB triples and indices count
  // triples.
  ASSERT_EQ(q.palette.size(), 12u);
  for (std::size_t p = 0; p < 5; ++p)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(q.palette[3 * q.indices[p] + c], rgb[3 * p + c]);
  EXPECT_EQ(q.indices[0], q.indices[2]);
  // Skipped pixels take no palette entry.
  EXPECT_EQ(quantize(rgb, {0, 1, 1, 1, 1}, 255).palette.size(), 3u);

  std::vector<std::uint8_t> ramp;
  // 4096 distinct colours built from the low, middle and high bits of i.
  for (int i = 0; i < 4096; ++i) ramp.insert(ramp.end(), {std::uint8_t(i), std::uint8_t(i >> 4), std::uint8_t(i >> 8)});
  Quantized cut = quantize(ramp, {}, 16);
  // The palette is cut to the 16-colour limit and every index points inside it.
  EXPECT_EQ(cut.palette.size(), 16u * 3);
  for (auto index : cut.indices) EXPECT_LT(index, 16);
}

TEST_F(GifWriterTest, FramesGoOutOneByOne) {
  std::string path = dir + "/stream.gif", error;
  auto writer = GifWriter::create(path, 8, 6, {}, &error);
  ASSERT_TRUE(writer) << error;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(writer->addFrame(gifWriterSolid(8, 6, {0, 0, 1, 1}), 1 / 30.0, &error));
  EXPECT_EQ(writer->framesWritten(), 3);
  ASSERT_TRUE(writer->finish(&error)) << error;
  // Once finished, the writer accepts no further frames.
  EXPECT_FALSE(writer->addFrame(gifWriterSolid(8, 6, {0, 0, 1, 1}), 0.1));
  auto p = media_probe::probe(path);
  ASSERT_EQ(p.frameCount, 3);
  EXPECT_NEAR(p.durations[0] + p.durations[1] + p.durations[2], 0.1, 1e-6);  // 3 + 4 + 3 hundredths
  // A smaller frame is clipped into the canvas, the rest left clear (white).
  auto small = GifWriter::create(dir + "/small.gif", 4, 4, {}, &error);
  ASSERT_TRUE(small->addFrame(gifWriterSolid(2, 2, {1, 0, 0, 1}), 0.1));
  ASSERT_TRUE(small->finish());
  auto pixels = media_probe::decodeRGBA(dir + "/small.gif", 4, 4);
  ASSERT_EQ(pixels.size(), 1u);
  EXPECT_EQ(pixels[0][0], 255);
  EXPECT_EQ(pixels[0][1], 0);
  // Byte 61 is the green of row 3, column 3: rows are 4 × 3 = 12 bytes... with 4 bytes a pixel, 3
  // × 16 + 3 × 4 + 1 = 61.
  EXPECT_EQ(pixels[0][4 * 4 * 3 + 4 * 3 + 1], 255);  // bottom right: white
  // A writer with no frame does not finish into a file anyone should use.
  auto none = GifWriter::create(dir + "/none.gif", 4, 4, {});
  // A writer given no frames fails to finish.
  EXPECT_FALSE(none->finish(&error));
}

TEST_F(GifWriterTest, WritesFramesDelaysAndLoopAsAsked) {
  struct Case {
    bool loop;
  };
  for (Case c : {Case{true}, Case{false}}) {
    std::string path = dir + (c.loop ? "/loop.gif" : "/once.gif");
    std::vector<GifFrame> frames = {{gifWriterSolid(24, 16, {1, 0, 0, 1}), 0.1},
                                    {gifWriterSolid(24, 16, {0, 0, 1, 1}), 0.25},
                                    {gifWriterSolid(24, 16, {0, 1, 0, 1}), 1 / 30.0}};
    std::string error;
    ASSERT_TRUE(writeGif(path, frames, {.loopForever = c.loop}, &error)) << error;
    auto p = media_probe::probe(path);
    ASSERT_TRUE(p.decoded);
    EXPECT_EQ(p.codec, "gif");
    EXPECT_EQ(p.width, 24);
    EXPECT_EQ(p.height, 16);
    EXPECT_EQ(p.frameCount, 3);
    ASSERT_EQ(p.durations.size(), 3u);
    EXPECT_NEAR(p.durations[0], 0.10, 1e-6);
    EXPECT_NEAR(p.durations[1], 0.25, 1e-6);
    // Rounded with carry, the three delays become 10, 25 and 3 hundredths, so the third frame
    // starts at 0.35 s.
    EXPECT_NEAR(p.durations[2], 0.03, 1e-6);
    EXPECT_NEAR(p.times[2], 0.35, 1e-6);
    // The looping extension's identifier is in the file only when loopForever is set.
    EXPECT_EQ(media_probe::fileBytes(path).find("NETSCAPE2.0") != std::string::npos, c.loop);
    auto pixels = media_probe::decodeRGBA(path, 24, 16);
    ASSERT_EQ(pixels.size(), 3u);
    // Frame 1 is solid blue, so its first pixel has blue 255 and red 0.
    EXPECT_EQ(pixels[1][2], 255);  // blue
    EXPECT_EQ(pixels[1][0], 0);
  }
}

TEST_F(GifWriterTest, TransparencyUsesAnIndexElseWhite) {
  gfx::Bitmap image(4, 2);
  image.fill({0, 0, 0, 0});
  image.setPixel(0, 0, {1, 0, 0, 1});
  image.setPixel(1, 0, {0, 0, 1, 0.4});  // below one half
  for (bool transparent : {true, false}) {
    std::string path = dir + (transparent ? "/clear.gif" : "/white.gif");
    ASSERT_TRUE(writeGif(path, {{image, 0.1}, {image, 0.1}}, {.transparent = transparent}));
    std::string bytes = media_probe::fileBytes(path);
    // The control block: 0x21 0xF9 0x04, then the packed flags.
    auto gce = bytes.find("\x21\xF9\x04");
    ASSERT_NE(gce, std::string::npos);
    // The flags byte follows the block's size byte: disposal sits in bits 2 to 4 and the
    // transparency flag in bit 0.
    const unsigned flags = static_cast<unsigned char>(bytes[gce + 3]);
    // Disposal 2 clears the frame's area to the background, and disposal 1 leaves the frame in
    // place.
    EXPECT_EQ((flags >> 2) & 7, transparent ? 2u : 1u) << "disposal";
    EXPECT_EQ(flags & 1, transparent ? 1u : 0u) << "transparent index";
    auto frames = media_probe::decodeRGBA(path, 4, 2);
    ASSERT_EQ(frames.size(), 2u);
    const auto& f = frames[0];
    EXPECT_EQ(f[0], 255);  // opaque red stays red
    EXPECT_EQ(f[3], 255);
    if (transparent) {
      EXPECT_EQ(f[4 + 3], 0);      // 40 % alpha: clear
      EXPECT_EQ(f[2 * 4 + 3], 0);  // nothing drawn: clear
    } else {
      EXPECT_EQ(f[2 * 4 + 0], 255);  // nothing drawn: white
      EXPECT_EQ(f[2 * 4 + 1], 255);
      EXPECT_EQ(f[2 * 4 + 3], 255);
      EXPECT_GT(f[4 + 0], 140);  // 40 % blue over white: light
      EXPECT_EQ(f[4 + 2], 255);
    }
  }
}

TEST_F(GifWriterTest, RefusesWhatCannotBeWritten) {
  std::string error;
  EXPECT_FALSE(writeGif(dir + "/none.gif", {}, {}, &error));
  // A refused write leaves no file behind.
  EXPECT_FALSE(std::filesystem::exists(dir + "/none.gif"));
  EXPECT_FALSE(writeGif(dir + "/empty.gif", {{gfx::Bitmap(), 0.1}}, {}, &error));
  EXPECT_FALSE(writeGif(dir + "/missing/folder/x.gif", {{gifWriterSolid(2, 2, {1, 1, 1, 1}), 0.1}}, {}, &error));
  // The missing folder is not created, and the last error reports "cannot create".
  EXPECT_NE(error.find("cannot create"), std::string::npos);
}

}  // namespace
}  // namespace media
