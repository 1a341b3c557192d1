/*
 * Tests for the parts of a timeline editor row other than the row itself: the title cell loaded
 * from its item nib, the keyframe bar's drawing and drag limits, the time bar, the time bar note
 * and the collection item. The fixture builds a 600 by 400 window and a transition with three
 * timelines. titleCell gives each cell one of those timelines plus the transition, which the
 * cell's move menu reorders. Mouse events go through the window's sendEvent, so the view under the
 * point receives them, and the popup helpers stand in for a menu on screen.
 */
#include "plugin/timeline/timeline_row_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/color.h"
#include "platform/appkit/event.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_popup.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/window.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/bitmap.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/model/timeline.h"
#include "plugin/timeline/timeline_row.h"
#include "plugin/ui/theme.h"
#include "plugin/ui/view_utils.h"

namespace zelto {
namespace {

using appkit::NSEvent;
using appkit::NSEventType;

// Counts how often a title cell reports that it reordered the transition's timelines.
class TimelineRowPartsTitleDelegate : public TDAnimationViewTitleCellDelegate {
 public:
  int reorders = 0;
  void animationTitleDidUpdateAnimationsArray(TDAnimationViewTitleCell&) override { ++reorders; }
};

// Counts the selection reports from a collection item.
class TimelineRowPartsItemDelegate : public TDCollectionViewItemDelegate {
 public:
  int selections = 0;
  void collectionItemSelected(TDCollectionViewItem&) override { ++selections; }
};

// Counts the mouse events that reach it.
class TimelineRowPartsEventSink : public appkit::NSView {
 public:
  using NSView::NSView;
  int events = 0;
  void mouseDown(appkit::NSEvent&) override { ++events; }
  void mouseDragged(appkit::NSEvent&) override { ++events; }
  void mouseUp(appkit::NSEvent&) override { ++events; }
};

class TimelineRowPartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Plugin state is reset and the plugin bundle path is set before any nib is loaded.
    resetPluginStateForTesting();
    ns::Bundle::setPluginBundlePath(ZELTO_BUNDLE_PATH);
    window = appkit::NSWindow::make({0, 0, 600, 400});
    content = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 600, 400});
    window->setContentView(content);
    // Three rows give a first, a middle and a last row for the move tests; the menu test resizes
    // the list per case.
    transition = TDModelActionScriptAnimation::create<TDModelActionScriptAnimation>();
    for (int i = 0; i < 3; ++i)
      transition->timelines.push_back(TDModelAnimationTimeline::create<TDModelAnimationTimeline>());
  }
  void TearDown() override {
    // Any menu left up is closed and the main run loop reset, so neither carries into the next
    // test.
    appkit::closeMenuUp();
    ns::RunLoop::main().reset();
  }

  // A title cell from its item nib, showing row `index` of the transition.
  std::shared_ptr<TDAnimationViewTitleCell> titleCell(std::size_t index) {
    // Nibs are registered on every call, and the cell is taken from the item's view; a missing
    // item, or a view of another class, gives null.
    registerTimelineRowNibs();
    auto item = appkit::NSNib::firstObjectOfClass<TDCollectionViewItem>(TDAnimationViewTitleCell::kNibName);
    auto cell = item ? std::dynamic_pointer_cast<TDAnimationViewTitleCell>(item->view()) : nullptr;
    if (!cell) return nullptr;
    // The item is kept in items for the test's lifetime; only its cell is handed back.
    items.push_back(item);
    cell->delegate = titleDelegate;
    cell->timeline = transition->timelines[index];
    cell->action = transition;
    // Added to the content view so that window events can reach it by hit testing.
    content->addSubview(cell);
    return cell;
  }

  void send(NSEventType type, gfx::Point at) {
    // The event is built for this window at a point in its coordinates, and the window dispatches
    // it as it would a real one.
    auto event = NSEvent::mouseEvent(type, at, 0, 1, window);
    window->sendEvent(*event);
  }

  std::shared_ptr<appkit::NSWindow> window;
  std::shared_ptr<appkit::NSView> content;
  std::shared_ptr<TDModelActionScriptAnimation> transition;
  std::shared_ptr<TimelineRowPartsTitleDelegate> titleDelegate = std::make_shared<TimelineRowPartsTitleDelegate>();
  std::vector<std::shared_ptr<TDCollectionViewItem>> items;
};

// ---- title cell ----

TEST_F(TimelineRowPartsTest, TitleCellNibTakesTheThemeColours) {
  auto cell = titleCell(0);
  ASSERT_TRUE(cell);
  auto theme = TPUITheme::sharedInstance();
  ASSERT_TRUE(cell->titleLabel() && cell->bottomBorder());
  // The cell, its bottom border and its label text each take a different theme colour;
  // tdBackgroundColor reads a view's background.
  EXPECT_EQ(tdBackgroundColor(*cell)->CGColor(), theme->animationBarBgColor()->CGColor());
  EXPECT_EQ(tdBackgroundColor(*cell->bottomBorder())->CGColor(), theme->barsBorderColor()->CGColor());
  EXPECT_EQ(cell->titleLabel()->textColor()->CGColor(), theme->animationBarTextColor()->CGColor());
}

