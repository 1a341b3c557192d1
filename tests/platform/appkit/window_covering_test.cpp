// What an editor laid over a document window relies on: key changes are
// announced both ways, a sheet is key while up (quietly), the event being dispatched
// is the current one, and a view above others can let gestures through.
#include <gtest/gtest.h>

#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/event_monitor.h"
#include "platform/appkit/window.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"

namespace {

using namespace appkit;

// Lets trackpad gestures through to the views below, as an overlay does.
class CoveringGesturesThrough : public NSView {
 public:
  using NSView::NSView;
  std::shared_ptr<NSView> hitTest(gfx::Point point) override {
    auto event = NSApplication::shared().currentEvent();
    if (event && isGesture(event->type())) return nullptr;
    return NSView::hitTest(point);
  }
  static bool isGesture(NSEventType type) {
    int t = static_cast<int>(type);
    return (t >= 18 && t <= 20) || (t >= 29 && t <= 31);
  }
};

class Below : public NSView {
 public:
  using NSView::NSView;
  int magnified = 0, pressed = 0;
  void mouseDown(NSEvent&) override { ++pressed; }
  void magnifyWithEvent(NSEvent&) override { ++magnified; }
};

class WindowCoveringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = NSWindow::make({0, 0, 300, 200});
    window->makeKeyAndOrderFront();
    for (const char* name : {NSWindowDidBecomeKeyNotification, NSWindowDidResignKeyNotification})
      ns::NotificationCenter::defaultCenter().addObserver(name, nullptr, [this, name](const ns::Notification& n) {
        keyNews.push_back(std::string(name == NSWindowDidBecomeKeyNotification ? "become " : "resign ") +
                          (n.object == window ? "window" : "other"));
      });
  }
  void TearDown() override {
    NSApplication::shared().reset();
    ns::NotificationCenter::defaultCenter().reset();
    ns::RunLoop::main().reset();
  }
  std::shared_ptr<NSWindow> window;
  std::vector<std::string> keyNews;
};

TEST_F(WindowCoveringTest, KeyChangesAreAnnouncedAndASheetIsKeyWhileUp) {
  auto sheet = NSWindow::make({0, 0, 100, 50});
  window->beginSheet(sheet);
  EXPECT_TRUE(sheet->isKeyWindow());
  window->endSheet(sheet);
  EXPECT_TRUE(window->isKeyWindow());
  auto other = NSWindow::make({0, 0, 100, 50});
  other->makeKeyAndOrderFront();
  // The sheet's turn as key window is announced like any other.
  EXPECT_EQ(keyNews, (std::vector<std::string>{"resign window", "become other", "resign other", "become window",
                                               "resign window", "become other"}));
  // A sheet on a window that is not key leaves the key window alone.
  window->beginSheet(sheet);
  EXPECT_TRUE(other->isKeyWindow());
}

TEST_F(WindowCoveringTest, TheDispatchedEventIsCurrentAndGesturesPassAnOverlay) {
  auto below = std::make_shared<Below>(gfx::Rect{0, 0, 300, 200});
  auto overlay = std::make_shared<CoveringGesturesThrough>(gfx::Rect{0, 0, 300, 200});
  window->contentView()->addSubview(below);
  window->contentView()->addSubview(overlay);
  std::shared_ptr<NSEvent> seen;
  auto token = NSEventMonitor::addLocalMonitorForEventsMatchingMask(
      eventMaskFor(NSEventType::Magnify), [&](const std::shared_ptr<NSEvent>& e) {
        seen = NSApplication::shared().currentEvent();
        return e;
      });
  auto magnify = NSEvent::mouseEvent(NSEventType::Magnify, {50, 50});
  window->sendEvent(*magnify);
  EXPECT_EQ(below->magnified, 1);
  EXPECT_EQ(seen, magnify);
  EXPECT_EQ(NSApplication::shared().currentEvent(), nullptr);
  window->sendEvent(*NSEvent::mouseEvent(NSEventType::LeftMouseDown, {50, 50}));
  window->sendEvent(*NSEvent::mouseEvent(NSEventType::LeftMouseUp, {50, 50}));
  EXPECT_EQ(below->pressed, 0);  // the overlay takes clicks
  NSEventMonitor::removeMonitor(token);
}

}  // namespace
