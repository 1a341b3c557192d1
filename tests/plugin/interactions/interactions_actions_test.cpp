// The action hub: zoom, the sheets, opening the component-action overlay
// and running the component.
#include "plugin/interactions/interactions_actions.h"

#include "platform/appkit/alert.h"
#include "plugin/foundation/logging.h"
#include "plugin/interactions/action_dialogs.h"
#include "plugin/interactions/component_action_overlay.h"
#include "plugin/interactions/timing_dialogs.h"
#include "tests/plugin/interactions/hub_fixture.h"
#include "tests/plugin/panel/panel_fixture.h"

namespace zelto {
namespace {

// The editor controller as far as the hub sees it.
class ActionsDelegate : public TPInteractionsActionsDelegate {
 public:
  // Returned when the hub asks for the view to run; calls records every delegate callback in order
  // so whole sequences can be compared.
  TDUIViewPtr toRun;
  std::vector<std::string> calls;
  TDUIViewPtr actionsViewForRunningComponent(TPInteractionsActions&) override {
    calls.push_back("view");
    return toRun;
  }
  void actionsDidFinishRunningComponent(TPInteractionsActions&) override { calls.push_back("finished"); }
  void actionsEventSpaceKeyUp(TPInteractionsActions&) override { calls.push_back("space up"); }
  void actionsEventSpaceKeyDown(TPInteractionsActions&) override { calls.push_back("space down"); }
  void actionsEventLeftMouseDown(TPInteractionsActions&, appkit::NSEvent&) override { calls.push_back("mouse down"); }
  void actionsEventLeftMouseUp(TPInteractionsActions&) override { calls.push_back("mouse up"); }
  void actionsDidStartScreenRecording(TPInteractionsActions&) override { calls.push_back("recording"); }
};

class ActionsTest : public HubFixture {
 protected:
  // HubFixture supplies context, scroll, states, buttonIn, stateView and subscriber; alerts left
  // by earlier tests are cleared, the hub and context are linked in both directions, and the
  // magnification range is wide enough that no expected zoom below is clamped by it.
  void SetUp() override {
    HubFixture::SetUp();
    appkit::ScriptedResponder::shared().reset();
    hub = std::make_shared<TPInteractionsActions>();
    context->setActions(hub);
    hub->setContext(context);
    delegate = std::make_shared<ActionsDelegate>();
    hub->setDelegate(delegate);
    scroll->minMagnification = 0.01;
    scroll->maxMagnification = 10;
  }
  // The messages of the alerts shown since the last call.
  std::vector<std::string> alerts() {
    // Alerts may be queued on the run loop, so it runs until idle before reading; the reset makes
    // each call return only alerts shown since the previous one.
    ns::RunLoop::main().runUntilIdle();
    std::vector<std::string> out;
    for (const auto& a : appkit::ScriptedResponder::shared().alerts()) out.push_back(a.messageText);
    appkit::ScriptedResponder::shared().reset();
    return out;
  }
  // Read through the context's weak reference, so it is null when no overlay is open or the open
  // one has gone.
  std::shared_ptr<TPComponentActionOverlayView> overlay() const { return std::dynamic_pointer_cast<TPComponentActionOverlayView>(context->componentActionOverlay.lock()); }

