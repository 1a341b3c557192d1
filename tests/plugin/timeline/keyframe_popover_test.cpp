/*
 * Tests the keyframe popover: a menu controller built from a nib holds one cell whose fields show
 * a keyframe's start, duration and curve, and write edits back to the model. SetUp builds a
 * keyframe (0.5 s delay, 1.25 s, ease-out) inside a one-keyframe timeline. It then fills the menu
 * and its cell from them. A notification observer logs which of the two models posts an update, so
 * each test can check both what changed and which posts it caused.
 */
#include "plugin/timeline/keyframe_popover.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/control.h"
#include "platform/appkit/event.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/popover.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/text_view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/model/model.h"

namespace zelto {
namespace {

class KeyframePopoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetPluginStateForTesting();
    keyframe = TDModelAnimation::create<TDModelAnimation>();
    keyframe->delay = 0.5f;
    keyframe->duration = 1.25f;
    keyframe->setCurve("ease-out");
    timeline = TDModelAnimationTimeline::create<TDModelAnimationTimeline>();
    timeline->animations = {keyframe};
    // Appends "keyframe" or "timeline" in posting order; the lambda captures `this`, so TearDown
    // must remove it before the fixture goes away.
    posts = ns::NotificationCenter::defaultCenter().addObserver(
        kModelUpdatedNotification, nullptr, [this](const ns::Notification& n) {
          if (n.object == keyframe) log.push_back("keyframe");
          if (n.object == timeline) log.push_back("timeline");
        });
    menu = TDAnimationMenu::createFromNib();
    ASSERT_TRUE(menu);
    menu->setAnimation(keyframe, timeline, std::string("Card"));
    // The view is requested before `cell` is read; the assertion below expects the cell to exist
    // by then.
    menu->view();
    cell = menu->cell;
    ASSERT_TRUE(cell);
  }
  void TearDown() override {
    ns::NotificationCenter::defaultCenter().removeObserver(posts);
    // Shown popovers and the main run loop are shared by the process, so they are reset for the
    // next test.
    appkit::NSPopover::forgetShownPopovers();
    ns::RunLoop::main().reset();
  }

  // What a user's edit of a field ends in: the text, then the field's action.
  void enter(const std::shared_ptr<appkit::NSTextField>& field, const std::string& text) {
    field->setStringValue(text);
    field->sendAction();
  }

  std::shared_ptr<TDModelAnimation> keyframe;
  std::shared_ptr<TDModelAnimationTimeline> timeline;
  std::shared_ptr<TDAnimationMenu> menu;
  std::shared_ptr<TDAnimationScriptActionCell> cell;
  std::vector<std::string> log;
  // Stays 0 until SetUp registers the observer.
  ns::NotificationCenter::Token posts = 0;
};

TEST_F(KeyframePopoverTest, ControllerShowsOneCellFilledFromTheKeyframe) {
  ASSERT_EQ(menu->view()->subviews().size(), 1u);
  EXPECT_EQ(menu->view()->subviews()[0], cell);
  EXPECT_EQ(cell->frame(), menu->view()->bounds());
  EXPECT_EQ(cell->titleLabel()->stringValue(), "Animated View: Card");
  // Times show with two decimals, so a delay of 0.5 reads "0.50".
  EXPECT_EQ(cell->startTextField()->stringValue(), "0.50");
  EXPECT_EQ(cell->durationTextField()->stringValue(), "1.25");
  // The four fixed curves; the keyframe's "ease-out" is the third.
  EXPECT_EQ(cell->curvePopup()->itemTitles(),
            (std::vector<std::string>{"ease-in", "ease-in-out", "ease-out", "linear"}));
  EXPECT_EQ(cell->curvePopup()->titleOfSelectedItem(), "ease-out");
  for (const auto& item : cell->curvePopup()->itemArray()) {
    EXPECT_EQ(item->actionSelector(), "curvePopupItemSelected:");
    // Items only send the shared action and carry no key equivalents.
    EXPECT_EQ(item->keyEquivalent(), "");
  }
  // Filling the cell from the model posts no update.
  EXPECT_TRUE(log.empty());

  // Refilling keeps the one cell and drops the last-cell look.
  cell->setLastCell(true);
  // The last-cell look is a fully opaque bottom border; refilling brings it back to 0.25.
  EXPECT_EQ(cell->bottomBorder()->alphaValue(), 1.0);
  // With no name the title loses its ": Card" suffix.
  menu->setAnimation(keyframe, timeline, std::nullopt);
  EXPECT_EQ(menu->cell, cell);
  EXPECT_EQ(cell->bottomBorder()->alphaValue(), 0.25);
  EXPECT_EQ(cell->titleLabel()->stringValue(), "Animated View");
}

