// Preparing a view tree for the web: forms marked from their submit
// buttons, borders moved inside, breakpoint values carried through.
#include <gtest/gtest.h>

#include <set>

#include "plugin/model/decoder.h"
#include "tests/plugin/model/view_test_doubles.h"

namespace zelto::test {
namespace {

// Fixture that installs the shared decoder as the model mapping before every test, since the
// round-trip test decodes a dictionary back into a view.
class ViewBreakpointsTest : public ::testing::Test {
 protected:
  void SetUp() override { TDModel::setMapping(TDModelDecoder::sharedInstance()); }
};

// A view with `submits` submit actions and the given children; every view
// starts flagged as a form, so that clearing shows.
TDModelViewPtr node(const char* id, std::vector<TDModelViewPtr> children = {}, int submits = 0) {
  // Every view gets one non-submit action first, so the marking and counting code must look past
  // actions that are not submits.
  auto view = makeView(id, std::move(children));
  view->isForm = true;
  view->actions.push_back(actionNamed("other"));
  for (int i = 0; i < submits; ++i) view->actions.push_back(TDModel::create<TDModelSubmitAction>());
  return view;
}

// A button is an unnamed-role leaf whose submit count defaults to one; button("x", 2) is still one
// view and counts as one button.
TDModelViewPtr button(const char* id, int submits = 1) { return node(id, {}, submits); }

// Depth-first walk that gathers the IDs of flagged views; it dereferences variableID, so every
// flagged view must carry one, as the node helper's views do.
void collectForms(const TDModelViewPtr& view, std::set<std::string>& out) {
  if (view->isForm) out.insert(*view->variableID);
  for (const auto& child : view->subviews) collectForms(child, out);
}

TEST_F(ViewBreakpointsTest, FormsAreTheOutermostAncestorsHoldingOneSubmitButton) {
  struct Case {
    const char* what;
    TDModelViewPtr screen;
    std::set<std::string> forms;
  };
  // Traced rules: with one button under the screen, the screen is the highest ancestor holding
  // exactly one and is marked. With two buttons in one group, no ancestor holds only one, and the
  // group, their parent, is still marked. In the nested case, inner holds one button and outer
  // holds two, so inner is marked for "one" and outer for "two". Every view starts flagged, so
  // each expected set also proves the others were cleared, buttons included.
  const Case cases[] = {
      {"no submit button", node("screen", {node("group", {node("input")})}), {}},
      {"one button in a group: the screen is the form",
       node("screen", {node("group", {button("send"), node("name"), node("mail")}), node("other")}),
       {"screen"}},
      {"a group per button", node("screen", {node("a", {button("sendA")}), node("b", {button("sendB")})}), {"a", "b"}},
      {"two buttons directly in a group", node("screen", {node("group", {button("one"), button("two")})}), {"group"}},
      {"a button with two submit actions counts once", node("screen", {node("group", {button("send", 2)})}),
       {"screen"}},
      {"a form inside the form of a second button",
       node("screen", {node("outer", {node("inner", {button("one")}), button("two")})}), {"inner", "outer"}},
      {"the receiver as the button has no form", button("screen"), {}},
  };
  for (const auto& c : cases) {
    // Marking starts at the root; a button that is the root has no ancestor, which gives the empty
    // set in the last case.
    c.screen->markFormsAccordingToSubmitButtons();
    std::set<std::string> forms;
    collectForms(c.screen, forms);
    EXPECT_EQ(forms, c.forms) << c.what;
    c.screen->markFormsAccordingToSubmitButtons();  // a second run gives the same flags
    std::set<std::string> again;
    collectForms(c.screen, again);
    EXPECT_EQ(again, c.forms) << c.what;
  }
}

TEST_F(ViewBreakpointsTest, CountingSubmitButtons) {
  // Three submit actions on a single view still make one button, so the answer is false.
  EXPECT_FALSE(button("one", 3)->hasMoreThanOneSubmitButton());
  EXPECT_TRUE(node("g", {button("one"), node("h", {button("two")})})->hasMoreThanOneSubmitButton());
  // The receiver's own submit action counts together with its child's, giving two.
  EXPECT_TRUE(node("g", {button("one")}, 1)->hasMoreThanOneSubmitButton());
  EXPECT_FALSE(node("g", {node("h")})->hasMoreThanOneSubmitButton());
}

TEST_F(ViewBreakpointsTest, BordersMoveInsideAndWidenEnabledConstraints) {
  struct Case {
    const char* what;
    float borderWidth;
    std::optional<std::string> position;
    bool withConstraints;
    bool enabled;
    float left, width;  // expected constants, from 10 and 50
  };
  // Constants start at left 10 and width 50 with a 2-point border. Center moves half the border
  // inward: left 10 - 1 = 9, width 50 + 2×1 = 52. Outside, or no position, moves the whole border:
  // left 8, width 54. Inside, a zero border or disabled constraints leave 10 and 50.
  const Case cases[] = {
      {"center", 2, "center", true, true, 9, 52},
      {"outside", 2, "outside", true, true, 8, 54},
      {"absent counts as outside", 2, std::nullopt, true, true, 8, 54},
      {"already inside", 2, "inside", true, true, 10, 50},
      {"no border", 0, "center", true, true, 10, 50},
      {"no enabled constraint", 2, "outside", true, false, 10, 50},
      {"no constraint set", 2, "outside", false, false, 10, 50},
  };
  for (const auto& c : cases) {
    auto view = makeView("box");
    view->borderWidth = c.borderWidth;
    view->borderPosition = c.position;
    // Gives the view a fresh constraint set, which the next lines seed with the constants the
    // cases expect.
    view->clearConstraints();
    view->constraints->left->enabled = view->constraints->width->enabled = c.enabled;
    view->constraints->left->constant = 10;
    view->constraints->width->constant = 50;
    view->constraints->top->constant = 5;  // disabled: never moved
    // Kept so the expected constants can be checked even when the case detaches the set from the
    // view on the next line.
    auto constraints = view->constraints;
    if (!c.withConstraints) view->constraints.reset();
    auto child = makeView("child");
    // The child shows that the position change reaches subviews as well.
    view->subviews = {child};

    view->fixBordersAfterSketchExport();
    view->fixBordersAfterSketchExport();  // a second run changes nothing
    EXPECT_EQ(view->borderPosition, "inside") << c.what;
    EXPECT_EQ(child->borderPosition, "inside") << c.what;
    EXPECT_EQ(constraints->left->constant, c.left) << c.what;
    EXPECT_EQ(constraints->width->constant, c.width) << c.what;
    EXPECT_EQ(constraints->top->constant, 5) << c.what;
    // Only constraint constants move; the frame stays at its default x 0 and width 100.
    EXPECT_EQ(view->x, 0);
    EXPECT_EQ(view->width, 100);
  }
}

// With a 4-point border and no position, each enabled edge shrinks by 4 (20 → 16) and each size
// grows by both sides (20 + 8 = 28).
TEST_F(ViewBreakpointsTest, EveryEnabledEdgeMovesAndBothSizesGrow) {
  auto view = makeView("box");
  view->borderWidth = 4;
  view->clearConstraints();
  // checkOrder yields member pointers into the constraint set, so this enables every slot it
  // lists, minWidth included.
  for (const auto& slot : TDModelViewConstraints::checkOrder()) {
    auto& constraint = *(view->constraints.get()->*slot.slot);
    constraint.enabled = true;
    constraint.constant = 20;
  }
  view->fixBordersAfterSketchExport();
  for (const char* edge : {"top", "left", "right", "bottom"})
    EXPECT_EQ(view->constraints->valueForKey(edge).as<TDModelConstraint>()->constant, 16) << edge;
  for (const char* size : {"width", "height"})
    EXPECT_EQ(view->constraints->valueForKey(size).as<TDModelConstraint>()->constant, 28) << size;
  // minWidth was enabled too, but it is neither an edge nor a size, so it keeps 20.
  EXPECT_EQ(view->constraints->minWidth->constant, 20);
}

TEST_F(ViewBreakpointsTest, BreakpointValuesAreCarriedThroughUnchanged) {
  auto view = makeView("box");
  auto constraints = TDModel::create<TDModelViewConstraints>();
  constraints->left->enabled = true;
  view->breakpoints = rt::Value::dictOf(
      {{"768", rt::Value::dictOf({{"frameAsArray", rt::Value::arrayOf({0, 0, 320.5, 40})},
                                  {"hidden", true},
                                  {"constraints", constraints}})}});
  // Encodes the view to a dictionary and decodes it back, so the breakpoint values must survive
  // both directions.
  auto decoded = std::dynamic_pointer_cast<TDModelView>(TDModelDecoder::modelObjectFromDictionary(view->toDictionary()));
  ASSERT_TRUE(decoded);
  const rt::Value& at768 = decoded->breakpoints["768"];
  EXPECT_EQ(at768["frameAsArray"], rt::Value::arrayOf({0, 0, 320.5, 40}));
  EXPECT_EQ(at768["hidden"], rt::Value(true));
  auto decodedConstraints = at768["constraints"].as<TDModelViewConstraints>();
  ASSERT_TRUE(decodedConstraints);
  // The nested constraint model inside the breakpoint dictionary decodes to a model equal to the
  // one that was stored.
  EXPECT_TRUE(decodedConstraints->isEqual(*constraints));
}

}  // namespace
}  // namespace zelto::test