  std::shared_ptr<TPInteractionsActions> hub;
  std::shared_ptr<ActionsDelegate> delegate;
};

// From 3, zoomIn gives 6 and zoomOut gives 1.5; zoomOriginalSize gives 1.0, each of the three
// commands posts the end-of-magnify notification on the canvas, and the last log entry names the
// zoomOriginalSize: selector.
TEST_F(ActionsTest, ZoomCommandsAskTheCanvasAndSayTheyEnded) {
  int ended = 0;
  auto token = ns::NotificationCenter::defaultCenter().addObserver("NSScrollViewDidEndLiveMagnifyNotification", scroll,
                                                                   [&](const ns::Notification&) { ++ended; });
  struct Case {
    double from;
    void (TPInteractionsActions::*command)();
    double to;
  };
  for (const auto& c : std::vector<Case>{{3, &TPInteractionsActions::zoomIn, 6},
                                         {3, &TPInteractionsActions::zoomOut, 1.5}}) {
    scroll->setMagnification(c.from);
    ((*hub).*c.command)();
    EXPECT_DOUBLE_EQ(scroll->magnification(), c.to);
  }
  hub->zoomOriginalSize(false);
  EXPECT_DOUBLE_EQ(hub->zoom(), 1.0);
  EXPECT_EQ(ended, 3);
  const auto& log = TDActionLogger::shared()->actionLogs();
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find(" - -[TPInteractionsActions zoomOriginalSize:]"), std::string::npos);
  ns::NotificationCenter::defaultCenter().removeObserver(token);
}

// Content is documentWidth + 50 on a 1200-wide canvas: 4000 content gives 1200 / 4000 = 0.3, or
// 0.25 while recording, the largest power of a half not above it; 30000 content (0.04) stops at
// 0.1 without recording, ratios of 0.11 and 0.1 become 0.0625 while recording, and content that
// fits stays at 1.0.
TEST_F(ActionsTest, FittingKeepsEveryStateInViewAndPowersOfAHalfWhileRecording) {
  struct Case {
    double documentWidth;  // the canvas is 1200 wide, the content 50 wider than the document
    bool recording;
    double zoom;
  };
  for (const auto& c : std::vector<Case>{{500, false, 1.0},
                                         {1200 * 25 - 50, false, 0.1},
                                         {4000 - 50, false, 0.3},
                                         {4000 - 50, true, 0.25},
                                         {1200 / 0.11 - 50, true, 0.0625},
                                         {1200 / 0.1 - 50, true, 0.0625},
                                         {500, true, 1.0}}) {
    states->setFrameSize({c.documentWidth, 200});
    context->isRecordingScreen = c.recording;
    hub->zoomFitToScreenOr1(false);
    EXPECT_NEAR(scroll->magnification(), c.zoom, 1e-6) << c.documentWidth << " " << c.recording;
  }
}

// True only in mode 1 with exactly one selected layer whose alpha is above zero, or with a state
// selected; mode 0 never offers it.
TEST_F(ActionsTest, AnActionIsOfferedInComponentModeForOneVisibleLayerOrAState) {
  struct Case {
    int mode;
    std::vector<int> layers;  // the button of these states
    bool stateSelected;
    double alpha;
    bool can;
  };
  for (const auto& c : std::vector<Case>{{1, {0}, false, 1, true},
                                         {1, {0}, false, 0, false},
                                         {0, {0}, false, 1, false},
                                         {1, {0, 1}, false, 1, false},
                                         {1, {}, true, 1, true},
                                         {0, {}, true, 1, false},
                                         {1, {}, false, 1, false}}) {
    context->mode = c.mode;
    buttonIn(0)->setAlphaValue(c.alpha);
    std::vector<TDUIViewPtr> views;
    for (int i : c.layers) views.push_back(buttonIn(i));
    context->setSelectedViews(views);
    context->setSelectedStateViews(c.stateSelected ? std::vector{stateView(0)}
                                                   : std::vector<std::shared_ptr<TPStateView>>{});
    EXPECT_EQ(context->actions()->canAddComponentAction(), c.can) << c.mode << " " << c.layers.size();
  }
}

// Two layers get the single-layer message even at alpha 0, no selection asks for a layer, alpha 0
// is refused while 0.01 is accepted; a selected state opens the overlay from that state's root
// view instead of the button.
TEST_F(ActionsTest, AddingAnActionOpensTheOverlayOrSaysWhyNot) {
  struct Case {
    std::vector<int> layers;
    bool stateSelected;
    double alpha;
    std::vector<std::string> alerts;
  };
  for (const auto& c : std::vector<Case>{
           {{0, 1}, false, 0, {"Please select a single layer"}},
           {{}, false, 1, {"Please select a layer"}},
           {{0}, false, 0, {"Transparent layers (zero opacity) can't be used for actions"}},
           {{0}, false, 0.01, {}},
           {{}, true, 1, {}},
       }) {
    // Removes the overlay of the previous case so overlay() reflects only this case.
    if (auto open = overlay()) open->removeFromSuperview();
    buttonIn(0)->setAlphaValue(c.alpha);
    std::vector<TDUIViewPtr> views;
    for (int i : c.layers) views.push_back(buttonIn(i));
    context->setSelectedViews(views);
    context->setSelectedStateViews(c.stateSelected ? std::vector{stateView(2)}
                                                   : std::vector<std::shared_ptr<TPStateView>>{});
    hub->addComponentAction();
    EXPECT_EQ(alerts(), c.alerts);
    EXPECT_EQ(overlay() != nullptr, c.alerts.empty());
    if (overlay()) EXPECT_EQ(overlay()->originView(), c.stateSelected ? stateView(2)->rootView() : buttonIn(0));
  }
}

// canAddComponentAction is false in mode 0, yet an explicit request still opens the overlay, as a
// sibling of the canvas scroll view.
TEST_F(ActionsTest, KeyframeModeStillOpensTheOverlayWhenAsked) {
  context->mode = 0;
  selectButtonIn(0);
  hub->addComponentAction();
  ASSERT_TRUE(overlay());
  EXPECT_EQ(overlay()->superview(), scroll->superview());
}

// Without a selection the timer alerts and opens nothing; with a button of state 1 selected it
// replaces the open action overlay without a dismissal reaching the subscriber, preselects
// "timer", starts from state 1's root view and sits topmost.
TEST_F(ActionsTest, ATimerStartsFromAStateAndReplacesTheOpenOverlayQuietly) {
  hub->addComponentTimerAction();
  EXPECT_EQ(alerts(), std::vector<std::string>{"Select a state to add it a timer."});
  EXPECT_EQ(overlay(), nullptr);

  selectButtonIn(1);
  hub->addComponentAction();
  auto first = overlay();
  hub->addComponentTimerAction();
  EXPECT_EQ(first->superview(), nullptr);
  EXPECT_EQ(subscriber->dismissed, 0);
  ASSERT_TRUE(overlay());
  EXPECT_EQ(overlay()->preselectedEvent(), "timer");
  EXPECT_EQ(overlay()->originView(), stateView(1)->rootView());
  EXPECT_EQ(scroll->superview()->subviews().back(), overlay());
}

// The first call asks the delegate for the view and starts running and playing with the heat map
// on; the second stops, ends screen recording and tells the delegate it finished, keeping
// runningComponent. runComponentWithHeatmapEnabled(false) marks the heat map off, and
// stopRunningComponent stops without toggling.
TEST_F(ActionsTest, RunningIsAToggleAndStoppingHandsTheCanvasBack) {
  delegate->toRun = stateView(0)->rootView();
  hub->runComponent();
  EXPECT_TRUE(context->isRunningComponent);
  EXPECT_TRUE(context->isPlayingAnimation());
  EXPECT_EQ(hub->runningComponent, delegate->toRun);
  EXPECT_FALSE(hub->runningComponent->componentHeatMapDisabled);
  context->isRecordingScreen = true;
  hub->runComponent();
  EXPECT_FALSE(context->isRunningComponent);
  EXPECT_FALSE(context->isPlayingAnimation());
  EXPECT_FALSE(context->isRecordingScreen);
  EXPECT_EQ(hub->runningComponent, delegate->toRun);  // kept after the run
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"view", "finished"}));

  hub->runComponentWithHeatmapEnabled(false);
  EXPECT_TRUE(hub->runningComponent->componentHeatMapDisabled);
  hub->stopRunningComponent();
  EXPECT_FALSE(context->isRunningComponent);
}

