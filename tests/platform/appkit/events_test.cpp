/*
 * Tests how a window dispatches events: mouse events go to the view under the pointer and then up
 * its responder chain; key events go to the first responder once key equivalents and menus have
 * had their turn; scroll events go to scroll views; it also covers tracking areas, cursor rects,
 * button highlighting and the text field editor. Recorder logs each event it gets in its own
 * coordinates and can hand it on to NSView, whose default passes it up the chain. Each EventsTest
 * starts with a fresh 300×200 key window. TearDown clears the shared singletons so no test leaks
 * state into the next.
 */
#include <gtest/gtest.h>

#include "platform/appkit/application.h"
#include "platform/appkit/control.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/event.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/text_field.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"

namespace {

using namespace appkit;

// A view that records the events it gets, then passes them on.
class Recorder : public NSView {
 public:
  using NSView::NSView;
  // Mouse entries read "what x,y", with the view-local point truncated to int; key and scroll
  // entries carry no point.
  std::vector<std::string> log;
  // Only when this is true does acceptsFirstResponder agree, which is what lets a click make the
  // view first responder.
  bool takesKeys = false;
  // When true, the handlers below also call NSView's version, which hands the event up the chain
  // or, at its end, beeps.
  bool passOn = false;
  bool acceptsFirstResponder() const override { return takesKeys; }
  void mouseDown(NSEvent& e) override { note("down", e); }
  void mouseDragged(NSEvent& e) override { note("drag", e); }
  void mouseUp(NSEvent& e) override { note("up", e); }
  void mouseEntered(NSEvent& e) override { note("entered", e); }
  void mouseExited(NSEvent& e) override { note("exited", e); }
  void keyDown(NSEvent& e) override {
    log.push_back("key " + e.characters());
    if (passOn) NSView::keyDown(e);
  }
  void scrollWheel(NSEvent& e) override {
    log.push_back("scroll");
    if (passOn) NSView::scrollWheel(e);
  }
  // One cursor rect over the whole bounds, so the resize cursor shows whenever the pointer is over
  // this view.
  void resetCursorRects() override { addCursorRect(bounds(), NSCursor::resizeLeftRightCursor()); }

 private:
  // locationInView turns the window point into this view's coordinates. Only mouse-down is handed
  // on when passOn is set; drags and ups stay here.
  void note(const char* what, NSEvent& e) {
    gfx::Point p = e.locationInView(this);
    log.push_back(std::string(what) + " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
    if (passOn) {
      if (std::string(what) == "down") NSView::mouseDown(e);
    }
  }
};

class EventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = NSWindow::make({0, 0, 300, 200});
    window->makeKeyAndOrderFront();
  }
  // Application, notification center, run loop, pressed-button state and beep count are
  // process-wide, so they are reset here; otherwise a later test could see an earlier test's menu,
  // observers or held button.
  void TearDown() override {
    NSApplication::shared().reset();
    ns::NotificationCenter::defaultCenter().reset();
    ns::RunLoop::main().reset();
    NSEvent::setPressedMouseButtons(0);
    resetBeepCount();
  }
  // Builds a mouse event at a point in window coordinates and lets the window route it.
  void send(NSEventType type, gfx::Point p, NSEventModifierFlags flags = 0) {
    window->sendEvent(*NSEvent::mouseEvent(type, p, flags));
  }
  void key(const std::string& chars, NSEventModifierFlags flags = 0) {
    window->sendEvent(*NSEvent::keyEvent(NSEventType::KeyDown, chars, 0, flags));
  }
  std::shared_ptr<NSWindow> window;
};

