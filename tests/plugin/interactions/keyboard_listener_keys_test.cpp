// The editor's key and mouse monitors: what they take, what they leave to
// the window, and the commands the keys run on the editing context.
#include "plugin/interactions/interactions_keyboard_listener.h"

#include "platform/appkit/collection_view.h"
#include "platform/appkit/outline_view.h"
#include "platform/appkit/text_field.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_views.h"
#include "plugin/interactions/component_action_overlay.h"
#include "plugin/interactions/interactions_actions.h"
#include "plugin/model/timeline.h"
#include "tests/plugin/interactions/hub_fixture.h"

namespace zelto {
namespace {

using appkit::NSEventType;

// What the hub hands on to the editor controller.
class KeyListenerHubDelegate : public TPInteractionsActionsDelegate {
 public:
  // Each event the hub forwards is recorded in order, so tests can compare the exact sequence,
  // such as "space down" followed by "space up".
  std::vector<std::string> calls;
  // Returns no view, because no test here runs a component.
  TDUIViewPtr actionsViewForRunningComponent(TPInteractionsActions&) override { return nullptr; }
  void actionsDidFinishRunningComponent(TPInteractionsActions&) override {}
  void actionsEventSpaceKeyUp(TPInteractionsActions&) override { calls.push_back("space up"); }
  void actionsEventSpaceKeyDown(TPInteractionsActions&) override { calls.push_back("space down"); }
  void actionsEventLeftMouseDown(TPInteractionsActions&, appkit::NSEvent&) override { calls.push_back("mouse down"); }
  void actionsEventLeftMouseUp(TPInteractionsActions&) override { calls.push_back("mouse up"); }
  void actionsDidStartScreenRecording(TPInteractionsActions&) override {}
};

// The states list's outline: a subclass of the system outline view.
class KeyListenerStatesOutline : public appkit::NSOutlineView {
 public:
  using NSOutlineView::NSOutlineView;
};

// Builds a hub and a running keyboard listener on the fixture's editing context. Every test then
// feeds synthetic events through the window's local monitors and checks what was taken and what
// changed.
class KeyListenerTest : public HubFixture {
 protected:
  // Hub and context are linked in both directions, and the hub's delegate is set before the
  // listener starts. That way a key the listener handles can reach the recording delegate through
  // the context.
  void SetUp() override {
    HubFixture::SetUp();
    hub = std::make_shared<TPInteractionsActions>();
    hub->setContext(context);
    context->setActions(hub);
    hubDelegate = std::make_shared<KeyListenerHubDelegate>();
    hub->setDelegate(hubDelegate);
    listener = std::make_shared<TPInteractionsKeyboardListener>();
    listener->start();
    listener->setContext(context);
    // A null object filter catches DeleteStateRequested from any sender. Each posted object is
    // kept so tests can see which states Delete asked to remove.
    deleteObserver = ns::NotificationCenter::defaultCenter().addObserver(
        "DeleteStateRequested", nullptr, [this](const ns::Notification& n) { deleteRequests.push_back(n.object); });
  }
  void TearDown() override {
    // The observer's lambda captures this, so it is removed before the fixture goes away.
    ns::NotificationCenter::defaultCenter().removeObserver(deleteObserver);
    // The listener is dropped before the base fixture tears down the context it was given.
    listener.reset();
    HubFixture::TearDown();
  }

