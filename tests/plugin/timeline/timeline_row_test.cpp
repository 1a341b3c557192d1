/*
 * Tests for the editor's timeline row, which lays out one draggable bar per keyframe of its
 * timeline and writes a dragged bar back into its keyframe. addRow builds each row as the editor
 * does, with 150 points per second and a start offset of 17, so a bar is expected at x 12 + 150 ×
 * delay, 150 × duration + 10 wide and at least 11. One log records, in order, the row's messages
 * to its owner and the update posts of known keyframes, so the tests can check that keyframes post
 * before the owner hears. Mouse input goes through the window, and action logger breadcrumbs are
 * checked after drags and clicks.
 */
#include "plugin/timeline/timeline_row.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/color.h"
#include "platform/appkit/event.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/window.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/model/model.h"
#include "plugin/ui/theme.h"
#include "plugin/ui/view_utils.h"

namespace zelto {
namespace {

using appkit::NSEvent;
using appkit::NSEventType;
using BarPtr = std::shared_ptr<TDTimelineCellDraggableAnimation>;

// Records the row's messages in one log shared with the model posts, and
// answers the partners it is given.
class TimelineRowOwner : public TDAnimationViewTimelineCellDelegate {
 public:
  explicit TimelineRowOwner(std::vector<std::string>& log) : log(log) {}
  // Held by reference, so it has to outlive the owner; the fixture declares its log before the
  // owner to make that hold.
  std::vector<std::string>& log;
  // Returned as given for every bar asked about; tests set it to pick which bars move with a
  // dragged one.
  std::optional<std::vector<BarPtr>> partners;
  int selections = 0, menus = 0, updates = 0;
  // Set by both the select and the menu messages, so a test can check which bar was meant.
  BarPtr lastBar;

