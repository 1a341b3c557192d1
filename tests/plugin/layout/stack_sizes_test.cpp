/*
 * Checks how stack children are sized. Each child's size comes from its constraint set, the
 * OfferedSize, container limits and proportion lock. A stack's free length is divided among
 * children by weight, and a guard flag stops the same stack being divided again while a division
 * runs. Other tests check which lengths are set by constraints and which follow from content, and
 * the wanted-length helpers. Constraint sets are built from Member rows of slot, multiplier and
 * constant through setOf. The fixture clears the simulated mouse buttons after each test, because
 * one division case holds a button down.
 */
#include "plugin/layout/stack_sizes.h"

#include <cmath>
#include <optional>

#include "platform/appkit/event.h"
#include "platform/runtime/exception.h"
#include "plugin/layout/view_type.h"
#include "plugin/model/decoder.h"
#include "tests/plugin/layout/stack_fixture.h"

namespace zelto::test {
namespace {

// Chooses the kind of parent for a child: a vertical stack (type 0), a horizontal stack (type 1)
// or a plain group.
enum class Parent { VerticalStack, HorizontalStack, PlainGroup };

class StackSizesTest : public StackTest {
 protected:
  // Resets the pressed buttons so that a row which holds one down cannot change later tests.
  void TearDown() override {
    appkit::NSEvent::setPressedMouseButtons(0);
    StackTest::TearDown();
  }

  std::shared_ptr<Group> parentOf(Parent kind, gfx::Rect frame = {0, 0, 300, 300}) {
    switch (kind) {
      case Parent::VerticalStack: return stack(frame, 0);
      case Parent::HorizontalStack: return stack(frame, 1);
      case Parent::PlainGroup: break;
    }
    // A plain group is added to an artboard 1000 wide.
    return add<Group>(artboardOfWidth(1000), "Group", frame);
  }

