// The recording bar (buttons, clock) and the shade around the running
// component (frames, video size, clicks, re-layout on zoom).
#include "platform/appkit/color.h"
#include "platform/appkit/text_field.h"
#include "plugin/foundation/colour_utils.h"
#include "plugin/ui/view_utils.h"
#include "tests/plugin/interactions/screen_recording_fixture.h"

namespace zelto {
namespace {

// Which button reported, in order.
class ScreenRecordingBarDelegate : public TPScreenRecordViewDelegate {
 public:
  // Each press is stored as a tag and the button's raw pointer, so the tests can check order and
  // which object reported.
  std::vector<std::pair<std::string, appkit::NSButton*>> calls;
  void recordViewDidPressClose(TPScreenRecordView&, const std::shared_ptr<appkit::NSButton>& b) override {
    calls.emplace_back("close", b.get());
  }
  void recordViewDidPressStart(TPScreenRecordView&, const std::shared_ptr<appkit::NSButton>& b) override {
    calls.emplace_back("start", b.get());
  }
  void recordViewDidPressFinish(TPScreenRecordView&, const std::shared_ptr<appkit::NSButton>& b) override {
    calls.emplace_back("finish", b.get());
  }
  // The restart callback is stored under "reset", the name of the button that triggers it.
  void recordViewDidPressRestartComponent(TPScreenRecordView&, const std::shared_ptr<appkit::NSButton>& b) override {
    calls.emplace_back("reset", b.get());
  }
};

// The bar is loaded from its nib alone, with no hub or recording, so only its own buttons and
// clock are tested.
class ScreenRecordingBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before the nib is instantiated on the next line.
    registerScreenRecordScenes();
    bar = instantiateFromNib<TPScreenRecordView>(TPScreenRecordView::kNibName);
    ASSERT_TRUE(bar);
    delegate = std::make_shared<ScreenRecordingBarDelegate>();
    bar->setDelegate(delegate);
  }
  // Resetting the main run loop drops timers a test left behind, such as Start's deferred report
  // or the clock, so they cannot fire in the next test.
  void TearDown() override { ns::RunLoop::main().reset(); }
  std::shared_ptr<TPScreenRecordView> bar;
  std::shared_ptr<ScreenRecordingBarDelegate> delegate;
};

TEST_F(ScreenRecordingBarTest, ButtonsHaveTheirTitlesAndColoursAndFinishStartsDisabled) {
  struct Case {
    std::shared_ptr<appkit::NSButton> button;
    const char* title;
    const char* colour;
    bool enabled;
  };
  // Finish is expected to start disabled; the flow tests enable it only once a capture is running.
  for (const auto& c : std::vector<Case>{{bar->startButton(), "Start", "#17B383", true},
                                         {bar->finishButton(), "Finish", "#B82E5B", false},
                                         {bar->closeButton(), "✕", "#49515D", true},
                                         {bar->resetButton(), "Reset", "#0080FF", true}}) {
    ASSERT_TRUE(c.button) << c.title;
    EXPECT_EQ(c.button->title(), c.title);
    EXPECT_EQ(c.button->isEnabled(), c.enabled) << c.title;
    // The background colour is compared to the hex string parsed with alpha 1.
    EXPECT_EQ(tdBackgroundColor(*c.button)->CGColor(), colorFromHexString(c.colour, 1)) << c.title;
    // Only the attributes at the first character are read, so these checks apply to where each
    // title starts.
    auto attributes = c.button->attributedTitle()->attributesAtIndex(0);
    EXPECT_EQ(attributes.font, appkit::NSFont::fontWithName("HelveticaNeue-Light", 11));
    EXPECT_DOUBLE_EQ(attributes.kern, 1.1);
    EXPECT_EQ(attributes.alignment, appkit::NSTextAlignment::Center);
  }
}

