// The timeline editor: its ruler, lists and tip, garbage timelines, row
// selection from the canvas and from bars, the keyframe popover, delete,
// the canvas refresh, scroll sync and previews on the virtual clock.
#include "plugin/timeline/script_animation_vc.h"

#include <gtest/gtest.h>

#include "platform/appkit/control.h"
#include "platform/appkit/popover.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/text_field.h"
#include "plugin/ui/td_collection.h"
#include "plugin/ui/view_utils.h"
#include "tests/plugin/timeline/script_animation_vc_fixture.h"

namespace zelto {
namespace {

using ScriptAnimationVCTest = ScriptAnimationVCFixture;

TEST_F(ScriptAnimationVCTest, TheRulerHas400LabelsOverATimeArea12001Wide) {
  // Labels sit 30 points apart from x 1, so the last is at 1 + 30 × 399 = 11971; the container's
  // 12001 is 1 + 30 × 400, one step past it.
  const auto& notes = editor->timeBarNotes();
  ASSERT_EQ(notes.size(), 400u);
  EXPECT_EQ(notes[0]->frame().x, 1);
  EXPECT_EQ(notes[399]->frame().x, 1 + 30 * 399);
  EXPECT_EQ(notes[399]->frame().y, 0);
  EXPECT_EQ(notes[399]->superview(), editor->timeBar.lock());
  EXPECT_EQ(editor->timelinesContainer.lock()->frame().width, 12001);
  EXPECT_EQ(editor->timelinesContainerScrollView.lock()->documentView(), editor->timelinesContainer.lock());
  EXPECT_FALSE(editor->timeBar.lock()->enabled) << "the ruler is passive";
}

TEST_F(ScriptAnimationVCTest, TheRulerLabelsAreMadeOncePerProcessAndReparented) {
  auto first = editor->timeBarNotes();
  // Destroying the editor returns its labels to a process-wide pool that keeps them as one set,
  // hence a size of 1, not 400.
  editor.reset();
  ASSERT_EQ(TPScriptAnimationVC::reusableTimeBarNotes().size(), 1u);
  auto second = makeEditor();
  // The next editor takes that set back, moves the labels under its own ruler and leaves the pool
  // empty.
  EXPECT_EQ(second->timeBarNotes(), first) << "the same labels, not new ones";
  EXPECT_EQ(first.back()->superview(), second->timeBar.lock());
  EXPECT_TRUE(TPScriptAnimationVC::reusableTimeBarNotes().empty());
}

TEST_F(ScriptAnimationVCTest, ATransitionWithoutTimelinesShowsTheTipForItsMode) {
  struct Case {
    std::int32_t mode;
    bool componentText;
  } cases[] = {{TDWindowContext::kKeyframeMode, false}, {TDWindowContext::kComponentMode, true}};
  for (const auto& c : cases) {
    // The mode is set before each editor is made; keyframe mode must show a tip other than
    // kComponentTip.
    context->mode = c.mode;
    auto empty = TDModel::create<TDModelActionScriptAnimation>();
    auto other = makeEditor(empty);
    auto tip = other->emptyAnimationTip.lock();
    EXPECT_FALSE(tip->isHidden()) << c.mode;
    EXPECT_EQ(tip->stringValue() == TPScriptAnimationVC::kComponentTip, c.componentText) << c.mode;
    EXPECT_EQ(rowCount(*other), 0);
    EXPECT_EQ(other->viewNamesCollection()->collectionView()->numberOfItemsInSection(0), 0);
  }
  // The fixture's editor has three rows, so its tip stays hidden.
  EXPECT_TRUE(editor->emptyAnimationTip.lock()->isHidden()) << "rows hide it";
  EXPECT_EQ(rowCount(*editor), 3);
}

TEST_F(ScriptAnimationVCTest, EachRowAndNameShowsItsTimeline) {
  // Only the label, at index 1, is selected.
  editor->setSelectedTimelines({timeline("this;label")});
  auto rows = editor->timelinesCollection()->collectionView();
  auto names = editor->viewNamesCollection()->collectionView();
  const char* targets[] = {"this;button", "this;label", "this;card2"};
  for (long i = 0; i < 3; ++i) {
    auto row = std::dynamic_pointer_cast<TDAnimationViewTimelineCell>(rows->itemAtIndexPath({0, i})->view());
    auto name = std::dynamic_pointer_cast<TDAnimationViewTitleCell>(names->itemAtIndexPath({0, i})->view());
    ASSERT_TRUE(row && name) << i;
    EXPECT_EQ(row->timeline(), timeline(targets[i]));
    EXPECT_EQ(row->action(), transition);
    // 150 points per second matches the ruler's 30 points per 0.2 s label.
    EXPECT_EQ(row->pixelsPerSecondRatio(), 150);
    EXPECT_EQ(row->timeStartOffset(), 17);
    EXPECT_EQ(row->selected(), i == 1);
    EXPECT_EQ(row->frame().height, 20);
    EXPECT_EQ(name->timeline.lock(), timeline(targets[i]));
    // Each name shows the card's model at its timeline's target path.
    EXPECT_EQ(name->presentedModel(), card->modelWithRelativePath(targets[i]));
  }
}

TEST_F(ScriptAnimationVCTest, RowsAreStripedWhateverTheirSelection) {
  editor->setSelectedTimelines({timeline("this;label")});
  auto list = editor->timelinesCollection()->collectionView();
  for (long i = 0; i < 3; ++i) {
    auto item = list->itemAtIndexPath({0, i});
    ASSERT_TRUE(item);
    // Odd rows take cellBg and even rows cellAlternateBg; row 1 is the selected one and keeps its
    // stripe.
    auto stripe = i % 2 == 1 ? TPScriptAnimationVC::cellBg() : TPScriptAnimationVC::cellAlternateBg();
    EXPECT_EQ(tdBackgroundColor(*item->view())->CGColor(), stripe->CGColor()) << i;
  }
  EXPECT_EQ(editor->actionNameLabel.lock()->stringValue(), "Transition");
}

TEST_F(ScriptAnimationVCTest, BindingRemovesTimelinesOfDeletedViewsOrWithoutKeyframesAndPostsOnce) {
  Posts clean(transition);
  // Rebinding a transition with nothing to drop posts nothing.
  editor->setScriptAnimation(transition);
  EXPECT_EQ(clean.count, 0) << "nothing to drop";

  auto dirty = TDModel::create<TDModelActionScriptAnimation>();
  addTimeline(dirty, "this;button", {{0, 1}});
  addTimeline(dirty, "this;gone", {{0, 1}});
  // Next to a timeline whose target "this;gone" names no view, this makes a label timeline with no
  // keyframe.
  dirty->timeLineForModelWithRelativePath("this;label");  // no keyframe
  // The dirty action joins the card before it is bound.
  card->actions.push_back(dirty);
  Posts posted(dirty);
  editor->setScriptAnimation(dirty);
  ASSERT_EQ(dirty->timelines.size(), 1u);
  EXPECT_EQ(dirty->timelines[0]->target(), "this;button");
  // Two timelines are dropped, yet the binding posts once.
  EXPECT_EQ(posted.count, 1);
  EXPECT_EQ(rowCount(*editor), 1);
}

TEST_F(ScriptAnimationVCTest, DeletingAnAnimatedViewRemovesItsRowAndAnUnrelatedOneChangesNothing) {
  auto icon = card->modelWithRelativePath("icon");
  Posts posted(transition);
  card->removeSubview(icon);
  // The model loses the view and then posts its deletion; the icon has no timeline, so rows and
  // posts stay as they were.
  icon->postViewDeletedNotification();
  EXPECT_EQ(posted.count, 0);
  EXPECT_EQ(rowCount(*editor), 3);

  auto label = card->modelWithRelativePath("label");
  card->removeSubview(label);
  label->postViewDeletedNotification();
  // The label's timeline goes with one post, and both lists shrink to two rows.
  EXPECT_EQ(posted.count, 1);
  EXPECT_EQ(transition->timelines.size(), 2u);
  EXPECT_EQ(rowCount(*editor), 2);
  EXPECT_EQ(editor->viewNamesCollection()->collectionView()->numberOfItemsInSection(0), 2);
}

TEST_F(ScriptAnimationVCTest, CanvasSelectionSelectsTheRowsOfTheSelectedViews) {
  owner->selections.clear();
  // Views are selected in the order label, icon, button.
  context->setSelectedViews({liveOf(card->modelWithRelativePath("label")), liveOf(card->modelWithRelativePath("icon")),
                             liveOf(card->modelWithRelativePath("button"))});
  ASSERT_TRUE(editor->selectedTimelines());
  EXPECT_EQ(*editor->selectedTimelines(), (std::vector<TDModelAnimationTimelinePtr>{
                                              timeline("this;label"), timeline("this;button")}))
      << "the icon has no timeline";
  // The selected animations are the first keyframes of the selected rows.
  EXPECT_EQ(*editor->selectedAnimations(), (TDModelAnimationSet{keyframe("this;label"), keyframe("this;button")}));
  ASSERT_EQ(owner->selections.size(), 2u);
  EXPECT_TRUE(owner->selections[0].empty()) << "the owner first hears of no selection";
  EXPECT_EQ(owner->selections[1].size(), 2u);
}

TEST_F(ScriptAnimationVCTest, ShiftClicksToggleRowsAndPlainClicksReplaceTheSelection) {
  struct Case {
    const char* name;
    std::vector<const char*> before;  // "-" : never selected
    const char* clicked;
    bool shift;
    std::vector<const char*> after;
  } cases[] = {
      {"shift before any selection", {"-"}, "this;button", true, {"this;button"}},
      {"shift adds", {"this;label"}, "this;button", true, {"this;label", "this;button"}},
      {"shift on a selected row drops it", {"this;label", "this;button"}, "this;label", true, {"this;button"}},
      {"plain click replaces", {"this;label", "this;button"}, "this;card2", false, {"this;card2"}},
  };
  for (const auto& c : cases) {
    // A fresh editor per case; "-" skips setSelectedTimelines, so that editor has never had a
    // selection.
    auto fresh = makeEditor();
    if (std::string(c.before[0]) != "-") {
      std::vector<TDModelAnimationTimelinePtr> set;
      for (const char* t : c.before) set.push_back(timeline(t));
      fresh->setSelectedTimelines(set);
    }
    holdShift(c.shift);
    auto cell = std::make_shared<TDAnimationViewTimelineCell>();
    cell->setTimeline(timeline(c.clicked));
    // A bare cell carrying the clicked timeline stands in for the row, with no bar.
    fresh->timelineCellDidSelectAnimation(*cell, keyframe(c.clicked), nullptr);
    // Shift is released so the next case starts without it.
    holdShift(false);
    std::vector<TDModelAnimationTimelinePtr> expected;
    for (const char* t : c.after) expected.push_back(timeline(t));
    ASSERT_TRUE(fresh->selectedTimelines()) << c.name;
    EXPECT_EQ(*fresh->selectedTimelines(), expected) << c.name;
  }
}

TEST_F(ScriptAnimationVCTest, ABarMovesAloneUnlessItIsOneOfSeveralSelectedKeyframes) {
  auto cell = std::make_shared<TDAnimationViewTimelineCell>();
  auto bar = std::make_shared<TDTimelineCellDraggableAnimation>();
  bar->animation = keyframe("this;button");
  // A null answer means the bar moves alone: here with nothing selected, one row selected, and the
  // bar's keyframe outside the selection.
  EXPECT_FALSE(editor->timelineCellAnimationsToApplyDraggingOf(*cell, bar)) << "nothing selected";
  editor->setSelectedTimelines({timeline("this;button")});
  EXPECT_FALSE(editor->timelineCellAnimationsToApplyDraggingOf(*cell, bar)) << "one row selected";
  editor->setSelectedTimelines({timeline("this;label"), timeline("this;card2")});
  EXPECT_FALSE(editor->timelineCellAnimationsToApplyDraggingOf(*cell, bar)) << "not a selected keyframe";
}

TEST_F(ScriptAnimationVCTest, ARightClickOpensTheKeyframePopoverAndASecondClosesIt) {
  editor->setSelectedTimelines({timeline("this;label")});
  // The cell and its bar at x 12 go into the editor's view, so the popover has a positioning view
  // in the window.
  auto cell = std::make_shared<TDAnimationViewTimelineCell>(gfx::Rect{0, 0, 300, 20});
  cell->setTimeline(timeline("this;button"));
  auto bar = std::make_shared<TDTimelineCellDraggableAnimation>(gfx::Rect{12, 0, 11, 20});
  bar->animation = keyframe("this;button");
  cell->addSubview(bar);
  editor->view()->addSubview(cell);

  editor->timelineCellDidSelectMenuForDraggable(*cell, bar);
  auto menu = editor->animationMenu();
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->presentingViewController(), editor);
  auto shown = appkit::NSPopover::shownPopovers();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->positioningView(), bar);
  EXPECT_EQ(shown[0]->positioningRect(), bar->bounds());
  EXPECT_EQ(shown[0]->preferredEdge(), appkit::NSRectEdge::MaxX);
  EXPECT_EQ(shown[0]->behavior(), appkit::NSPopoverBehavior::Transient);
  // Opening the menu leaves the row selection untouched.
  EXPECT_EQ(*editor->selectedTimelines(), (std::vector<TDModelAnimationTimelinePtr>{timeline("this;label")}))
      << "the selection stays";