  void timelineCellDidSelectAnimation(TDAnimationViewTimelineCell&, const std::shared_ptr<TDModelAnimation>&,
                                      const BarPtr& bar) override {
    ++selections;
    lastBar = bar;
    log.push_back("select");
  }
  std::optional<std::vector<BarPtr>> timelineCellAnimationsToApplyDraggingOf(TDAnimationViewTimelineCell&,
                                                                             const BarPtr&) override {
    return partners;
  }
  void timelineCellDidUpdateTimeline(TDAnimationViewTimelineCell&) override {
    ++updates;
    log.push_back("updated");
  }
  void timelineCellDidSelectMenuForDraggable(TDAnimationViewTimelineCell&, const BarPtr& bar) override {
    ++menus;
    lastBar = bar;
    log.push_back("menu");
  }
};

// A keyframe with only its delay and duration set, in seconds.
std::shared_ptr<TDModelAnimation> timelineRowKeyframe(float delay, float duration) {
  auto keyframe = TDModelAnimation::create<TDModelAnimation>();
  keyframe->delay = delay;
  keyframe->duration = duration;
  return keyframe;
}

class TimelineRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetPluginStateForTesting();
    window = appkit::NSWindow::make({0, 0, 800, 400});
    content = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 800, 400});
    window->setContentView(content);
    transition = TDModelActionScriptAnimation::create<TDModelActionScriptAnimation>();
    // Listens for model updates from any object, but logs only those from keyframes that addRow
    // recorded, by their index.
    posts = ns::NotificationCenter::defaultCenter().addObserver(
        kModelUpdatedNotification, nullptr, [this](const ns::Notification& n) {
          for (std::size_t i = 0; i < keyframes.size(); ++i)
            if (n.object == keyframes[i]) log.push_back("post " + std::to_string(i));
        });
    // The clock starts a second on before any event is sent.
    ns::RunLoop::main().advance(1);
  }
  void TearDown() override {
    // The observer captures this fixture, so it is removed before the fixture goes.
    ns::NotificationCenter::defaultCenter().removeObserver(posts);
    ns::RunLoop::main().reset();
  }

  // A row from its item nib, configured as the editor does, at y `y` of the
  // window, showing a new timeline of `animations`.
  std::shared_ptr<TDAnimationViewTimelineCell> addRow(const std::vector<std::shared_ptr<TDModelAnimation>>& animations,
                                                      double y = 0) {
    registerTimelineRowNibs();
    auto item = appkit::NSNib::firstObjectOfClass<TDCollectionViewItem>(TDAnimationViewTimelineCell::kNibName);
    auto row = item ? std::dynamic_pointer_cast<TDAnimationViewTimelineCell>(item->view()) : nullptr;
    if (!row) return nullptr;
    // The item is kept in items for the test's lifetime; only its row view is handed back.
    items.push_back(item);
    auto timeline = TDModelAnimationTimeline::create<TDModelAnimationTimeline>();
    timeline->animations = animations;
    // Keyframes are appended across rows, so the first row's keyframe logs as post 0 and the
    // second row's as post 1.
    for (const auto& k : animations) keyframes.push_back(k);
    transition->timelines.push_back(timeline);
    row->setFrame({0, y, 800, 20});
    // With 150 points per second and offset 17, a bar's x is expected at 17 - 5 + 150 × delay.
    row->setPixelsPerSecondRatio(150);
    row->setTimeStartOffset(17);
    row->setTimeline(timeline);
    row->setAction(transition);
    row->delegate = owner;
    row->setSelected(false);
    content->addSubview(row);
    return row;
  }

  BarPtr bar(const std::shared_ptr<TDAnimationViewTimelineCell>& row, std::size_t index) {
    // Finds the bar by the keyframe at index in the row's current timeline; at throws on an index
    // past the end.
    return row->draggableForAnimation(*row->timeline()->animations.at(index));
  }

  void send(NSEventType type, gfx::Point at) { window->sendEvent(*NSEvent::mouseEvent(type, at, 0, 1, window)); }
  // A press on a bar's body, one drag step, a release.
  void drag(const BarPtr& b, double dx, double y) {
    // The press is at the bar's horizontal centre and 10 above y, the middle of a 20-high row
    // placed at y, so it lands on the body rather than an edge.
    gfx::Point at{b->frame().x + b->frame().width / 2, y + 10};
    send(NSEventType::LeftMouseDown, at);
    ns::RunLoop::main().advance(0.2);
    send(NSEventType::LeftMouseDragged, {at.x + dx, at.y});
    send(NSEventType::LeftMouseUp, {at.x + dx, at.y});
    ns::RunLoop::main().advance(1);
  }

  std::vector<std::string> breadcrumbs() const {
    std::vector<std::string> out;
    // Each logger line keeps only what follows its first " - ", the part the tests compare.
    for (const auto& line : TDActionLogger::shared()->actionLogs()) out.push_back(line.substr(line.find(" - ") + 3));
    return out;
  }

  std::shared_ptr<appkit::NSWindow> window;
  std::shared_ptr<appkit::NSView> content;
  std::shared_ptr<TDModelActionScriptAnimation> transition;
  std::vector<std::shared_ptr<TDModelAnimation>> keyframes;
  std::vector<std::shared_ptr<TDCollectionViewItem>> items;
  std::vector<std::string> log;
  std::shared_ptr<TimelineRowOwner> owner = std::make_shared<TimelineRowOwner>(log);
  ns::NotificationCenter::Token posts = 0;
};

TEST_F(TimelineRowTest, BarsSpanTheirKeyframesWithFivePointsEachSide) {
  struct Case {
    float delay, duration;
    gfx::Rect frame;
  };
  // Delay 1 gives 12 + 150 = 162 and duration 0.5 gives 75 + 10 = 85; delay 0.2 and duration 0.1
  // give 42 and 25.
  const Case cases[] = {
      {0, 0, {12, 0, 11, 20}},        // duration 0 still shows 11 wide
      {1.0f, 0.5f, {162, 0, 85, 20}},
      {0.2f, 0.1f, {42, 0, 25, 20}},
  };
  // An empty row will do, since the frame is asked for a keyframe the row does not hold.
  auto row = addRow({});
  for (const auto& c : cases) {
    auto keyframe = timelineRowKeyframe(c.delay, c.duration);
    gfx::Rect f = row->frameForDraggableOfAnimation(*keyframe);
    EXPECT_FLOAT_EQ(f.x, c.frame.x) << c.delay;
    EXPECT_FLOAT_EQ(f.width, c.frame.width) << c.duration;
    EXPECT_EQ(f.y, 0);
    EXPECT_EQ(f.height, 20);
  }
}

