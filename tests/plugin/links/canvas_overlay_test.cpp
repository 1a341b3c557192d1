/*
 * Tests TPCanvasOverlayView through a small subclass that builds its own container and line view
 * and is handed out by a registered nib name, so openForCurrentDocument makes it. Opening runs a
 * set-up callback that links Box to one button over artboard B; after that the overlay relays out
 * on zoom, scroll and window-frame changes of the current page only. The tests cover where buttons
 * and the line land at a zoom, one overlay per window for each key, Esc through a local event
 * monitor, gestures passing to the canvas, hover, and teardown. Teardown is checked both through
 * the overlay's own removeFromSuperview and by dropping it.
 */
#include "plugin/links/canvas_overlay.h"

#include "platform/appkit/color.h"
#include "platform/appkit/event_monitor.h"
#include "platform/appkit/key_value_observing.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/nib.h"
#include "platform/sketch/shapes.h"
#include "platform/sketch/window_views.h"
#include "plugin/ui/link_layer_button.h"
#include "plugin/ui/link_line_view.h"
#include "tests/plugin/host/stored_values_fixture.h"

namespace zelto::test {
namespace {

// A canvas overlay of the least kind: a container and a line view made in
// code, one button over the artboard "B", the line from "Box".
class CanvasOverlayTestView : public TPCanvasOverlayView {
 public:
  // Only the addresses of these two constants matter: each one is a separate key for an overlay
  // kind in the window, so the two kinds can be open side by side.
  static constexpr char kKey = 0;
  static constexpr char kOtherKey = 0;
  static constexpr const char* kNib = "CanvasOverlayTestView";

  // Builds the overlay with its two subviews and wires them through the setters. Tests call it
  // directly, and the nib factory in SetUp calls it too, so opened overlays are this class.
  static std::shared_ptr<CanvasOverlayTestView> made() {
    auto overlay = std::make_shared<CanvasOverlayTestView>();
    auto container = appkit::NSView::make();
    auto line = std::make_shared<TPLinkLineView>();
    overlay->addSubview(container);
    overlay->addSubview(line);
    overlay->setArtboardButtonsContainer(container);
    overlay->setLineView(line);
    return overlay;
  }

  // Counts each pass, so the tests can tell when a change caused a relayout. It then frames every
  // button with rectForLayer at the current zoom and scroll before the base class does its part.
  void updateLayersButtonsLayout() override {
    ++relayouts;
    for (const auto& button : buttons)
      button->setFrame(rectForLayer(button->representedLayer(), zoom(), scrollOrigin()));
    TPCanvasOverlayView::updateLayersButtonsLayout();
  }
  // The source is held weakly, so the line has no source once Box is gone.
  std::shared_ptr<sketch::MSLayer> lineSourceLayer() const override { return source.lock(); }
  bool observesWindowFrame() const override { return watchWindow; }

  // Called from the open callback. The button is added to the container before
  // updateLayersButtonsLayout so that this first pass places it. The line origin is computed after
  // that. listenToKeyboardEsc adds the one event monitor that the teardown tests count. It returns
  // true whatever happens; whether the opening is accepted comes from the callback's own answer.
  bool setUpWith(const std::shared_ptr<sketch::MSDocument>& document, const std::shared_ptr<sketch::MSLayer>& target) {
    setRelatedDocument(document);
    findContentDrawView();
    addToWindow();
    auto button = TPCreateLinkButton::initWithFrame<TPLinkLayerButton>({});
    button->setRepresentedLayer(target);
    // shared_from_this needs the overlay to be owned by a shared_ptr already, which made()
    // ensures.
    button->setDelegate(std::static_pointer_cast<CanvasOverlayTestView>(shared_from_this()));
    artboardButtonsContainer()->addSubview(button);
    buttons.push_back(button);
    updateLayersButtonsLayout();
    updateLineOrigin();
    listenToKeyboardEsc();
    return true;
  }