// outer's origin is (100, 50) and inner sits at (10, 10) inside it, so (115, 65) is (15, 15) in
// outer and (5, 5) in inner. The drag at (250, 190) becomes (140, 130) in inner even though it
// lies outside inner.
TEST_F(EventsTest, MouseEventsReachTheViewUnderThePointerAndItsChain) {
  auto outer = std::make_shared<Recorder>(gfx::Rect{100, 50, 100, 100});
  auto inner = std::make_shared<Recorder>(gfx::Rect{10, 10, 20, 20});
  inner->passOn = true;
  window->contentView()->addSubview(outer);
  outer->addSubview(inner);

  send(NSEventType::LeftMouseDown, {115, 65});
  // Bit 1 of the mask is the left button; the up event clears it again.
  EXPECT_EQ(NSEvent::pressedMouseButtons(), 1u);
  send(NSEventType::LeftMouseDragged, {250, 190});  // drags go to the view the press began on
  send(NSEventType::LeftMouseUp, {250, 190});
  EXPECT_EQ(NSEvent::pressedMouseButtons(), 0u);
  EXPECT_EQ(inner->log, (std::vector<std::string>{"down 5,5", "drag 140,130", "up 140,130"}));
  EXPECT_EQ(outer->log, (std::vector<std::string>{"down 15,15"}));  // passed up the chain
}

TEST_F(EventsTest, KeysGoToTheFirstResponderAfterKeyEquivalents) {
  auto view = std::make_shared<Recorder>(gfx::Rect{0, 0, 50, 50});
  view->takesKeys = true;
  window->contentView()->addSubview(view);
  auto button = NSButton::buttonWithTitle("Save");
  button->setFrameOrigin({200, 150});
  button->setKeyEquivalent("\r");
  int clicks = 0;
  window->contentView()->setActionHandler("save:", [&](const rt::ObjectPtr& sender) {
    EXPECT_EQ(sender, button);
    ++clicks;
  });
  button->setAction("save:");
  button->setTarget(window->contentView());
  window->contentView()->addSubview(button);
  auto menu = NSMenu::make();
  auto item = NSMenuItem::make("Copy", [&](NSMenuItem&) { view->log.push_back("menu copy"); }, "c");
  menu->addItem(item);
  NSApplication::shared().setMainMenu(menu);

  send(NSEventType::LeftMouseDown, {10, 10});  // a click makes it first responder
  EXPECT_EQ(window->firstResponder(), view);
  // The order of the sends matters. "a" reaches the view; Return is taken by the button's key
  // equivalent and never reaches the view. Command-C fires the menu item. Command-Shift-C matches
  // nothing, so it falls through to the view as "key c".
  key("a");
  key("\r");
  key("c", NSEventModifierFlagCommand);
  key("c", NSEventModifierFlagCommand | NSEventModifierFlagShift);  // not the item's modifiers
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(view->log, (std::vector<std::string>{"down 10,10", "key a", "menu copy", "key c"}));

  view->passOn = true;  // unhandled to the end of the chain: a beep
  // With passOn set, the view hands "x" to NSView, nothing along the chain takes it, and the
  // window beeps once.
  key("x");
  EXPECT_EQ(beepCount(), 1);
}

// The document is 400 tall in a 100-tall clip and is flipped, so the clip's bounds y grows as the
// content moves up.
TEST_F(EventsTest, ScrollWheelScrollsTheScrollViewOrGoesUpTheChain) {
  auto scroll = std::make_shared<NSScrollView>(gfx::Rect{0, 0, 100, 100});
  auto document = std::make_shared<NSView>(gfx::Rect{0, 0, 100, 400});
  document->setFlipped(true);
  scroll->setDocumentView(document);
  window->contentView()->addSubview(scroll);
  auto inner = std::make_shared<Recorder>(gfx::Rect{0, 0, 100, 50});
  inner->passOn = true;
  document->addSubview(inner);

  // A deltaY of −30 moves the clip origin to y 30. inner logs the event and then passes it on, and
  // the scroll view does the scrolling.
  window->sendEvent(*NSEvent::scrollEvent({50, 90}, 0, -30));  // over inner: it passes it on
  EXPECT_EQ(inner->log, std::vector<std::string>{"scroll"});
  EXPECT_EQ(scroll->contentView()->bounds().origin(), (gfx::Point{0, 30}));
  // −1000 is clamped to the furthest origin, 400 − 100 = 300. The document is exactly as wide as
  // the clip, so deltaX 40 leaves x at 0.
  window->sendEvent(*NSEvent::scrollEvent({50, 50}, 40, -1000));  // clamped; no room sideways
  EXPECT_EQ(scroll->documentVisibleRect(), (gfx::Rect{0, 300, 100, 100}));
  scroll->contentView()->scrollToPoint({0, 120});
  // After shrinking to 150, the furthest origin is 150 − 100 = 50, so the earlier 120 is pulled
  // back to 50.
  document->setFrameSize({100, 150});  // the clip keeps within the shorter document
  EXPECT_EQ(scroll->contentView()->bounds().origin(), (gfx::Point{0, 50}));
}