TEST_F(TimelineRowTest, RowNibAndBarsAreSetUpAsTheEditorExpects) {
  auto row = addRow({timelineRowKeyframe(0.2f, 0.5f)});
  ASSERT_TRUE(row);
  ASSERT_TRUE(row->bottomBorder());
  EXPECT_EQ(tdBackgroundColor(*row->bottomBorder())->CGColor(),
            TPUITheme::sharedInstance()->barsBorderColor()->CGColor());
  auto b = bar(row, 0);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->superview(), row);
  EXPECT_EQ(b->animation, row->timeline()->animations[0]);
  // minX 12 is the x of time 0, the left limit of any bar.
  EXPECT_EQ(b->minX, 12);
  EXPECT_FALSE(b->draggable());
  EXPECT_TRUE(b->draggableX);
  EXPECT_FALSE(b->resizable);
  EXPECT_TRUE(b->resizableWidth);
  // The row itself is each bar's drag delegate.
  EXPECT_EQ(b->delegate().get(), static_cast<TDDraggableViewDelegate*>(row.get()));
}

TEST_F(TimelineRowTest, DropsRoundToTheTenthAndSnapTheBar) {
  struct Case {
    const char* name;
    gfx::Rect dropped;
    float delay, duration;
    double snappedX, snappedWidth;
  };
  // A drop turns the left edge into (x - 12) / 150 s and the width into (width - 10) / 150 s,
  // rounds each to the nearest tenth and snaps the bar. Left 49 gives 0.2467, stored as 0.2 and
  // snapped to 42; left 19 gives 0.0467, stored as 0; left 20 gives 0.0533, stored as 0.1. Width
  // 17 gives 0.0467, duration 0, shown 11 wide; width 18 gives 0.0533, duration 0.1, width 25.
  const Case cases[] = {
      {"left 49", {49, 0, 85, 20}, 0.2f, 0.5f, 42, 85},
      {"left 19", {19, 0, 85, 20}, 0, 0.5f, 12, 85},
      {"left 20", {20, 0, 85, 20}, 0.1f, 0.5f, 27, 85},
      {"at the start", {12, 0, 85, 20}, 0, 0.5f, 12, 85},
      {"width 17", {12, 0, 17, 20}, 0, 0, 12, 11},
      {"width 18", {12, 0, 18, 20}, 0, 0.1f, 12, 25},
      {"width 10", {12, 0, 10, 20}, 0, 0, 12, 11},
      {"width 11", {12, 0, 11, 20}, 0, 0, 12, 11},
  };
  auto row = addRow({timelineRowKeyframe(1, 1)});
  auto b = bar(row, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    b->setFrame(c.dropped);
    // The drag end is called directly on the dropped frame, with no mouse events.
    row->uiViewDidEndDragging(*b);
    EXPECT_FLOAT_EQ(b->animation->delay, c.delay);
    EXPECT_FLOAT_EQ(b->animation->duration, c.duration);
    EXPECT_NEAR(b->frame().x, c.snappedX, 1e-4);
    EXPECT_NEAR(b->frame().width, c.snappedWidth, 1e-4);
  }
}

TEST_F(TimelineRowTest, DraggingABarWritesItsKeyframeThenTellsTheOwner) {
  auto row = addRow({timelineRowKeyframe(0, 0.5f)}, 100);
  auto b = bar(row, 0);
  drag(b, 37, 100);  // left 12 → 49
  EXPECT_FLOAT_EQ(b->animation->delay, 0.2f);
  EXPECT_NEAR(b->frame().x, 42, 1e-4);
  // The keyframe posts its change, then the owner hears that the timeline updated, then the bar is
  // selected, in that order.
  EXPECT_EQ(log, (std::vector<std::string>{"post 0", "updated", "select"}));
  EXPECT_EQ(owner->lastBar, b);
  auto crumbs = breadcrumbs();
  ASSERT_FALSE(crumbs.empty());
  // One breadcrumb names the row's drag method, and the last one reports the drag.
  const std::string step = "-[TDAnimationViewTimelineCell uiViewDidDragToChangeFrame:changes:]";
  EXPECT_NE(std::find(crumbs.begin(), crumbs.end(), step), crumbs.end());
  EXPECT_EQ(crumbs.back(), "Animation VC timeline cell: Animation dragged");

  // Dragged before time 0, it stops at x 12 and stores 0.
  drag(b, -100, 100);
  // The bar stops at minX, which stands for time 0.
  EXPECT_EQ(b->frame().x, 12);
  EXPECT_FLOAT_EQ(b->animation->delay, 0);
}