TEST_F(ScreenRecordingBarTest, StartReportsOnTheNextTurnAndTheOthersAtOnce) {
  // Start disables itself at once, but it reports only when the run loop is drained.
  bar->startButton()->performClick(nullptr);
  EXPECT_FALSE(bar->startButton()->isEnabled());
  EXPECT_TRUE(delegate->calls.empty());
  ns::RunLoop::main().runUntilIdle();
  ASSERT_EQ(delegate->calls.size(), 1u);
  EXPECT_EQ(delegate->calls[0], std::make_pair(std::string("start"), bar->startButton().get()));

  // Reset reports at once, with no run-loop turn needed.
  bar->resetButton()->performClick(nullptr);
  // Starting the clock is what enables Finish here.
  bar->startTimerLabel();
  EXPECT_TRUE(bar->finishButton()->isEnabled());
  bar->finishButton()->performClick(nullptr);
  // Finish disables itself and stops the clock when pressed.
  EXPECT_FALSE(bar->finishButton()->isEnabled());
  EXPECT_FALSE(bar->isTiming());
  bar->startTimerLabel();
  // Close also stops a clock that has been started again.
  bar->closeButton()->performClick(nullptr);
  EXPECT_FALSE(bar->isTiming());
  std::vector<std::pair<std::string, appkit::NSButton*>> expected{{"start", bar->startButton().get()},
                                                                  {"reset", bar->resetButton().get()},
                                                                  {"finish", bar->finishButton().get()},
                                                                  {"close", bar->closeButton().get()}};
  // Start comes first in the list because its deferred report was drained before the other
  // presses.
  EXPECT_EQ(delegate->calls, expected);
}

TEST_F(ScreenRecordingBarTest, TheClockShowsWholeMinutesAndSeconds) {
  // Seconds are split into whole minutes and the remainder, and minutes never roll into hours: 65
  // gives 01:05 and 4500 gives 75:00.
  for (const auto& [seconds, text] : std::vector<std::pair<long, std::string>>{
           {0, "00:00"}, {7, "00:07"}, {65, "01:05"}, {599, "09:59"}, {600, "10:00"}, {4500, "75:00"}})
    EXPECT_EQ(TPScreenRecordView::elapsedText(seconds), text);

  bar->startTimerLabel();
  // After 59.9 s the clock still shows 00:59 because only whole seconds count; 0.1 s more reaches
  // 60 and shows 01:00.
  ns::RunLoop::main().advance(59.9);
  EXPECT_EQ(bar->timeLabel()->stringValue(), "00:59");
  ns::RunLoop::main().advance(0.1);
  EXPECT_EQ(bar->timeLabel()->stringValue(), "01:00");
}

class ScreenRecordingShadeTest : public ScreenRecordingFixture {
 protected:
  std::shared_ptr<TPScreenRecordShadeView> shade() const {
    return std::dynamic_pointer_cast<TPScreenRecordShadeView>(hub->recorderShadeView);
  }
  // This gives the running component's bounds in the shade's coordinates, the frame every shade
  // and bar check below is measured against.
  gfx::Rect componentInShade() const {
    auto component = hub->runningComponent;
    return shade()->convertRect(component->bounds(), component.get());
  }
  std::string videoSize() const { return shade()->recordView()->resolutionLabel()->stringValue(); }
};

