/*
 * Checks that the video writer encodes H.264 frames into an MP4 or QuickTime container chosen by
 * the file's extension, scales each frame to its own size, and stamps each frame with the time it
 * was given. It also checks that the writer refuses bad sizes, a zero fourth argument, a missing
 * folder, and faults injected through setVideoWriterFaults. TearDown clears injected faults before
 * removing the temp folder, so a fault set by one test never reaches the next.
 */
#include "platform/media/video_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/platform/media/media_probe.h"
#include "tests/support/test_env.h"

namespace media {
namespace {

class VideoWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = zelto::test::makeTempDir("media-video"); }
  void TearDown() override {
    resetVideoWriterFaults();
    std::filesystem::remove_all(dir);
  }
  std::string dir;
};

TEST_F(VideoWriterTest, WritesH264WithEachFramesOwnTime) {
  struct Case {
    const char* file;
    const char* brand;  // the file-type box names the container
  };
  for (Case c : {Case{"/clip.mp4", "isom"}, Case{"/clip.mov", "qt  "}}) {
    std::string path = dir + c.file, error;
    // Ticks of 1/2000 s: a millisecond count at play factor 2.
    auto writer = VideoWriter::create(path, 32, 16, 1, 2000, &error);
    ASSERT_TRUE(writer) << error;
    EXPECT_TRUE(writer->isReadyForMoreMediaData());
    gfx::Bitmap frame(64, 32);  // stretched to the writer's size
    // At 2000 ticks a second, 1000 ms lands at 0.5 s and 1500 ms at 0.75 s. The repeated 1500 is
    // pushed one tick on, to 0.7505 s, rather than sharing a time.
    for (auto [color, ms] : {std::pair{gfx::Color{1, 0, 0, 1}, 0}, {gfx::Color{0, 1, 0, 1}, 1000},
                             {gfx::Color{0, 0, 1, 1}, 1500}, {gfx::Color{1, 1, 1, 1}, 1500}}) {
      frame.fill(color);
      ASSERT_TRUE(writer->appendFrame(frame, ms));
    }
    ASSERT_TRUE(writer->finish(&error)) << error;
    // Once finish has run, the writer takes no more frames.
    EXPECT_FALSE(writer->appendFrame(frame, 4000));
    EXPECT_EQ(media_probe::fileBytes(path).substr(8, 4), c.brand);
    auto p = media_probe::probe(path);
    ASSERT_TRUE(p.decoded) << c.file;
    EXPECT_EQ(p.codec, "h264");
    EXPECT_EQ(p.pixFmt, "yuv420p");
    EXPECT_EQ(p.width, 32);
    EXPECT_EQ(p.height, 16);
    EXPECT_EQ(p.frameCount, 4);
    ASSERT_EQ(p.times.size(), 4u);
    EXPECT_NEAR(p.times[0], 0.0, 1e-3);
    EXPECT_NEAR(p.times[1], 0.5, 1e-3);
    EXPECT_NEAR(p.times[2], 0.75, 1e-3);
    EXPECT_NEAR(p.times[3], 0.7505, 1e-3);  // same time: one tick later
    auto pixels = media_probe::decodeRGBA(path, 32, 16);
    ASSERT_EQ(pixels.size(), 4u);
    // Frame 1 is the green one; bytes are RGBA, so [1] is the first pixel's green and [0] its red.
    EXPECT_GT(pixels[1][1], 200);  // green
    EXPECT_LT(pixels[1][0], 60);
  }
}

TEST_F(VideoWriterTest, RefusesOddSizesAndInjectedFaults) {
  std::string error;
  // A width of 31 is refused: yuv420p halves each dimension for its chroma planes.
  EXPECT_FALSE(VideoWriter::create(dir + "/odd.mp4", 31, 16, 1, 1000, &error));
  EXPECT_FALSE(VideoWriter::create(dir + "/base.mp4", 32, 16, 0, 1000, &error));
  EXPECT_FALSE(VideoWriter::create(dir + "/no/folder.mp4", 32, 16, 1, 1000, &error));

  setVideoWriterFaults({.failCreation = true});
  EXPECT_FALSE(VideoWriter::create(dir + "/a.mp4", 32, 16, 1, 1000, &error));
  // A creation fault leaves no file behind, not even an empty one.
  EXPECT_FALSE(std::filesystem::exists(dir + "/a.mp4"));
  // This call replaces the whole fault set, so creation succeeds again and only readiness is
  // refused.
  setVideoWriterFaults({.refuseReadiness = true});
  auto writer = VideoWriter::create(dir + "/b.mp4", 32, 16, 1, 1000, &error);
  ASSERT_TRUE(writer);
  EXPECT_FALSE(writer->isReadyForMoreMediaData());
  // Readiness is checked on each call, not fixed at creation, so clearing the fault takes effect
  // on a live writer.
  resetVideoWriterFaults();
  EXPECT_TRUE(writer->isReadyForMoreMediaData());
}

}  // namespace
}  // namespace media