  // The same request while the popover shows closes it.
  editor->timelineCellDidSelectMenuForDraggable(*cell, bar);
  EXPECT_FALSE(editor->animationMenu());
  EXPECT_TRUE(appkit::NSPopover::shownPopovers().empty()) << "closed, and none opened";
}

TEST_F(ScriptAnimationVCTest, DeleteRemovesTheSelectedRowsWithBreadcrumbs) {
  // With nothing selected, delete changes nothing.
  editor->deleteButtonPressed();
  EXPECT_EQ(transition->timelines.size(), 3u) << "nothing selected, nothing happens";

  auto label = timeline("this;label"), button = timeline("this;button");
  editor->setSelectedTimelines({label, button});
  owner->selections.clear();
  Posts posted(transition);
  editor->deleteButtonPressed();
  EXPECT_EQ(transition->timelines, (std::vector<TDModelAnimationTimelinePtr>{timeline("this;card2")}));
  EXPECT_TRUE(label->animations.empty());
  EXPECT_TRUE(editor->selectedTimelines()->empty());
  // The owner hears once per removed row.
  EXPECT_EQ(owner->selections.size(), 2u) << "told after each row";
  // Both removals share a single post.
  EXPECT_EQ(posted.count, 1);
  EXPECT_EQ(rowCount(*editor), 1);
  const auto& lines = TDActionLogger::shared()->actionLogs();
  ASSERT_GE(lines.size(), 3u);
  const char* texts[] = {"Animation VC: Deleting animation after delete pressed",
                         "Animation VC: Deleting timeline after delete pressed",
                         "Animation VC: Deleting timeline after delete pressed"};
  for (std::size_t i = 0; i < 3; ++i) {
    // Only the last three log lines are checked: one animation deletion, then two timeline
    // deletions.
    const auto& line = lines[lines.size() - 3 + i];
    EXPECT_TRUE(line.ends_with(texts[i])) << line;
  }
}