TEST_F(ScreenRecordingShadeTest, ShadesFrameOnlyTheVisiblePartAndTheBarSpansTheCanvasBelowIt) {
  // At scale 1 one point is one backing pixel, so the video size equals the visible size in
  // points.
  window->setBackingScaleFactor(1);
  prepare();
  ASSERT_TRUE(shade());
  EXPECT_EQ(shade()->frame(), mainVC->view()->bounds());
  gfx::Rect K = componentInShade();
  // The canvas ends 50 points into the component.
  scroll->setFrame({0, 0, K.x + 50, 800});
  // The layout is recomputed explicitly after the scroll view's frame changes.
  shade()->updateFramesAndResolution();
  const double W = shade()->bounds().width, H = shade()->bounds().height;
  // The left and right shades are full height; the visible part runs from K.x for 50 points, and
  // the right shade takes the rest of the width W.
  EXPECT_EQ(shade()->leftShade()->frame(), gfx::Rect(0, 0, K.x, H));
  EXPECT_EQ(shade()->rightShade()->frame(), gfx::Rect(K.x + 50, 0, W - K.x - 50, H));
  // The bottom and top shades span only the 50 visible points, below the component from y 0 and
  // above it from K.maxY.
  EXPECT_EQ(shade()->bottomShade()->frame(), gfx::Rect(K.x, 0, 50, K.y));
  EXPECT_EQ(shade()->topShade()->frame(), gfx::Rect(K.x, K.maxY(), 50, H - K.maxY()));
  double barHeight = shade()->recordView()->frame().height;
  // The bar sits just under the component, at its own height, and is exactly as wide as the
  // canvas, which is K.x + 50.
  EXPECT_EQ(shade()->recordView()->frame(), gfx::Rect(0, K.y - barHeight, K.x + 50, barHeight));
  // The width is the 50 visible points, and the height is the component's height truncated to an
  // integer.
  EXPECT_EQ(videoSize(), "Video Size 50x" + std::to_string(static_cast<int>(K.height)) + "px");
}

TEST_F(ScreenRecordingShadeTest, TheVideoSizeCountsBackingPixelsOfTheZoomedComponent) {
  struct Case {
    double backingScale;
    const char* text;
  };
  for (const auto& c : std::vector<Case>{{2, "Video Size 375x667px"}, {1, "Video Size 187x333px"}}) {
    window->setBackingScaleFactor(c.backingScale);
    prepare();
    // 375x667 at magnification 0.5 gives 187.5x333.5 points, which is 375x667 pixels at scale 2
    // and truncates to 187x333 at scale 1.
    hub->runningComponent->setFrameSize({375, 667});
    scroll->setMagnification(0.5);
    context->notifyZoomUpdated();
    EXPECT_EQ(componentInShade().size(), (gfx::Size{187.5, 333.5}));
    EXPECT_EQ(videoSize(), c.text);
    // Closing ends the recording so the next case can prepare again, and the magnification is then
    // put back.
    hub->recordView->closeButton()->performClick(nullptr);
    scroll->setMagnification(1);
  }
}

TEST_F(ScreenRecordingShadeTest, ClicksOnTheUncoveredComponentPassThroughAndShadesTakeTheirOwn) {
  prepare();
  gfx::Rect K = componentInShade();
  auto root = mainVC->view();
  // A point at the component's centre is hit-tested from the root, and the hit must land in the
  // canvas, not in the shade.
  auto underComponent = root->hitTest(root->convertPointToView(K.center(), nullptr));
  ASSERT_TRUE(underComponent);
  EXPECT_TRUE(underComponent->isDescendantOf(*scroll));
  // The shade claims no point over the uncovered component.
  EXPECT_EQ(shade()->hitTest(K.center()), nullptr);
  // A point halfway across the left shade, at the component's vertical middle, is taken by the
  // left shade.
  EXPECT_EQ(shade()->hitTest({K.x / 2, K.midY()}), shade()->leftShade());
}

TEST_F(ScreenRecordingShadeTest, AZoomChangeLaysOutAtOnceAndAgainAFifthOfASecondLater) {
  prepare();
  int before = shade()->layoutCount();
  context->notifyZoomUpdated();
  // One layout happens immediately on the zoom notification.
  EXPECT_EQ(shade()->layoutCount(), before + 1);
  ns::RunLoop::main().advance(0.19);
  // At 0.19 s the delayed layout has not run yet; it runs once the total reaches 0.2 s.
  EXPECT_EQ(shade()->layoutCount(), before + 1);
  ns::RunLoop::main().advance(0.01);
  EXPECT_EQ(shade()->layoutCount(), before + 2);
}

}  // namespace
}  // namespace zelto
