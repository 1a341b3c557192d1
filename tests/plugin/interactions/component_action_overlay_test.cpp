// The overlay on which a transition's target state and event are chosen.
#include "plugin/interactions/component_action_overlay.h"

#include "platform/appkit/layer.h"
#include "plugin/ui/link_line_view.h"
#include "tests/plugin/interactions/hub_fixture.h"

namespace zelto {
namespace {

// Fixture on the hub fixture that keeps the overlay opened last, so the helpers below act on it.
class OverlayTest : public HubFixture {
 protected:
  // Returns the overlay even when nothing is selected; the caller checks whether it was attached
  // by looking at its superview.
  std::shared_ptr<TPComponentActionOverlayView> open(std::optional<std::string> event = std::nullopt) {
    overlay = TPComponentActionOverlayView::createOverlayWithContext(context, event);
    return overlay;
  }
  // at() throws on an index past the last target instead of reading out of range, and the button
  // clicks itself as sender.
  void clickTarget(std::size_t index) {
    auto button = overlay->artboardButtons().at(index);
    button->performClick(button);
  }
  // Sends the key-down to the editor's window directly, whichever window is key, with empty
  // characters and only the key code.
  void key(unsigned short code) {
    window->sendEvent(*appkit::NSEvent::keyEvent(appkit::NSEventType::KeyDown, "", code));
  }
  std::shared_ptr<TPComponentActionOverlayView> overlay;
};

// Origin state 0 is left out, so the targets are states 1 and 2 in order; each is padded 5 on
// every side, e.g. a state at {100,50,200,100} gets a target at {95,45,210,110}.
TEST_F(OverlayTest, OpensOverTheCanvasWithATargetForEveryOtherState) {
  selectButtonIn(0);
  ASSERT_TRUE(open());
  EXPECT_EQ(overlay->superview(), scroll->superview());
  EXPECT_EQ(scroll->superview()->subviews().back(), overlay);
  EXPECT_EQ(overlay->frame(), scroll->frame());
  EXPECT_EQ(context->canvasOverlay.lock(), overlay);
  EXPECT_EQ(overlay->originStateView(), stateView(0));
  ASSERT_EQ(overlay->artboardButtons().size(), 2u);
  for (int i : {0, 1}) {
    auto b = overlay->artboardButtons()[i];
    EXPECT_EQ(b->stateView(), stateView(i + 1));
    gfx::Rect f = stateView(i + 1)->frame();
    EXPECT_EQ(b->frame(), (gfx::Rect{f.x - 5, f.y - 5, f.width + 10, f.height + 10}));
    EXPECT_EQ(b->layer()->backgroundColor, gfx::Color::clear());
  }
  auto buttons = overlay->stateButtonsContainer();
  EXPECT_EQ(buttons->layer()->backgroundColor, (gfx::Color{0, 0, 0, 0.1}));
  auto line = overlay->lineView();
  gfx::Rect origin = line->lineOriginFrame();
  EXPECT_EQ(origin.width, 50);
  // With the origin frame 50 wide, x + 25 is its horizontal middle; the line starts 15 below its
  // top edge.
  EXPECT_EQ(line->lineOrigin(), (gfx::Point{origin.x + 25, origin.y + 15}));
  EXPECT_EQ(overlay->cancelButton()->layer()->backgroundColor, gfx::Color::fromRGB255(0, 128, 247));
}

// No selection means no origin, so the overlay is built but never added and the context holds no
// canvas overlay.
TEST_F(OverlayTest, WithNothingSelectedItIsNeverShown) {
  ASSERT_TRUE(open());
  EXPECT_EQ(overlay->superview(), nullptr);
  EXPECT_EQ(context->canvasOverlay.lock(), nullptr);
}

// A click listener already leads from one to three; choosing state two as target moves that same
// listener rather than copying it.
TEST_F(OverlayTest, AClickListenerMovesToTheChosenStateAndTheOverlayCloses) {
  ASSERT_TRUE(component->addAnimationFrom(component->stateNamed("one"), component->stateNamed("three"), "click",
                                         buttonIn(0)->representedModel()));
  EXPECT_EQ(listenersOf(transition("one", "three")), std::vector<std::string>{"click on this;button 0"});
  selectButtonIn(0);
  open();
  clickTarget(0);  // state two
  const auto* up = appkit::menuUp();
  ASSERT_TRUE(up);
  std::vector<std::string> titles;
  for (const auto& item : up->menu->items()) titles.push_back(item->title());
  EXPECT_EQ(titles, (std::vector<std::string>{"On Click", "On Mouse Enter", "On Mouse Leave", "Set a Timer"}));
  // The event menu is placed with its first item at the pointer.
  EXPECT_EQ(up->positioningItem, up->menu->itemAtIndex(0));
  ASSERT_TRUE(appkit::chooseFromMenuUp("On Click"));

  auto oneTwo = transition("one", "two");
  ASSERT_TRUE(oneTwo);
  EXPECT_EQ(listenersOf(oneTwo), std::vector<std::string>{"click on this;button 0"});
  EXPECT_EQ(transition("one", "three"), nullptr);  // its last listener went
  EXPECT_EQ(context->activeAnimation(), oneTwo);
  EXPECT_EQ(context->activeAnimationOwner(), component);
  // Closing waits on the run loop, so advancing it 0.2 s removes the overlay and tells the
  // subscriber once.
  EXPECT_EQ(overlay->superview(), scroll->superview());  // still up for a moment
  ns::RunLoop::main().advance(0.2);
  EXPECT_EQ(overlay->superview(), nullptr);
  EXPECT_EQ(context->canvasOverlay.lock(), nullptr);
  EXPECT_EQ(subscriber->dismissed, 1);
}

// A preset event makes the whole state's root view the origin, giving a 200-wide line origin, and
// skips the event menu.
TEST_F(OverlayTest, ATimerStartsFromTheWholeStateOfTheSelectedLayer) {
  selectButtonIn(0);
  open("timer");
  EXPECT_EQ(overlay->originView(), stateView(0)->rootView());
  EXPECT_EQ(overlay->lineView()->lineOriginFrame().width, 200);
  clickTarget(1);  // state three, no menu for a chosen event
  EXPECT_EQ(appkit::menuUp(), nullptr);
  ASSERT_TRUE(transition("one", "three"));
  EXPECT_EQ(listenersOf(transition("one", "three")), std::vector<std::string>{"timer on this 0"});
}

// With state two as origin, the targets are states one and three, so target 0 leads back to state
// one.
TEST_F(OverlayTest, AWholeStateAsOriginListensOnTheComponent) {
  selectState(1);
  open();
  ASSERT_EQ(overlay->artboardButtons().size(), 2u);
  EXPECT_EQ(overlay->originStateView(), stateView(1));
  clickTarget(0);
  appkit::chooseFromMenuUp("On Mouse Enter");
  EXPECT_EQ(listenersOf(transition("two", "one")), std::vector<std::string>{"mouseenter on this 0"});
}

// Keys count only while the editor window is key, and only one key code dismisses; both dismiss
// paths leave the event monitor count where it was before opening.
TEST_F(OverlayTest, EscapeAndCancelDismissOnlyFromTheEditorWindow) {
  auto monitors = appkit::NSEventMonitor::count();
  selectButtonIn(0);
  open();
  auto other = appkit::NSWindow::make({0, 0, 100, 100});
  other->makeKeyAndOrderFront();
  key(53);
  EXPECT_EQ(overlay->superview(), scroll->superview());
  window->makeKeyAndOrderFront();
  key(12);
  EXPECT_EQ(overlay->superview(), scroll->superview());
  key(53);
  EXPECT_EQ(overlay->superview(), nullptr);
  EXPECT_EQ(subscriber->dismissed, 1);

  open();
  overlay->cancelButton()->performClick(nullptr);
  EXPECT_EQ(overlay->superview(), nullptr);
  EXPECT_EQ(subscriber->dismissed, 2);
  EXPECT_EQ(appkit::NSEventMonitor::count(), monitors);
}

// The hit test reads the application's current event: magnify, rotate and swipe get no view, so
// they reach the canvas below, while a mouse-down is caught.
TEST_F(OverlayTest, GesturesPassThroughToTheCanvasAndClicksDoNot) {
  selectButtonIn(0);
  open();
  gfx::Point inside{600, 400};
  for (auto type : {appkit::NSEventType::Magnify, appkit::NSEventType::Rotate, appkit::NSEventType::Swipe}) {
    appkit::NSApplication::shared().setCurrentEvent(appkit::NSEvent::mouseEvent(type, inside));
    EXPECT_EQ(overlay->hitTest(overlay->convertPoint(inside, nullptr)), nullptr);
  }
  appkit::NSApplication::shared().setCurrentEvent(
      appkit::NSEvent::mouseEvent(appkit::NSEventType::LeftMouseDown, inside));
  EXPECT_NE(overlay->hitTest(overlay->convertPoint(inside, nullptr)), nullptr);
}

// A bounds change of the scroll view's content view lays the targets out again; a state moved to y
// 80 gives its target y 75, and a state view added since then gets a target of its own.
TEST_F(OverlayTest, ScrollingMovesTheButtonsAndNewStatesRebuildThem) {
  selectButtonIn(0);
  open();
  stateView(1)->setFrameOrigin({300, 80});
  ns::NotificationCenter::defaultCenter().post(appkit::NSViewBoundsDidChangeNotification, scroll->contentView());
  EXPECT_EQ(overlay->artboardButtons()[0]->frame().y, 75);
  auto extra = TPStateView::stateViewForModel(component, component->states->at(1), canvas);
  states->addSubview(extra);
  states->views.push_back(extra);
  ns::NotificationCenter::defaultCenter().post(appkit::NSViewBoundsDidChangeNotification, scroll->contentView());
  EXPECT_EQ(overlay->artboardButtons().size(), 3u);
}

// Comparison is in window coordinates, so at zoom 2 or 0.5 the padding is still 5 on screen around
// each state, not 5 scaled by the zoom.
TEST_F(OverlayTest, TargetsCoverTheirStatesOnScreenAtEveryZoom) {
  scroll->contentView()->postsBoundsChangedNotifications = true;  // as the editor's canvas has it
  selectButtonIn(0);
  open();
  auto onScreen = [](appkit::NSView& view) { return view.convertRectToView(view.bounds(), nullptr); };
  for (double zoom : {2.0, 0.5, 1.5, 1.0}) {
    scroll->setMagnification(zoom);
    ASSERT_EQ(overlay->artboardButtons().size(), 2u);
    for (int i : {0, 1}) {
      gfx::Rect state = onScreen(*stateView(i + 1));
      EXPECT_EQ(onScreen(*overlay->artboardButtons()[i]),
                (gfx::Rect{state.x - 5, state.y - 5, state.width + 10, state.height + 10}))
          << "zoom " << zoom << ", target " << i;
    }
  }
}

// Hovering gives the target a 3-wide border and ends the line at the pointer and at the target's
// frame with radius 5; an exit reported by another button is ignored, and moving to a point
// outside every target clears the hover, the border and the target frame.
TEST_F(OverlayTest, HoveringATargetShowsItAndEndsTheLineThere) {
  selectButtonIn(0);
  open();
  auto target = overlay->artboardButtons()[0];
  gfx::Rect f = target->frame();
  auto move = [&](gfx::Point at) {
    window->sendEvent(*appkit::NSEvent::mouseEvent(appkit::NSEventType::MouseMoved, at));
  };
  move({f.x + 10, f.y + 10});
  EXPECT_EQ(overlay->hoveredButton(), target);
  EXPECT_EQ(overlay->lineView()->mouseLocation(), (gfx::Point{f.x + 10, f.y + 10}));
  EXPECT_EQ(overlay->lineView()->targetArtboardFrame(), target->frame());
  EXPECT_EQ(overlay->lineView()->targetArtboardFrameRadius(), 5);
  EXPECT_EQ(target->layer()->borderWidth, 3);
  overlay->mouseExitedFromButton(*overlay->artboardButtons()[1]);  // another button: stays
  EXPECT_EQ(overlay->hoveredButton(), target);
  move({5, 5});
  EXPECT_EQ(overlay->hoveredButton(), nullptr);
  EXPECT_EQ(target->layer()->borderWidth, 0);
  EXPECT_EQ(overlay->lineView()->targetArtboardFrame(), gfx::Rect{});
}

}  // namespace
}  // namespace zelto
