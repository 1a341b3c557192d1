/*
 * Tests recording an interactions view into a GIF or MP4 file and the optional save that follows.
 * The fixture gives a window context a 120 × 60 component model with one state and no transitions,
 * a canvas controller as its view delegate, and a window. Save panels and alerts get their answers
 * from scripted queues filled before each export, and a fault switch can make the video writer
 * fail. Export calls return at once and record on the main run loop, which recordToTheEnd drives
 * until the completion has run. The completion keeps the exporter, its file, whether that file
 * exists and how many panels had shown, so tests can see that it comes before any save panel.
 */
#include "plugin/timeline/animation_export.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/appkit/alert.h"
#include "platform/appkit/file_panels.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/media/video_writer.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/model/decoder.h"
#include "plugin/preview/interactions_canvas_controller.h"
#include "plugin/preview/window_context.h"
#include "tests/platform/media/media_probe.h"
#include "tests/support/test_env.h"

namespace zelto {
namespace {

class AnimationExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetPluginStateForTesting();
    TDModel::setMapping(TDModelDecoder::sharedInstance());
    dir = test::makeTempDir("animation-export");
    context = TDWindowContext::make();
    canvas = std::make_shared<TPInteractionsCanvasController>(context);
    context->uiViewDelegate = canvas;
    window = appkit::NSWindow::make({0, 0, 800, 600});
    context->relatedWindow = window;
    // At scale 100 the output is 120 × 60, and at 50 it is 60 × 30.
    auto model = TDModel::create<TDModelView>();
    model->variableID = "comp";
    model->width = 120;
    model->height = 60;
    model->timelineType = "component";
    auto state = TDModel::create<TDModelViewState>();
    state->name = "state1";
    model->states = std::vector<TDModelViewStatePtr>{state};
    model->defaultStateName = "state1";
    context->setModel(model);
  }
  void TearDown() override {
    ns::RunLoop::main().reset();
    appkit::ScriptedFilePanels::shared().reset();
    appkit::ScriptedResponder::shared().reset();
    media::resetVideoWriterFaults();
    resetPluginStateForTesting();
    // The temporary recordings lie outside dir, as the failed-save test's empty folder shows, so
    // each one is removed by its own path.
    for (const auto& f : files) std::filesystem::remove(f);
    std::filesystem::remove_all(dir);
  }
  TPAnimationExport::Completion completion() {
    return [this](const std::shared_ptr<TPAnimationExport>& e) {
      ++completions;
      exporter = e;
      // This is counted at completion time, before the test runs the loop again, to show whether a
      // save panel had already appeared.
      panelsAtCompletion = appkit::ScriptedFilePanels::shared().panels().size();
      // A failed recording has an empty file URL, so nothing is kept for cleanup.
      if (!e->fileURL().empty()) {
        files.push_back(e->fileURL());
        existedAtCompletion = std::filesystem::exists(e->fileURL());
      }
    };
  }
  // Two seconds of a component without transitions, and a little more.
  bool recordToTheEnd() {
    // The first turn starts the recording. kTrailingSeconds is 2 (1.5 × 2 + it = 5.0 in the
    // play-factor table), so the clock then moves 2.5 s. The wait gives up and returns false after
    // its limit of 30.
    ns::RunLoop::main().runUntilIdle();
    ns::RunLoop::main().advance(TPAnimationExport::kTrailingSeconds + 0.5);
    return ns::RunLoop::main().runUntil([&] { return completions > 0; }, 30);
  }

  std::string dir;
  std::shared_ptr<TDWindowContext> context;
  std::shared_ptr<TPInteractionsCanvasController> canvas;
  std::shared_ptr<appkit::NSWindow> window;
  int completions = 0;
  std::size_t panelsAtCompletion = 0;
  bool existedAtCompletion = false;
  std::shared_ptr<TPAnimationExport> exporter;
  std::vector<std::string> files;
};

TEST(AnimationExportPlayFactor, GrowsWithTheLargerSide) {
  struct Case {
    gfx::Size size;
    float factor;
    double duration;  // of 1.5 s of transitions
  };
  // Traced: 375 × 667 has a larger side of 667 and factor 3, so 1.5 s of transitions plays for 1.5
  // × 3 + 2 = 6.5 s. A zero size gets the same factor 2 as 300 × 300.
  for (Case c : {Case{{300, 300}, 2, 5.0}, Case{{375, 667}, 3, 6.5}, Case{{1024, 768}, 5, 9.5}, Case{{0, 0}, 2, 5.0}}) {
    float f = TPAnimationExport::playFactorForSize(c.size);
    EXPECT_EQ(f, c.factor) << c.size.width << "x" << c.size.height;
    EXPECT_DOUBLE_EQ(1.5 * f + TPAnimationExport::kTrailingSeconds, c.duration);
  }
}

