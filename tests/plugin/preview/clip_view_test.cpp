/*
 * Tests TDClipView, a clip view that centres a document smaller than its visible area and keeps
 * mouse presses from reaching the views behind it. The first test puts the clip view in a scroll
 * view of each size and checks both constrainBoundsRect and the bounds origin that follows from
 * it. The second sends mouse events through a window and counts what reaches the parent view.
 */
#include "plugin/preview/clip_view.h"

#include <gtest/gtest.h>

#include "platform/appkit/event.h"
#include "platform/appkit/window.h"

namespace zelto {

namespace {
class PressRecorder : public appkit::NSView {
 public:
  using NSView::NSView;
  int presses = 0;
  void mouseDown(appkit::NSEvent&) override { ++presses; }
  void mouseDragged(appkit::NSEvent&) override { ++presses; }
  void rightMouseDown(appkit::NSEvent&) override { ++presses; }
};
}  // namespace

// Each axis where the document fits gets a negative origin of half the gap. For 800 against 500
// that is -150, and for 801 the half-gap of -150.5 comes out as -151; for 600 against 400 it is
// -100. An axis that doesn't fit, or fits exactly, keeps 0.
TEST(ClipViewTest, ASmallerDocumentIsCentredOnEachAxisItFits) {
  struct Case {
    gfx::Size visible, document;
    gfx::Point expected;
  } cases[] = {
      {{800, 600}, {500, 1000}, {-150, 0}},  // taller than the area: y as the base class gives it
      {{801, 600}, {500, 400}, {-151, -100}},
      {{500, 600}, {500, 1000}, {0, 0}},
  };
  for (const auto& c : cases) {
    auto scroll = std::make_shared<appkit::NSScrollView>(gfx::Rect{{0, 0}, c.visible});
    auto clip = std::make_shared<TDClipView>();
    scroll->setContentView(clip);
    scroll->setDocumentView(std::make_shared<appkit::NSView>(gfx::Rect{{0, 0}, c.document}));
    gfx::Rect result = clip->constrainBoundsRect({{0, 0}, c.visible});
    EXPECT_EQ(result, (gfx::Rect{c.expected, c.visible})) << c.visible.width;
    EXPECT_EQ(clip->bounds().origin(), c.expected);  // scrolling goes through the same rule
  }
}

TEST(ClipViewTest, PressesOnTheClipViewEndThere) {
  auto window = appkit::NSWindow::make({0, 0, 800, 600});
  auto parent = std::make_shared<PressRecorder>(gfx::Rect{0, 0, 800, 600});
  window->setContentView(parent);
  auto scroll = std::make_shared<appkit::NSScrollView>(gfx::Rect{0, 0, 800, 600});
  parent->addSubview(scroll);
  scroll->setContentView(std::make_shared<TDClipView>());
  scroll->setDocumentView(std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 100, 100}));
  // Every event is aimed at (10, 10), a point inside the clip view, and none of them reaches the
  // parent's handlers.
  for (auto type : {appkit::NSEventType::LeftMouseDown, appkit::NSEventType::LeftMouseDragged,
                    appkit::NSEventType::LeftMouseUp, appkit::NSEventType::RightMouseDown})
    window->sendEvent(*appkit::NSEvent::mouseEvent(type, {10, 10}));
  EXPECT_EQ(parent->presses, 0);
}

}  // namespace zelto