  static std::shared_ptr<appkit::NSEvent> keyEvent(NSEventType type, unsigned short code,
                                                   appkit::NSEventModifierFlags flags = 0) {
    // The characters are left empty, so these events carry only a key code and modifier flags.
    return appkit::NSEvent::keyEvent(type, "", code, flags);
  }
  // Whether the monitors took the event from the window.
  bool consumed(const std::shared_ptr<appkit::NSEvent>& event) {
    // The event is tagged with the editor window before the monitors see it, so whether that
    // window is key is part of what is checked.
    event->setWindow(window);
    // A local monitor that returns null swallows the event. Any non-null result means the event
    // goes on to the window.
    return appkit::NSEventMonitor::runLocalMonitors(event) == nullptr;
  }
  bool keyDownConsumed(unsigned short code, appkit::NSEventModifierFlags flags = 0) {
    return consumed(keyEvent(NSEventType::KeyDown, code, flags));
  }
  bool keyUpConsumed(unsigned short code) { return consumed(keyEvent(NSEventType::KeyUp, code)); }
  // A user's key press through the window.
  void press(unsigned short code, appkit::NSEventModifierFlags flags = 0) {
    // Sent through the window rather than straight to the monitors, so the down and up take the
    // full path of a real key press.
    window->sendEvent(*keyEvent(NSEventType::KeyDown, code, flags));
    window->sendEvent(*keyEvent(NSEventType::KeyUp, code, flags));
  }
  std::shared_ptr<appkit::NSTextField> focusTextField() {
    // A new field is added on each call and made first responder, which takes focus away from the
    // window.
    auto field = std::make_shared<appkit::NSTextField>(gfx::Rect{1100, 700, 80, 22});
    window->contentView()->addSubview(field);
    window->makeFirstResponder(field);
    return field;
  }
  std::string popupText() const {
    auto popup = shownPopup();
    // Returns an empty string when no popup is shown, so a comparison fails with a readable value
    // instead of reading through null.
    return popup ? popup->text() : "";
  }