TEST_F(AnimationExportTest, GifOfTheComponentThenSavedCopy) {
  auto settings = TDModel::create<TPAnimationExportSettings>();
  settings->fps = 45;  // kept within 1 … 30, and written back
  settings->scale = 50;
  std::string chosen = dir + "/mine.gif";
  std::filesystem::create_directories(dir);
  { std::ofstream(chosen) << "old"; }  // replaced
  // Both answers are queued before the export: the path the save panel will return and the button
  // the saved alert will press.
  appkit::ScriptedFilePanels::shared().pushPath(chosen);
  appkit::ScriptedResponder::shared().pushAnswer("Dismiss");
  TPAnimationExport::exportGifWithContext(context, settings, true, completion());
  EXPECT_EQ(completions, 0);  // recording starts on a later turn
  ASSERT_TRUE(recordToTheEnd());
  EXPECT_EQ(settings->fps, 30);
  EXPECT_EQ(completions, 1);
  // The temporary file is already complete when the completion runs.
  EXPECT_TRUE(existedAtCompletion);
  EXPECT_EQ(panelsAtCompletion, 0u);  // the completion comes before the panel
  std::string temporary = files.at(0);
  // files.at(0) is the temporary recording, not the chosen path; the export's file becomes the
  // chosen path only after the panel.
  auto p = media_probe::probe(temporary);
  ASSERT_TRUE(p.decoded);
  EXPECT_EQ(p.width, 60);
  EXPECT_EQ(p.height, 30);
  // Nothing moves: the first snapshot shown until the second-to-last one
  // (about 2 s of ticks of 1/15 s, halved), then the last for 1/30 s.
  ASSERT_EQ(p.frameCount, 2);
  EXPECT_NEAR(p.durations[0], 0.95, 0.025);
  EXPECT_NEAR(p.durations[1], 1 / 30.0, 0.01);
  // A 120 × 60 view gets factor 2, like the 300 × 300 row above, and the recording lasts the 2 s
  // that recordToTheEnd allows for.
  EXPECT_EQ(exporter->playFactor(), 2);
  EXPECT_DOUBLE_EQ(exporter->recordingDuration(), 2);

  // The save panel is shown on a later turn of the loop, after the completion.
  ns::RunLoop::main().runUntilIdle();
  auto panels = appkit::ScriptedFilePanels::shared().panels();
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(panels[0].nameFieldStringValue, "animation.gif");
  EXPECT_EQ(panels[0].prompt, "Save GIF");
  EXPECT_EQ(panels[0].allowedFileTypes, (std::vector<std::string>{"gif", "GIF"}));
  EXPECT_TRUE(panels[0].sheet);
  EXPECT_EQ(exporter->fileURL(), chosen);
  // The chosen path, which held "old", now has the recording's exact bytes.
  EXPECT_EQ(media_probe::fileBytes(chosen), media_probe::fileBytes(temporary));
  auto alerts = appkit::ScriptedResponder::shared().alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "GIF Saved 😎");
  EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Show in Finder", "Dismiss"}));
  // Once the export has finished, retainCycle is expected to be false; the other fixture tests
  // check it too.
  EXPECT_FALSE(exporter->retainCycle);
}

TEST_F(AnimationExportTest, StoredSettingsAndNoPanel) {
  auto stored = TDModel::create<TPAnimationExportSettings>();
  stored->fps = 0;  // records at 1 fps
  stored->scale = 100;
  stored->save();
  // This overload takes no settings and uses the saved ones. false means no save panel follows, so
  // the temporary file is the result.
  TPAnimationExport::exportGifWithContext(context, false, completion());
  ASSERT_TRUE(recordToTheEnd());
  ns::RunLoop::main().runUntilIdle();
  // Stored fps 0 is raised to 1 in the exporter's settings, the low end of 1 … 30.
  EXPECT_EQ(exporter->settings->fps, 1);
  EXPECT_TRUE(appkit::ScriptedFilePanels::shared().panels().empty());
  auto p = media_probe::probe(exporter->fileURL());
  ASSERT_TRUE(p.decoded);
  EXPECT_EQ(p.width, 120);
  EXPECT_FALSE(exporter->retainCycle);
}