TEST_F(ScriptAnimationVCTest, AfterADropTheCanvasShowsEachTimelineAtZeroSeconds) {
  auto label = card->modelWithRelativePath("label");
  // A negative delay places the label's keyframe before 0 s, so its state, alpha 0.25, is what
  // shows at 0 s.
  keyframe("this;label")->delay = -0.5f;
  keyframe("this;label")->state = rt::Value::dictOf({{"alpha", 0.25}});
  auto cell = std::make_shared<TDAnimationViewTimelineCell>();
  editor->timelineCellDidUpdateTimeline(*cell);
  // Both the model and its live view take the keyframe's alpha.
  EXPECT_FLOAT_EQ(label->alpha, 0.25f);
  EXPECT_DOUBLE_EQ(liveOf(label)->alphaValue(), 0.25);

  keyframe("this;label")->delay = 0;
  editor->timelineCellDidUpdateTimeline(*cell);
  EXPECT_FLOAT_EQ(label->alpha, 1.0f) << "no state before 0 s: the overrides are cleared";
}

TEST_F(ScriptAnimationVCTest, TransitionUpdatesRefreshTheNameUnlessAnUndoApplies) {
  transition->name = "Renamed";
  // While an undo applies, the update is ignored and the label keeps the old name.
  context->isApplyingUndo = true;
  transition->postUpdateNotification();
  EXPECT_EQ(editor->actionNameLabel.lock()->stringValue(), "Transition");
  context->isApplyingUndo = false;
  transition->postUpdateNotification();
  EXPECT_EQ(editor->actionNameLabel.lock()->stringValue(), "Renamed");
}

