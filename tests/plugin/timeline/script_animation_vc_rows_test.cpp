// The timeline editor with the rows' own behaviour: the ruler's labels as
// the notes show them, and bars of selected rows moving together.
#include <gtest/gtest.h>

#include "platform/appkit/text_field.h"
#include "tests/plugin/timeline/script_animation_vc_fixture.h"

namespace zelto {
namespace {

using ScriptAnimationVCRows = ScriptAnimationVCFixture;

// The bar of `keyframe` in the row list's item for `timeline`.
std::shared_ptr<TDTimelineCellDraggableAnimation> rowsBarOf(TPScriptAnimationVC& editor,
                                                            const TDModelAnimationTimelinePtr& timeline,
                                                            const TDModelAnimation& keyframe) {
  // Searches visible items only, so a row scrolled out of view yields null.
  for (const auto& item : editor.timelinesCollection()->collectionView()->visibleItems())
    if (auto row = std::dynamic_pointer_cast<TDAnimationViewTimelineCell>(item->view());
        row && row->timeline() == timeline)
      return row->draggableForAnimation(keyframe);
  return nullptr;
}

TEST_F(ScriptAnimationVCRows, TheRulersLabelsRunFrom0To79Point8) {
  const auto& notes = editor->timeBarNotes();
  // Labels are 0.2 s apart, so the last of 400 reads 399 × 0.2 = 79.8.
  ASSERT_EQ(notes.size(), 400u);
  ASSERT_TRUE(notes.front()->noteLabel && notes.back()->noteLabel);
  EXPECT_EQ(notes.front()->noteLabel->stringValue(), "0.0");
  EXPECT_EQ(notes[1]->noteLabel->stringValue(), "0.2");
  EXPECT_EQ(notes.back()->noteLabel->stringValue(), "79.8");
}

TEST_F(ScriptAnimationVCRows, WithTwoRowsSelectedTheFirstBarOfOneDragsTheOther) {
  auto button = timeline("this;button"), label = timeline("this;label");
  editor->setSelectedTimelines({button, label});
  auto dragged = rowsBarOf(*editor, button, *keyframe("this;button"));
  auto partner = rowsBarOf(*editor, label, *keyframe("this;label"));
  ASSERT_TRUE(dragged && partner) << "rows place their bars";
  // A keyframe at delay 0 puts its bar at x 12.
  EXPECT_EQ(dragged->frame().x, 12) << "delay 0";
  // A bare cell is passed; the expected partner comes from the selection: the label row's bar, not
  // the dragged bar itself.
  auto cell = std::make_shared<TDAnimationViewTimelineCell>();
  auto partners = editor->timelineCellAnimationsToApplyDraggingOf(*cell, dragged);
  ASSERT_TRUE(partners);
  EXPECT_EQ(*partners, (std::vector<std::shared_ptr<TDTimelineCellDraggableAnimation>>{partner}));
}

TEST_F(ScriptAnimationVCRows, AClickOnABarWithShiftAddsItsRow) {
  editor->setSelectedTimelines({timeline("this;label")});
  auto bar = rowsBarOf(*editor, timeline("this;button"), *keyframe("this;button"));
  ASSERT_TRUE(bar);
  holdShift(true);
  // The click reaches the editor through the bar's delegate while shift is held.
  if (auto d = bar->delegate()) d->uiViewDidClick(*bar);
  holdShift(false);
  // Shift appends the clicked row after the existing selection.
  EXPECT_EQ(*editor->selectedTimelines(),
            (std::vector<TDModelAnimationTimelinePtr>{timeline("this;label"), timeline("this;button")}));
}

}  // namespace
}  // namespace zelto