  // Buttons in the order they were made; tests reach the first one as buttons.at(0).
  std::vector<std::shared_ptr<TPLinkLayerButton>> buttons;
  std::weak_ptr<sketch::MSLayer> source;
  // Read through observesWindowFrame; a test sets it to true to make the overlay observe the
  // window's frame.
  bool watchWindow = false;
  // Includes the pass made during setUpWith, so tests compare differences rather than absolute
  // counts.
  int relayouts = 0;
};

class CanvasOverlay : public StoredValuesTest {
 protected:
  // B is the page's second artboard, moved to x 500. The nib name is registered here, before any
  // test opens an overlay.
  void SetUp() override {
    StoredValuesTest::SetUp();
    b = page->artboards().at(1);
    b->setFrame({500, 0, 375, 667});
    appkit::NSNib::registerNib(CanvasOverlayTestView::kNib, [](const rt::ObjectPtr&) {
      return std::vector<rt::ObjectPtr>{CanvasOverlayTestView::made()};
    });
  }

  // The callback points the line at Box, sets up one button over B, and returns answer. With
  // answer false the opening is refused, and open returns no overlay.
  std::shared_ptr<CanvasOverlayTestView> open(const void* key = &CanvasOverlayTestView::kKey, bool answer = true) {
    auto opened = TPCanvasOverlayView::openForCurrentDocument(
        key, CanvasOverlayTestView::kNib, [&](TPCanvasOverlayView& overlay, const auto& doc) {
          auto& test = static_cast<CanvasOverlayTestView&>(overlay);
          test.source = box;
          test.setUpWith(doc, b);
          return answer;
        });
    return std::static_pointer_cast<CanvasOverlayTestView>(opened);
  }

  // The document window's canvas view, which the overlay must cover and sit beside.
  std::shared_ptr<appkit::NSView> canvas() const { return sketch::documentWindowViews(*document).contentDrawView; }
  void pressKey(unsigned short code, const std::shared_ptr<appkit::NSWindow>& window) {
    window->sendEvent(*appkit::NSEvent::keyEvent(appkit::NSEventType::KeyDown, "", code, 0, {}, window));
  }
  // One observer each for zoomValue and scrollOrigin gives 2 while an overlay is subscribed to the
  // page, and 0 once it has let go.
  std::size_t pageObservations() const {
    return appkit::observationCount(*page, "zoomValue") + appkit::observationCount(*page, "scrollOrigin");
  }