// The view covers window x 100–150 and y 100–150. The move to (110, 120) enters it, at local (10,
// 20). The move to (120, 130) stays inside and logs nothing. The move back to (10, 10) exits, at
// local (−90, −90).
TEST_F(EventsTest, TrackingAreasAndCursorRects) {
  auto view = std::make_shared<Recorder>(gfx::Rect{100, 100, 50, 50});
  window->contentView()->addSubview(view);
  auto area = std::make_shared<NSTrackingArea>(gfx::Rect{0, 0, 50, 50},
                                               NSTrackingMouseEnteredAndExited | NSTrackingActiveInKeyWindow, view,
                                               rt::Value("info"));
  view->addTrackingArea(area);
  send(NSEventType::MouseMoved, {10, 10});
  EXPECT_EQ(NSCursor::currentCursor(), NSCursor::arrowCursor());
  send(NSEventType::MouseMoved, {110, 120});
  EXPECT_EQ(NSCursor::currentCursor(), NSCursor::resizeLeftRightCursor());
  send(NSEventType::MouseMoved, {120, 130});
  send(NSEventType::MouseMoved, {10, 10});
  EXPECT_EQ(view->log, (std::vector<std::string>{"entered 10,20", "exited -90,-90"}));

  view->log.clear();
  // Another window becomes key, so an area limited to the key window no longer reports anything.
  NSWindow::make({})->makeKeyAndOrderFront();  // no longer the key window: the area is inactive
  send(NSEventType::MouseMoved, {110, 120});
  EXPECT_TRUE(view->log.empty());
}