// Each canvas event is forwarded to the delegate once, in the order sent.
TEST_F(ActionsTest, CanvasEventsGoToTheDelegate) {
  auto press = appkit::NSEvent::mouseEvent(appkit::NSEventType::LeftMouseDown, {1, 1});
  hub->eventSpaceKeyDown();
  hub->eventSpaceKeyUp();
  hub->eventLeftMouseDown(*press);
  hub->eventLeftMouseUp();
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"space down", "space up", "mouse down", "mouse up"}));
}

// The sheets come up on the side panel of the current document window.
class ActionSheetsTest : public test::PanelTest {};

// Each command presents a sheet of the expected class on the current window's panel; the scale
// controller reads its context through its own accessor rather than TPActionDialogController's,
// and every sheet is dismissed so the next case's last presented sheet is new.
TEST_F(ActionSheetsTest, EachSheetIsPresentedFromThePanelWithTheContext) {
  auto context = TDWindowContext::make();
  auto hub = std::make_shared<TPInteractionsActions>();
  context->setActions(hub);
  hub->setContext(context);
  auto panel = TPPanelController::panelForCurrentWindow();
  ASSERT_TRUE(panel);
  struct Case {
    void (TPInteractionsActions::*command)();
    const rt::Class& kind;
  };
  for (const auto& c : std::vector<Case>{{&TPInteractionsActions::scale, TPScaleViewController::staticClass()},
                                         {&TPInteractionsActions::rotate, TPRotateViewController::staticClass()},
                                         {&TPInteractionsActions::changeDuration,
                                          TPChangeDurationController::staticClass()},
                                         {&TPInteractionsActions::changeDelay,
                                          TPChangeDelayController::staticClass()}}) {
    ((*hub).*c.command)();
    const auto& presented = panel->sheetPresenter()->presentedViewControllers();
    ASSERT_FALSE(presented.empty());
    auto sheet = presented.back();
    EXPECT_TRUE(sheet->isMemberOfClass(&c.kind)) << c.kind.name();
    auto dialog = std::dynamic_pointer_cast<TPActionDialogController>(sheet);
    auto scale = std::dynamic_pointer_cast<TPScaleViewController>(sheet);
    EXPECT_EQ(dialog ? dialog->context() : scale->context(), context);
    sheet->dismissController(nullptr);
  }
}

}  // namespace
}  // namespace zelto