TEST_F(AnimationExportTest, Mp4AtFullSizeAndCancelledPanelKeepsTheFile) {
  appkit::ScriptedFilePanels::shared().pushCancel();
  TPAnimationExport::exportMP4WithContext(context, true, completion());
  ASSERT_TRUE(recordToTheEnd());
  // With no settings passed, the exporter's record holds fps 30 and scale 0, and a scale of 0
  // still gives the full 120 × 60 below.
  EXPECT_EQ(exporter->settings->fps, 30);
  EXPECT_EQ(exporter->settings->scale, 0);
  auto p = media_probe::probe(exporter->fileURL());
  ASSERT_TRUE(p.decoded);
  EXPECT_EQ(p.codec, "h264");
  EXPECT_EQ(p.width, 120);  // the view's own size
  EXPECT_EQ(p.height, 60);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(appkit::ScriptedFilePanels::shared().panels().at(0).prompt, "Save MP4");
  // Cancelling the panel keeps the temporary recording on disk.
  EXPECT_TRUE(std::filesystem::exists(files.at(0)));
  EXPECT_FALSE(exporter->retainCycle);
}

TEST_F(AnimationExportTest, FailedRecordingIsPassedOnWithoutPanelAndTheNextOneWorks) {
  // The writer fails on creation, so the export ends in error without a file.
  media::setVideoWriterFaults({.failCreation = true});
  TPAnimationExport::exportMP4WithContext(context, true, completion());
  ASSERT_TRUE(recordToTheEnd());
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(exporter->fileURL().empty());
  EXPECT_TRUE(exporter->error());
  // With no recording there is nothing to save, so no panel is shown.
  EXPECT_TRUE(appkit::ScriptedFilePanels::shared().panels().empty());
  EXPECT_FALSE(exporter->retainCycle);

  // After the faults are cleared, a second export with the same context succeeds, so the failure
  // left no state behind.
  media::resetVideoWriterFaults();
  completions = 0;
  TPAnimationExport::exportMP4WithContext(context, false, completion());
  ASSERT_TRUE(recordToTheEnd());
  EXPECT_FALSE(exporter->error());
  EXPECT_TRUE(media_probe::probe(exporter->fileURL()).decoded);
}

TEST_F(AnimationExportTest, FailedSaveKeepsTheOldFileAndSaysSo) {
  struct Case {
    const char* name;
    std::string target;
    bool oldFile;
  };
  std::filesystem::create_directories(dir + "/locked");
  // One target sits in a missing folder, and the other is an existing folder.
  const Case cases[] = {{"no such folder", dir + "/missing/animation.gif", false},
                        {"a folder in the way", dir + "/locked", true}};
  for (const auto& c : cases) {
    completions = 0;
    // Scripted alerts are cleared for each case so that each one sees only its own alert.
    appkit::ScriptedResponder::shared().reset();
    appkit::ScriptedFilePanels::shared().pushPath(c.target);
    appkit::ScriptedResponder::shared().pushAnswer("Dismiss");
    TPAnimationExport::exportGifWithContext(context, true, completion());
    ASSERT_TRUE(recordToTheEnd()) << c.name;
    ns::RunLoop::main().runUntilIdle();
    auto alerts = appkit::ScriptedResponder::shared().alerts();
    ASSERT_EQ(alerts.size(), 1u) << c.name;
    EXPECT_EQ(alerts[0].messageText, "The GIF could not be saved") << c.name;
    EXPECT_FALSE(alerts[0].informativeText.empty());
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Dismiss"}));
    // The recording is still there, and still the export's file.
    EXPECT_EQ(exporter->fileURL(), files.back()) << c.name;
    EXPECT_TRUE(std::filesystem::exists(files.back()));
    // The folder in the way is still a folder, so the save did not replace it.
    EXPECT_EQ(std::filesystem::is_directory(c.target), c.oldFile) << c.name;
    // No half-written copy is left beside the target.
    std::size_t beside = 0;
    // Every entry in dir except "locked" is counted; a created folder or a stray copy would show
    // here.
    for (const auto& e : std::filesystem::directory_iterator(dir)) beside += e.path().filename() != "locked";
    EXPECT_EQ(beside, 0u) << c.name;
    EXPECT_FALSE(exporter->retainCycle);
  }
}

}  // namespace
}  // namespace zelto
