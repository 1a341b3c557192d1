/*
 * Tests the canvas controller that shows a component's states and routes presses, double clicks,
 * hover, space-drag panning and animation previews. CanvasListProbe answers selection questions as
 * the states list would, and records hover shows and hides. CanvasEditorProbe counts save requests
 * and records components opened for editing. SetUp adds a nested component with one inner layer to
 * the model before any test adds states and attaches, and registers both probes with the
 * controller. Tests then drive the controller either through window events via press, click and
 * send, or by calling its delegate methods directly.
 */
#include "platform/appkit/cursor.h"
#include "plugin/preview/heat_map.h"
#include "plugin/preview/indicator_controller.h"
#include "tests/plugin/preview/states_canvas_fixture.h"

namespace zelto {
namespace {

// Answers as the states list does: state views, and layers not inside a
// nested component.
class CanvasListProbe : public TPInteractionsCanvasSelectionDelegate {
 public:
  // Views passed to show the hover indicator, in order; hidden counts hide calls.
  std::vector<std::shared_ptr<appkit::NSView>> shown;
  int hidden = 0;
  // Allows every state view, and allows a live view only when its containing component is its root
  // container, which the press test relies on to select a nested component whole.
  bool canvasControllerShouldAllowSelectionOf(TPInteractionsCanvasController&,
                                              const std::shared_ptr<appkit::NSView>& view) override {
    if (std::dynamic_pointer_cast<TPStateView>(view)) return true;
    auto live = std::dynamic_pointer_cast<TDUIView>(view);
    return live && live->containingComponent() == live->rootContainerView();
  }
  void canvasControllerShowHoverSelectionIndicatorForView(TPInteractionsCanvasController&,
                                                          const std::shared_ptr<appkit::NSView>& view) override {
    shown.push_back(view);
  }
  void canvasControllerHideHoverSelectionIndicator(TPInteractionsCanvasController&) override { ++hidden; }
};

class CanvasEditorProbe : public TPInteractionsCanvasControllerDelegate {
 public:
  int saves = 0;
  // Component model and path for each request to edit a nested component.
  std::vector<std::pair<TDModelViewPtr, std::string>> entered;
  void canvasControllerShouldSave(TPInteractionsCanvasController&) override { ++saves; }
  void canvasControllerDidSelectToEditComponent(TPInteractionsCanvasController&, const TDModelViewPtr& component,
                                                const std::string& path) override {
    entered.emplace_back(component, path);
  }
};

class CanvasControllerTest : public StatesCanvasTest {
 protected:
  void SetUp() override {
    StatesCanvasTest::SetUp();
    inner = modelAt("inner", {5, 5, 20, 20});
    nested = modelAt("nested", {100, 40, 60, 50}, {inner});
    // The timeline type marks nested as a component, which the double-click test expects to be
    // opened for editing.
    nested->timelineType = "component";
    // Added in SetUp so the states the tests create include it.
    model->subviews.push_back(nested);
    controller->setDelegate(editor);
    controller->setSelectionDelegate(list);
  }
  // The live view of a model of the state view at `index`.
  TDUIViewPtr liveIn(std::size_t index, const std::string& id) {
    // Each state view holds its own copy of the model; ids are looked up in that copy under the
    // "this;" path prefix, and an empty id means the copy itself.
    auto copy = controller->statesContainer()->stateViews()[index]->modelWithState();
    auto m = id.empty() ? copy : copy->modelWithRelativePath("this;" + id);
    // relatedUIElement is a weak link, so the result is null once the live view is gone or if it
    // is not a TDUIView.
    return std::dynamic_pointer_cast<TDUIView>(m->relatedUIElement.lock());
  }
  // A click far enough from the last one not to make a double click.
  void click(gfx::Point at, appkit::NSEventModifierFlags flags = 0) {
    ns::RunLoop::main().advance(1);
    press(at, {}, flags);
  }
  void doubleClick(gfx::Point at) {
    click(at);
    // The second press, 0.1 seconds after the first, makes the pair a double click.
    ns::RunLoop::main().advance(0.1);
    press(at);
  }

