/*
 * Drives the stack section of the shown panel through its own controls and checks the settings
 * stored on the selected stacks, the layout that follows, the recorded events and the undo steps.
 * The fixture's stackOf builds a stack group of two rectangles, on the 1000-wide artboard or under
 * a given parent, with a type, spacing and alignment. The tests then select it, so the panel reads
 * those values back into its segments, checkboxes and spacing field. Clicks and typed text go
 * through the same controls a user touches. The panel's header handlers and
 * chooseNameForStackGroup are also called directly.
 */
#include "plugin/panel/stack_panel.h"

#include "platform/appkit/nib.h"
#include "platform/appkit/window.h"
#include "platform/foundation/string_object.h"
#include "plugin/panel/shortcuts.h"
#include "plugin/host/host_access.h"
#include "plugin/ui/theme.h"
#include "platform/sketch/layer.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/stack_settings.h"
#include "plugin/model/constraint.h"
#include "plugin/model/view_constraints.h"
#include "tests/plugin/layout/layout_fixture.h"
#include "tests/plugin/panel/panel_fixture.h"

namespace zelto::test {
namespace {

using Group = sketch::MSLayerGroup;
using S = TDModelViewConstraints;

class StackPanelTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    panel = shownPanel()->outlets().stackPanel;
    board = artboardOfWidth(1000);
  }
  // A stack of two 40 × 20 rectangles, laid out with these settings.
  std::shared_ptr<Group> stackOf(const std::string& name, int type, float spacing, int align,
                                 const std::shared_ptr<Group>& parent = nullptr) {
    // With no parent given, the stack goes straight onto the artboard.
    auto group = add<Group>(parent ? parent : board, name, {10, 10, 100, 100});
    add<sketch::MSRectangleShape>(group, "One", {0, 0, 40, 20});
    add<sketch::MSRectangleShape>(group, "Two", {0, 30, 40, 20});
    // The group is marked as a stack before its type, spacing and alignment are set; the tests
    // then read these back through the panel.
    tp_setAsStackGroup(group);
    setTp_stackGroupType(group, type);
    setTp_stackGroupSpacing(group, spacing);
    setTp_stackGroupAlign(group, align);
    return group;
  }
  // Types into the spacing field and ends editing, as a user does.
  void typeSpacing(const std::string& text) {
    auto field = panel->spacingTextField;
    auto window = field->window();
    ASSERT_TRUE(window);
    window->makeFirstResponder(field);
    auto editor = window->fieldEditor(false);
    // Selecting all makes the typed text replace the field's old value instead of being added to
    // it.
    editor->selectAll();
    editor->insertText(text);
    // Clearing the first responder ends the edit, and the spacing test expects the stored value
    // only after that.
    window->makeFirstResponder(nullptr);
  }
  std::shared_ptr<TPStackPanel> panel;
  std::shared_ptr<Group> board;
};

// Every control of the stack section shows its whole title and stays inside
// the section.
TEST_F(StackPanelTest, ControlsTakeTheWidthTheirTitlesNeed) {
  // Controls are found as the siblings of the collapsing checkbox, so the check covers everything
  // in its content view.
  auto content = panel->collapsingCheckbox->superview();
  ASSERT_TRUE(content);
  for (const auto& view : content->subviews()) {
    auto button = std::dynamic_pointer_cast<appkit::NSButton>(view);
    // Buttons with no title have no title width to compare against.
    if (!button || button->title().empty()) continue;
    // A frame at least as wide as the intrinsic size means the title is not clipped.
    EXPECT_GE(button->frame().width, button->intrinsicContentSize().width) << button->title();
    EXPECT_LE(button->frame().maxX(), content->bounds().width) << button->title();
  }
  // The segments and the spacing field stay inside the panel too.
  for (const auto& view : content->subviews()) EXPECT_LE(view->frame().maxX(), content->bounds().width) << view->identifier();
}