TEST_F(TimelineRowTest, ADroppedSelectedBarSendsNoSelection) {
  auto row = addRow({timelineRowKeyframe(0, 0.5f)}, 100);
  // The row, and so its bar, is already selected, so after the drop the owner hears the update but
  // no selection.
  row->setSelected(true);
  auto b = bar(row, 0);
  ASSERT_TRUE(b->selected());
  drag(b, 30, 100);
  EXPECT_EQ(owner->updates, 1);
  EXPECT_EQ(owner->selections, 0);
}

TEST_F(TimelineRowTest, PartnersMoveInStepAndEachGetsItsOwnRoundedValues) {
  auto first = addRow({timelineRowKeyframe(0, 0.5f)}, 100);
  auto second = addRow({timelineRowKeyframe(1.0f, 0.3f)}, 200);
  auto partner = bar(second, 0);
  // The owner answers every drag with the second row's bar as the partner.
  owner->partners = std::vector<BarPtr>{partner};
  drag(bar(first, 0), 37, 100);
  // 162 + 37 = 199: 1.2467 s, stored as 1.2 and snapped to 192.
  EXPECT_FLOAT_EQ(partner->animation->delay, 1.2f);
  EXPECT_NEAR(partner->frame().x, 192, 1e-4);
  EXPECT_FLOAT_EQ(partner->animation->duration, 0.3f);
  EXPECT_FLOAT_EQ(bar(first, 0)->animation->delay, 0.2f);
  // Every keyframe posts before the owner hears once.
  EXPECT_EQ(log, (std::vector<std::string>{"post 1", "post 0", "updated", "select"}));

  // Clearing the log keeps the second drag's messages apart from the first's.
  log.clear();
  drag(bar(first, 0), 60, 100);  // 42 → 102: 0.6 s; partner 192 → 252: 1.6 s
  EXPECT_FLOAT_EQ(bar(first, 0)->animation->delay, 0.6f);
  EXPECT_FLOAT_EQ(partner->animation->delay, 1.6f);
  EXPECT_NEAR(partner->frame().x, 252, 1e-4);
}

TEST_F(TimelineRowTest, ClickSelectsAndRightClickAsksForTheMenuOnly) {
  auto row = addRow({timelineRowKeyframe(0.2f, 0.5f)}, 100);
  auto b = bar(row, 0);
  // Twenty points in from the bar's left end is on its body, away from both edges.
  gfx::Point at{b->frame().x + 20, 110};
  send(NSEventType::LeftMouseDown, at);
  send(NSEventType::LeftMouseUp, at);
  EXPECT_EQ(owner->selections, 1);
  // A click with no movement selects the bar but changes nothing, so no update is sent.
  EXPECT_EQ(owner->updates, 0);
  EXPECT_EQ(breadcrumbs().back(), "Animation VC timeline cell: Animation selected");

  ns::RunLoop::main().advance(1);
  send(NSEventType::RightMouseDown, at);
  send(NSEventType::RightMouseUp, at);
  EXPECT_EQ(owner->menus, 1);
  EXPECT_EQ(owner->lastBar, b);
  EXPECT_EQ(owner->selections, 1);
  // A right click reports the bar for the menu only: no selection, and the row stays unselected.
  EXPECT_FALSE(row->selected());
  EXPECT_EQ(breadcrumbs().back(), "Animation VC timeline cell: Animation right-clicked for menu");
}

TEST_F(TimelineRowTest, PressingABarDrawsItAboveTheOthers) {
  auto row = addRow({timelineRowKeyframe(0, 0.5f), timelineRowKeyframe(0.2f, 0.5f)}, 100);
  auto under = bar(row, 0), over = bar(row, 1);
  // Where the two overlap the later one is hit; press the first alone.
  send(NSEventType::LeftMouseDown, {under->frame().x + 10, 110});
  send(NSEventType::LeftMouseUp, {under->frame().x + 10, 110});
  // The pressed bar moves to the end of the subviews, which is drawn last, above the other bar and
  // the border.
  EXPECT_EQ(row->subviews().back(), under);
  EXPECT_EQ(row->subviews().size(), 3u);  // the border and both bars
}

