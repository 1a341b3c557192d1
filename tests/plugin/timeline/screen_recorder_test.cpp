/*
 * Tests the screen recorder: it records a cropped part of the main display into a movie file, with
 * click markers drawn in. SetUp points the movies folder at a per-test temp directory, sets the
 * display size and puts up a blue window. The tests drive recordings with the virtual run-loop
 * clock and check the movie's size, codec and frames. They also check that faulty capture sessions
 * make no recorder, and that the folder's kind and permissions are enforced.
 */
#include "plugin/timeline/screen_recorder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/appkit/application.h"
#include "platform/appkit/color.h"
#include "platform/appkit/event.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/media/screen_capture.h"
#include "plugin/foundation/temp_lib.h"
#include "plugin/foundation/test_reset.h"
#include "tests/platform/media/media_probe.h"
#include "tests/support/test_env.h"

namespace zelto {
namespace {

class ScreenRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetPluginStateForTesting();
    // The user's own temporary folder holds the movies; each test here
    // uses one of its own, so other programs' recordings go on.
    EXPECT_EQ(TPScreenRecorder::moviesFolder(), tempLib() + "/com.zeltoapp.videos");
    // A fresh temp directory per test; TearDown deletes it.
    base = test::makeTempDir("screen-recorder");
    TPScreenRecorder::setMoviesFolderForTesting(base + "/videos");
    media::MainDisplay::main().setSize({320, 240});
    window = appkit::NSWindow::make({40, 30, 100, 80});
    // A blue background, so the yellow click marker stands out in decoded frames.
    window->setBackgroundColor(appkit::NSColor::colorWithRed(0, 0.5, 1));
    window->makeKeyAndOrderFront();
  }
  void TearDown() override {
    // The run loop, application, display, capture faults and folder override are process-wide and
    // reset after each test.
    ns::RunLoop::main().reset();
    appkit::NSApplication::shared().reset();
    media::MainDisplay::main().reset();
    media::resetScreenCaptureFaults();
    TPScreenRecorder::setMoviesFolderForTesting("");
    std::filesystem::remove_all(base);
  }
  std::string base;
  std::shared_ptr<appkit::NSWindow> window;
};

TEST_F(ScreenRecorderTest, TwoRecordingsWriteTwoMoviesAndNoPlaceholder) {
  // At scale 2 the 100 × 80 crop becomes a 200 × 160 movie, as checked below.
  media::MainDisplay::main().setBackingScaleFactor(2);
  std::vector<std::string> files;
  for (int i = 0; i < 2; ++i) {
    auto recorder = TPScreenRecorder::create();
    ASSERT_TRUE(recorder);
    EXPECT_EQ(recorder->captureSession()->sessionPreset(), media::ScreenCaptureSession::kPresetHigh);
    EXPECT_TRUE(recorder->captureSession()->capturesMouseClicks());
    EXPECT_FALSE(recorder->captureSession()->isRunning());
    EXPECT_EQ(recorder->display(), media::MainDisplay::main().displayID());
    // No file before start; each start picks a new path.
    EXPECT_TRUE(recorder->fileURL().empty());
    recorder->setCropRect({40, 30, 100, 80});
    recorder->startRecording();
    ASSERT_FALSE(recorder->fileURL().empty());
    files.push_back(recorder->fileURL());
    EXPECT_TRUE(recorder->captureSession()->isRunning());
    // The virtual clock runs 0.1 s before and after the click moment.
    ns::RunLoop::main().advance(0.1);
    // A click in the middle of the window, in the first recording only.
    if (i == 0) window->sendEvent(*appkit::NSEvent::mouseEvent(appkit::NSEventType::LeftMouseDown, {50, 40}, 0, 1));
    ns::RunLoop::main().advance(0.1);
    recorder->stopRecording();
    EXPECT_FALSE(recorder->captureSession()->isRunning());
    // Complete when the call returns: it decodes at once.
    auto p = media_probe::probe(recorder->fileURL());
    ASSERT_TRUE(p.decoded);
    EXPECT_EQ(p.codec, "h264");
    EXPECT_EQ(p.width, 200);
    EXPECT_EQ(p.height, 160);
    EXPECT_GE(p.frameCount, 7);
    // The click's marker (yellow over the blue window) shows in a frame.
    int marked = 0;
    for (const auto& frame : media_probe::decodeRGBA(recorder->fileURL(), 200, 160)) {
      int yellow = 0;
      // Counts pixels with red above 180, green above 150 and blue below 100 as yellow; a frame
      // counts as marked when more than 20 are.
      for (std::size_t at = 0; at + 3 < frame.size(); at += 4)
        yellow += frame[at] > 180 && frame[at + 1] > 150 && frame[at + 2] < 100;
      marked += yellow > 20;
    }
    // Only the recording that got the click may show a marked frame.
    EXPECT_EQ(marked > 0, i == 0);
  }
  // Two recordings never share a file name.
  ASSERT_NE(files[0], files[1]);
  for (const auto& f : files) {
    EXPECT_EQ(std::filesystem::path(f).extension(), ".mov");
    EXPECT_EQ(std::filesystem::path(f).parent_path(), TPScreenRecorder::moviesFolder());
  }
  // Only the movies: the unique names' placeholders are gone.
  for (const auto& entry : std::filesystem::directory_iterator(TPScreenRecorder::moviesFolder()))
    EXPECT_EQ(entry.path().extension(), ".mov") << entry.path();
  struct stat st {};
  // lstat, not stat, so a link standing in for the folder would not pass as a directory; the mode
  // must be owner-only 0700.
  ASSERT_EQ(::lstat(TPScreenRecorder::moviesFolder().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(ScreenRecorderTest, ASessionRefusingItsInputOrOutputMakesNoRecorder) {
  for (const auto& faults : {media::ScreenCaptureFaults{.refuseInput = true, .refuseOutput = false},
                             media::ScreenCaptureFaults{.refuseInput = false, .refuseOutput = true}}) {
    media::setScreenCaptureFaults(faults);
    // Either fault on its own makes create return null.
    EXPECT_FALSE(TPScreenRecorder::create());
  }
  media::resetScreenCaptureFaults();
  // Once the faults are cleared, create succeeds again.
  EXPECT_TRUE(TPScreenRecorder::create());
}

TEST_F(ScreenRecorderTest, StopWithoutStartAndAFolderThatIsALink) {
  auto idle = TPScreenRecorder::create();
  // Stopping a recorder that never started does nothing and leaves no path.
  idle->stopRecording();
  EXPECT_TRUE(idle->fileURL().empty());

  // Another folder in its place (a link here): nothing is written there.
  std::string folder = base + "/videos", elsewhere = base + "/elsewhere";
  TPScreenRecorder::setMoviesFolderForTesting(folder);
  std::filesystem::create_directories(elsewhere);
  // The folder's path is now a link to another directory.
  std::filesystem::create_directory_symlink(elsewhere, folder);
  auto recorder = TPScreenRecorder::create();
  recorder->startRecording();
  // Starting refuses the linked folder: no path is set.
  EXPECT_TRUE(recorder->fileURL().empty());
  recorder->stopRecording();
  // The link's target stays empty after stop.
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

}  // namespace
}  // namespace zelto
