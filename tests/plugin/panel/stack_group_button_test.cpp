/*
 * Checks the panel's stack-group button when loose layers, a plain group, a padded group or an
 * existing stack is selected. SetUp takes the button from the shown panel's outlets and builds a
 * 1000-wide artboard. TearDown closes any popover still open before the base fixture's teardown.
 * Each press drains the main run loop, so the popover, the stored tree and the recorded events are
 * read only after the button's queued work has run.
 */
#include "plugin/panel/stack_group_button.h"

#include "platform/sketch/layer.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/layout/padding.h"
#include "plugin/layout/stack_settings.h"
#include "plugin/model/view_padding.h"
#include "plugin/panel/stack_panel.h"
#include "tests/plugin/panel/panel_fixture.h"

namespace zelto::test {
namespace {

using Group = sketch::MSLayerGroup;
using Layers = std::vector<std::shared_ptr<sketch::MSLayer>>;

class StackGroupButtonTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    button = shownPanel()->outlets().stackGroupButton;
    ASSERT_TRUE(button);
    board = artboardOfWidth(1000);
  }
  void TearDown() override {
    // Closed before the base teardown so an editor opened by one test is not still up during the
    // next.
    if (button && button->popover()) button->popover()->close();
    PanelTest::TearDown();
  }
  std::shared_ptr<Group> groupOfTwo(const std::string& name) {
    // The group sits at (10, 10), 100 × 100, with two 40 × 20 rectangles at y 0 and y 30.
    auto group = add<Group>(board, name, {10, 10, 100, 100});
    add<sketch::MSRectangleShape>(group, "One", {0, 0, 40, 20});
    add<sketch::MSRectangleShape>(group, "Two", {0, 30, 40, 20});
    return group;
  }
  void press() {
    button->performClick(nullptr);
    // Draining the loop is what lets callers check the popover straight after press().
    ns::RunLoop::main().runUntilIdle();
  }
  std::shared_ptr<TPStackGroupButton> button;
  std::shared_ptr<Group> board;
};

// The panel hands the button the selection; without it the press would
// find nothing selected and do nothing.
TEST_F(StackGroupButtonTest, LooseLayersBecomeOneStackInOneUndoStepWithItsEditorShown) {
  Layers loose;
  // Rectangles at y 0, 30 and 60, one above the next on the artboard.
  for (int i = 0; i < 3; ++i) loose.push_back(add<sketch::MSRectangleShape>(board, "L", {0, i * 30.0, 40, 20}));
  const auto before = board->layers();
  select(loose);
  ASSERT_TRUE(button->isEnabled());

  std::shared_ptr<sketch::MSLayer> stack;
  EXPECT_TRUE(oneUndoStep(document, [&] {
    press();
    // The editor the press opens; the undo closes it with its stack gone.
    stack = board->layers().back();
    ASSERT_TRUE(button->popover() && button->popover()->isShown());
    EXPECT_EQ(button->popoverView()->selectedLayers(), Layers{stack});
    EXPECT_TRUE(button->popoverView()->alignmentSegmented->isEnabled());
  }));
  // The three loose layers become one stack, so the artboard has two fewer children: n + 3 before
  // gives n + 1 after.
  ASSERT_EQ(board->layers().size(), before.size() - 2);
  EXPECT_EQ(board->layers().back(), stack);
  EXPECT_TRUE(tp_isStackGroup(stack));
  EXPECT_EQ(stack->name(), "Stacked Group");
  EXPECT_EQ(tp_layers(stack)->size(), 3u);
  EXPECT_EQ(events(), std::vector<std::string>{"Pressed Create Stack from Layers"});
  // The selection is now a stack, so the tooltip offers its settings instead of creation.
  EXPECT_EQ(button->toolTip(), "Stacked Group Settings");
}

TEST_F(StackGroupButtonTest, AGroupBecomesAStackUnlessPaddedAndAStackOpensItsSettings) {
  struct Case {
    const char* name;
    bool padded, alreadyStack;
    const char* event;  // none for a stack
    bool wrapped;
  };
  // A plain group becomes the stack in place. A padded group is wrapped in a new stack, so its
  // parent stops being the board and the event is the from-layers one. An existing stack records
  // no event.
  for (const Case& c : {Case{"plain", false, false, "Pressed Create Stack from Group", false},
                        Case{"padded", true, false, "Pressed Create Stack from Layers", true},
                        Case{"stack", false, true, nullptr, false}}) {
    SCOPED_TRACE(c.name);
    posts.clear();
    auto group = groupOfTwo(c.name);
    if (c.padded) setTp_padding(group, TDModel::create<TDModelViewPadding>());
    if (c.alreadyStack) tp_setAsStackGroup(group);
    select({group});
    // A group made a stack, or wrapped in a new one, is one undo step; a
    // stack only opens its settings.
    auto pressAndShow = [&] {
      press();
      EXPECT_TRUE(button->popover()->isShown());
    };
    if (c.event) {
      EXPECT_TRUE(oneUndoStep(document, pressAndShow));
    } else {
      // Comparing the stored tree before and after shows the press on a stack wrote nothing to the
      // document.
      const std::string before = storedTree(document);
      pressAndShow();
      EXPECT_EQ(storedTree(document), before);
    }
    EXPECT_EQ(events(), c.event ? std::vector<std::string>{c.event} : std::vector<std::string>{});
    auto parent = group->parentGroup();
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent != board, c.wrapped);
    // When wrapped, the stack is the new parent and not the group that was selected.
    const auto stack = c.wrapped ? std::shared_ptr<sketch::MSLayer>(parent) : group;
    EXPECT_TRUE(tp_isStackGroup(stack));
    // The undo closed the editor; the stack selected again opens it.
    select({stack});
    press();
    ASSERT_TRUE(button->popover()->isShown());

    // Something else selected: the open popover closes.
    select({});
    EXPECT_FALSE(button->popover()->isShown());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), "Create a Stacked Group");
  }
}

}  // namespace
}  // namespace zelto::test
