/*
 * Tests the padding editor panel and the padding toolbar button by building groups on an artboard,
 * attaching padding models with pad and reading them back with sidesOf. Values are typed through
 * the window's field editor, so an edit takes the same path as a user's typing. The tests cover
 * how differing values across a selection are shown, how the header toggle cycles the input mode,
 * and how loose layers are wrapped as one undo step. They also cover how new groups are named and
 * how the button reacts to what is selected. PaddingButtonTest adds the button and a 375-wide
 * artboard to the fixture and closes any popover the button left open.
 */
#include "platform/appkit/window.h"
#include "platform/sketch/user_actions.h"
#include "plugin/host/host_views.h"
#include "plugin/layout/padding.h"
#include "plugin/model/view_padding.h"
#include "plugin/panel/padding_button.h"
#include "plugin/panel/padding_panel.h"
#include "tests/plugin/panel/panel_fixture.h"

namespace zelto::test {
namespace {

// Holds the four side values plus the input mode; the tests use modes 1, 2 and 4, which match
// editor->userInput().
struct Sides {
  float top, right, bottom, left;
  int userInputs = 0;
};

class PaddingPanelTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    editor = shownPanel()->outlets().paddingPanel;
  }
  // A group holding a background and one layer inside it.
  std::shared_ptr<sketch::MSLayerGroup> group(const std::string& name, gfx::Rect frame) {
    // The background fills the frame and the content is inset by 8 on each side; a 100x60 frame
    // gives content 84x44 at (8, 8), which the height check in the first test builds on.
    auto g = add<sketch::MSLayerGroup>(artboard, name, frame);
    add<sketch::MSRectangleShape>(g, "Background", {0, 0, frame.width, frame.height});
    add<sketch::MSRectangleShape>(g, "Content", {8, 8, frame.width - 16, frame.height - 16});
    return g;
  }
  // Each call creates a new padding model, copies all five values into it and attaches it to the
  // layer.
  static void pad(const std::shared_ptr<sketch::MSLayer>& layer, Sides s) {
    auto padding = TDModel::create<TDModelViewPadding>();
    padding->top = s.top;
    padding->right = s.right;
    padding->bottom = s.bottom;
    padding->left = s.left;
    padding->userInputs = s.userInputs;
    setTp_padding(layer, padding);
  }
  static Sides sidesOf(const std::shared_ptr<sketch::MSLayer>& layer) {
    auto p = tp_padding(layer);
    // A layer without padding reads as -1 in every field, which no real padding (including 0) can
    // be, so a test can tell unpadded from zero.
    return p ? Sides{p->top, p->right, p->bottom, p->left, p->userInputs} : Sides{-1, -1, -1, -1, -1};
  }
  std::string shown(const std::weak_ptr<TDSuffixTextField>& field) const { return field.lock()->stringValue(); }
  // In AppKit a field only has a current editor while it is being edited, so it is made first
  // responder before the editor is used. Selecting all makes the text replace the old value rather
  // than append to it, and the newline commits it. Running until idle lets the work queued by the
  // commit finish before the test asserts.
  void enter(const std::weak_ptr<TDSuffixTextField>& weak, const std::string& text) {
    auto field = weak.lock();
    document->window()->makeFirstResponder(field);
    field->currentEditor()->selectAll();
    field->currentEditor()->insertText(text);
    field->currentEditor()->doCommandBySelector("insertNewline:");
    ns::RunLoop::main().runUntilIdle();
  }
  std::shared_ptr<TPPaddingPanelHeader> header() const { return editor->header.lock(); }

  std::shared_ptr<TPPaddingPanel> editor;
};

// A has top 8 and B has top 10, so every field that includes the top side is blank. Left, right
// and bottom are 8 on both and stay shown. Entering 12 in the vertical field sets top and bottom
// on both groups and leaves left and right at 8.
TEST_F(PaddingPanelTest, DifferingSidesShowBlankAndAnEditKeepsTheOthers) {
  auto a = group("A", {0, 0, 100, 60});
  auto b = group("B", {0, 100, 100, 60});
  pad(a, {8, 8, 8, 8, 2});
  pad(b, {10, 8, 8, 8, 2});
  select({a, b});
  ASSERT_EQ(editor->userInput(), 2);
  EXPECT_EQ(shown(editor->topInput), "");
  EXPECT_EQ(shown(editor->verticalInput), "");
  EXPECT_EQ(shown(editor->allInput), "");
  EXPECT_EQ(shown(editor->horizontalInput), "8");
  EXPECT_EQ(shown(editor->bottomInput), "8");

  enter(editor->verticalInput, "12");
  for (const auto& g : {a, b}) {
    const Sides s = sidesOf(g);
    EXPECT_EQ(s.top, 12);
    EXPECT_EQ(s.bottom, 12);
    EXPECT_EQ(s.left, 8);
    EXPECT_EQ(s.right, 8);
  }
  // Applied at once: the background grew around the content.
  EXPECT_EQ(a->layers()[0]->frame().height, 44 + 24);
}