  // A text layer remembered as auto-width.
  std::shared_ptr<sketch::MSTextLayer> autoWidthText(const std::shared_ptr<Group>& parent, const std::string& text) {
    // Starts 10×17; tp_storeTextAutoWidth then records the text as auto-width, which the division
    // later restores.
    auto layer = add<sketch::MSTextLayer>(parent, "Text", {0, 0, 10, 17});
    layer->setStringValue(text);
    tp_storeTextAutoWidth(layer);
    return layer;
  }
};

// The spread flags decide whether the offered width or height is applied at all, and the limit
// flags make that length a cap. An offer of 300 with spreadW false leaves the width alone.
OfferedSize offer(float width, float height, bool spreadW = false, bool spreadH = false, bool limitsW = false,
                  bool limitsH = false) {
  OfferedSize offered;
  offered.width = width;
  offered.height = height;
  offered.spreadW = spreadW;
  offered.spreadH = spreadH;
  offered.containerLimitsW = limitsW;
  offered.containerLimitsH = limitsH;
  return offered;
}

TEST_F(StackSizesTest, ChildSizeFromConstraintsOfferAndLimits) {
  struct Case {
    const char* name;
    Parent parent;
    gfx::Rect frame;
    std::vector<Member> members;
    bool lock;
    OfferedSize offered;
    gfx::Size expected;
  };
  // Multiplier 200 and constant 100 give a 2:1 width-to-height ratio, so a width of 100 yields a
  // height of 50.
  const Member ratio2{&Set::aspectRatio, 200, 100};
  for (const auto& c : std::initializer_list<Case>{
           {"spread without constraints", Parent::VerticalStack, {0, 0, 80, 40}, {}, false, offer(300, 0, true), {300, 40}},
           {"spread, width a share", Parent::VerticalStack, {0, 0, 80, 40}, {{&Set::width, 0.5f, 0}}, false,
            offer(300, 0, true), {150, 40}},
           {"spread, width in points", Parent::VerticalStack, {0, 0, 80, 40}, {{&Set::width, 0, 80}}, false,
            offer(300, 0, true), {80, 40}},
           {"nothing offered keeps the size", Parent::VerticalStack, {0, 0, 80, 40}, {}, false, offer(300, 0), {80, 40}},
           {"main-axis weight takes the spread length", Parent::VerticalStack, {0, 0, 80, 40}, {{&Set::height, 1, 0}},
            false, offer(300, 100, false, true), {80, 100}},
           {"main-axis weight without spread keeps the length", Parent::HorizontalStack, {0, 0, 80, 40},
            {{&Set::width, 1, 0}}, false, offer(140, 0), {80, 40}},
           {"a share outside a stack without spread keeps the length", Parent::PlainGroup, {0, 0, 80, 40},
            {{&Set::width, 0.5f, 0}}, false, offer(300, 0), {80, 40}},
           {"maximum height", Parent::VerticalStack, {0, 0, 80, 40}, {{&Set::maxHeight, 0, 30}}, false, offer(0, 0),
            {80, 30}},
           {"minimum height", Parent::VerticalStack, {0, 0, 80, 40}, {{&Set::minHeight, 0, 50}}, false, offer(0, 0),
            {80, 50}},
           {"a bound without a constant does nothing", Parent::VerticalStack, {0, 0, 80, 40},
            {{&Set::maxHeight, 1, 0}}, false, offer(0, 0), {80, 40}},
           {"lock: the ratio gives the height", Parent::VerticalStack, {0, 0, 80, 80}, {{&Set::width, 0, 100}, ratio2},
            true, offer(0, 0), {100, 50}},
           {"lock: a width bound comes after the ratio", Parent::VerticalStack, {0, 0, 80, 80},
            {{&Set::width, 0, 100}, ratio2, {&Set::maxWidth, 0, 60}}, true, offer(0, 0), {60, 50}},
           {"stack limit cuts the width", Parent::VerticalStack, {0, 0, 120, 60}, {}, false,
            offer(100, 0, false, false, true), {100, 60}},
           {"stack limit with the lock keeps the ratio", Parent::VerticalStack, {0, 0, 120, 60}, {ratio2}, true,
            offer(100, 0, false, false, true), {100, 50}},
           {"stack limit on the height", Parent::HorizontalStack, {0, 0, 50, 120}, {}, false,
            offer(0, 100, false, false, false, true), {50, 100}},
           {"fractions round halves to even", Parent::VerticalStack, {0, 0, 80.5, 40}, {{&Set::width, 0.5f, 0}}, false,
            offer(101, 0, true), {50, 40}},
           {"never below one point", Parent::VerticalStack, {0, 0, 0.3, 0.2}, {}, false, offer(0, 0), {1, 1}},
       }) {
    SCOPED_TRACE(c.name);
    auto parent = parentOf(c.parent);
    auto child = add<sketch::MSRectangleShape>(parent, "Child", c.frame);
    // The lock is set before the call because tp_layerSize reads it.
    child->setConstrainProportions(c.lock);
    // An empty member list leaves the child with no constraint set at all.
    if (!c.members.empty()) setTp_constraints(child, setOf(c.members));
    EXPECT_EQ(tp_layerSize(child, c.offered), c.expected);
  }
}

// With the lock on, tp_layerSize records the current size as the ratio, multiplier being the width
// and constant the height. The ratio is enabled only when the set also constrains something.
TEST_F(StackSizesTest, ProportionLockKeepsTheStoredRatioInStep) {
  auto parent = parentOf(Parent::VerticalStack);

  // Lock on and nothing held: the current size is recorded, enabled only
  // when the set constrains something.
  auto bare = item(parent, {0, 0, 80, 40});
  bare->setConstrainProportions(true);
  tp_layerSize(bare, offer(0, 0));
  auto recorded = tp_constraintsIfExist(bare);
  ASSERT_TRUE(recorded);
  // The bare child is 80×40, so the ratio is 80:40, and it stays disabled because nothing else is
  // set.
  EXPECT_EQ(recorded->aspectRatio->multiplier, 80);
  EXPECT_EQ(recorded->aspectRatio->constant, 40);
  EXPECT_FALSE(recorded->aspectRatio->enabled);

  auto sized = item(parent, {0, 0, 60, 30}, {{&Set::width, 0, 60}});
  sized->setConstrainProportions(true);
  tp_layerSize(sized, offer(0, 0));
  // Decodes the stored "constraints" property, so the check sees what was written to the document.
  auto stored = TDModelDecoder::modelObjectFromDictionary(TPHostAccess::getZeltoModelProperty("constraints", sized));
  auto storedSet = std::dynamic_pointer_cast<Set>(stored);
  ASSERT_TRUE(storedSet);
  EXPECT_TRUE(storedSet->aspectRatio->enabled);
  EXPECT_EQ(storedSet->aspectRatio->multiplier, 60);
  EXPECT_EQ(storedSet->aspectRatio->constant, 30);

  // Lock off: an enabled ratio is dropped from the stored set.
  sized->setConstrainProportions(false);
  tp_layerSize(sized, offer(0, 0));
  storedSet = std::dynamic_pointer_cast<Set>(
      TDModelDecoder::modelObjectFromDictionary(TPHostAccess::getZeltoModelProperty("constraints", sized)));
  ASSERT_TRUE(storedSet);
  EXPECT_FALSE(storedSet->aspectRatio->enabled);
}

// Even with a zero height, the result is finite and clamped to 1×1.
TEST_F(StackSizesTest, ChildSizeIsAWholeNumberWhenTheRatioIsDegenerate) {
  // A zero height makes the ratio infinite and width × 0 not a number.
  auto child = item(parentOf(Parent::VerticalStack), {0, 0, 50, 0});
  child->setConstrainProportions(true);
  gfx::Size size = tp_layerSize(child, offer(0, 0));
  EXPECT_TRUE(std::isfinite(size.width) && std::isfinite(size.height));
  EXPECT_EQ(size, (gfx::Size{1, 1}));
}

// The parent row is 300 wide with spacing 10. Weighted children share the target minus the gaps
// and the fixed lengths, each floored, and any leftover point goes to the first of the heaviest.
TEST_F(StackSizesTest, WeightDivisionSharesTheFreeLength) {
  struct Child {
    double width;
    std::vector<Member> members;
  };
  struct Case {
    const char* name;
    std::vector<Child> children;
    float target;
    bool minMaxHitAreDynamic;
    bool mouseDown;
    std::vector<double> widths;  // -1: no entry
    int flexible;                // -1: the out-reference is left alone
  };
  const Member weight1{&Set::width, 1, 0};
  const Member weight2{&Set::width, 2, 0};
  const Member max120{&Set::maxWidth, 0, 120};
  for (const auto& c : std::initializer_list<Case>{
           {"weights 1, 1, 2", {{10, {weight1}}, {10, {weight1}}, {10, {weight2}}}, 300, false, false, {70, 70, 140}, 3},
           {"leftover to the first heaviest",
            {{10, {weight1}}, {10, {weight1}}, {10, {weight1}}}, 300, false, false, {94, 93, 93}, 3},
           {"a width in points is fixed",
            {{10, {{&Set::width, 0, 100}}}, {10, {weight1}}, {10, {weight1}}}, 300, false, false, {100, 90, 90}, 2},
           {"current lengths as weights", {{50, {}}, {150, {}}}, 410, false, false, {100, 300}, 2},
           {"no leftover while a button holds a length-weighted stack", {{50, {}}, {100, {}}}, 311, false, true,
            {100, 200}, 2},
           {"leftover once the button is up", {{50, {}}, {100, {}}}, 311, false, false, {100, 201}, 2},
           {"at the maximum: fixed", {{120, {weight1, max120}}, {50, {weight1}}}, 300, false, false, {120, 170}, 1},
           {"at the maximum: flexible when asked", {{120, {weight1, max120}}, {50, {weight1}}}, 300, true, false,
            {120, 145}, 2},
           {"past the maximum: fixed either way", {{130, {weight1, max120}}, {50, {weight1}}}, 300, true, false,
            {120, 170}, 1},
           {"weights of zero share nothing", {{0, {}}, {0, {}}}, 300, false, false, {-1, -1}, -1},
           {"weights cancelling out share nothing",
            {{40, {weight1}}, {60, {{&Set::width, -1, 0}}}}, 300, false, false, {-1, -1}, -1},
           {"a negative total shares nothing",
            {{40, {weight1}}, {60, {{&Set::width, -2, 0}}}, {30, {{&Set::width, 0, 30}}}}, 300, false, false,
            {-1, -1, 30}, -1},
       }) {
    SCOPED_TRACE(c.name);
    auto parent = stack({0, 0, 300, 100}, 1, 10);
    LayerList children;
    for (const auto& child : c.children) {
      children.push_back(item(parent, {0, 0, child.width, 20}, child.members));
    }
    // Simulates a held mouse button for the rows that depend on it.
    appkit::NSEvent::setPressedMouseButtons(c.mouseDown ? 1 : 0);

    // Pre-filled with the parent, so a division that divides nothing can be seen to leave the list
    // alone.
    LayerList flexible{parent};  // a marker the division must leave when it divides nothing
    StackSizes sizes = tp_stackGroupCalcSublayersSizeByWeight(parent, c.target, true, &flexible, c.minMaxHitAreDynamic);
    std::vector<double> widths;
    for (const auto& child : children) {
      // The result is keyed by objectID, and a missing entry is recorded as -1.
      auto found = sizes.find(child->objectID());
      if (found == sizes.end()) {
        widths.push_back(-1);
      } else {
        widths.push_back(found->second.width);
        EXPECT_TRUE(std::isfinite(found->second.height));
      }
    }
    EXPECT_EQ(widths, c.widths);
    if (c.flexible < 0) {
      EXPECT_EQ(flexible, LayerList{parent});
    } else {
      EXPECT_EQ(static_cast<int>(flexible.size()), c.flexible);
    }
  }
}

// During division the fixed text is switched back to auto-width and measured at 28. The other
// child then gets 300 - 10 - 28 = 262. Sizing the text with a spread offer of 28 switches it to a
// fixed width.
TEST_F(StackSizesTest, AnAutoWidthTextIsFixedAtItsTextWidthAndFixedWidthOncePlaced) {
  auto parent = stack({0, 0, 300, 100}, 1, 10);
  auto text = autoWidthText(parent, "abcd");
  text->setTextBehaviour(static_cast<int>(sketch::TextBehaviour::Fixed));
  text->setFrame({0, 0, 100, 17});
  auto other = item(parent, {0, 0, 50, 20}, {{&Set::width, 1, 0}});

  StackSizes sizes = tp_stackGroupCalcSublayersSizeByWeight(parent, 300, true);
  EXPECT_EQ(text->textBehaviour(), static_cast<int>(sketch::TextBehaviour::AutoWidth));
  EXPECT_EQ(sizes.at(text->objectID()).width, 28) << "four characters of 7 points";
  EXPECT_EQ(sizes.at(other->objectID()).width, 300 - 10 - 28);

  gfx::Size placed = tp_layerSize(text, offer(28, 100, true));
  EXPECT_EQ(placed.width, 28);
  EXPECT_EQ(text->textBehaviour(), static_cast<int>(sketch::TextBehaviour::Fixed));
}

// The division uses the stack's own width: (300 - 10) / 2 = 145. The calculating flag is off once
// it returns, and a set flag makes the call return nothing.
TEST_F(StackSizesTest, DivisionOfAStackRunsOnceAtATimeAndFailsToNothing) {
  auto parent = stack({0, 0, 300, 100}, 1, 10);
  auto a = item(parent, {0, 0, 10, 20}, {{&Set::width, 1, 0}});
  auto b = item(parent, {0, 0, 10, 20}, {{&Set::width, 1, 0}});

  std::optional<StackSizes> sizes = tp_stackGroupLayersSizeByWeights(parent);
  ASSERT_TRUE(sizes);
  EXPECT_EQ(sizes->at(a->objectID()).width, 145) << "the stack's own width divided";
  EXPECT_EQ(sizes->at(b->objectID()).width, 145);
  EXPECT_FALSE(tp_stackGroupIsCalculatingSize(parent));

  setTp_stackGroupIsCalculatingSize(parent, true);
  EXPECT_FALSE(tp_stackGroupLayersSizeByWeights(parent)) << "a nested division of the same stack";
  setTp_stackGroupIsCalculatingSize(parent, false);

  // A host failure while a child is sized: no sizes, and the guard is gone.
  autoWidthText(parent, "abc");
  // Replaces setTextBehaviour: with a throwing hook, so sizing the auto-width text fails during
  // the division. The empty result and the cleared flag show that the exception is caught and the
  // guard released.
  rt::HookToken failing = sketch::MSTextLayer::staticClass().hookSelector(
      "setTextBehaviour:", rt::HookPosition::Instead, [](rt::HookInfo&) { throw rt::Exception("text failed"); });
  EXPECT_FALSE(tp_stackGroupLayersSizeByWeights(parent));
  // The hook is removed before the flag check, so later tests use the real method.
  rt::Class::removeHook(failing);
  EXPECT_FALSE(tp_stackGroupIsCalculatingSize(parent));
}

// Three children and two gaps leave 301 - 20 - 40 = 241 for weights 1 and 2. The shares 80.33 and
// 160.67 floor to 80 and 160, and the leftover point makes the heavier one 161.
TEST_F(StackSizesTest, TheEnginesDivisionByPositionMatchesTheOneByID) {
  auto parent = stack({0, 0, 301, 100}, 1, 10);
  auto fixed = item(parent, {0, 0, 40, 20}, {{&Set::width, 0, 40}});
  auto light = item(parent, {0, 0, 10, 20}, {{&Set::width, 1, 0}});
  auto heavy = item(parent, {0, 0, 10, 20}, {{&Set::width, 2, 0}});

  std::optional<StackSizes> byID = tp_stackGroupLayersSizeByWeights(parent);
  std::optional<StackSizesByPosition> byPosition = tpStackGroupSizesByPosition(parent);
  ASSERT_TRUE(byID && byPosition);
  ASSERT_EQ(byPosition->sizes.size(), 3u);
  for (const auto& layer : {fixed, light, heavy}) {
    const gfx::Size* size = byPosition->find(layer.get());
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(*size, byID->at(layer->objectID()));
  }
  EXPECT_EQ(byPosition->find(heavy.get())->width, 161) << "the heaviest takes the floored remainder";
  // The parent is not among the divided children, so lookup by pointer finds nothing for it.
  EXPECT_EQ(byPosition->find(parent.get()), nullptr);

  setTp_stackGroupIsCalculatingSize(parent, true);
  EXPECT_FALSE(tpStackGroupSizesByPosition(parent)) << "a nested division of the same stack";
  setTp_stackGroupIsCalculatingSize(parent, false);
}

// Sizes serve as weights unless a child has a positive multiplier on the main-axis slot: width in
// a row, height in a column.
TEST_F(StackSizesTest, SizesAsWeightsOnlyWithoutPositiveMainAxisMultipliers) {
  struct Case {
    const char* name;
    int type;
    std::vector<Member> members;
    bool expected;
  };
  for (const auto& c : std::initializer_list<Case>{
           {"no constraints", 1, {}, true},
           {"a width weight in a row", 1, {{&Set::width, 1, 0}}, false},
           {"a width weight in a column", 0, {{&Set::width, 1, 0}}, true},
           {"a height weight in a column", 0, {{&Set::height, 0.5f, 0}}, false},
           {"a negative weight", 1, {{&Set::width, -1, 0}}, true},
       }) {
    SCOPED_TRACE(c.name);
    auto parent = stack({0, 0, 300, 300}, c.type);
    item(parent, {0, 0, 10, 10});
    auto constrained = item(parent, {0, 0, 10, 10});
    if (!c.members.empty()) setTp_constraints(constrained, setOf(c.members));
    EXPECT_EQ(tp_stackGroupUseSizeAsWeight(parent), c.expected);
  }
}

// The new multiplier is the child's resized length over the siblings' length, 100 here. When the
// change is within 3 points, the child is at its maximum, there are no flexible siblings, or the
// siblings have no length, the set keeps 1 and 7.
TEST_F(StackSizesTest, ManualResizeTurnsTheNewLengthIntoAWeight) {
  struct Case {
    const char* name;
    int type;
    double own;
    double siblings;      // each sibling's length
    bool siblingsFixed;   // siblings in points, so the child has no flexible company
    float maxConstant;    // of the child's set, disabled
    float multiplier;     // expected
    float constant;       // expected
  };
  for (const auto& c : std::initializer_list<Case>{
           {"resized from 100 to 150", 1, 150, 100, false, 0, 1.5f, 0},
           {"resized from 100 to 102: within 3 points", 1, 102, 100, false, 0, 1, 7},
           {"vertical stack", 0, 50, 100, false, 0, 0.5f, 0},
           {"at its maximum", 1, 150, 100, false, 150, 1, 7},
           {"no flexible siblings", 1, 150, 100, true, 0, 1, 7},
           {"siblings without length give nothing to weigh against", 1, 150, 0, false, 0, 1, 7},
       }) {
    SCOPED_TRACE(c.name);
    bool horizontal = c.type == 1;
    auto parent = stack({0, 0, 400, 400}, c.type);
    auto frame = [&](double length) { return horizontal ? (gfx::Rect{0, 0, length, 20}) : (gfx::Rect{0, 0, 20, length}); };
    Set::Slot size = horizontal ? &Set::width : &Set::height;
    auto child = item(parent, frame(c.own), {{size, 1, 0}});
    for (int i = 0; i < 2; ++i)
      item(parent, frame(c.siblings), {c.siblingsFixed ? Member{size, 0, 100} : Member{size, 1, 0}});

    // The function updates this separate set in place, starting from multiplier 1 and constant 7.
    auto set = setOf({{size, 1, 7}});
    (horizontal ? set->maxWidth : set->maxHeight)->constant = c.maxConstant;
    tp_stackSublayerUpdateMultiplierByWeight(child, *set, horizontal);
    const auto& member = (*set).*size;
    EXPECT_EQ(member->multiplier, c.multiplier);
    EXPECT_EQ(member->constant, c.constant);
  }
}

// A width counts as set by a width in points, by left and right together, or by either edge with
// horizontal centring. An edge alone or centring alone does not count; heights follow the same
// rules.
TEST_F(StackSizesTest, WidthAndHeightSetByConstraints) {
  struct Case {
    const char* name;
    std::vector<Member> members;
    bool width, height;
  };
  for (const auto& c : std::initializer_list<Case>{
           {"nothing", {}, false, false},
           {"left and right", {{&Set::left, 0, 1}, {&Set::right, 0, 1}}, true, false},
           {"width", {{&Set::width, 0, 10}}, true, false},
           {"left and centre", {{&Set::left, 0, 1}, {&Set::centerHorizontally}}, true, false},
           {"right and centre", {{&Set::right, 0, 1}, {&Set::centerHorizontally}}, true, false},
           {"left alone", {{&Set::left, 0, 1}}, false, false},
           {"centre alone", {{&Set::centerHorizontally}}, false, false},
           {"top and bottom", {{&Set::top, 0, 1}, {&Set::bottom, 0, 1}}, false, true},
           {"height", {{&Set::height, 0.5f, 0}}, false, true},
           {"bottom and centre", {{&Set::bottom, 0, 1}, {&Set::centerVertically}}, false, true},
       }) {
    SCOPED_TRACE(c.name);
    auto layer = item(parentOf(Parent::PlainGroup), {0, 0, 10, 10}, c.members);
    EXPECT_EQ(tp_layerHasWidthConstraints(layer), c.width);
    EXPECT_EQ(tp_layerHasHeightConstraints(layer), c.height);
  }
  // A null layer has no width constraints.
  EXPECT_FALSE(tp_layerHasWidthConstraints(nullptr));
}

// The outer column's width of 300 in points reaches the child through the inner row, but a plain
// group passes nothing on.
TEST_F(StackSizesTest, AStackPassesItsSetLengthsToItsChildren) {
  auto outer = stack({0, 0, 300, 300}, 0);
  setTp_constraints(outer, setOf({{&Set::width, 0, 300}}));
  auto inner = stackIn(outer, {0, 0, 100, 100}, 1);
  auto child = item(inner, {0, 0, 10, 10});
  EXPECT_TRUE(tp_layerHasWidthConstraints(child)) << "through two stacks";
  EXPECT_FALSE(tp_layerHasHeightConstraints(child));

  auto group = parentOf(Parent::PlainGroup);
  setTp_constraints(group, setOf({{&Set::width, 0, 300}}));
  EXPECT_FALSE(tp_layerHasWidthConstraints(item(group, {0, 0, 10, 10}))) << "a plain group passes nothing";
}

// A column derives its height from its width, and a row its width from its height, unless the set
// fixes that length. Type 2, a plain group and null derive neither.
TEST_F(StackSizesTest, StackLengthsDerivedFromContent) {
  struct Case {
    const char* name;
    Parent kind;
    std::vector<Member> members;
    bool heightDerived, widthDerived;
  };
  for (const auto& c : std::initializer_list<Case>{
           {"vertical stack", Parent::VerticalStack, {}, true, false},
           {"vertical stack with a set height", Parent::VerticalStack, {{&Set::height, 0, 100}}, false, false},
           {"horizontal stack", Parent::HorizontalStack, {}, false, true},
           {"horizontal stack with a set width", Parent::HorizontalStack, {{&Set::width, 0, 100}}, false, false},
           {"plain group", Parent::PlainGroup, {}, false, false},
       }) {
    SCOPED_TRACE(c.name);
    auto layer = parentOf(c.kind);
    if (!c.members.empty()) setTp_constraints(layer, setOf(c.members));
    EXPECT_EQ(tp_heightDerivedFromWidth(layer), c.heightDerived);
    EXPECT_EQ(tp_widthDerivedFromHeight(layer), c.widthDerived);
  }
  auto odd = stack({0, 0, 100, 100}, 2);
  EXPECT_FALSE(tp_heightDerivedFromWidth(odd)) << "only direction 0 is a column here";
  EXPECT_FALSE(tp_widthDerivedFromHeight(odd));
  EXPECT_FALSE(tp_heightDerivedFromWidth(nullptr));
}

TEST_F(StackSizesTest, WantedLengthsAddTheChildrenAndTheSpacing) {
  auto column = stack({0, 0, 100, 500}, 0, 10);
  item(column, {0, 0, 50, 20});
  item(column, {0, 0, 50, 30});
  // 20 + 30 + 10 = 60, and a stack with no children wants 0.
  EXPECT_EQ(tp_wantedHeightForWidth(column, 100), 60);
  EXPECT_EQ(tp_wantedHeightForWidth(stack({0, 0, 100, 500}, 0, 10), 100), 0) << "no children";

  // A row divides its own width by weight unless constraints set it.
  auto row = stack({0, 0, 200, 50}, 1, 5);
  item(row, {0, 0, 40, 20});
  item(row, {0, 0, 50, 20});
  // With no set width, the row returns its own width of 200, divided by weight.
  EXPECT_EQ(tp_wantedWidthForHeight(row, 50), 200);
  setTp_constraints(row, setOf({{&Set::width, 0, 200}}));
  // With a width set by constraints, the row wants 40 + 50 + 5 = 95.
  EXPECT_EQ(tp_wantedWidthForHeight(row, 50), 95) << "the children's own widths";
  select({row});
  // While the row is selected it keeps its 200.
  EXPECT_EQ(tp_wantedWidthForHeight(row, 50), 200) << "while the user resizes it";

  auto plain = item(parentOf(Parent::PlainGroup), {0, 0, 80, 40});
  // A layer that is not a stack returns its current frame lengths, and null returns 1.
  EXPECT_EQ(tp_wantedWidthForHeight(plain, 10), 80);
  EXPECT_EQ(tp_wantedHeightForWidth(plain, 10), 40);
  EXPECT_EQ(tp_wantedWidthForHeight(nullptr, 10), 1);
  EXPECT_EQ(tp_wantedHeightForWidth(nullptr, 10), 1);
}

// tpWholeLength rounds halves to even and never returns less than 1, so negative, NaN and infinite
// inputs all give 1.
TEST(StackWholeLength, RoundsHalvesToEvenAndNeverGoesBelowOne) {
  EXPECT_EQ(tpWholeLength(2.5f), 2);
  EXPECT_EQ(tpWholeLength(3.5f), 4);
  EXPECT_EQ(tpWholeLength(0.4f), 1);
  EXPECT_EQ(tpWholeLength(-20), 1);
  EXPECT_EQ(tpWholeLength(NAN), 1);
  EXPECT_EQ(tpWholeLength(INFINITY), 1);
  EXPECT_EQ(tpWholeLength(-INFINITY), 1);
}

}  // namespace
}  // namespace zelto::test
