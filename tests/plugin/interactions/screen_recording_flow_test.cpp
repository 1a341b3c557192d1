// Recording the running component: preparing, the 3-2-1 countdown, the
// capture, Finish (also by the window resigning key), Reset and close.
#include "platform/appkit/text_field.h"
#include "platform/media/screen_capture.h"
#include "tests/plugin/interactions/screen_recording_fixture.h"

namespace zelto {
namespace {

class ScreenRecordingFlowTest : public ScreenRecordingFixture {
 protected:
  std::string countdownText() const {
    // The countdown's text is read from its first subview; "<no label>" is returned if that
    // subview is not a text field.
    auto label = std::dynamic_pointer_cast<appkit::NSTextField>(hub->countdownView->subviews().at(0));
    return label ? label->stringValue() : "<no label>";
  }
};

// Counts the playing-state news of the context.
class ScreenRecordingPlayWatcher : public TDWindowContextSubscriber {
 public:
  int updates = 0;
  // Each playing-state notification is counted, letting the tests see stops and restarts without
  // inspecting the player.
  void windowContextPlayingStateUpdated(TDWindowContext&) override { ++updates; }
};

TEST_F(ScreenRecordingFlowTest, PreparingRunsTheComponentWithoutHeatMapUnderTheShadeAndItsBar) {
  prepare();
  EXPECT_TRUE(context->isRecordingScreen);
  EXPECT_TRUE(context->isRunningComponent);
  EXPECT_EQ(hub->runningComponent, delegate->toRun);
  // The component runs with its heat map disabled for the recording.
  EXPECT_TRUE(hub->runningComponent->componentHeatMapDisabled);
  ASSERT_TRUE(hub->recorderShadeView);
  EXPECT_EQ(hub->recorderShadeView->superview(), mainVC->view());
  EXPECT_EQ(hub->recordView->superview(), hub->recorderShadeView);
  // The hub itself is the bar's delegate, compared as a raw pointer after casting to the delegate
  // interface.
  EXPECT_EQ(hub->recordView->delegate().get(), static_cast<TPScreenRecordViewDelegate*>(hub.get()));
  EXPECT_TRUE(hub->recordView->startButton()->isEnabled());
  EXPECT_FALSE(hub->recordView->finishButton()->isEnabled());
  EXPECT_FALSE(hub->recorder);
  // Preparing alone does not tell the delegate that a recording started; that waits for Start.
  EXPECT_EQ(delegate->recordingsStarted, 0);
}

TEST_F(ScreenRecordingFlowTest, StartCountsThreeTwoOneASecondApartThenCaptures) {
  // The window's origin (100, 50) is the offset expected in the crop rectangle later on.
  window->setFrame({100, 50, 1200, 800});
  prepare();
  pressStart();
  EXPECT_FALSE(hub->recordView->startButton()->isEnabled());
  ASSERT_TRUE(hub->countdownView);
  EXPECT_EQ(hub->countdownView->superview(), scroll);
  auto component = hub->runningComponent;
  EXPECT_EQ(hub->countdownView->frame(), scroll->convertRect(component->bounds(), component.get()));
  // The delegate hears of the start as soon as Start's deferred report runs, before the countdown
  // ends.
  EXPECT_EQ(delegate->recordingsStarted, 1);

  struct Step {
    double advance;
    const char* text;
  };
  // The advances add up: 0 shows 3, 0.999 s still shows 3, 1.0 s shows 2 and 2.0 s shows 1, and
  // through all of this there is no recorder and Finish stays off.
  for (const auto& step : std::vector<Step>{{0, "3"}, {0.999, "3"}, {0.001, "2"}, {1, "1"}}) {
    ns::RunLoop::main().advance(step.advance);
    EXPECT_EQ(countdownText(), step.text) << "after " << step.advance;
    EXPECT_FALSE(hub->recorder);
    EXPECT_FALSE(hub->recordView->finishButton()->isEnabled());
  }
  // At 3.0 s the countdown view is removed from its superview and capture begins.
  ns::RunLoop::main().advance(1);
  EXPECT_FALSE(hub->countdownView->superview());
  EXPECT_TRUE(hub->countdownView);  // taken away, still referred to
  ASSERT_TRUE(hub->recorder);
  EXPECT_TRUE(hub->recordView->finishButton()->isEnabled());
  EXPECT_TRUE(hub->recordView->isTiming());
  EXPECT_TRUE(hub->windowObserver);
  gfx::Rect inWindow = component->convertRectToView(component->bounds(), nullptr);
  // The crop is the component's rectangle in the window shifted by the window's origin, which
  // places it in screen coordinates.
  EXPECT_EQ(hub->recorder->cropRect(), inWindow.offsetBy(100, 50));
  EXPECT_EQ(delegate->recordingsStarted, 1);
}

TEST_F(ScreenRecordingFlowTest, ClosingDuringTheCountdownStartsNoCapture) {
  prepare();
  pressStart();
  ns::RunLoop::main().advance(1.5);
  auto countdown = hub->countdownView;
  hub->recordView->closeButton()->performClick(nullptr);
  // Going well past the 3 s mark shows that no pending countdown step starts a capture after
  // close.
  ns::RunLoop::main().advance(5);
  EXPECT_FALSE(hub->recorder);
  EXPECT_FALSE(hub->countdownView);
  // The local copy of the countdown view shows it was taken off screen, not just dropped by the
  // hub.
  EXPECT_FALSE(countdown->superview());
  EXPECT_FALSE(hub->recordView);
  EXPECT_FALSE(hub->windowObserver);
  EXPECT_FALSE(hub->recorderShadeView->superview());
  EXPECT_FALSE(context->isRecordingScreen);
  EXPECT_FALSE(context->isRunningComponent);
  EXPECT_FALSE(dialog());
}

TEST_F(ScreenRecordingFlowTest, ClosingWhileCapturingThrowsTheMovieAway) {
  capture();
  hub->recordView->closeButton()->performClick(nullptr);
  ns::RunLoop::main().runUntilIdle();
  // Here capture() had pointed the recorder at a file it wrote itself, and closing must delete
  // that file.
  EXPECT_FALSE(ns::fileExists(movie));
  EXPECT_FALSE(hub->recorder);
  EXPECT_FALSE(hub->windowObserver);
  EXPECT_FALSE(context->isRunningComponent);
  EXPECT_FALSE(dialog());
  makeAnotherWindowKey();  // no longer observed
  EXPECT_FALSE(dialog());
}

TEST_F(ScreenRecordingFlowTest, ResigningKeyWhileCountingDoesNothingWhileCapturingFinishes) {
  prepare();
  pressStart();
  // Losing key during the countdown leaves the bar in place and shows no dialog.
  makeAnotherWindowKey();
  EXPECT_TRUE(hub->recordView);
  EXPECT_FALSE(dialog());
  window->makeKeyAndOrderFront();
  ns::RunLoop::main().advance(3);
  ASSERT_TRUE(hub->recorder);
  auto shade = hub->recorderShadeView;

  // Losing key while capturing acts as Finish: the dialog appears and the recording state is
  // cleared.
  makeAnotherWindowKey();
  EXPECT_TRUE(dialog());
  EXPECT_FALSE(hub->recordView);
  EXPECT_FALSE(hub->recorder);
  EXPECT_FALSE(hub->windowObserver);
  EXPECT_FALSE(shade->superview());
  EXPECT_FALSE(context->isRecordingScreen);
  EXPECT_FALSE(context->isRunningComponent);
}

TEST_F(ScreenRecordingFlowTest, ASecondFinishOrALateResignKeyDoesNothing) {
  capture();
  auto bar = hub->recordView;
  bar->finishButton()->performClick(nullptr);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(bar->finishButton()->isEnabled());
  EXPECT_FALSE(bar->isTiming());
  ASSERT_EQ(mainVC->presentedViewControllers().size(), 1u);
  // A direct second Finish with a null button, then regaining and losing key, must not present
  // another dialog.
  hub->recordViewDidPressFinish(*bar, nullptr);
  window->makeKeyAndOrderFront();
  makeAnotherWindowKey();
  EXPECT_EQ(mainVC->presentedViewControllers().size(), 1u);
  EXPECT_TRUE(ns::fileExists(movie));  // the movie stays until the user decides
}

TEST_F(ScreenRecordingFlowTest, ResetRestartsTheComponentOnlyWhileItRuns) {
  auto watcher = std::make_shared<ScreenRecordingPlayWatcher>();
  context->addSubscriber(watcher);
  capture();
  auto bar = hub->recordView;
  bar->resetButton()->performClick(nullptr);
  // Reset restarts the component while capture continues.
  EXPECT_GE(watcher->updates, 2);  // stopped, then playing again
  EXPECT_TRUE(context->isPlayingAnimation());
  EXPECT_TRUE(hub->recorder);  // the capture goes on

  hub->stopRunningComponent();
  watcher->updates = 0;
  hub->recordViewDidPressRestartComponent(*bar, nullptr);
  // Once the component has stopped, restart sends no playing-state notification and does not start
  // playback.
  EXPECT_EQ(watcher->updates, 0);
  EXPECT_FALSE(context->isPlayingAnimation());
}

TEST_F(ScreenRecordingFlowTest, WithoutACaptureFinishSaysSoInsteadOfOfferingAMovie) {
  // Refusing the capture input keeps the recorder from being created; the faults are reset right
  // after the countdown.
  media::setScreenCaptureFaults({.refuseInput = true, .refuseOutput = false});
  prepare();
  pressStart();
  ns::RunLoop::main().advance(3);
  media::resetScreenCaptureFaults();
  EXPECT_FALSE(hub->recorder);
  EXPECT_TRUE(hub->recordView->isTiming());  // the bar runs all the same
  hub->recordView->finishButton()->performClick(nullptr);
  // The alerts() helper drains the run loop before reading the scripted alerts.
  EXPECT_EQ(alerts(), (std::vector<std::string>{"The screen could not be recorded."}));
  EXPECT_FALSE(dialog());
  EXPECT_FALSE(context->isRecordingScreen);
  EXPECT_FALSE(context->isRunningComponent);
}

TEST_F(ScreenRecordingFlowTest, FinishingOffersTheCompletedMovieAndClosingDeletesIt) {
  // The loop runs both outcomes in one test; each pass begins with prepare() again, after the
  // previous pass has ended its recording.
  for (bool finish : {true, false}) {
    prepare();
    pressStart();
    ns::RunLoop::main().advance(3.5);
    ASSERT_TRUE(hub->recorder);
    std::string file = hub->recorder->fileURL();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(std::filesystem::path(file).extension(), ".mov");
    // The fixture points the recorder's movies folder at folder/videos.
    EXPECT_EQ(std::filesystem::path(file).parent_path(), folder + "/videos");
    auto bar = hub->recordView;
    (finish ? bar->finishButton() : bar->closeButton())->performClick(nullptr);
    ns::RunLoop::main().runUntilIdle();
    // The movie file is kept, and the dialog shown, only when the recording is finished; closing
    // deletes it.
    EXPECT_EQ(ns::fileExists(file), finish);
    EXPECT_EQ(dialog() != nullptr, finish);
    if (finish) {
      mainVC->dismissViewController(dialog());
      // After the dialog is dismissed, the kept movie is checked to be non-empty and then removed.
      EXPECT_GT(std::filesystem::file_size(file), 0u);
      ns::removeItem(file);
    }
  }
}

}  // namespace
}  // namespace zelto