// B has no padding at all, so every field is blank, while the mode still comes from A (1).
// Entering 6 in the all field gives B padding and overwrites A's values.
TEST_F(PaddingPanelTest, ALayerWithoutPaddingBlanksEverythingAndAnEditPadsIt) {
  auto a = group("A", {0, 0, 100, 60});
  auto b = group("B", {0, 100, 100, 60});
  pad(a, {4, 4, 4, 4, 1});
  select({a, b});
  for (const auto* input : {&editor->allInput, &editor->topInput, &editor->leftInput, &editor->horizontalInput})
    EXPECT_EQ(shown(*input), "");
  ASSERT_EQ(editor->userInput(), 1);
  enter(editor->allInput, "6");
  EXPECT_EQ(sidesOf(b).left, 6);
  EXPECT_EQ(sidesOf(b).top, 6);
  EXPECT_EQ(sidesOf(a).bottom, 6);
}

// Starting from mode 4, three clicks on the toggle give 1, 2 and then 4 again. Leaving the write
// count unchanged shows that switching the mode alone stores nothing in the document.
TEST_F(PaddingPanelTest, TheModeCyclesBackWithoutStoringAnything) {
  auto a = group("A", {0, 0, 100, 60});
  pad(a, {1, 2, 3, 4, 4});
  select({a});
  ASSERT_EQ(editor->userInput(), 4);
  // Write count before the clicks; it is compared again at the end.
  const auto before = writes.size();
  std::vector<int> modes;
  for (int i = 0; i < 3; ++i) {
    header()->toggleInputsButton()->performClick(nullptr);
    modes.push_back(editor->userInput());
  }
  EXPECT_EQ(modes, (std::vector<int>{1, 2, 4}));
  EXPECT_FALSE(editor->modeContainerFour.lock()->isHidden());
  EXPECT_TRUE(editor->modeContainerSingle.lock()->isHidden());
  EXPECT_EQ(writes.size(), before);
}

// With an empty selection the header shows only the add button, and clicking it explains why
// padding cannot be added instead of adding it.
TEST_F(PaddingPanelTest, NothingSelectedOffersAddAndExplainsWhyItCannot) {
  select({});
  editor->setSelectedLayers({});
  EXPECT_FALSE(header()->addButton()->isHidden());
  EXPECT_TRUE(header()->trashButton()->isHidden());
  EXPECT_TRUE(header()->toggleInputsButton()->isHidden());
  header()->addButton()->performClick(nullptr);
  ASSERT_TRUE(shownPopup());
  EXPECT_EQ(shownPopup()->text(), "Select a layer to add Padding");
}

// The title and body sit loose on the screen next to two groups, one already named Padding Group
// 4. The add-with-group action must wrap them in a new named group with a Background first and
// zero padding, all undone by one undo.
TEST_F(PaddingPanelTest, LooseLayersAreWrappedInANamedPaddedGroupAsOneUndoStep) {
  auto screen = artboardOfWidth(375);
  add<sketch::MSLayerGroup>(screen, "Cards", {0, 300, 10, 10});
  add<sketch::MSLayerGroup>(screen, "Padding Group 4", {0, 400, 10, 10});
  auto title = add<sketch::MSRectangleShape>(screen, "Title", {20, 20, 100, 20});
  auto body = add<sketch::MSRectangleShape>(screen, "Body", {20, 50, 100, 40});
  select({title, body});
  ASSERT_TRUE(editor->canAddPadding());
  EXPECT_TRUE(oneUndoStep(document, [&] { header()->addButtonWithGroup()->performClick(nullptr); }));
  auto made = title->parentGroup();
  ASSERT_NE(made, screen);
  // With a sibling named Padding Group 4 the new group is numbered 5, as in the third case of the
  // naming test below.
  EXPECT_EQ(made->name(), "Padding Group 5");
  EXPECT_EQ(made->layers()[0]->name(), "Background");
  const Sides s = sidesOf(made);
  EXPECT_EQ(s.top, 0);
  EXPECT_EQ(s.left, 0);

  // One undo: the layers back in the screen where they were, the new group
  // and its grey background gone.
  sketch::UserActions(document).undo();
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(title->parentGroup(), screen);
  // Cards and Padding Group 4 were added first and take indices 0 and 1, so the two layers return
  // to 2 and 3.
  EXPECT_EQ(screen->indexOfLayer(*title), 2);
  EXPECT_EQ(screen->indexOfLayer(*body), 3);
  EXPECT_EQ(screen->indexOfLayer(*made), -1);
  // Four means only the two groups and the two layers remain: no wrapping group is left behind.
  EXPECT_EQ(screen->layers().size(), 4u);
  for (const auto& layer : screen->allDescendants()) EXPECT_NE(layer->name(), "Background");
}