TEST_F(StackPanelTest, AlignmentSegmentsShowAndStoreTheCodesOfTheStacksDirection) {
  struct Case {
    int type, align;
    long shown, pressed;
    int stored;
  };
  // Each case reads: a stack of this type with this stored align shows segment `shown`, and
  // clicking segment `pressed` stores `stored`. The same segment stores different codes per type:
  // pressing 0 stores 2 on type 0 but 5 on type 1. Align 5 on type 0 and aligns 2 and 9 on type 1
  // all show segment 0.
  for (const Case& c : {Case{0, 5, 0, 1, 0}, Case{0, 0, 1, 0, 2}, Case{0, 1, 2, 3, 3}, Case{1, 3, 3, 0, 5},
                        Case{1, 2, 0, 3, 4}, Case{1, 9, 0, 2, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.type << "/" << c.align);
    auto stack = stackOf("Stack", c.type, 8, c.align);
    select({stack});
    EXPECT_EQ(panel->alignmentSegmented->selectedSegment(), c.shown);
    panel->alignmentSegmented->clickSegment(c.pressed);
    EXPECT_EQ(tp_stackGroupAlign(stack), c.stored);
    EXPECT_EQ(panel->alignmentSegmented->selectedSegment(), c.pressed);
    // Changing the alignment must leave the stack's type as it was.
    EXPECT_EQ(tp_stackGroupType(stack), c.type);
  }
  // Only the last event is checked, after all six clicks.
  EXPECT_EQ(events().back(), "Layout.Stack.Align-selected");
}

TEST_F(StackPanelTest, DifferingSpacingsShowMultiUntilANumberIsTyped) {
  auto a = stackOf("A", 0, 8, 0);
  auto b = stackOf("B", 0, 12, 0);
  select({a, b});
  // An empty value with the "Multi" placeholder is how the field shows spacings that differ.
  EXPECT_EQ(panel->spacingTextField->stringValue(), "");
  EXPECT_EQ(panel->spacingTextField->placeholderString(), "Multi");
  EXPECT_TRUE(panel->alignmentSegmented->isEnabled());

  // Another control's change leaves the differing spacings alone.
  panel->collapsingCheckbox->setState(0);
  // The state is forced off first so the click turns it on and the panel applies the change to
  // both stacks; their spacings must come through untouched.
  panel->collapsingCheckbox->performClick(nullptr);
  EXPECT_EQ(tp_stackGroupSpacing(a), 8);
  EXPECT_EQ(tp_stackGroupSpacing(b), 12);

  typeSpacing("10");
  for (const auto& stack : {a, b}) {
    EXPECT_EQ(tp_stackGroupSpacing(stack), 10);
    const auto& kids = stack->layers();
    // The gap is the second child's top minus the first child's bottom edge, so 10 shows each
    // stack was laid out again with the typed spacing.
    EXPECT_EQ(kids[1]->frame().y - kids[0]->frame().maxY(), 10) << stack->name();  // laid out again
  }
  // Once both stacks agree, the placeholder goes back to "0".
  EXPECT_EQ(panel->spacingTextField->placeholderString(), "0");
}

TEST_F(StackPanelTest, MixedSettingsLeaveControlsUnselectedAndChecksMixed) {
  auto a = stackOf("A", 0, 8, 0);
  auto b = stackOf("B", 1, 8, 0);
  setTp_stackGroupIsCollapsing(b, false);
  select({a, b});
  // -1 means no segment is selected.
  EXPECT_EQ(panel->typeSegmented->selectedSegment(), -1);
  // Both stacks store align 0, yet no alignment segment is selected, because their types differ.
  EXPECT_EQ(panel->alignmentSegmented->selectedSegment(), -1);
  EXPECT_EQ(panel->collapsingCheckbox->state(), appkit::NSControlStateValueMixed);
  EXPECT_TRUE(panel->resizeSymbolCheckbox->isHidden());
  // Both spacings are 8, so the field shows the shared value.
  EXPECT_EQ(panel->spacingTextField->floatValue(), 8);

  // Anything but stacks: controls off, only creation offered.
  auto loose = add<sketch::MSRectangleShape>(board, "Loose", {0, 0, 10, 10});
  // A stack together with a non-stack counts as "anything but stacks".
  select({a, loose});
  EXPECT_FALSE(panel->alignmentSegmented->isEnabled());
  EXPECT_FALSE(panel->header->addButtonWithGroup()->isHidden());
  EXPECT_TRUE(panel->header->addButton()->isHidden());
}

// Each segment's picture: white on the selected segment and in the dark
// theme, dark otherwise; the alignment pictures follow the stack's direction.
TEST_F(StackPanelTest, SegmentImagesFollowTheSelectionDirectionAndTheme) {
  struct Case {
    const char* name;
    int theme;
    int type;  // -1: two stacks of different directions
    std::vector<std::string> direction, alignment;
  };
  // Each case lists the picture names per segment, direction segments first and then alignment.
  // With two types selected, both direction pictures are white and the alignment set is the type-0
  // one with none white. In the dark theme every picture is white.
  const std::vector<Case> cases = {
      {"vertical, centred", 0, 0, {"panel_layout_stack_vertical_w", "panel_layout_stack_horizontal_b"},
       {"stack_v_left_b", "stack_v_center_w", "stack_v_spread_b", "stack_v_right_b"}},
      {"horizontal, centred", 0, 1, {"panel_layout_stack_vertical_b", "panel_layout_stack_horizontal_w"},
       {"stack_h_top_b", "stack_h_center_w", "stack_h_spread_b", "stack_h_bottom_b"}},
      {"mixed directions", 0, -1, {"panel_layout_stack_vertical_w", "panel_layout_stack_horizontal_w"},
       {"stack_v_left_b", "stack_v_center_b", "stack_v_spread_b", "stack_v_right_b"}},
      {"dark theme", 1, 1, {"panel_layout_stack_vertical_w", "panel_layout_stack_horizontal_w"},
       {"stack_h_top_w", "stack_h_center_w", "stack_h_spread_w", "stack_h_bottom_w"}},
  };
  auto shows = [](const appkit::NSSegmentedControl& control, const std::vector<std::string>& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(names[i]);
      auto expected = TPHostAccess::imageWithName(names[i]);
      ASSERT_TRUE(expected);  // the picture ships with the plug-in
      EXPECT_EQ(control.imageForSegment(static_cast<long>(i)), expected);
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPUITheme::sharedInstance()->setType(c.theme);
    // Type -1 builds the first stack as type 0 and then adds a second stack of type 1.
    auto first = stackOf("A", c.type < 0 ? 0 : c.type, 8, 0);
    std::vector<std::shared_ptr<sketch::MSLayer>> selection{first};
    if (c.type < 0) selection.push_back(stackOf("B", 1, 8, 0));
    select(selection);
    shows(*panel->typeSegmented, c.direction);
    shows(*panel->alignmentSegmented, c.alignment);
  }
  // The theme is a shared instance, so it is reset for the tests that follow.
  TPUITheme::sharedInstance()->setType(0);
}

TEST_F(StackPanelTest, FlippingStashesTheChildrensSizesAndFlippingBackRestoresThem) {
  auto stack = stackOf("Stack", 0, 0, 1);
  const auto& kids = stack->layers();
  // Each child's height is set to multiplier 1 and constant 0, and its width to multiplier 0 and
  // constant 40.
  for (const auto& kid : kids) setTp_constraints(kid, setOf({{&S::height, 1, 0}, {&S::width, 0, 40}}));
  select({stack});
  const gfx::Rect before = kids[0]->frame();

  // Flipping to type 1 turns the height into a disabled fixed size equal to the frame height (20
  // for these rectangles) and stashes the old height entry at index 1.
  panel->typeSegmented->clickSegment(1);
  EXPECT_EQ(tp_stackGroupType(stack), 1);
  EXPECT_LT(kids[0]->frame().x, kids[1]->frame().x);  // order kept along the new axis
  auto flipped = tp_constraints(kids[0]);
  ASSERT_TRUE(flipped->height);
  EXPECT_FALSE(flipped->height->enabled);
  EXPECT_EQ(flipped->height->multiplier, 0);
  EXPECT_EQ(flipped->height->constant, static_cast<float>(before.height));
  const auto stash = tp_stashedVerticalStackSize(kids[0]);
  ASSERT_EQ(stash.size(), 2u);
  ASSERT_TRUE(stash[1]);
  EXPECT_TRUE(stash[1]->enabled);
  EXPECT_EQ(stash[1]->multiplier, 1);

  // Flipping back to type 0 restores the enabled multiplier-1 height from the stash.
  panel->typeSegmented->clickSegment(0);
  auto back = tp_constraints(kids[0]);
  ASSERT_TRUE(back->height);
  EXPECT_TRUE(back->height->enabled);
  EXPECT_EQ(back->height->multiplier, 1);
  EXPECT_EQ(events(), (std::vector<std::string>{"Layout.Stack.Type-selected", "Layout.Stack.Type-selected"}));
}

TEST_F(StackPanelTest, SpreadAndBackRestoresSizesOnlyWithinOneSelection) {
  for (bool reselect : {false, true}) {
    SCOPED_TRACE(reselect);
    // Each round adds a third child 90 wide, so spreading resizes the narrower 40-wide ones.
    auto stack = stackOf("Stack", 0, 0, 0);
    add<sketch::MSRectangleShape>(stack, "Wide", {0, 60, 90, 20});
    select({stack});
    const auto& kids = stack->layers();
    const gfx::Size before = kids[0]->frame().size();
    panel->alignmentSegmented->clickSegment(2);  // spread
    // Segment 2 on a type-0 stack stores align 1.
    ASSERT_EQ(tp_stackGroupAlign(stack), 1);
    ASSERT_NE(kids[0]->frame().size(), before);
    if (reselect) {
      select({});
      select({stack});
      // A new selection clears the sizes saved before stretching, so nothing is left to restore.
      EXPECT_TRUE(panel->sizesBeforeStretchByID().empty());
    }
    panel->alignmentSegmented->clickSegment(1);  // centre
    // Going back to centre restores the first child's size only when the selection stayed the
    // same.
    EXPECT_EQ(kids[0]->frame().size() == before, !reselect);
  }
}

TEST_F(StackPanelTest, NewStacksTakeTheNextFreeNumberBesideTheirSiblings) {
  struct Case {
    std::vector<std::string> siblings;
    const char* name;
  };
  // With no stack siblings the name carries no number. Stack siblings 1, 2 and 4 give 5, so the
  // gap at 3 is not reused. A single stack sibling with an unrelated name still moves the new
  // stack to 2.
  for (const Case& c : {Case{{}, "Stacked Group"},
                        Case{{"Stacked Group", "Stacked Group 2", "Stacked Group 4"}, "Stacked Group 5"},
                        Case{{"Other"}, "Stacked Group 2"}}) {
    SCOPED_TRACE(c.name);
    // A fresh parent per case keeps earlier cases' stacks out of the sibling count.
    auto parent = add<Group>(board, "Parent", {0, 0, 500, 500});
    for (const auto& name : c.siblings) stackOf(name, 0, 0, 0, parent);
    add<sketch::MSRectangleShape>(parent, "Plain", {0, 200, 10, 10});  // not a stack: not counted
    auto group = add<Group>(parent, "New", {0, 300, 10, 10});
    TPStackPanel::chooseNameForStackGroup(group);
    EXPECT_EQ(group->name(), c.name);
  }
}

TEST_F(StackPanelTest, AddingWrapsLooseLayersInANamedStackAsOneUndoStep) {
  std::vector<std::shared_ptr<sketch::MSLayer>> loose;
  for (int i = 0; i < 3; ++i) loose.push_back(add<sketch::MSRectangleShape>(board, "L", {0, i * 30.0, 40, 20}));
  select(loose);
  const auto countBefore = board->layers().size();
  EXPECT_TRUE(oneUndoStep(document, [&] { panel->headerAddPressed(*panel->header); }));
  // Three loose layers replaced by one stack leave two fewer children on the artboard.
  ASSERT_EQ(board->layers().size(), countBefore - 2);
  auto stack = board->layers().back();
  EXPECT_TRUE(tp_isStackGroup(stack));
  EXPECT_EQ(stack->name(), "Stacked Group");
  EXPECT_EQ(tp_layers(stack)->size(), 3u);
  EXPECT_EQ(events(), std::vector<std::string>{"Layout.Stack.Create-Stack.From-layers"});
  // After adding, the new stack is left as the document's selection.
  EXPECT_EQ(document->selectedLayers(), (std::vector<std::shared_ptr<sketch::MSLayer>>{stack}));

  select({stack});
  panel->headerTrashPressed(*panel->header);
  // Trashing removes the stack setting but leaves the group in the document.
  EXPECT_FALSE(tp_isStackGroup(stack));
  EXPECT_EQ(events().back(), "Layout.Stack.Remove");
}

TEST_F(StackPanelTest, AddingWithNothingSelectedChangesNothing) {
  select({});
  const auto countBefore = board->layers().size();
  panel->headerAddPressed(*panel->header);
  EXPECT_EQ(board->layers().size(), countBefore);
  // Nothing selected means no group is made and no event is recorded.
  EXPECT_TRUE(events().empty());
}

TEST_F(StackPanelTest, ShortcutsStackAndUnstackOnlyInTheCurrentWindowsPanel) {
  auto shortcut = [](const char* key) {
    ns::NotificationCenter::defaultCenter().post(kNotificationKeyboardShortCutPressed, ns::StringObject::make(key));
    ns::RunLoop::main().runUntilIdle();
  };
  // An editor outside the document's window ignores them.
  registerStackPopoverNibIfNeeded();
  // A second stack panel, built from the popover nib and given the same selection, sits outside
  // the document's window; if it also acted, the layers would be wrapped twice.
  auto detached = appkit::NSNib::firstObjectOfClass<TPStackPanel>(kStackPopoverNib);
  ASSERT_TRUE(detached);
  std::vector<std::shared_ptr<sketch::MSLayer>> loose;
  for (int i = 0; i < 2; ++i) loose.push_back(add<sketch::MSRectangleShape>(board, "L", {0, i * 30.0, 40, 20}));
  select(loose);
  detached->setSelectedLayers(loose);
  const auto countBefore = board->layers().size();

  // An unrelated shortcut name changes nothing.
  shortcut("com-zeltoapp-shortcut-other");
  EXPECT_EQ(board->layers().size(), countBefore);
  EXPECT_TRUE(oneUndoStep(document, [&] { shortcut("com-zeltoapp-shortcut-stack"); }));
  // Two loose layers become one group, so the count drops by one; a second group would drop it by
  // zero.
  ASSERT_EQ(board->layers().size(), countBefore - 1);  // one group made, not two
  auto stack = board->layers().back();
  EXPECT_TRUE(tp_isStackGroup(stack));
  EXPECT_EQ(loose[0]->parentGroup(), stack);  // wrapped once, not again

  select({stack});
  shortcut("com-zeltoapp-shortcut-unstack");
  EXPECT_FALSE(tp_isStackGroup(stack));
  EXPECT_EQ(events(), (std::vector<std::string>{"Layout.Stack.Create-Stack.From-layers", "Layout.Stack.Remove"}));
}

}  // namespace
}  // namespace zelto::test