TEST_F(ScriptAnimationVCTest, TheTwoListsScrollTogetherVertically) {
  // Twenty extra rows make the list taller than its view so it can scroll; rebinding shows them.
  for (int i = 0; i < 20; ++i) addTimeline(transition, "this;button", {{0.1f * float(i), 0.1f}});
  editor->setScriptAnimation(transition);
  auto rows = editor->timelinesCollection()->contentView();
  auto names = editor->viewNamesCollection()->contentView();
  // Scrolling either list moves the other to the same origin.
  rows->scrollToPoint({0, 60});
  EXPECT_EQ(names->bounds().origin(), (gfx::Point{0, 60}));
  names->scrollToPoint({0, 20});
  EXPECT_EQ(rows->bounds().origin(), (gfx::Point{0, 20}));
}

// ---- previews ----

TEST_F(ScriptAnimationVCTest, APreviewStartsAfterItsDelayAndEndsWithItsCompletion) {
  // The owner first hears that no view is selected, then is asked for the non-full-screen preview
  // view.
  press("previewPressed:");
  EXPECT_TRUE(editor->isPlaying());
  EXPECT_EQ(editor->playMode(), 0);
  EXPECT_EQ(titles(), (std::pair<std::string, std::string>{"Stop", "Preview All"}));
  EXPECT_TRUE(context->isPlayingAnimation());
  EXPECT_EQ(owner->heard, (std::vector<std::string>{"view nil NO", "previewView NO"}));
  // Keyframes start 0.4 s after the press.
  EXPECT_FALSE(preview->isPlaying) << "nothing before 0.4 s";
  // At 0.5 s the preview plays; at 2.5 s it has ended, since the last keyframe ends at 0.4 + 1 =
  // 1.4 s.
  ns::RunLoop::main().advance(0.5);
  EXPECT_TRUE(preview->isPlaying);
  ns::RunLoop::main().advance(2);
  EXPECT_FALSE(editor->isPlaying());
  EXPECT_EQ(titles(), (std::pair<std::string, std::string>{"Preview", "Preview All"}));
  EXPECT_FALSE(context->isPlayingAnimation());
  EXPECT_FALSE(preview->playStartTime);
  EXPECT_EQ(owner->heard.back(), "finished");
  EXPECT_EQ(editor->playMode(), 0) << "kept after it stopped";
}