// Each case builds a fresh parent holding the listed siblings plus the group being named, and
// checks the name chooseNameForPaddingGroup gives it.
TEST_F(PaddingPanelTest, GroupNamesCountTheGroupsBesideIt) {
  struct Case {
    std::vector<std::string> siblings;
    std::string expected;
  };
  const Case cases[] = {
      {{}, "Padding Group 2"},
      {{"Padding Group 3"}, "Padding Group 4"},
      {{"Padding Group 4", "Other"}, "Padding Group 5"},
  };
  for (const auto& c : cases) {
    auto parent = add<sketch::MSLayerGroup>(artboard, "Parent", {0, 0, 10, 10});
    for (const auto& name : c.siblings) add<sketch::MSLayerGroup>(parent, name);
    auto made = add<sketch::MSLayerGroup>(parent, "Group");
    chooseNameForPaddingGroup(made);
    EXPECT_EQ(made->name(), c.expected) << c.siblings.size();
  }
  // This group has no parent and no siblings, and its name carries no number.
  auto lone = std::make_shared<sketch::MSLayerGroup>();
  chooseNameForPaddingGroup(lone);
  EXPECT_EQ(lone->name(), "Padding Group");
}

class PaddingButtonTest : public PaddingPanelTest {
 protected:
  void SetUp() override {
    PaddingPanelTest::SetUp();
    button = shownPanel()->outlets().paddingButton;
    screen = artboardOfWidth(375);
  }
  void TearDown() override {
    // Shown popovers outlive the test otherwise.
    if (button && button->popover()) button->popover()->close();
    PaddingPanelTest::TearDown();
  }
  // Running until idle after the click lets the selection change and the popover settle before the
  // test looks at them.
  void press() {
    button->performClick(nullptr);
    ns::RunLoop::main().runUntilIdle();
  }
  // False both when the button never created a popover and when it created one that is closed.
  bool popoverShown() const { return button->popover() && button->popover()->isShown(); }
  std::shared_ptr<TPPaddingButton> button;
  std::shared_ptr<sketch::MSArtboardGroup> screen;
};

// The side panel hands the button the selection, so a press acts on it
// instead of opening an empty editor.
TEST_F(PaddingButtonTest, LooseLayersInThePanelAreWrappedAndEditedInOneUndoStep) {
  // Same neighbours as the panel's wrap test, so the expected name is again Padding Group 5.
  add<sketch::MSLayerGroup>(screen, "Cards", {0, 300, 10, 10});
  add<sketch::MSLayerGroup>(screen, "Padding Group 4", {0, 400, 10, 10});
  auto title = add<sketch::MSTextLayer>(screen, "Title", {20, 20, 100, 20});
  auto body = add<sketch::MSTextLayer>(screen, "Body", {20, 50, 100, 40});
  select({title, body});
  ASSERT_TRUE(button);
  EXPECT_TRUE(button->isEnabled());
  std::shared_ptr<sketch::MSLayerGroup> made;
  // One step: an undo puts the texts back and takes the group and its grey
  // background away, and closes the editor whose group is gone.
  EXPECT_TRUE(oneUndoStep(document, [&] {
    press();
    made = title->parentGroup();
    ASSERT_TRUE(popoverShown());
    EXPECT_EQ(button->popover()->contentViewController()->view(), button->popoverView());
    // The new group became the selection, and the editor in the popover follows it.
    EXPECT_EQ(button->popoverView()->currentLayers(), (SectionLayers{made}));
  }));
  ASSERT_NE(made, screen);
  EXPECT_EQ(made, title->parentGroup());
  EXPECT_EQ(made, body->parentGroup());
  EXPECT_EQ(made->name(), "Padding Group 5");
  // Three layers: the new Background plus the two texts.
  ASSERT_EQ(made->layers().size(), 3u);
  EXPECT_EQ(made->layers()[0]->name(), "Background");
  const Sides s = sidesOf(made);
  EXPECT_EQ(s.left, 0);
  EXPECT_EQ(s.bottom, 0);
  // Once the padded group itself is selected, the tooltip switches to editing.
  select({made});
  EXPECT_EQ(button->toolTip(), "Edit Group Padding");
}