  std::shared_ptr<sketch::MSArtboardGroup> b;
};

TEST_F(CanvasOverlay, PlacesButtonsAndTheLineInCanvasPointsAtTheZoom) {
  // The overlay alone, 800 high, at zoom 0.5 scrolled by (100, 40).
  auto overlay = CanvasOverlayTestView::made();
  // No window and no open here: the overlay only gets a document and a frame 800 points high, so
  // the coordinates are plain numbers.
  overlay->setRelatedDocument(document);
  page->setZoomValue(0.5);
  page->setScrollOrigin({100, 40});
  overlay->setFrame({0, 0, 1000, 800});
  auto shape = add<sketch::MSRectangleShape>(artboard, "Source", {20, 600, 100, 40});
  artboard->setFrame({0, 0, 375, 667});

  // The expected rect fits x = 0 + 100 / 0.5 − 2 = 198 and y = 800 / 0.5 − 40 / 0.5 − 667 − 2 =
  // 851, with the 375 × 667 artboard grown by 2 points on each side. These are units of the
  // container, which is scaled by the zoom.
  EXPECT_EQ(overlay->rectForLayer(artboard, 0.5, {100, 40}), (gfx::Rect{198, 851, 379, 671}));
  overlay->source = shape;
  overlay->updateLineOrigin();
  // In overlay points: x = 20 × 0.5 + 100 = 110, y = 800 − (600 + 40) × 0.5 − 40 = 440, and the
  // size is 100 × 40 halved. The origin is that rect's centre.
  EXPECT_EQ(overlay->lineView()->lineOriginFrame(), (gfx::Rect{110, 440, 50, 20}));
  EXPECT_EQ(overlay->lineView()->lineOrigin(), (gfx::Point{135, 450}));
  // Nothing is hovered yet, so there is no target frame for the line to draw.
  EXPECT_EQ(overlay->lineView()->targetArtboardFrame(), gfx::Rect{});
  EXPECT_FALSE(overlay->lineView()->drawTargetFrame());
}

TEST_F(CanvasOverlay, LiesOverTheCanvasDimmedAndScaledByTheZoom) {
  page->setZoomValue(0.5);
  auto overlay = open();
  ASSERT_TRUE(overlay);
  ASSERT_EQ(overlay->contentDrawView(), canvas());
  EXPECT_EQ(overlay->relatedDocument(), document);
  EXPECT_EQ(overlay->frame(), canvas()->frame());
  EXPECT_EQ(overlay->autoresizingMask(), 18u);
  EXPECT_EQ(overlay->superview(), canvas()->superview());
  // The overlay is the last of the canvas's siblings, which puts it in front.
  EXPECT_EQ(canvas()->superview()->subviews().back(), overlay);
  const auto& layer = overlay->artboardButtonsContainer()->layer();
  ASSERT_TRUE(layer);
  // The button container tints the canvas with black at alpha 0.1.
  EXPECT_EQ(layer->backgroundColor, (gfx::Color{0, 0, 0, 0.1}));

  EXPECT_FLOAT_EQ(overlay->lastScaleSet(), 0.5f);
  EXPECT_EQ(overlay->artboardButtonsContainer()->unitScale(), (gfx::Size{0.5, 0.5}));
  page->setZoomValue(2);
  // The last scale is undone before the new one: 2, not 1.
  EXPECT_FLOAT_EQ(overlay->lastScaleSet(), 2.0f);
  EXPECT_EQ(overlay->artboardButtonsContainer()->unitScale(), (gfx::Size{2, 2}));
  const double height = overlay->frame().height;
  // x 498 is B's 500 less the 2-point margin. The height is divided by the new zoom of 2 because
  // the container is now scaled by it.
  EXPECT_EQ(overlay->buttons.at(0)->frame(), (gfx::Rect{498, height / 2 - 667 - 2, 379, 671}));
}

struct CanvasOverlayChangeCase {
  const char* name;
  std::function<void(sketch::MSDocument&, sketch::MSPage&)> change;
  // How many relayouts this change should cause after the opening.
  int relayouts;
};

TEST_F(CanvasOverlay, RelaysOutOnZoomScrollAndFrameOfTheCurrentPageOnly) {
  const CanvasOverlayChangeCase cases[] = {
      {"zoom", [](auto&, sketch::MSPage& p) { p.setZoomValue(0.25); }, 1},
      {"scroll",
       [](auto&, sketch::MSPage& p) {
         p.setScrollOrigin({10, 20});
       },
       1},
      {"window resize",
       [](sketch::MSDocument& d, auto&) {
         d.window()->setFrame({0, 0, 1500, 900});
       },
       1},
      {"the page, no longer current",
       [](sketch::MSDocument& d, sketch::MSPage& p) {
         auto other = std::make_shared<sketch::MSPage>();
         d.documentData()->addPage(other);
         d.setCurrentPage(other);
         p.setZoomValue(3);
       },
       0},
  };
  // In this order: the last case leaves another page current.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto overlay = open();
    ASSERT_TRUE(overlay);
    // Taken after open, because set-up already made one pass.
    const int before = overlay->relayouts;
    c.change(*document, *page);
    EXPECT_EQ(overlay->relayouts - before, c.relayouts);
    // Each case closes its overlay, so the next open makes a fresh one rather than returning this
    // one.
    overlay->cancel();
  }
}

TEST_F(CanvasOverlay, OneOverlayOfEachKindPerWindow) {
  auto first = open();
  ASSERT_TRUE(first);
  EXPECT_EQ(TPCanvasOverlayView::overlayOfWindow(document->window(), &CanvasOverlayTestView::kKey), first);
  // The same key returns the overlay that is already open instead of making a second one.
  EXPECT_EQ(open(), first);
  // Another kind opens beside it.
  auto other = open(&CanvasOverlayTestView::kOtherKey);
  ASSERT_TRUE(other);
  EXPECT_NE(other, first);
  EXPECT_EQ(first->superview(), other->superview());

  // Closed, the window forgets it; a refused set-up leaves nothing.
  first->cancel();
  EXPECT_FALSE(TPCanvasOverlayView::overlayOfWindow(document->window(), &CanvasOverlayTestView::kKey));
  // The refused callback still ran set-up, but nothing of it stays in the window.
  EXPECT_FALSE(open(&CanvasOverlayTestView::kKey, false));
  EXPECT_FALSE(TPCanvasOverlayView::overlayOfWindow(document->window(), &CanvasOverlayTestView::kKey));
  // Of the test overlays, only the other kind is left among the canvas's siblings.
  for (const auto& view : canvas()->superview()->subviews())
    if (auto overlay = std::dynamic_pointer_cast<CanvasOverlayTestView>(view)) EXPECT_EQ(overlay, other);
}

TEST_F(CanvasOverlay, EscClosesOnlyFromItsOwnKeyWindow) {
  auto overlay = open();
  ASSERT_TRUE(overlay);
  auto elsewhere = appkit::NSWindow::make();
  elsewhere->makeKeyAndOrderFront();
  // The document window is not key, so Esc leaves the overlay in place.
  pressKey(appkit::kVK_Escape, elsewhere);
  EXPECT_TRUE(overlay->superview());

  document->window()->makeKeyAndOrderFront();
  int delivered = 0;
  // This tap sees only what the overlay's monitor lets through: Return counts, Esc while open does
  // not, and Esc after closing does.
  auto tap = appkit::NSEventMonitor::addLocalMonitorForEventsMatchingMask(
      appkit::eventMaskFor(appkit::NSEventType::KeyDown), [&](const auto& event) {
        ++delivered;
        return event;
      });
  pressKey(appkit::kVK_Return, document->window());
  EXPECT_TRUE(overlay->superview());
  EXPECT_EQ(delivered, 1);
  pressKey(appkit::kVK_Escape, document->window());
  EXPECT_FALSE(overlay->superview());
  EXPECT_EQ(delivered, 1);  // swallowed
  // Closed: Esc passes on.
  pressKey(appkit::kVK_Escape, document->window());
  EXPECT_EQ(delivered, 2);
  // Removed so that the monitor count is back at its baseline for later tests.
  appkit::NSEventMonitor::removeMonitor(tap);
}

TEST_F(CanvasOverlay, GesturesReachTheCanvasBeneath) {
  auto overlay = open();
  ASSERT_TRUE(overlay);
  const gfx::Point inside = overlay->frame().center();
  struct Case {
    appkit::NSEventType type;
    bool hitsOverlay;
  };
  const Case cases[] = {
      {appkit::NSEventType::Rotate, false},       {appkit::NSEventType::BeginGesture, false},
      {appkit::NSEventType::EndGesture, false},   {appkit::NSEventType::Gesture, false},
      {appkit::NSEventType::Magnify, false},      {appkit::NSEventType::Swipe, false},
      {appkit::NSEventType::LeftMouseDown, true}, {appkit::NSEventType::ScrollWheel, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    // hitTest decides from the application's current event, so each case sets one before testing a
    // point inside the overlay.
    appkit::NSApplication::shared().setCurrentEvent(appkit::NSEvent::mouseEvent(c.type, {}));
    auto hit = overlay->hitTest(inside);
    // A null hit lets gesture events fall through to the canvas; clicks and scroll-wheel events
    // stay on the overlay.
    EXPECT_EQ(hit != nullptr, c.hitsOverlay);
  }
  // Cleared so no later test sees a stale current event.
  appkit::NSApplication::shared().setCurrentEvent(nullptr);
}

TEST_F(CanvasOverlay, HoverFollowsTheButtonUnderTheMouse) {
  auto overlay = open();
  ASSERT_TRUE(overlay);
  auto button = overlay->buttons.at(0);
  // A button the overlay does not hold. Its exit must not clear the hover.
  auto stranger = TPCreateLinkButton::initWithFrame({});
  overlay->mouseEnteredToButton(*button);
  EXPECT_EQ(overlay->hoveredButton(), button);
  // The target frame is the hovered button's bounds in line-view coordinates.
  EXPECT_EQ(overlay->lineView()->targetArtboardFrame(),
            overlay->lineView()->convertRect(button->bounds(), button.get()));
  overlay->mouseExitedFromButton(*stranger);
  EXPECT_EQ(overlay->hoveredButton(), button);
  overlay->mouseExitedFromButton(*button);
  EXPECT_FALSE(overlay->hoveredButton());
  EXPECT_EQ(overlay->lineView()->targetArtboardFrame(), gfx::Rect{});
}

TEST_F(CanvasOverlay, ClosingOrDestructionLeavesNothingBehind) {
  const std::size_t monitors = appkit::NSEventMonitor::count();
  for (bool destroyOnly : {false, true}) {
    SCOPED_TRACE(destroyOnly ? "destroyed" : "removed");
    std::weak_ptr<CanvasOverlayTestView> gone;
    {
      auto overlay = open();
      ASSERT_TRUE(overlay);
      // With this set, observesWindowFrame is true, so the window's frame is observed as well.
      overlay->watchWindow = true;
      overlay->subscribeForZoom();
      // Still 2 after the explicit subscribe: one observer for each of the two page key paths.
      EXPECT_EQ(pageObservations(), 2u);
      EXPECT_EQ(appkit::observationCount(*document->window(), "frame"), 1u);
      EXPECT_EQ(appkit::NSEventMonitor::count(), monitors + 1);
      gone = overlay;
      if (destroyOnly) {
        // Without a removal: the window lets go, as when it is destroyed.
        document->window()->setAssociatedObject(&CanvasOverlayTestView::kKey, {});
        overlay->NSView::removeFromSuperview();
      } else {
        // The overlay's own override stops every observation, removes its monitor, and clears the
        // window's entry at once.
        overlay->removeFromSuperview();
        EXPECT_EQ(pageObservations(), 0u);
        EXPECT_EQ(appkit::observationCount(*document->window(), "frame"), 0u);
        EXPECT_EQ(appkit::NSEventMonitor::count(), monitors);
        EXPECT_FALSE(TPCanvasOverlayView::overlayOfWindow(document->window(), &CanvasOverlayTestView::kKey));
      }
    }
    // After the scope no owner is left in either round. The counts below show that destruction
    // alone also undid every observation and the monitor.
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(pageObservations(), 0u);
    EXPECT_EQ(appkit::NSEventMonitor::count(), monitors);
  }
}

TEST_F(CanvasOverlay, AChangeAfterLeavingTheWindowStopsTheObservation) {
  auto overlay = open();
  ASSERT_TRUE(overlay);
  // This detaches through the base class only, so the observations are still in place.
  overlay->NSView::removeFromSuperview();
  const int before = overlay->relayouts;
  page->setZoomValue(0.75);
  // The first change after the overlay has left the window does not relay out; it ends the
  // observation instead.
  EXPECT_EQ(overlay->relayouts, before);
  EXPECT_EQ(pageObservations(), 0u);
  EXPECT_FALSE(overlay->observedPage());
}

}  // namespace
}  // namespace zelto::test