TEST_F(ScriptAnimationVCTest, AStopWithinTheStartDelaySkipsTheStartAndEndsOnce) {
  press("previewPressed:");
  // The stop comes at 0.2 s, inside the 0.4 s start delay.
  ns::RunLoop::main().advance(0.2);
  press("previewPressed:");
  EXPECT_FALSE(editor->isPlaying());
  ns::RunLoop::main().advance(3);
  EXPECT_FALSE(preview->isPlaying) << "the delayed start did not run";
  // Across the stop and the following 3 s, "finished" is heard exactly once.
  EXPECT_EQ(std::count(owner->heard.begin(), owner->heard.end(), "finished"), 1);
}

TEST_F(ScriptAnimationVCTest, ShiftSlowsAButtonPreviewFiveTimesAndTheOwnersToggleNever) {
  holdShift(true);
  press("previewPressed:");
  holdShift(false);
  // Shift held on the preview button slows both the editor and the preview by 5.
  EXPECT_EQ(editor->playFactor(), 5);
  EXPECT_FLOAT_EQ(preview->playFactor, 5);
  editor->stopAnimation();
  holdShift(true);
  // The owner's toggle path with factor 1 ignores shift: the preview stays at 1.
  editor->togglePlayPreviewWithFactor(1, false);
  holdShift(false);
  EXPECT_FLOAT_EQ(preview->playFactor, 1);
}

TEST_F(ScriptAnimationVCTest, PreviewAllWhileOneTransitionPlaysStopsItAndStartsNothing) {
  press("previewPressed:");
  // Preview All while a single preview plays stops it.
  press("previewAllPressed:");
  EXPECT_FALSE(editor->isPlaying());
  EXPECT_EQ(titles(), (std::pair<std::string, std::string>{"Preview", "Preview All"}));
  // Only the first press asked for a preview view; nothing full screen was requested.
  EXPECT_EQ(std::count(owner->heard.begin(), owner->heard.end(), "previewView NO"), 1);
  EXPECT_EQ(std::count(owner->heard.begin(), owner->heard.end(), "previewView YES"), 0);
}