TEST_F(TimelineRowPartsTest, TitleShowsTheNameThenTheIdThenNothing) {
  struct Case {
    const char* name;
    const char* viewName;
    const char* modelID;
    const char* expected;
  };
  // The label prefers viewName, falls back to modelID when the name is empty, and is empty when
  // both are; a null model empties it too.
  const Case cases[] = {
      {"named", "Card", "TDModelView_1", "Card"},
      {"unnamed shows its id", "", "TDModelView_1", "TDModelView_1"},
      {"neither", "", "", ""},
  };
  auto cell = titleCell(0);
  ASSERT_TRUE(cell);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto model = TDModelView::create<TDModelView>();
    model->viewName = c.viewName;
    model->modelID = std::string(c.modelID);
    cell->setPresentedModel(model);
    EXPECT_EQ(cell->titleLabel()->stringValue(), c.expected);
  }
  cell->setPresentedModel(nullptr);
  EXPECT_EQ(cell->titleLabel()->stringValue(), "");
}

TEST_F(TimelineRowPartsTest, TitleFollowsUpdatesOfItsOwnModelOnly) {
  auto cell = titleCell(0);
  auto shown = TDModelView::create<TDModelView>();
  auto other = TDModelView::create<TDModelView>();
  shown->viewName = "Before";
  cell->setPresentedModel(shown);
  shown->viewName = "After";
  // A post from a model the cell does not present leaves the label as it was, even though the
  // shown model has changed its name.
  other->postUpdateNotificationType(5);
  EXPECT_EQ(cell->titleLabel()->stringValue(), "Before");
  shown->postUpdateNotificationType(12);  // any type
  EXPECT_EQ(cell->titleLabel()->stringValue(), "After");

  // The observation moves with the presented model.
  cell->setPresentedModel(other);
  // Switching models refreshes the label from the new model at once; this one was never given a
  // name here.
  EXPECT_EQ(cell->titleLabel()->stringValue(), "View");
  other->viewName = "Other";
  shown->viewName = "Stale";
  // After the switch, a post from the old model is ignored.
  shown->postUpdateNotificationType(5);
  EXPECT_EQ(cell->titleLabel()->stringValue(), "View");
  other->postUpdateNotificationType(5);
  EXPECT_EQ(cell->titleLabel()->stringValue(), "Other");
}

TEST_F(TimelineRowPartsTest, MenuDisablesTheMovesOffTheEnds) {
  struct Case {
    const char* name;
    std::size_t rows;
    std::size_t index;
    bool upEnabled;
    bool downEnabled;
  };
  const Case cases[] = {
      {"the only row", 1, 0, false, false},
      {"first of three", 3, 0, false, true},
      {"middle of three", 3, 1, true, true},
      {"last of three", 3, 2, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Resizing keeps the leading timelines and fills only empty slots with new ones, so going from
    // three rows to one keeps the original first timeline.
    transition->timelines.resize(c.rows);
    for (auto& t : transition->timelines)
      if (!t) t = TDModelAnimationTimeline::create<TDModelAnimationTimeline>();
    // Each case loads a new cell for row index; earlier cells stay in the content view, but the
    // menu checked is this one's.
    auto cell = titleCell(c.index);
    auto menu = cell->defaultMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->numberOfItems(), 2);
    EXPECT_EQ(menu->itemAtIndex(0)->title(), "Move Up");
    EXPECT_EQ(menu->itemAtIndex(1)->title(), "Move Down");
    // Up is off for row 0 and down is off for the last row, so a lone row has both off; no item
    // has a key equivalent.
    EXPECT_EQ(menu->itemAtIndex(0)->showsEnabled(), c.upEnabled);
    EXPECT_EQ(menu->itemAtIndex(1)->showsEnabled(), c.downEnabled);
    for (const auto& item : menu->items()) EXPECT_EQ(item->keyEquivalent(), "");
  }
}

TEST_F(TimelineRowPartsTest, ARowOutsideTheTransitionHasNoMenu) {
  auto cell = titleCell(0);
  // The cell is given a timeline that is not one of the transition's; it then has no menu, and a
  // right click inside its frame shows none.
  cell->timeline = TDModelAnimationTimeline::create<TDModelAnimationTimeline>();
  EXPECT_FALSE(cell->defaultMenu());
  // The frame is set so that the right click at 50, 10 falls inside the cell.
  cell->setFrame({0, 0, 200, 20});
  send(NSEventType::RightMouseDown, {50, 10});
  send(NSEventType::RightMouseUp, {50, 10});
  EXPECT_FALSE(appkit::menuUp());
}