// The padding is measured only when the group has a layer covering its whole frame. Filled has
// content at (10, 6, 70, 40) in a 100x60 frame, giving left 10, top 6, right 100 - 80 = 20 and
// bottom 60 - 46 = 14. Loose has no such layer, so it gets no padding, yet the popover still
// opens.
TEST_F(PaddingButtonTest, AGroupIsMeasuredOnlyWhenItsBackgroundFillsIt) {
  auto filled = add<sketch::MSLayerGroup>(screen, "Filled", {0, 0, 100, 60});
  add<sketch::MSRectangleShape>(filled, "Background", {0, 0, 100, 60});
  add<sketch::MSRectangleShape>(filled, "Content", {10, 6, 70, 40});
  auto loose = add<sketch::MSLayerGroup>(screen, "Loose", {0, 100, 100, 60});
  add<sketch::MSRectangleShape>(loose, "Small", {0, 0, 50, 30});
  add<sketch::MSRectangleShape>(loose, "Content", {10, 6, 90, 54});
  select({filled});
  press();
  const Sides s = sidesOf(filled);
  EXPECT_EQ(s.left, 10);
  EXPECT_EQ(s.top, 6);
  EXPECT_EQ(s.right, 20);
  EXPECT_EQ(s.bottom, 14);
  EXPECT_TRUE(popoverShown());

  select({loose});
  press();
  EXPECT_FALSE(tp_padding(loose));
  EXPECT_TRUE(popoverShown());
}

// Pressing with a layer inside a padded group moves the selection up to that group before the
// editor opens.
TEST_F(PaddingButtonTest, ALayerInsideAPaddedGroupSelectsTheGroup) {
  auto g = add<sketch::MSLayerGroup>(screen, "Card", {0, 0, 100, 60});
  add<sketch::MSRectangleShape>(g, "Background", {0, 0, 100, 60});
  auto inner = add<sketch::MSRectangleShape>(g, "Content", {8, 8, 84, 44});
  pad(g, {8, 8, 8, 8, 2});
  select({inner});
  press();
  EXPECT_EQ(document->selectedLayers(), (std::vector<std::shared_ptr<sketch::MSLayer>>{g}));
  EXPECT_TRUE(popoverShown());
}

// Layers under different parents are neither wrapped nor edited, and no popover opens. An empty
// selection disables the button and shows the add tooltip.
TEST_F(PaddingButtonTest, LayersOfDifferentParentsDoNothingAndNoSelectionDisablesIt) {
  auto g = add<sketch::MSLayerGroup>(screen, "Card", {0, 0, 100, 60});
  auto inner = add<sketch::MSRectangleShape>(g, "Inner", {0, 0, 10, 10});
  auto outer = add<sketch::MSRectangleShape>(screen, "Outer", {0, 100, 10, 10});
  select({inner, outer});
  press();
  EXPECT_EQ(inner->parentGroup(), g);
  EXPECT_EQ(outer->parentGroup(), screen);
  EXPECT_FALSE(popoverShown());

  select({});
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(button->toolTip(), "Add Padding to Group");
}

}  // namespace
}  // namespace zelto::test

namespace zelto::test {
namespace {

// In each mode the side labels read as labels (no field box) as wide as
// their text, and every field fits the panel beside them.
TEST_F(PaddingPanelTest, TheSideLabelsAreLabelsAndTheRowFitsThePanel) {
  // Each of the seven labels is checked against the other views in its row.
  ASSERT_EQ(editor->labels.size(), 7u);
  for (const auto& weak : editor->labels) {
    auto label = weak.lock();
    ASSERT_TRUE(label);
    EXPECT_FALSE(label->isBezeled() || label->isEditable() || label->drawsBackground()) << label->stringValue();
    EXPECT_GE(label->frame().width, label->intrinsicContentSize().width) << label->stringValue();
    const auto row = label->superview();
    for (const auto& view : row->subviews()) {
      EXPECT_LE(view->frame().maxX(), row->bounds().maxX()) << view->identifier();
      // Every other view must lie wholly right or wholly left of the label, so no field overlaps a
      // label horizontally.
      if (view != label) EXPECT_TRUE(view->frame().x >= label->frame().maxX() || view->frame().maxX() <= label->frame().x);
    }
  }
}

}  // namespace
}  // namespace zelto::test