TEST_F(ScriptAnimationVCTest, ALateCompletionOfAStoppedRunDoesNotEndTheNextOne) {
  press("previewPressed:");
  // Every keyframe of the first run started (0.4 s, card2 at 0.6 s): it completes at 1.4 s.
  ns::RunLoop::main().advance(0.7);
  // The first run stops at 0.7 s and the second starts at 1.3 s, so the first run's 1.4 s
  // completion comes while the second is waiting to play.
  press("previewPressed:");
  ns::RunLoop::main().advance(0.6);
  press("previewPressed:");  // the second run plays from 1.7 s until 2.7 s
  // At 1.5 s, past the first run's completion time.
  ns::RunLoop::main().advance(0.2);
  EXPECT_TRUE(editor->isPlaying()) << "the first run's completion was ignored";
  EXPECT_EQ(titles().first, "Stop");
  // At 3.0 s, past the second run's 2.7 s end.
  ns::RunLoop::main().advance(1.5);
  EXPECT_FALSE(editor->isPlaying());
}

TEST_F(ScriptAnimationVCTest, APreviewWithNothingToPlayStaysAtStopUntilStopped) {
  // A view added after the live tree was built: its timeline reaches no live view.
  card->subviews.push_back(modelAt("late", {0, 0, 10, 10}));
  auto unseen = TDModel::create<TDModelActionScriptAnimation>();
  addTimeline(unseen, "this;late", {{0, 0.5f}});
  struct Case {
    const char* name;
    const char* button;
    bool keepTimelines;  // else no transition of the card has one
  } cases[] = {{"one transition reaching no view", "previewPressed:", true},
               {"all, none reaching a view", "previewAllPressed:", true},
               {"all, no timeline at all", "previewAllPressed:", false}};
  for (const auto& c : cases) {
    // The card keeps only `unseen`, so Preview All has just it to play; the last case clears its
    // timelines, which is why it runs last.
    card->actions = {unseen};
    if (!c.keepTimelines) unseen->timelines.clear();
    editor->setScriptAnimation(unseen);
    press(c.button);
    // 3 s is well past any keyframe's end, yet the run stays on Stop and never reports "finished".
    ns::RunLoop::main().advance(3);
    EXPECT_TRUE(editor->isPlaying()) << c.name;
    EXPECT_EQ(std::string(c.button) == "previewPressed:" ? titles().first : titles().second, "Stop") << c.name;
    EXPECT_EQ(owner->heard.back() == "finished", false) << c.name;
    // Pressing the same button again stops it.
    press(c.button);
    EXPECT_FALSE(editor->isPlaying()) << c.name;
  }
}

TEST_F(ScriptAnimationVCTest, PreviewAllLoopsUntilStoppedAndDoneStopsFirst) {
  press("previewAllPressed:");
  // Play mode 1 is Preview All, against 0 for a single preview.
  EXPECT_EQ(editor->playMode(), 1);
  EXPECT_EQ(titles(), (std::pair<std::string, std::string>{"Preview", "Stop"}));
  // The second callback asks for a full-screen preview view.
  EXPECT_EQ(owner->heard[1], "previewView YES");
  // 5 s is past one run's end, so the preview has looped.
  ns::RunLoop::main().advance(5);
  EXPECT_TRUE(editor->isPlaying()) << "loops";
  EXPECT_TRUE(preview->isPlaying);
  // Done stops the preview first: "finished" comes before "done".
  press("donePressed:");
  EXPECT_FALSE(editor->isPlaying());
  ASSERT_GE(owner->heard.size(), 2u);
  EXPECT_EQ(owner->heard[owner->heard.size() - 2], "finished");
  EXPECT_EQ(owner->heard.back(), "done");
}

TEST_F(ScriptAnimationVCTest, ButtonsReachTheOwnerAndLeaveBreadcrumbs) {
  struct Case {
    const char* action;
    const char* heard;
    const char* breadcrumb;
  } cases[] = {{"codePressed:", "code", nullptr},
               {"gifPressed:", "gif", nullptr},
               {"actionBackgroundPressed:", "view nil YES", nullptr},
               {"donePressed:", "done", "-[TPScriptAnimationVC donePressed:]"},
               {"previewPressed:", "previewView NO", "-[TPScriptAnimationVC previewPressed:]"},
               {"previewAllPressed:", "finished", "-[TPScriptAnimationVC previewAllPressed:]"}};
  for (const auto& c : cases) {
    press(c.action);
    EXPECT_EQ(owner->heard.back(), c.heard) << c.action;
    // The breadcrumb must be the latest action log, ending with the method's name.
    if (c.breadcrumb) EXPECT_TRUE(TDActionLogger::shared()->actionLogs().back().ends_with(c.breadcrumb)) << c.action;
  }
}

}  // namespace
}  // namespace zelto