  std::shared_ptr<TPInteractionsActions> hub;
  std::shared_ptr<KeyListenerHubDelegate> hubDelegate;
  std::shared_ptr<TPInteractionsKeyboardListener> listener;
  // Objects of every DeleteStateRequested notification, in posting order.
  std::vector<rt::ObjectPtr> deleteRequests;
  // Stays zero until SetUp registers the observer.
  ns::NotificationCenter::Token deleteObserver = 0;
};

TEST_F(KeyListenerTest, ArrowsNudgeTheSelectedLayerInLiveCoordinatesYUp) {
  struct Case {
    const char* name;
    unsigned short code;
    appkit::NSEventModifierFlags flags;
    double dx, dy;
  };
  for (const auto& c : std::vector<Case>{{"right", 124, 0, 1, 0},
                                         {"shift-right", 124, appkit::NSEventModifierFlagShift, 10, 0},
                                         {"left", 123, 0, -1, 0},
                                         {"shift-left", 123, appkit::NSEventModifierFlagShift, -10, 0},
                                         {"up", 126, 0, 0, 1},
                                         {"down", 125, 0, 0, -1},
                                         {"shift-down", 125, appkit::NSEventModifierFlagShift, 0, -10}}) {
    SCOPED_TRACE(c.name);
    // Selected again in each case, because the frame carries over from the previous case. Offsets
    // are measured from the current frame.
    selectButtonIn(0);
    const gfx::Rect before = buttonIn(0)->frame();
    const float modelX = buttonIn(0)->representedModel()->x;
    EXPECT_TRUE(keyDownConsumed(c.code, c.flags));
    const gfx::Rect after = buttonIn(0)->frame();
    EXPECT_EQ(after.x, before.x + c.dx);
    EXPECT_EQ(after.y, before.y + c.dy);
    // The new x is also written to the model, and it must match dx exactly after conversion to
    // float.
    EXPECT_EQ(buttonIn(0)->representedModel()->x, modelX + static_cast<float>(c.dx)) << "written back to the model";
  }
}

// Nudges made in one run-loop turn merge into a single undo item. A nudge after the turn ends
// opens a new one.
TEST_F(KeyListenerTest, NudgesOfOneTurnAreOneUndoStep) {
  selectButtonIn(0);
  // A baseline is taken because the fixture may already hold undo items.
  const auto steps = context->validUndoItems().size();
  press(124);
  press(124, appkit::NSEventModifierFlagShift);
  // Ending the turn closes the open group, so right (1) plus shift-right (10) add only one step.
  ns::RunLoop::main().runTurn();
  EXPECT_EQ(context->validUndoItems().size(), steps + 1);
  press(126);
  ns::RunLoop::main().runTurn();
  EXPECT_EQ(context->validUndoItems().size(), steps + 2);
}

// When a movable layer is selected together with a state's root, the layer still moves. The root
// stays put, and a popup explains why.
TEST_F(KeyListenerTest, StateRootsAndLockedLayersAreNotMovedAndSayWhy) {
  auto root = stateView(1)->rootView();
  const gfx::Rect rootFrame = root->frame();
  context->setSelectedViews({buttonIn(0), root});
  const gfx::Rect before = buttonIn(0)->frame();
  EXPECT_TRUE(keyDownConsumed(124));
  EXPECT_EQ(buttonIn(0)->frame().x, before.x + 1) << "the movable view still moves";
  EXPECT_EQ(root->frame(), rootFrame);
  EXPECT_EQ(popupText(), "Can't edit original keyframe");

  hidePopup();
  // A layer that is selectable but not editable keeps its frame when nudged and shows the same
  // message.
  buttonIn(2)->representedModel()->selectableNotEditable = true;
  selectButtonIn(2);
  const gfx::Rect locked = buttonIn(2)->frame();
  EXPECT_TRUE(keyDownConsumed(124));
  EXPECT_EQ(buttonIn(2)->frame(), locked);
  EXPECT_EQ(popupText(), "Can't edit original keyframe");
}

// Only the text field and the outline subclass keep the keys. For those, the arrows, Space and
// Delete all pass to the window, while Escape is still taken. The plain outline and collection
// views leave every key to the listener.
TEST_F(KeyListenerTest, AFocusedControlKeepsEveryKeyButEscape) {
  struct Case {
    const char* name;
    std::function<void()> focus;
    bool arrowsHandled;
  };
  for (const auto& c : std::vector<Case>{
           {"inspector text field", [&] { focusTextField(); }, false},
           {"states outline (a subclass)",
            [&] {
              auto outline = std::make_shared<KeyListenerStatesOutline>(gfx::Rect{0, 0, 100, 100});
              window->contentView()->addSubview(outline);
              window->makeFirstResponder(outline);
            },
            false},
           {"plain outline view",
            [&] {
              auto outline = std::make_shared<appkit::NSOutlineView>(gfx::Rect{0, 0, 100, 100});
              window->contentView()->addSubview(outline);
              window->makeFirstResponder(outline);
            },
            true},
           {"plain collection view",
            [&] {
              auto grid = std::make_shared<appkit::NSCollectionView>(gfx::Rect{0, 0, 100, 100});
              window->contentView()->addSubview(grid);
              window->makeFirstResponder(grid);
            },
            true},
       }) {
    SCOPED_TRACE(c.name);
    selectButtonIn(0);
    c.focus();
    // Checks the premise: focus must really have left the window, or the case proves nothing.
    ASSERT_NE(window->firstResponder(), window);
    EXPECT_EQ(listener->windowHasFirstResponder(), !c.arrowsHandled);
    const gfx::Rect before = buttonIn(0)->frame();
    // Covers the four arrows, Space and Delete. With a control focused none of them is taken;
    // otherwise all of them are.
    for (unsigned short code : {123, 124, 125, 126, 49, 51}) EXPECT_EQ(keyDownConsumed(code), c.arrowsHandled) << code;
    EXPECT_EQ(keyUpConsumed(49), c.arrowsHandled);
    if (!c.arrowsHandled) {
      EXPECT_EQ(buttonIn(0)->frame(), before);
      // Delete had no effect either: the layer's alpha stays at 1.
      EXPECT_EQ(buttonIn(0)->representedModel()->alpha, 1);
      // Esc ends the editing and is swallowed, going down and coming up.
      EXPECT_TRUE(keyDownConsumed(53));
      EXPECT_EQ(window->firstResponder(), window);
      // Focus is set again because the Escape key down already returned it to the window.
      c.focus();
      EXPECT_TRUE(keyUpConsumed(53));
      EXPECT_EQ(window->firstResponder(), window);
    }
    // Alpha and focus are reset so every case starts from the same state. In the handled cases
    // Delete set alpha to 0.
    buttonIn(0)->representedModel()->alpha = 1;
    window->makeFirstResponder(nullptr);
  }
}

// Runs the same checks twice: first with a sheet over the editor window, then with the sheet ended
// and another window key. In both runs the listener reports it is not key, no key or mouse event
// is taken, and the hub hears nothing.
TEST_F(KeyListenerTest, NothingIsHandledUnderASheetOrInAnotherWindow) {
  selectButtonIn(0);
  const gfx::Rect before = buttonIn(0)->frame();
  auto sheet = appkit::NSWindow::make({0, 0, 300, 200});
  window->beginSheet(sheet);
  auto other = appkit::NSWindow::make({0, 0, 300, 200});
  // The first lambda does nothing, so the first run happens with the sheet still attached.
  for (const auto& when : std::vector<std::function<void()>>{[] {}, [&] {
         window->endSheet(sheet);
         other->makeKeyAndOrderFront();
       }}) {
    when();
    EXPECT_FALSE(listener->isKeyWindow());
    for (unsigned short code : {53, 49, 51, 123, 124, 125, 126}) {
      EXPECT_FALSE(keyDownConsumed(code)) << code;
      EXPECT_FALSE(keyUpConsumed(code)) << code;
    }
    EXPECT_FALSE(consumed(appkit::NSEvent::mouseEvent(NSEventType::LeftMouseDown, {10, 10})));
    EXPECT_FALSE(consumed(appkit::NSEvent::mouseEvent(NSEventType::LeftMouseUp, {10, 10})));
  }
  // Checked after both runs. Even mouse events, which are never taken, must not reach the hub
  // here.
  EXPECT_TRUE(hubDelegate->calls.empty());
  EXPECT_EQ(buttonIn(0)->frame(), before);
}

// Mouse presses are forwarded to the hub but always left to the window. Once a text field holds
// focus, they are not forwarded at all.
TEST_F(KeyListenerTest, MousePressesReachTheHubAndAreNeverConsumed) {
  EXPECT_FALSE(consumed(appkit::NSEvent::mouseEvent(NSEventType::LeftMouseDown, {10, 10})));
  EXPECT_FALSE(consumed(appkit::NSEvent::mouseEvent(NSEventType::LeftMouseUp, {10, 10})));
  EXPECT_EQ(hubDelegate->calls, (std::vector<std::string>{"mouse down", "mouse up"}));
  focusTextField();
  EXPECT_FALSE(consumed(appkit::NSEvent::mouseEvent(NSEventType::LeftMouseDown, {10, 10})));
  // The count stays at the two calls made before the field took focus.
  EXPECT_EQ(hubDelegate->calls.size(), 2u) << "not while a control has the focus";
}

// Space is taken and forwarded on both key down and key up. Other keys pass, and the action log's
// last entry records the Space press.
TEST_F(KeyListenerTest, SpaceGoesToTheHubOnBothWaysAndOtherKeysPass) {
  EXPECT_TRUE(keyDownConsumed(49));
  EXPECT_TRUE(keyUpConsumed(49));
  EXPECT_EQ(hubDelegate->calls, (std::vector<std::string>{"space down", "space up"}));
  EXPECT_FALSE(keyDownConsumed(12));
  // Code 124 is taken on key down as a nudge, but not on key up.
  EXPECT_FALSE(keyUpConsumed(124)) << "only Space is taken on key up";
  const auto& log = TDActionLogger::shared()->actionLogs();
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find(" - Space Pressed"), std::string::npos);
}

// When a transition was the last thing selected, Delete removes only that transition and clears it
// from the context. The other transition, the selected layer and the selected state are left
// alone.
TEST_F(KeyListenerTest, DeleteWithATransitionPickedRemovesOnlyThatTransition) {
  auto picked = component->addAnimationFrom(component->stateNamed("one"), component->stateNamed("two"), "click",
                                            nullptr);
  auto kept = component->addAnimationFrom(component->stateNamed("two"), component->stateNamed("three"), "click",
                                          nullptr);
  context->setSelectedViews({buttonIn(0)});
  context->setSelectedStateViews({stateView(1)});
  context->setActiveAnimation(picked, component);
  context->lastSelectionWasAnimation = true;
  std::vector<std::int64_t> transitionPosts;
  auto token = ns::NotificationCenter::defaultCenter().addObserver(
      kModelUpdatedNotification, picked, [&](const ns::Notification& n) {
        transitionPosts.push_back(n.userInfo["type"].intValue());
      });
  EXPECT_TRUE(keyDownConsumed(51));
  ns::NotificationCenter::defaultCenter().removeObserver(token);
  EXPECT_TRUE(transition("one", "two") == nullptr);
  EXPECT_EQ(transition("two", "three"), kept);
  // The removed transition posted exactly one update.
  EXPECT_EQ(transitionPosts, std::vector<std::int64_t>{8});
  EXPECT_EQ(context->activeAnimation(), nullptr);
  EXPECT_FALSE(context->lastSelectionWasAnimation);
  EXPECT_TRUE(deleteRequests.empty());
  EXPECT_EQ(buttonIn(0)->representedModel()->alpha, 1);
}

// In keyframe mode the same setup makes Delete a no-op. The key is still taken, but the
// transition, the active animation and the layer's alpha all stay.
TEST_F(KeyListenerTest, KeyframeTransitionsAreNotRemovedByDelete) {
  context->mode = TDWindowContext::kKeyframeMode;
  auto picked = component->addAnimationFrom(component->stateNamed("one"), component->stateNamed("two"), "click",
                                            nullptr);
  context->setSelectedViews({buttonIn(0)});
  context->setActiveAnimation(picked, component);
  context->lastSelectionWasAnimation = true;
  EXPECT_TRUE(keyDownConsumed(51));
  EXPECT_EQ(transition("one", "two"), picked);
  EXPECT_EQ(context->activeAnimation(), picked);
  EXPECT_EQ(buttonIn(0)->representedModel()->alpha, 1) << "the press removes nothing at all";
  EXPECT_TRUE(deleteRequests.empty());
}

// Each selected state is asked about once, in selection order, by notification rather than removed
// directly. The selected layer is hidden by setting both its model alpha and its view alpha to 0,
// and the state's root is refused.
TEST_F(KeyListenerTest, DeleteAsksForEachStateAndMakesTheLayersTransparent) {
  context->setSelectedViews({buttonIn(0), stateView(2)->rootView()});
  context->setSelectedStateViews({stateView(0), stateView(1)});
  EXPECT_TRUE(keyDownConsumed(51));
  EXPECT_EQ(deleteRequests, (std::vector<rt::ObjectPtr>{stateView(0), stateView(1)}));
  EXPECT_EQ(buttonIn(0)->representedModel()->alpha, 0);
  EXPECT_EQ(buttonIn(0)->alphaValue(), 0);
  EXPECT_EQ(popupText(), "Can't edit original keyframe") << "a state's root is refused";
}

// Escape works in steps. With an overlay shown, the first press only removes it and tells the
// subscriber; the next press clears the layer selection.
TEST_F(KeyListenerTest, EscapeClosesTheOverlayFirstThenSelectsTheParent) {
  selectButtonIn(0);
  auto overlay = TPComponentActionOverlayView::createOverlayWithContext(context, std::nullopt);
  context->componentActionOverlay = overlay;
  ASSERT_TRUE(overlay->superview());
  EXPECT_TRUE(keyDownConsumed(53));
  EXPECT_EQ(overlay->superview(), nullptr);
  // The context's reference is cleared on purpose. It is not just expiring, because the local
  // overlay pointer is still alive here.
  EXPECT_EQ(context->componentActionOverlay.lock(), nullptr);
  EXPECT_EQ(subscriber->dismissed, 1);
  EXPECT_EQ(context->selectedView(), buttonIn(0)) << "the first Esc only closes the overlay";

  EXPECT_TRUE(keyDownConsumed(53));
  EXPECT_EQ(context->selectedView(), nullptr);
  EXPECT_TRUE(context->multipleSelectedViews().empty());
  // The selection moves up to the state whose root view held the layer.
  EXPECT_EQ(context->selectedStateView(), stateView(0)) << "a layer at a state's root selects the state";
}

// start on a running listener replaces its monitors without adding any. stop removes all four, a
// second stop changes nothing, and keys then pass untaken.
TEST_F(KeyListenerTest, StartReplacesItsMonitorsAndStopRemovesThem) {
  const auto running = appkit::NSEventMonitor::count();
  listener->start();
  EXPECT_EQ(appkit::NSEventMonitor::count(), running);
  listener->stop();
  EXPECT_EQ(appkit::NSEventMonitor::count(), running - 4);
  EXPECT_FALSE(listener->isRunning());
  listener->stop();
  EXPECT_EQ(appkit::NSEventMonitor::count(), running - 4);
  // After stop, even an arrow key reaches the window.
  EXPECT_FALSE(keyDownConsumed(124));
}

}  // namespace
}  // namespace zelto