TEST_F(TimelineRowTest, SelectionHighlightsTheFirstKeyframe) {
  auto row = addRow({timelineRowKeyframe(0, 0.2f), timelineRowKeyframe(0.5f, 0.2f)});
  auto theme = TPUITheme::sharedInstance();
  // Selecting the row selects its first keyframe and that bar only, and gives the row the theme's
  // selected background.
  row->setSelected(true);
  EXPECT_EQ(row->selectedAnimation(), row->timeline()->animations[0]);
  EXPECT_TRUE(bar(row, 0)->selected());
  EXPECT_FALSE(bar(row, 1)->selected());
  EXPECT_EQ(row->selectedDraggableAnimations(), (std::vector<BarPtr>{bar(row, 0)}));
  EXPECT_EQ(tdBackgroundColor(*row)->CGColor(), theme->selectedTimelineCellBgColor()->CGColor());

  // Choosing another keyframe moves the bar selection to it.
  row->setSelectedAnimation(row->timeline()->animations[1]);
  EXPECT_FALSE(bar(row, 0)->selected());
  EXPECT_TRUE(bar(row, 1)->selected());

  // Deselecting clears the chosen keyframe and returns the background to white.
  row->setSelected(false);
  EXPECT_FALSE(row->selectedAnimation());
  EXPECT_TRUE(row->selectedDraggableAnimations().empty());
  EXPECT_EQ(tdBackgroundColor(*row)->CGColor(), gfx::Color::white());
}

TEST_F(TimelineRowTest, BarsFollowTheTimelineAndItsKeyframes) {
  auto row = addRow({timelineRowKeyframe(0, 0.2f)});
  auto timeline = row->timeline();
  auto kept = timeline->animations[0];

  kept->delay = 1.0f;
  // A keyframe's own post moves its bar: delay 1 gives x 162.
  kept->postUpdateNotification();
  EXPECT_FLOAT_EQ(bar(row, 0)->frame().x, 162);

  auto added = timelineRowKeyframe(2.0f, 0.5f);
  timeline->animations.push_back(added);
  // A keyframe added to the list gets no bar until the timeline posts; at delay 2 its bar goes to
  // 12 + 300 = 312.
  EXPECT_FALSE(row->draggableForAnimation(*added));
  timeline->postUpdateNotification();
  auto addedBar = row->draggableForAnimation(*added);
  ASSERT_TRUE(addedBar);
  EXPECT_FLOAT_EQ(addedBar->frame().x, 312);

  timeline->animations = {added};
  timeline->postUpdateNotification();
  EXPECT_FALSE(row->draggableForAnimation(*kept));
  // With the list replaced by the added keyframe alone, the row holds the border and one bar.
  EXPECT_EQ(row->subviews().size(), 2u);
  // The removed keyframe is no longer observed; the kept one still is.
  kept->delay = 0;
  kept->postUpdateNotification();
  EXPECT_FALSE(row->draggableForAnimation(*kept));
  added->delay = 0;
  added->postUpdateNotification();
  EXPECT_FLOAT_EQ(addedBar->frame().x, 12);
}

TEST_F(TimelineRowTest, ANewTimelineReplacesEveryBarAndMovingTheRowKeepsThem) {
  auto row = addRow({timelineRowKeyframe(0, 0.2f), timelineRowKeyframe(1, 0.2f)});
  row->setSelected(true);
  auto old = row->timeline();
  auto other = TDModelAnimationTimeline::create<TDModelAnimationTimeline>();
  other->animations = {timelineRowKeyframe(0.5f, 0.5f)};
  // A new timeline drops both old bars for the bar of its one keyframe, leaving the border and
  // that bar.
  row->setTimeline(other);
  row->setAction(transition);
  EXPECT_EQ(row->subviews().size(), 2u);
  ASSERT_TRUE(row->draggableForAnimation(*other->animations[0]));
  // The old timeline's changes no longer reach the row.
  old->animations.clear();
  old->postUpdateNotification();
  EXPECT_TRUE(row->draggableForAnimation(*other->animations[0]));

  // Selected again after the timeline change, the row is moved under another view; its bar
  // survives the move and stays selected.
  row->setSelected(true);
  auto elsewhere = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 800, 20});
  content->addSubview(elsewhere);
  elsewhere->addSubview(row);
  auto moved = row->draggableForAnimation(*other->animations[0]);
  ASSERT_TRUE(moved);
  EXPECT_TRUE(moved->selected());
  EXPECT_EQ(row->subviews().size(), 2u);

  // prepareForReuse drops the bars, so a reused row shows none of its old keyframes.
  row->prepareForReuse();
  EXPECT_FALSE(row->draggableForAnimation(*other->animations[0]));
}

}  // namespace
}  // namespace zelto