  TDModelViewPtr inner, nested;
  std::shared_ptr<CanvasListProbe> list = std::make_shared<CanvasListProbe>();
  std::shared_ptr<CanvasEditorProbe> editor = std::make_shared<CanvasEditorProbe>();
};

// State 1 spans (50, 50)–(250, 150) in the window; its button (70, 100)–(130, 130);
// its nested component (150, 60)–(210, 110).
constexpr gfx::Point kButton{100, 115}, kInner{160, 95}, kStateBackground{60, 60}, kEmpty{900, 900};

TEST_F(CanvasControllerTest, PressesSelectLayersStatesAndNestedComponentsWhole) {
  addStates({"state1", "state2"});
  attach();
  click(kButton);
  // A plain click selects the layer in the first state's copy, not in the model.
  EXPECT_EQ(context->selectedView(), liveIn(0, "button"));
  click(kStateBackground);
  EXPECT_EQ(context->selectedView(), nullptr);
  // Clicking the state's background clears the layer selection and selects the state view instead.
  EXPECT_EQ(context->selectedStateView(), controller->statesContainer()->stateViews()[0]);
  click(kInner);
  // The list probe refuses the inner layer, so the nested component itself is selected.
  EXPECT_EQ(context->selectedView(), liveIn(0, "nested"));

  // Shift: an unselected layer is left alone on press and added on release;
  // a selected one becomes the selection alone on press and leaves it on
  // release. (Straight to the canvas: over a selection the indicator takes
  // the presses.)
  auto button = liveIn(0, "button"), component = liveIn(0, "nested");
  // Shift is made current through a flags-changed event before the delegate calls below read it.
  send(appkit::NSEventType::FlagsChanged, {}, appkit::NSEventModifierFlagShift);
  controller->uiViewDidBeginDragging(*button);
  // Pressing the unselected button leaves the selection as the nested component alone.
  EXPECT_EQ(context->multipleSelectedViews(), std::vector{component});
  controller->uiViewDidClick(*button);
  EXPECT_EQ(context->multipleSelectedViews().size(), 2u);
  controller->uiViewDidBeginDragging(*button);
  // Pressing an already selected layer makes it the whole selection.
  EXPECT_EQ(context->multipleSelectedViews(), std::vector{button});
  controller->uiViewDidClick(*button);
  // Releasing it then removes it, leaving nothing selected.
  EXPECT_TRUE(context->multipleSelectedViews().empty());
}

TEST_F(CanvasControllerTest, DoubleClicksOpenTheOutermostNestedComponentOrRevealTheLayer) {
  addStates({"state1"});
  attach();
  std::vector<rt::ObjectPtr> revealed;
  // Collects the object of each double-click notice; a revealed layer arrives here.
  ns::NotificationCenter::defaultCenter().addObserver(kNotificationDoubleClickedView, nullptr,
                                                      [&](const ns::Notification& n) { revealed.push_back(n.object); });
  doubleClick(kInner);
  ASSERT_EQ(editor->entered.size(), 1u);
  EXPECT_EQ(editor->entered[0].first, nested);
  // The editor gets the original nested model, not a state copy, with its path from the component
  // root.
  EXPECT_EQ(editor->entered[0].second, "this;nested");
  doubleClick(kButton);
  // A double click on an ordinary layer reveals it through the notification and opens nothing.
  EXPECT_EQ(revealed, (std::vector<rt::ObjectPtr>{liveIn(0, "button")}));
  EXPECT_EQ(editor->entered.size(), 1u);
}

TEST_F(CanvasControllerTest, AClickOnEmptyCanvasClearsEverythingOnlyWhenSomethingIsSelected) {
  addStates({"state1", "state2"});
  auto transition = clickFrom(0, 1);
  attach();
  int notices = 0;
  // Counts selected-views notices, to show that an empty click with nothing selected sends none.
  struct Probe : TDWindowContextSubscriber {
    int* count;
    void windowContextSelectedViewsUpdated(TDWindowContext&) override { ++*count; }
  };
  auto probe = std::make_shared<Probe>();
  probe->count = &notices;
  context->addSubscriber(probe);
  press(kEmpty);
  EXPECT_EQ(notices, 0);

  press(kButton);
  // Selects the button and sets the transition active, so the empty clicks below have something to
  // clear.
  context->setActiveAnimation(transition, model);
  auto overlay = std::make_shared<appkit::NSView>();
  context->componentActionOverlay = overlay;
  // While a component-action overlay is up, an empty click keeps the selection.
  press(kEmpty);
  EXPECT_EQ(context->selectedView(), liveIn(0, "button"));
  context->componentActionOverlay.reset();
  press(kEmpty);
  EXPECT_EQ(context->selectedView(), nullptr);
  EXPECT_EQ(context->selectedStateView(), nullptr);
  // Once the overlay is gone, the same click clears the layer, the state and the active animation.
  EXPECT_EQ(context->activeAnimation(), nullptr);
}

TEST_F(CanvasControllerTest, TheActiveTransitionFollowsTheSelectionAndEdits) {
  addStates({"state1", "state2", "state3"});
  // oneToTwo is the component's only transition, which the selection checks below expect back.
  auto oneToTwo = clickFrom(0, 1);
  attach();
  auto views = controller->statesContainer()->stateViews();
  // A state without transitions: the component's first one.
  context->setSelectedStateViews({views[2]});
  EXPECT_EQ(context->activeAnimation(), oneToTwo);
  // A layer in such a state: none.
  context->setSelectedView(liveIn(2, "button"));
  EXPECT_EQ(context->activeAnimation(), nullptr);
  // A layer in a state with transitions: its first.
  context->setSelectedView(liveIn(1, "button"));
  EXPECT_EQ(context->activeAnimation(), oneToTwo);

  // Editing a state re-derives its transitions and asks for a save either way.
  liveIn(1, "button")->changeOriginWithOffset({10, 0});
  EXPECT_GE(editor->saves, 1);
  ASSERT_FALSE(oneToTwo->timelines.empty());
  int saves = editor->saves;
  // An edit in the state without transitions must still ask for a save and keep the active
  // transition.
  liveIn(2, "button")->changeOriginWithOffset({10, 0});
  EXPECT_GT(editor->saves, saves);
  EXPECT_EQ(context->activeAnimation(), oneToTwo);
}

TEST_F(CanvasControllerTest, HoverShowsOnlyOutsideOverlaysAndOnlyForOurWindow) {
  addStates({"state1"});
  attach();
  auto indicator = controller->selectionIndicatorController();
  auto button = liveIn(0, "button");
  auto event = appkit::NSEvent::mouseEvent(appkit::NSEventType::MouseMoved, kButton);
  // A hover on a selectable layer reaches both the indicator controller and the list probe.
  controller->handleHoverForView(button, *event);
  EXPECT_EQ(indicator->hoverView(), button);
  EXPECT_EQ(list->shown, (std::vector<std::shared_ptr<appkit::NSView>>{button}));
  controller->uiViewMouseDidEndHovering(*button);
  EXPECT_EQ(indicator->hoverView(), nullptr);
  EXPECT_EQ(list->hidden, 1);

  auto overlay = std::make_shared<appkit::NSView>();
  context->canvasOverlay = overlay;
  // A canvas overlay blocks the hover entirely.
  controller->handleHoverForView(button, *event);
  EXPECT_EQ(indicator->hoverView(), nullptr);
  context->canvasOverlay.reset();

  auto elsewhere = std::make_shared<appkit::NSView>();
  auto otherWindow = appkit::NSWindow::make({0, 0, 100, 100});
  otherWindow->setContentView(elsewhere);
  auto& center = ns::NotificationCenter::defaultCenter();
  // A hover notice for a view in another window is ignored, one for a view in this canvas is
  // honoured, and the hide notice clears it.
  center.post(kNotificationShowHoverIndicator, elsewhere);
  EXPECT_EQ(indicator->hoverView(), nullptr);
  center.post(kNotificationShowHoverIndicator, button);
  EXPECT_EQ(indicator->hoverView(), button);
  center.post(kNotificationHideHoverIndicator, button);
  EXPECT_EQ(indicator->hoverView(), nullptr);
}

TEST_F(CanvasControllerTest, SpaceDragPansByTheMouseDistanceOverTheZoom) {
  addStates({"state1"});
  attach();
  scroll->setMagnification(2);
  auto clip = scroll->contentView();
  struct Case {
    gfx::Point start, to, origin;
  } cases[] = {{{300, 300}, {200, 250}, {60, 35}}, {{0, 300}, {200, 250}, {10, 10}}};
  for (const auto& c : cases) {
    // Each case starts from the same clip origin.
    clip->setBoundsOrigin({10, 10});
    // Space down arms panning and shows the open hand; the mouse down then enters moving mode with
    // the closed hand.
    controller->handleSpaceDown();
    EXPECT_TRUE(controller->isSpaceKeyPressed());
    EXPECT_EQ(appkit::NSCursor::currentCursor(), appkit::NSCursor::openHandCursor());
    controller->handleLeftMouseDown(*appkit::NSEvent::mouseEvent(appkit::NSEventType::LeftMouseDown, c.start));
    EXPECT_TRUE(controller->isMovingCanvasMode());
    EXPECT_EQ(appkit::NSCursor::currentCursor(), appkit::NSCursor::closedHandCursor());
    send(appkit::NSEventType::LeftMouseDragged, c.to);
    EXPECT_EQ(clip->bounds().origin(), c.origin);
    // Exiting clears both flags and must remove every event monitor the pan installed, leaving the
    // count at zero.
    controller->exitCanvasMoveMode();
    EXPECT_FALSE(controller->isSpaceKeyPressed() || controller->isMovingCanvasMode());
    EXPECT_EQ(appkit::NSEventMonitor::count(), 0u);
  }
}

TEST_F(CanvasControllerTest, AFullScreenPreviewBorrowsTheCanvasAndGivesItBack) {
  addStates({"state1", "state2"});
  // The preview should open in this default state rather than the first.
  model->defaultStateName = "state2";
  attach();
  // The preview root replaces the states container as the scroll view's document, and zooming is
  // turned off.
  auto root = controller->prepareViewForAnimationPreviewFullScreen();
  ASSERT_TRUE(root);
  EXPECT_EQ(scroll->documentView(), root);
  EXPECT_FALSE(scroll->allowsMagnification);
  EXPECT_EQ(controller->animationPreviewContainer()->state()->name, "state2");
  EXPECT_FALSE(controller->statesContainer()->superview());
  // Ending the animation puts the states container back, restores zooming and drops the preview
  // container.
  controller->updateCanvasOnAnimationEnded();
  EXPECT_EQ(scroll->documentView(), controller->statesContainer());
  EXPECT_TRUE(scroll->allowsMagnification);
  EXPECT_EQ(controller->animationPreviewContainer(), nullptr);
}

TEST_F(CanvasControllerTest, WhileAComponentRunsAClickBesideItShowsItsHeatMap) {
  addStates({"state1", "state2"});
  model->defaultStateName = "state1";
  clickFrom(0, 1);
  attach();
  // Components mode builds a preview root for the default state that can then run as a live
  // component.
  auto root = controller->prepareViewForAnimationPreviewComponentsMode();
  ASSERT_TRUE(root);
  context->isRunningComponent = true;
  root->runAsComponent();
  click({150, 60});  // on the running component: no heat map from the canvas
  EXPECT_EQ(TDComponentHeatMap::activeHeatMap(), nullptr);
  // A click on empty canvas while the component runs brings up the heat map.
  click(kEmpty);
  EXPECT_NE(TDComponentHeatMap::activeHeatMap(), nullptr);
  // Stops the component and clears the running flag before ending the preview, undoing the steps
  // above in reverse.
  root->stopComponent();
  context->isRunningComponent = false;
  controller->updateCanvasOnAnimationEnded();
  ns::RunLoop::main().advance(2);
}

}  // namespace
}  // namespace zelto
