#include "platform/media/screen_capture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/appkit/application.h"
#include "platform/appkit/color.h"
#include "platform/appkit/event.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/media/video_writer.h"
#include "tests/platform/media/media_probe.h"
#include "tests/support/test_env.h"

namespace media {
namespace {

class MediaScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = zelto::test::makeTempDir("media-screen");
    MainDisplay::main().setSize({400, 300});
    // A red window at (100, 50) in screen points, 80 × 60.
    window = appkit::NSWindow::make({100, 50, 80, 60});
    window->setBackgroundColor(appkit::NSColor::colorWithRed(1, 0, 0));
    window->setContentView(std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 80, 60}));
    window->makeKeyAndOrderFront();
  }
  void TearDown() override {
    ns::RunLoop::main().reset();
    appkit::NSApplication::shared().reset();
    MainDisplay::main().reset();
    resetVideoWriterFaults();
    std::filesystem::remove_all(dir);
  }
  std::string dir;
  std::shared_ptr<appkit::NSWindow> window;
};

TEST_F(MediaScreenTest, DisplayCompositesWindowsFromTheLowerLeft) {
  for (int scale : {1, 2}) {
    MainDisplay::main().setBackingScaleFactor(scale);
    gfx::Bitmap screen = MainDisplay::main().capture();
    EXPECT_EQ(screen.width(), 400 * scale);
    EXPECT_EQ(screen.height(), 300 * scale);
    // Rows are top-down: the window's top edge is 300 - 110 = 190 points down.
    EXPECT_EQ(screen.pixel(110 * scale, 200 * scale).red, 1);
    EXPECT_LT(screen.pixel(110 * scale, 180 * scale).red, 0.5);
    EXPECT_LT(screen.pixel(90 * scale, 200 * scale).red, 0.5);
  }
}

TEST_F(MediaScreenTest, RecordsTheCropAtBackingScaleWithClicks) {
  MainDisplay::main().setBackingScaleFactor(2);
  ScreenCaptureSession session;
  session.setCropRect({90.5, 40, 100.25, 80});  // around the window
  session.setCapturesMouseClicks(true);
  EXPECT_EQ(session.outputPixelSize(), (gfx::Size{202, 160}));
  std::string path = dir + "/screen.mov", error;
  EXPECT_FALSE(session.startRecordingToFile(path, &error));  // not running yet
  session.startRunning();
  ASSERT_TRUE(session.startRecordingToFile(path, &error)) << error;
  ns::RunLoop::main().advance(0.2);
  // A click in the middle of the window (window coordinates, y up).
  auto down = appkit::NSEvent::mouseEvent(appkit::NSEventType::LeftMouseDown, {40, 30}, 0, 1);
  window->sendEvent(*down);
  ns::RunLoop::main().advance(0.1);
  ASSERT_TRUE(session.stopRecording(&error)) << error;
  session.stopRunning();
  ns::RunLoop::main().advance(0.2);  // no more frames once stopped

  auto p = media_probe::probe(path);
  ASSERT_TRUE(p.decoded);
  EXPECT_EQ(media_probe::fileBytes(path).substr(8, 4), "qt  ");
  EXPECT_EQ(p.codec, "h264");
  EXPECT_EQ(p.width, 202);
  EXPECT_EQ(p.height, 160);
  // One at the start, 30 a second for 0.3 s, one at the stop.
  EXPECT_GE(p.frameCount, 10);
  EXPECT_LE(p.frameCount, 12);
  ASSERT_FALSE(p.times.empty());
  EXPECT_NEAR(p.times.back(), 0.3, 0.01);
  // The ring shows around the click only after it: the window's centre is
  // (140, 80) on screen, (49.5, 40) points into the crop from its top left.
  auto frames = media_probe::decodeRGBA(path, 202, 160);
  ASSERT_EQ(int(frames.size()), p.frameCount);
  auto ringPixels = [&](const std::vector<std::uint8_t>& f) {
    int n = 0;
    for (int y = 40; y < 120; ++y)
      for (int x = 60; x < 140; ++x) {
        const std::uint8_t* px = &f[std::size_t(y * 202 + x) * 4];
        n += px[0] > 180 && px[1] > 150 && px[2] < 100;  // yellow, not red
      }
    return n;
  };
  EXPECT_EQ(ringPixels(frames[1]), 0);
  EXPECT_GT(ringPixels(frames[frames.size() - 2]), 20);
  EXPECT_GT(frames[1][std::size_t(80 * 202 + 100) * 4], 200);  // the red window
}

TEST_F(MediaScreenTest, WholeDisplayWithoutCropAndWriterFaults) {
  ScreenCaptureSession session;
  EXPECT_EQ(session.outputPixelSize(), (gfx::Size{400, 300}));
  session.startRunning();
  setVideoWriterFaults({.failCreation = true});
  std::string error;
  EXPECT_FALSE(session.startRecordingToFile(dir + "/x.mov", &error));
  EXPECT_FALSE(session.isRecording());
  EXPECT_FALSE(session.stopRecording());
}

}  // namespace
}  // namespace media