TEST_F(EventsTest, AnAreaAddedUnderThePointerStartsInsideAndReportsTheLeave) {
  auto view = std::make_shared<Recorder>(gfx::Rect{100, 100, 50, 50});
  window->contentView()->addSubview(view);
  auto areaWith = [&](NSTrackingAreaOptions extra) {
    return std::make_shared<NSTrackingArea>(gfx::Rect{0, 0, 50, 50},
                                            NSTrackingMouseEnteredAndExited | NSTrackingActiveAlways | extra, view);
  };
  struct Case {
    const char* name;
    gfx::Point pointer;  // where the pointer is when the area is added
    NSTrackingAreaOptions extra;
    bool startsInside;
    std::vector<std::string> after;  // moving inside, then out
  } cases[] = {
      {"under the pointer", {110, 110}, 0, true, {"exited -90,-90"}},
      {"away from the pointer", {10, 10}, 0, false, {"entered 20,20", "exited -90,-90"}},
      {"assumed inside", {10, 10}, NSTrackingAssumeInside, true, {"exited -90,-90"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    send(NSEventType::MouseMoved, c.pointer);
    // The loop runs over a copy, so removing areas does not change the sequence being walked.
    for (const auto& old : std::vector(view->trackingAreas())) view->removeTrackingArea(old);
    view->log.clear();
    auto area = areaWith(c.extra);
    view->addTrackingArea(area);
    // An area added while the pointer is already over it counts as inside. That is why the "under
    // the pointer" case logs no entered, only the later exit. NSTrackingAssumeInside forces the
    // same start while the pointer is outside.
    EXPECT_EQ(area->mouseInside(), c.startsInside);
    send(NSEventType::MouseMoved, {120, 120});
    send(NSEventType::MouseMoved, {10, 10});
    EXPECT_EQ(view->log, c.after);
  }
  // Where the pointer is counts in screen space: a window elsewhere on the
  // screen sees the same pointer at another point of its own.
  window->setFrame({40, 0, 300, 200});
  // With the window at screen x 40, window point (70, 110) lies outside the view's 100–150 span.
  // The area therefore starts outside.
  send(NSEventType::MouseMoved, {70, 110});  // (110, 110) on the screen
  auto area = areaWith(0);
  view->addTrackingArea(area);
  EXPECT_FALSE(area->mouseInside());
  // Window point (110, 110) is now over the view. An area added after this move starts inside.
  send(NSEventType::MouseMoved, {110, 110});
  view->removeTrackingArea(area);
  area = areaWith(0);
  view->addTrackingArea(area);
  EXPECT_TRUE(area->mouseInside());
}

// The action handler records whether the button is lit at the moment its action runs.
TEST_F(EventsTest, APressLightsAButtonOnlyWhileItLasts) {
  std::vector<std::string> log;
  auto target = std::make_shared<NSResponder>();
  auto button = NSButton::buttonWithTitle("Go", target, "go:");
  target->setActionHandler("go:", [&](const rt::ObjectPtr&) { log.push_back(button->isHighlighted() ? "lit" : "dark"); });
  button->setFrame({10, 10, 80, 24});
  window->contentView()->addSubview(button);
  for (bool lookBefore : {false, true}) {
    SCOPED_TRACE(lookBefore);
    log.clear();
    button->setHighlighted(lookBefore);
    send(NSEventType::LeftMouseDown, {20, 20});
    EXPECT_TRUE(button->isHighlighted());
    // The release restores the look set before the press, and only then runs the action. The
    // handler therefore sees lookBefore, not the pressed highlight.
    send(NSEventType::LeftMouseUp, {20, 20});
    // The look the button had comes back before its action runs.
    EXPECT_EQ(button->isHighlighted(), lookBefore);
    EXPECT_EQ(log, std::vector<std::string>{lookBefore ? "lit" : "dark"});
  }
  send(NSEventType::LeftMouseDown, {20, 20});
  // A release outside the button's frame runs no action. The log keeps the one entry from the last
  // loop pass, and the button stays lit as that pass left it.
  send(NSEventType::LeftMouseUp, {200, 150});  // released outside: no click
  EXPECT_EQ(log.size(), 1u);
  EXPECT_TRUE(button->isHighlighted());
}

// A delegate that records and can refuse the end of editing.
class FieldDelegate : public NSTextFieldDelegate {
 public:
  std::vector<std::string> log;
  bool allowEnd = true;
  // Returning false blocks the end of editing, including a move of first responder to another
  // view.
  bool controlTextShouldEndEditing(NSControl& control, NSTextView&) override {
    log.push_back("shouldEnd " + control.stringValue());
    return allowEnd;
  }
  void controlTextDidChange(const ns::Notification& n) override {
    // The notification's object is the field, so each accepted keystroke logs the field's whole
    // current text.
    log.push_back("change " + std::dynamic_pointer_cast<NSTextField>(n.object)->stringValue());
  }
  void controlTextDidEndEditing(const ns::Notification&) override { log.push_back("end"); }
};

class IntegersOnly : public NSFormatter {
 public:
  // Accepts only text made of digits and '-'; an empty string passes too. The other two
  // out-parameters are ignored.
  bool isPartialStringValid(const std::string& partial, std::string*, std::string*) const override {
    return partial.find_first_not_of("-0123456789") == std::string::npos;
  }
};

TEST_F(EventsTest, FieldEditorEditsAFieldAndEndsThroughItsDelegate) {
  auto field = NSTextField::textFieldWithString("12");
  field->setFrame({10, 10, 80, 22});
  auto other = NSTextField::textFieldWithString("x");
  other->setFrame({10, 50, 80, 22});
  window->contentView()->addSubview(field);
  window->contentView()->addSubview(other);
  auto delegate = std::make_shared<FieldDelegate>();
  field->setDelegate(delegate);
  field->setFormatter(std::make_shared<IntegersOnly>());
  int actions = 0;
  window->contentView()->setActionHandler("changed:", [&](const rt::ObjectPtr&) { ++actions; });
  field->setAction("changed:");
  std::vector<std::string> posted;
  // The expected list below shows that this empty name receives every notification the field
  // posts.
  ns::NotificationCenter::defaultCenter().addObserver("", field, [&](const ns::Notification& n) { posted.push_back(n.name); });

  // (20, 20) falls inside the field's frame. The click starts editing, and the field editor
  // becomes first responder as a subview of the field.
  send(NSEventType::LeftMouseDown, {20, 20});
  auto editor = field->currentEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(window->firstResponder(), editor);
  EXPECT_EQ(editor->superview(), field);
  key("1");  // everything was selected: typing replaces it
  // The partial "1a" fails IntegersOnly, so the text stays "1" and no change is posted or logged.
  key("a");  // the formatter refuses
  key("5");
  EXPECT_EQ(field->stringValue(), "15");
  key("\r");  // Return: the action, editing goes on
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(field->currentEditor(), editor);

  delegate->allowEnd = false;
  // The refusing delegate keeps the editor in place. Its "shouldEnd 15" is the first of the two in
  // the log.
  EXPECT_FALSE(window->makeFirstResponder(other));
  EXPECT_EQ(window->firstResponder(), editor);
  delegate->allowEnd = true;
  key("\t");  // Tab ends editing
  EXPECT_EQ(field->currentEditor(), nullptr);
  EXPECT_EQ(window->firstResponder().get(), window.get());
  EXPECT_EQ(field->stringValue(), "15");
  // Return ran the action without asking to end editing. That is why only the refused switch and
  // the Tab produce shouldEnd entries.
  EXPECT_EQ(delegate->log, (std::vector<std::string>{"change 1", "change 15", "shouldEnd 15", "shouldEnd 15", "end"}));
  EXPECT_EQ(posted, (std::vector<std::string>{NSControlTextDidBeginEditingNotification,
                                              NSControlTextDidChangeNotification, NSControlTextDidChangeNotification,
                                              NSControlTextDidEndEditingNotification}));
}

TEST_F(EventsTest, NumberFormatterRefusesToEndEditingOnBadText) {
  auto field = NSTextField::textFieldWithString("3");
  field->setFrame({10, 10, 80, 22});
  window->contentView()->addSubview(field);
  auto formatter = std::make_shared<NSNumberFormatter>();
  formatter->maximum = 100;
  field->setFormatter(formatter);
  // selectText selects everything, so the first keystroke replaces "3".
  field->selectText(nullptr);
  key("1");
  key("5");
  key("0");
  EXPECT_FALSE(window->endEditingFor());  // above the maximum: beeps, keeps editing
  EXPECT_EQ(beepCount(), 1);
  // 0x7f deletes the last character, turning "150" into "15", which is within the maximum.
  key("\x7f");
  EXPECT_TRUE(window->endEditingFor());
  EXPECT_EQ(field->stringValue(), "15");
  // The formatter stores a double, and intValue reads that same 15 back as an int.
  EXPECT_EQ(field->objectValue(), rt::Value(15.0));
  EXPECT_EQ(field->intValue(), 15);
}

}  // namespace
