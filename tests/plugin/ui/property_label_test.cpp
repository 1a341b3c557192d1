/*
 * Drives a property label that scrubs a related numeric text field when dragged, and otherwise
 * reports a click to its delegate. Mouse events go straight to the label's handlers or through the
 * window's sendEvent. The main run loop is advanced by hand to stand for a long press. A
 * class-wide flag marks a press in progress, so the fixture clears it, the run loop and the shared
 * application after every test. The numeric cases trace how movement past a threshold becomes
 * steps of the field's value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/application.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/event.h"
#include "platform/appkit/window.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "plugin/ui/property_label.h"
#include "plugin/ui/suffix_text_field.h"

namespace zelto {
namespace {

using appkit::NSEvent;
using appkit::NSEventType;

// The flag is static: it is set and read through the class, not through a label.
TEST(PropertyLabelFlag, IsClassWide) {
  TPPropertyLabel::setDraggingPropertyValue(true);
  EXPECT_TRUE(TPPropertyLabel::isDraggingPropertyValue());
  TPPropertyLabel::setDraggingPropertyValue(false);
  EXPECT_FALSE(TPPropertyLabel::isDraggingPropertyValue());
}

// Counts reported clicks and keeps the last label reported, which the tests only compare by
// address.
class ClickRecorder : public TPPropertyClickLabelDelegate {
 public:
  int clicks = 0;
  TPPropertyLabel* last = nullptr;
  void propertyLabelClicked(TPPropertyLabel& label) override {
    ++clicks;
    last = &label;
  }
};

// A label at the window's origin, so label and window coordinates agree,
// scrubbing a field showing 10.
class PropertyLabelTest : public ::testing::Test {
 protected:
  // The label has a step of 2 and the field starts at 10, the base numbers for the worked cases.
  // The observer counts the end-of-editing notifications posted for the field.
  void SetUp() override {
    window = appkit::NSWindow::make({0, 0, 400, 300});
    window->makeKeyAndOrderFront();
    label = std::make_shared<TPPropertyLabel>(gfx::Rect{0, 0, 120, 20});
    field = std::make_shared<TDSuffixTextField>(gfx::Rect{130, 0, 60, 20});
    window->contentView()->addSubview(label);
    window->contentView()->addSubview(field);
    label->setDragToChangeValue(true);
    label->setDragValueStep(2);
    label->setRelatedTextField(field);
    label->setClickDelegate(clicks);
    field->setFloatValue(10);
    announcements = ns::NotificationCenter::defaultCenter().addObserver(
        appkit::NSControlTextDidEndEditingNotification, field, [this](const ns::Notification&) { ++announced; });
  }
  // The observer is removed before its captured fixture goes away, and the class-wide flag is
  // cleared because it outlives the label.
  void TearDown() override {
    ns::NotificationCenter::defaultCenter().removeObserver(announcements);
    TPPropertyLabel::setDraggingPropertyValue(false);
    ns::RunLoop::main().reset();
    appkit::NSApplication::shared().reset();
  }

  // All events share y 10, inside the 20-point-high label, so only x varies.
  void press(double x) { label->mouseDown(*NSEvent::mouseEvent(NSEventType::LeftMouseDown, {x, 10}, 0, 1, window)); }
  void drag(double x) {
    label->mouseDragged(*NSEvent::mouseEvent(NSEventType::LeftMouseDragged, {x, 10}, 0, 1, window));
  }
  void release(double x) { label->mouseUp(*NSEvent::mouseEvent(NSEventType::LeftMouseUp, {x, 10}, 0, 1, window)); }
  // Pressed at 50 and moved 4 points right: the second event at 54 is the
  // first that scrubs (by nothing, as it did not move).
  void startScrub() {
    press(50);
    drag(54);
    drag(54);
    // Stops a case whose scrub failed to start before its numbers are checked.
    ASSERT_TRUE(label->didDrag());
  }

  std::shared_ptr<appkit::NSWindow> window;
  std::shared_ptr<TPPropertyLabel> label;
  std::shared_ptr<TDSuffixTextField> field;
  std::shared_ptr<ClickRecorder> clicks = std::make_shared<ClickRecorder>();
  ns::NotificationCenter::Token announcements = 0;
  int announced = 0;
};

TEST_F(PropertyLabelTest, EachWholePointScrubsByTheStep) {
  struct Case {
    const char* name;
    int step;
    bool allowsNegative;
    float start;
    std::vector<double> moves;  // after scrubbing started at 54
    float expected;
  };
  // A move is measured from the anchor at 54, rounded to whole points and multiplied by the step:
  // 57 gives 3 × 2 = 6, so 10 becomes 16. When the result is clamped, the anchor stays. From 4, 51
  // clamps to 0 with the anchor still at 54. Then 52 is -2 points (-4, clamped again), and 56 is
  // +2 points, giving 4. Under half a point also leaves the anchor, so 54.3 then 54.6 adds one
  // step.
  const Case cases[] = {
      {"three points right", 2, false, 10, {57}, 16},
      {"three points left", 2, false, 10, {51}, 4},
      {"there and back", 2, false, 10, {57, 54}, 10},
      {"clamped at zero", 2, false, 4, {51}, 0},
      {"anchor stays while clamped", 2, false, 4, {51, 52, 56}, 4},
      {"negative allowed", 2, true, 4, {51}, -2},
      {"half points accumulate", 1, false, 10, {54.3, 54.6}, 11},
      {"under half a point is nothing", 1, false, 10, {54.4, 54.2}, 10},
      {"step of three", 3, false, 0, {60}, 18},
      {"negative step", -1, false, 10, {57}, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set per case before the scrub starts; it overrides the fixture's step of 2.
    label->setDragValueStep(static_cast<std::int8_t>(c.step));
    label->setAllowsNegative(c.allowsNegative);
    field->setFloatValue(c.start);
    startScrub();
    // The event that starts the scrub moves by nothing, so the start value holds.
    EXPECT_FLOAT_EQ(field->floatValue(), c.start);
    for (double x : c.moves) drag(x);
    EXPECT_FLOAT_EQ(field->floatValue(), c.expected);
    // Releasing after a real scrub is not a click, as the final count of zero shows.
    release(c.moves.back());
  }
  EXPECT_EQ(clicks->clicks, 0);
}

TEST_F(PropertyLabelTest, ScrubsWithEventsDeliveredByTheWindow) {
  label->setEditable(false);
  label->setSelectable(false);
  auto send = [&](NSEventType type, double x) { window->sendEvent(*NSEvent::mouseEvent(type, {x, 10}, 0, 1, window)); };
  send(NSEventType::LeftMouseDown, 50);
  EXPECT_TRUE(TPPropertyLabel::isDraggingPropertyValue());
  send(NSEventType::LeftMouseDragged, 54);
  // 54 is not yet past two points of the last location (50), so 57 starts the scrub from 54: 3 × 2
  // = 6, giving 16.
  send(NSEventType::LeftMouseDragged, 57);
  EXPECT_FLOAT_EQ(field->floatValue(), 16);
  // Outside the label the drag still belongs to it.
  send(NSEventType::LeftMouseDragged, 257);
  // 200 points on from 57 at step 2 adds 400, giving 416, although x 257 lies beyond the 120-point
  // label.
  EXPECT_FLOAT_EQ(field->floatValue(), 416);
  send(NSEventType::LeftMouseUp, 257);
  // Release clears the class-wide flag, and a press that scrubbed reports no click.
  EXPECT_FALSE(TPPropertyLabel::isDraggingPropertyValue());
  EXPECT_EQ(clicks->clicks, 0);
}

TEST_F(PropertyLabelTest, EveryScrubbingEventAnnouncesTheValueAndTheFieldCapApplies) {
  field->setMaxValue(20);
  startScrub();
  EXPECT_EQ(announced, 1);  // the still event that started the scrub
  // 54.2 rounds to no change but still announces, making two.
  drag(54.2);
  drag(60);
  EXPECT_EQ(announced, 3);
  // 60 is 6 points from 54, adding 12 to 10; the field's maximum of 20 caps the result, both as a
  // number and as text.
  EXPECT_FLOAT_EQ(field->floatValue(), 20);
  EXPECT_EQ(field->NSTextField::stringValue(), "20");
  release(60);
}

TEST_F(PropertyLabelTest, ScrubbingStartsOneEventAfterMovingPastTwoPoints) {
  press(50);
  drag(52);
  drag(53);  // the last applied location (52) is only 2 points away
  EXPECT_FALSE(label->didDrag());
  EXPECT_FLOAT_EQ(field->floatValue(), 10);
  drag(56);  // 53 is past 2 points: scrubs from 53
  EXPECT_TRUE(label->didDrag());
  EXPECT_FLOAT_EQ(field->floatValue(), 16);
  // The anchor follows each scrubbing event, while the press location stays at 50.
  EXPECT_EQ(label->lastDragLocation().x, 56);
  EXPECT_EQ(label->mouseDownLocation().x, 50);
  release(56);
}

TEST_F(PropertyLabelTest, APressHeldForMoreThanASecondScrubsAtOnce) {
  press(50);
  // After more than a second the two-point threshold no longer applies, so the first move scrubs
  // from 50: 2 points × 2 = 4, giving 14.
  ns::RunLoop::main().advance(1.5);
  drag(52);
  EXPECT_TRUE(label->didDrag());
  EXPECT_FLOAT_EQ(field->floatValue(), 14);
  release(52);
  EXPECT_EQ(clicks->clicks, 0);

  // Held under a second: not yet.
  press(50);
  ns::RunLoop::main().advance(0.9);
  // After 0.9 seconds a one-point move neither scrubs nor cancels the click.
  drag(51);
  EXPECT_FALSE(label->didDrag());
  release(51);
  EXPECT_EQ(clicks->clicks, 1);
}

TEST_F(PropertyLabelTest, AClickWithoutMovementIsReportedAndThePressStateEnds) {
  ASSERT_FALSE(TPPropertyLabel::isDraggingPropertyValue());
  press(30);
  EXPECT_TRUE(TPPropertyLabel::isDraggingPropertyValue());
  EXPECT_TRUE(label->mouseDownTime().has_value());
  // Press state here is the class flag, the recorded press time and the left-right cursor; release
  // undoes all three.
  EXPECT_EQ(appkit::NSCursor::currentCursor(), appkit::NSCursor::resizeLeftRightCursor());
  release(30);
  EXPECT_EQ(clicks->clicks, 1);
  EXPECT_EQ(clicks->last, label.get());
  EXPECT_FALSE(TPPropertyLabel::isDraggingPropertyValue());
  EXPECT_FALSE(label->mouseDownTime().has_value());
  EXPECT_FALSE(label->didDrag());
  EXPECT_EQ(appkit::NSCursor::currentCursor(), appkit::NSCursor::arrowCursor());
  EXPECT_FLOAT_EQ(field->floatValue(), 10);
}

TEST_F(PropertyLabelTest, WithoutDragToChangeValueEveryPressIsAClick) {
  label->setDragToChangeValue(false);
  struct Case {
    const char* name;
    double hold;
    std::vector<double> moves;
  };
  const Case cases[] = {
      {"still", 0, {}},
      {"dragged far", 0, {60, 80, 120}},
      {"held then moved", 2, {52}},
  };
  // Counted across cases because the fixture's recorder is shared by all of them.
  int expectedClicks = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    press(50);
    if (c.hold > 0) ns::RunLoop::main().advance(c.hold);
    for (double x : c.moves) drag(x);
    EXPECT_FALSE(label->didDrag());
    release(c.moves.empty() ? 50 : c.moves.back());
    EXPECT_EQ(clicks->clicks, ++expectedClicks);
    // With dragging off, even a two-second hold or a 70-point move leaves the value at 10 and
    // posts no announcement.
    EXPECT_FLOAT_EQ(field->floatValue(), 10);
  }
  EXPECT_EQ(announced, 0);
}

TEST_F(PropertyLabelTest, MissingFieldOrDelegateMakesThoseStepsDoNothing) {
  // lone has no related field and no click delegate, so both the scrub and the click run with
  // nothing to update or notify.
  auto lone = std::make_shared<TPPropertyLabel>(gfx::Rect{0, 0, 120, 20});
  window->contentView()->addSubview(lone);
  lone->setDragToChangeValue(true);
  lone->setDragValueStep(1);
  auto event = [&](NSEventType type, double x) { return NSEvent::mouseEvent(type, {x, 10}, 0, 1, window); };
  lone->mouseDown(*event(NSEventType::LeftMouseDown, 10));
  lone->mouseDragged(*event(NSEventType::LeftMouseDragged, 20));
  lone->mouseDragged(*event(NSEventType::LeftMouseDragged, 30));
  EXPECT_TRUE(lone->didDrag());
  lone->mouseUp(*event(NSEventType::LeftMouseUp, 30));
  lone->mouseDown(*event(NSEventType::LeftMouseDown, 10));
  lone->mouseUp(*event(NSEventType::LeftMouseUp, 10));
  // Both paths still end the press state.
  EXPECT_FALSE(TPPropertyLabel::isDraggingPropertyValue());
}

TEST_F(PropertyLabelTest, WakingFromANibFixesAZeroStepAndCursorRectsFollowTheSwitch) {
  struct Case {
    int step;
    int awake;
  };
  // awakeFromNib turns a step of 0 into 1 and keeps any other value, negative ones included.
  for (const Case& c : {Case{0, 1}, Case{3, 3}, Case{-2, -2}}) {
    label->setDragValueStep(static_cast<std::int8_t>(c.step));
    label->awakeFromNib();
    EXPECT_EQ(label->dragValueStep(), c.awake);
  }

  // A stray rect added first shows that resetCursorRects replaces the existing rects instead of
  // adding to them.
  label->addCursorRect({0, 0, 5, 5}, appkit::NSCursor::IBeamCursor());
  label->resetCursorRects();
  ASSERT_EQ(label->cursorRects().size(), 1u);
  EXPECT_EQ(label->cursorRects()[0].rect, label->bounds());
  EXPECT_EQ(label->cursorRects()[0].cursor, appkit::NSCursor::resizeLeftRightCursor());

  // With dragToChangeValue off, resetting adds no rect at all.
  label->discardCursorRects();
  label->setDragToChangeValue(false);
  label->resetCursorRects();
  EXPECT_TRUE(label->cursorRects().empty());
}

TEST_F(PropertyLabelTest, AcceptsFirstMouseInsideOrDuringAPress) {
  auto inside = NSEvent::mouseEvent(NSEventType::LeftMouseDown, {60, 10}, 0, 1, window);
  auto outside = NSEvent::mouseEvent(NSEventType::LeftMouseDown, {300, 10}, 0, 1, window);
  EXPECT_TRUE(label->acceptsFirstMouse(inside.get()));
  EXPECT_FALSE(label->acceptsFirstMouse(outside.get()));
  press(60);
  // During a press any event is accepted, even one outside the 120-point label.
  EXPECT_TRUE(label->acceptsFirstMouse(outside.get()));
  release(60);
  EXPECT_FALSE(label->acceptsFirstMouse(outside.get()));
}

}  // namespace
}  // namespace zelto
