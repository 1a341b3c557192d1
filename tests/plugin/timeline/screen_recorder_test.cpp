#include "plugin/timeline/screen_recorder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/appkit/application.h"
#include "platform/appkit/color.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/media/screen_capture.h"
#include "plugin/foundation/test_reset.h"
#include "tests/platform/media/media_probe.h"

namespace zelto {
namespace {

class ScreenRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetPluginStateForTesting();
    media::MainDisplay::main().setSize({320, 240});
    window = appkit::NSWindow::make({40, 30, 100, 80});
    window->setBackgroundColor(appkit::NSColor::colorWithRed(0, 0.5, 1));
    window->makeKeyAndOrderFront();
  }
  void TearDown() override {
    ns::RunLoop::main().reset();
    appkit::NSApplication::shared().reset();
    media::MainDisplay::main().reset();
    for (const auto& f : files) std::filesystem::remove(f);
  }
  std::shared_ptr<appkit::NSWindow> window;
  std::vector<std::string> files;
};

TEST_F(ScreenRecorderTest, TwoRecordingsWriteTwoMoviesAndNoPlaceholder) {
  media::MainDisplay::main().setBackingScaleFactor(2);
  for (int i = 0; i < 2; ++i) {
    auto recorder = std::make_shared<TPScreenRecorder>();
    EXPECT_EQ(recorder->display(), media::MainDisplay::main().displayID());
    EXPECT_TRUE(recorder->fileURL().empty());
    recorder->setCropRect({40, 30, 100, 80});
    recorder->startRecording();
    ASSERT_FALSE(recorder->fileURL().empty());
    files.push_back(recorder->fileURL());
    ns::RunLoop::main().advance(0.2);
    recorder->stopRecording();
    EXPECT_FALSE(recorder->captureSession()->isRunning());
    auto p = media_probe::probe(recorder->fileURL());
    ASSERT_TRUE(p.decoded);
    EXPECT_EQ(p.width, 200);
    EXPECT_EQ(p.height, 160);
    EXPECT_GE(p.frameCount, 7);
  }
  ASSERT_NE(files[0], files[1]);
  for (const auto& f : files) {
    EXPECT_EQ(std::filesystem::path(f).extension(), ".mov");
    EXPECT_EQ(std::filesystem::path(f).parent_path(), TPScreenRecorder::moviesFolder());
  }
  // Only the movies: the unique names' placeholders are gone.
  for (const auto& entry : std::filesystem::directory_iterator(TPScreenRecorder::moviesFolder()))
    EXPECT_EQ(entry.path().extension(), ".mov") << entry.path();
  struct stat st {};
  ASSERT_EQ(::lstat(TPScreenRecorder::moviesFolder().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(ScreenRecorderTest, StopWithoutStartAndAFolderThatIsALink) {
  auto idle = std::make_shared<TPScreenRecorder>();
  idle->stopRecording();
  EXPECT_TRUE(idle->fileURL().empty());

  // Another folder in its place (a link here): nothing is written there.
  std::string folder = TPScreenRecorder::moviesFolder();
  std::filesystem::remove_all(folder);
  std::string elsewhere = folder + "-elsewhere";
  std::filesystem::create_directories(elsewhere);
  std::filesystem::create_directory_symlink(elsewhere, folder);
  auto recorder = std::make_shared<TPScreenRecorder>();
  recorder->startRecording();
  EXPECT_TRUE(recorder->fileURL().empty());
  recorder->stopRecording();
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  std::filesystem::remove(folder);
  std::filesystem::remove_all(elsewhere);
}

}  // namespace
}  // namespace zelto