TEST_F(KeyframePopoverTest, TypedTimesLandOnTheTenthAndNeverBelowZero) {
  struct Case {
    const char* name;
    const char* start;
    const char* duration;
    float delay, length;
    const char* shownStart;
    const char* shownDuration;
  };
  // Each row gives typed start, typed duration, expected delay and length, then the texts shown
  // after commit. "1.26" lands on 1.3 ("1.30"). "0.04" drops to 0 while "0.05" rounds up to 0.1.
  // "2.5s" reads its leading 2.5. "abc" reads as 0. "1e99" and "inf" both end at 0.
  const Case cases[] = {
      {"rounds half up", "1.26", "0.3", 1.3f, 0.3f, "1.30", "0.30"},
      {"negative", "-0.4", "0.5", 0, 0.5f, "0.00", "0.50"},
      {"below the grid", "0.04", "0.05", 0, 0.1f, "0.00", "0.10"},
      {"letters only", "1", "abc", 1, 0, "1.00", "0.00"},
      {"a leading number", "2.5s", "0.25", 2.5f, 0.3f, "2.50", "0.30"},
      {"out of any range", "1e99", "inf", 0, 0, "0.00", "0.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    // The start field gets text without its action, so the duration field's action alone must
    // commit both fields.
    cell->startTextField()->setStringValue(c.start);
    enter(cell->durationTextField(), c.duration);
    EXPECT_FLOAT_EQ(keyframe->delay, c.delay);
    EXPECT_FLOAT_EQ(keyframe->duration, c.length);
    EXPECT_EQ(cell->startTextField()->stringValue(), c.shownStart);
    EXPECT_EQ(cell->durationTextField()->stringValue(), c.shownDuration);
    // Every commit posts once for the keyframe, then once for its timeline.
    EXPECT_EQ(log, (std::vector<std::string>{"keyframe", "timeline"}));
  }
}

TEST_F(KeyframePopoverTest, LeavingATypedFieldCommitsIt) {
  auto window = appkit::NSWindow::make({0, 0, 300, 200});
  window->setContentView(menu->view());
  auto start = cell->startTextField();
  // Text goes in through the field editor and focus then leaves the field, with no action sent;
  // 0.72 must still commit, rounded to 0.7.
  window->makeFirstResponder(start);
  ASSERT_TRUE(start->currentEditor());
  start->currentEditor()->selectAll();
  start->currentEditor()->insertText("0.72");
  window->makeFirstResponder(nullptr);
  EXPECT_FLOAT_EQ(keyframe->delay, 0.7f);
  EXPECT_EQ(start->stringValue(), "0.70");
  EXPECT_EQ(log, (std::vector<std::string>{"keyframe", "timeline"}));
}

TEST_F(KeyframePopoverTest, PickingACurveSetsItsPointsAndPostsOnce) {
  keyframe->cubicBezier = ".1;.2;.3;.4";
  keyframe->setCurve("custom");
  // A custom curve has no popup item: the first item, "ease-in", is selected, while the model
  // keeps "custom" and its points and nothing is posted.
  cell->updateFromModel();
  EXPECT_EQ(cell->curvePopup()->titleOfSelectedItem(), "ease-in");
  EXPECT_EQ(keyframe->curve(), "custom");
  EXPECT_EQ(keyframe->cubicBezier, ".1;.2;.3;.4");
  EXPECT_TRUE(log.empty());

  // Index 3 is "linear"; picking it sets the points to 0;0;1;1 and posts for the keyframe only,
  // unlike typed times, which also post for the timeline.
  cell->curvePopup()->selectItemAtIndexAndSendAction(3);
  EXPECT_EQ(keyframe->curve(), "linear");
  EXPECT_EQ(keyframe->cubicBezier, "0;0;1;1");
  EXPECT_EQ(cell->curvePopup()->titleOfSelectedItem(), "linear");
  EXPECT_EQ(log, (std::vector<std::string>{"keyframe"}));
}

TEST_F(KeyframePopoverTest, ControllerComesBackAfterTheRegistryWasCleared) {
  // With the nib registry emptied, createFromNib must still build a menu whose cell fills from the
  // model.
  appkit::NSNib::resetRegistry();
  auto again = TDAnimationMenu::createFromNib();
  ASSERT_TRUE(again);
  again->setAnimation(keyframe, timeline, std::nullopt);
  ASSERT_TRUE(again->cell);
  EXPECT_EQ(again->cell->durationTextField()->stringValue(), "1.25");
}

TEST_F(KeyframePopoverTest, ShownAsATransientPopoverBesideTheBar) {
  auto window = appkit::NSWindow::make({0, 0, 600, 400});
  auto presenter = std::make_shared<appkit::NSViewController>();
  window->setContentView(presenter->view());
  auto bar = std::make_shared<appkit::NSView>(gfx::Rect{100, 100, 60, 20});
  presenter->view()->addSubview(bar);
  // Anchored on the bar's bounds at its right edge (MaxX), closing on outside clicks.
  presenter->presentViewController(menu, bar->bounds(), bar, appkit::NSRectEdge::MaxX,
                                   appkit::NSPopoverBehavior::Transient);
  auto shown = appkit::NSPopover::shownPopovers();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->contentViewController(), menu);
  EXPECT_EQ(shown[0]->behavior(), appkit::NSPopoverBehavior::Transient);
  EXPECT_EQ(shown[0]->preferredEdge(), appkit::NSRectEdge::MaxX);
  EXPECT_EQ(shown[0]->positioningView(), bar);
  // The popover takes a nonzero size from its content.
  EXPECT_FALSE(shown[0]->contentSize().isEmpty());
  // Dismissing the controller removes its popover from the shown list.
  presenter->dismissViewController(menu);
  EXPECT_TRUE(appkit::NSPopover::shownPopovers().empty());
}

}  // namespace
}  // namespace zelto