TEST_F(TimelineRowPartsTest, MoveDownFromTheRightClickMenuSwapsOnceAndTellsTheDelegate) {
  auto first = transition->timelines[0], second = transition->timelines[1], third = transition->timelines[2];
  auto cell = titleCell(0);
  // The cell sits at y 100 with height 20, so a click at y 110 is inside it.
  cell->setFrame({0, 100, 200, 20});
  send(NSEventType::RightMouseDown, {50, 110});
  send(NSEventType::RightMouseUp, {50, 110});
  ASSERT_TRUE(appkit::menuUp());
  EXPECT_EQ(appkit::menuUp()->view.lock(), cell);
  // Move Down swaps row 0 with row 1 exactly once and reports once to the delegate.
  ASSERT_TRUE(appkit::chooseFromMenuUp("Move Down"));
  EXPECT_EQ(transition->timelines, (std::vector{second, first, third}));
  EXPECT_EQ(titleDelegate->reorders, 1);

  // Now second: Move Up brings it back.
  cell->moveUp(nullptr);
  EXPECT_EQ(transition->timelines, (std::vector{first, second, third}));
  EXPECT_EQ(titleDelegate->reorders, 2);
}

// ---- keyframe bar ----

TEST_F(TimelineRowPartsTest, BarDrawsCapsAndAJoiningLineOnlyWhenThereIsRoom) {
  struct Case {
    double width;
    std::optional<gfx::Rect> line;
  };
  // The expected caps are 10 by 10 at y 4 on both ends, and the line starts at x 9, width - 18
  // wide: 85 gives 67 and 21 gives 3, while at width 20 no line is expected at all.
  const Case cases[] = {{20, std::nullopt}, {21, gfx::Rect{9, 8, 3, 2}}, {85, gfx::Rect{9, 8, 67, 2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    // forSize returns the rectangles as values, so the layout is checked without rendering.
    auto drawing = TDKeyframeBarDrawing::forSize({c.width, 20});
    EXPECT_EQ(drawing.leftCap, (gfx::Rect{0, 4, 10, 10}));
    EXPECT_EQ(drawing.rightCap, (gfx::Rect{c.width - 10, 4, 10, 10}));
    EXPECT_EQ(drawing.line, c.line);
  }
}

TEST_F(TimelineRowPartsTest, BarPaintsItsLineInTheTintOfItsForm) {
  auto theme = TPUITheme::sharedInstance();
  auto bar = std::make_shared<TDTimelineCellDraggableAnimation>(gfx::Rect{0, 0, 60, 20});
  for (bool selected : {false, true}) {
    SCOPED_TRACE(selected);
    bar->setSelected(selected);
    // Changing the selection marks the bar for redraw before it is rendered.
    EXPECT_TRUE(bar->needsDisplay());
    gfx::Bitmap pixels = bar->renderToBitmap();
    // The line covers y 8-10 (y up): row 10 from the top of a 20-high bitmap.
    gfx::Color tint = (selected ? theme->animationSelectedTint() : theme->animationUnselectedTint())->CGColor();
    gfx::Color middle = pixels.pixel(30, 10);
    EXPECT_NEAR(middle.red, tint.red, 0.01);
    EXPECT_NEAR(middle.green, tint.green, 0.01);
    EXPECT_NEAR(middle.blue, tint.blue, 0.01);
    EXPECT_EQ(pixels.pixel(30, 3).alpha, 0);  // above the line and the caps
    EXPECT_GT(pixels.pixel(5, 10).alpha, 0);  // a cap
  }
}

TEST_F(TimelineRowPartsTest, BarMovesAlongXAndStretchesInWidthOnly) {
  auto bar = std::make_shared<TDTimelineCellDraggableAnimation>(gfx::Rect{100, 100, 60, 20});
  content->addSubview(bar);
  // The general draggable and resizable flags are off, while the x-only and width-only ones are
  // on; minWidth 10 is the floor reached by the second drag.
  EXPECT_FALSE(bar->draggable());
  EXPECT_TRUE(bar->draggableX);
  EXPECT_FALSE(bar->resizable);
  EXPECT_TRUE(bar->resizableWidth);
  EXPECT_EQ(bar->minWidth, 10);
  EXPECT_TRUE(bar->wantsLayer());

  // Each drag advances the clock a second before pressing and 0.2 s before moving, then releases
  // at the moved point.
  auto drag = [&](gfx::Point at, gfx::Point by) {
    ns::RunLoop::main().advance(1);
    send(NSEventType::LeftMouseDown, at);
    ns::RunLoop::main().advance(0.2);
    send(NSEventType::LeftMouseDragged, {at.x + by.x, at.y + by.y});
    send(NSEventType::LeftMouseUp, {at.x + by.x, at.y + by.y});
  };
  // Pressed at 130, inside the bar's span from 100 to 160, and moved 15 across and 7 up: only x
  // changes, to 115.
  drag({130, 110}, {15, 7});
  EXPECT_EQ(bar->frame(), (gfx::Rect{115, 100, 60, 20}));
  // The bar now spans 115 to 175, so a press at 173, two points from its right end, resizes it
  // instead of moving it; the width stops at minWidth 10.
  drag({173, 110}, {-200, 5});  // the right edge, far to the left
  EXPECT_EQ(bar->frame(), (gfx::Rect{115, 100, 10, 20}));
}

// ---- time bar ----

TEST_F(TimelineRowPartsTest, DisabledTimeBarKeepsItsEvents) {
  auto sink = std::make_shared<TimelineRowPartsEventSink>(gfx::Rect{0, 0, 600, 400});
  // The sink replaces the content view, so any event the time bar does not take falls through to
  // it.
  window->setContentView(sink);
  auto timeBar = std::make_shared<TDInteractiveView>(gfx::Rect{0, 300, 600, 25});
  sink->addSubview(timeBar);
  // A new time bar starts disabled, and while disabled it keeps the press, drag and release at 40,
  // 310 from the sink; once enabled, all three pass on.
  EXPECT_FALSE(timeBar->enabled);
  for (auto type : {NSEventType::LeftMouseDown, NSEventType::LeftMouseDragged, NSEventType::LeftMouseUp})
    send(type, {40, 310});
  EXPECT_EQ(sink->events, 0);
  timeBar->enabled = true;
  for (auto type : {NSEventType::LeftMouseDown, NSEventType::LeftMouseDragged, NSEventType::LeftMouseUp})
    send(type, {40, 310});
  EXPECT_EQ(sink->events, 3);
}

// ---- time bar note ----

TEST_F(TimelineRowPartsTest, NoteIsThirtyByTwentyFiveWithCentredLabelAndTwoTicks) {
  auto note = TDTimeBarNote::viewWithNoteText("0.2");
  ASSERT_TRUE(note);
  // The note is 30 by 25, and its centred label is one point narrower than the note.
  EXPECT_EQ(note->frame(), (gfx::Rect{0, 0, 30, 25}));
  ASSERT_TRUE(note->noteLabel && note->noteBar && note->halfNote);
  EXPECT_EQ(note->noteLabel->stringValue(), "0.2");
  EXPECT_EQ(note->noteLabel->frame(), (gfx::Rect{0, 7, 29, 13}));
  EXPECT_EQ(note->noteLabel->alignment(), appkit::NSTextAlignment::Center);
  EXPECT_FALSE(note->noteLabel->isEditable());
  EXPECT_EQ(note->noteLabel->font().pointSize, 9);
  // The label colour's red channel is expected to be two thirds.
  EXPECT_NEAR(note->noteLabel->textColor()->CGColor().red, 2.0 / 3.0, 1e-6);
  // The tick is 1 by 8 at x 14, from y -2; the half tick is 1 by 4 at x 29, the note's right end;
  // both take the theme's note colour.
  EXPECT_EQ(note->noteBar->frame(), (gfx::Rect{14, -2, 1, 8}));
  EXPECT_EQ(note->halfNote->frame(), (gfx::Rect{29, 0, 1, 4}));
  auto tick = TPUITheme::sharedInstance()->animationNoteColor()->CGColor();
  EXPECT_EQ(tdBackgroundColor(*note->noteBar)->CGColor(), tick);
  EXPECT_EQ(tdBackgroundColor(*note->halfNote)->CGColor(), tick);
  // The subviews are expected in the order label, tick, half tick.
  EXPECT_EQ(note->subviews(), (std::vector<std::shared_ptr<appkit::NSView>>{note->noteLabel, note->noteBar,
                                                                             note->halfNote}));
  // The looks are shared by every note.
  EXPECT_EQ(TDTimeBarNote::viewWithNoteText("0.4")->noteLabel->textColor(), note->noteLabel->textColor());
}

// ---- collection item ----

TEST_F(TimelineRowPartsTest, ItemTellsItsDelegateWhenSelected) {
  auto item = std::make_shared<TDCollectionViewItem>();
  auto delegate = std::make_shared<TimelineRowPartsItemDelegate>();
  item->delegate = delegate;
  // Setting unselected sends nothing; only selecting notifies, and only once.
  item->setSelected(false);
  EXPECT_EQ(delegate->selections, 0);
  item->setSelected(true);
  EXPECT_TRUE(item->isSelected());
  EXPECT_EQ(delegate->selections, 1);
}

}  // namespace
}  // namespace zelto
