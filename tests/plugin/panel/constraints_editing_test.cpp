// Edits in the constraints editor: typed numbers, checkboxes and px/%
// toggles written into the selected layers' constraint sets, and the
// notifications between editors.
#include "platform/foundation/notification_center.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/notifications.h"
#include "plugin/layout/stack_settings.h"
#include "plugin/panel/breakpoints_bar.h"
#include "plugin/panel/constraints_editor.h"
#include "tests/plugin/layout/layout_fixture.h"
#include "tests/plugin/panel/panel_fixture.h"

namespace zelto::test {
namespace {

using S = TDModelViewConstraints;

// Every layer made by layerWith sits in a 300 × 300 group at the artboard's origin, so a vertical
// or horizontal multiplier is a share of 300 points unless a test resizes the group. For example,
// 0.1 is 30 points and 0.6 is 180.
class ConstraintsEditingTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    editor = TDConstraintsPropertiesCell::make({0, 0, 240, 300});
    editor->awakeFromNib();
    editor->setHidden(false);
    parent = add<sketch::MSLayerGroup>(artboard, "Parent", {0, 0, 300, 300});
  }
  // The default frame's left of 20 and top of 30 match the constants most tests give those sides.
  // The set is stored on the layer before any editor selects it.
  std::shared_ptr<sketch::MSLayer> layerWith(const std::vector<Member>& members, gfx::Rect frame = {20, 30, 100, 40}) {
    auto layer = add<sketch::MSRectangleShape>(parent, "Layer", frame);
    setTp_constraints(layer, setOf(members));
    return layer;
  }
  // What ending the edit of a field does: the typed text, then the store.
  void type(const char* row, bool multiplier, const std::string& text) {
    const auto& r = editor->row(row);
    // A true multiplier picks the row's percent field, and false picks its points field.
    // storeProperties is handed the edited field itself.
    auto field = multiplier ? r.multiplierField : r.constantField;
    field->setStringValue(text);
    editor->storeProperties(field);
  }
  // Reads one member through the pointer-to-member slot. If the layer has no set, or that slot is
  // empty, it records a non-fatal failure and returns a default constraint built once and shared
  // by every call. The test then goes on instead of dereferencing null.
  static const TDModelConstraint& member(const std::shared_ptr<sketch::MSLayer>& layer, S::Slot slot) {
    static const auto none = TDModel::create<TDModelConstraint>();
    auto set = tp_constraintsIfExist(layer);
    if (!set || !((*set).*slot)) {
      ADD_FAILURE() << layer->name() << " has no such constraint";
      return *none;
    }
    return *((*set).*slot);
  }
  std::shared_ptr<TDConstraintsPropertiesCell> editor;
  std::shared_ptr<sketch::MSLayerGroup> parent;
};

// Typing 50 in the width percent field stores 0.5, and the frame follows: 0.5 × 300 = 150. An
// empty top field stores 0. A minimum typed as 10 turns that member on, and a typed 0 turns it off
// again.
TEST_F(ConstraintsEditingTest, OneLayerStoresTypedNumbers) {
  auto layer = layerWith({{&S::top, 0, 30}, {&S::left, 0, 20}, {&S::width, 0.2f, 0}});
  editor->setSelectedLayers({layer});
  type("width", true, "50");
  EXPECT_FLOAT_EQ(member(layer, &S::width).multiplier, 0.5f);
  EXPECT_EQ(layer->frame().width, 150);
  type("top", false, "");
  EXPECT_EQ(member(layer, &S::top).constant, 0);
  type("minWidth", false, "10");
  EXPECT_TRUE(member(layer, &S::minWidth).enabled);
  EXPECT_EQ(member(layer, &S::minWidth).constant, 10);
  type("minWidth", false, "0");
  EXPECT_FALSE(member(layer, &S::minWidth).enabled);
}

// A value kept finer than the field shows survives the edit of another
// field, for one layer or several.
TEST_F(ConstraintsEditingTest, AnEditWritesBackOnlyWhatTheUserChanged) {
  // Width 12.6 shows as "13" and height 0.333333 shows as "33.33". Editing left must not store the
  // rounded 13 back into width.
  const std::vector<Member> fine = {{&S::left, 0, 20}, {&S::top, 0, 30}, {&S::width, 0, 12.6f}, {&S::height, 0.333333f, 0}};
  auto one = layerWith(fine);
  editor->setSelectedLayers({one});
  ASSERT_EQ(editor->row("width").constantField->stringValue(), "13");
  type("left", false, "24");
  EXPECT_EQ(member(one, &S::left).constant, 24);
  EXPECT_FLOAT_EQ(member(one, &S::width).constant, 12.6f);
  EXPECT_FLOAT_EQ(member(one, &S::height).multiplier, 0.333333f);

  // A second layer with the same set keeps the width field at "13" when both are selected. An edit
  // of top still writes only top into each layer.
  auto two = layerWith(fine);
  editor->setSelectedLayers({one, two});
  ASSERT_EQ(editor->row("width").constantField->stringValue(), "13");
  type("top", false, "32");
  for (const auto& layer : {one, two}) {
    EXPECT_EQ(member(layer, &S::top).constant, 32);
    EXPECT_FLOAT_EQ(member(layer, &S::width).constant, 12.6f);
  }
}

// Tops differ (5, 6, 7), so an empty top field changes none of them. A typed left of 10 goes to
// all three layers, and c's top of 7 is untouched by it.
TEST_F(ConstraintsEditingTest, SeveralLayersTakeATypedValueAndKeepTheirOwnForAnEmptyField) {
  auto a = layerWith({{&S::left, 0, 10}, {&S::top, 0, 5}});
  auto b = layerWith({{&S::left, 0, 11}, {&S::top, 0, 6}});
  auto c = layerWith({{&S::left, 0, 12}, {&S::top, 0, 7}});
  editor->setSelectedLayers({a, b, c});
  type("top", false, "");
  EXPECT_EQ(member(b, &S::top).constant, 6);
  type("left", false, "10");
  for (const auto& layer : {a, b, c}) EXPECT_EQ(member(layer, &S::left).constant, 10);
  EXPECT_EQ(member(c, &S::top).constant, 7);
}

// a has top and b does not, so the checkbox starts mixed. A single click turns top on for b inside
// one undo step. Afterwards the box is on and can no longer become mixed, and a keeps its constant
// of 5.
TEST_F(ConstraintsEditingTest, AMixedCheckboxClickedPinsEveryLayerAsOneUndoStep) {
  auto a = layerWith({{&S::left, 0, 10}, {&S::top, 0, 5}});
  auto b = layerWith({{&S::left, 0, 10}});
  editor->setSelectedLayers({a, b});
  const auto& top = editor->row("top").checkbox;
  ASSERT_EQ(top->state(), appkit::NSControlStateValueMixed);
  EXPECT_TRUE(oneUndoStep(document, [&] { top->performClick(nullptr); }));
  EXPECT_EQ(top->state(), appkit::NSControlStateValueOn);
  EXPECT_FALSE(top->allowsMixedState());
  EXPECT_TRUE(member(b, &S::top).enabled);
  EXPECT_EQ(member(a, &S::top).constant, 5);
}

// One conversion of one side: the layer's frame in a parent of the given
// size, its set, the toggle clicked, the member after.
struct ToggleCase {
  // Used as the suffix of each instantiated test's name.
  const char* name;
  gfx::Size parentSize;
  gfx::Rect frame;
  std::vector<Member> members;
  const char* toggle;
  // The member read after the click, with its expected multiplier and constant.
  S::Slot slot;
  float multiplier, constant;
};

class ToggleTest : public ConstraintsEditingTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(ToggleTest, ConvertsTheSideAndTurnsItOn) {
  const auto& c = GetParam();
  // The parent is resized before the layer is added, so the conversion divides by this parent
  // size.
  parent->setFrame({0, 0, c.parentSize.width, c.parentSize.height});
  auto layer = layerWith(c.members, c.frame);
  editor->setSelectedLayers({layer});
  editor->row(c.toggle).toggle->performClick(nullptr);
  const auto& m = member(layer, c.slot);
  EXPECT_TRUE(m.enabled);
  EXPECT_FLOAT_EQ(m.multiplier, c.multiplier);
  EXPECT_FLOAT_EQ(m.constant, c.constant);
}

// Each case is worked from its frame. For TopToPercent, 30 / 300 = 0.1. ZeroPointsStayPoints
// expects a top of 0 to stay 0 in points. AnOffSideTurnsOn uses the right gap, 300 − (20 + 100) =
// 180, and 180 / 300 = 0.6. NoParentHeight expects 0 and 0 when the parent is 0 high.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToggleTest,
    ::testing::Values(
        ToggleCase{"TopToPercent", {300, 300}, {20, 30, 100, 40}, {{&S::top, 0, 30}, {&S::left, 0, 20}}, "top",
                   &S::top, 0.1f, 0},
        ToggleCase{"ZeroPointsStayPoints", {300, 300}, {20, 0, 100, 40}, {{&S::top, 0, 0}, {&S::left, 0, 20}}, "top",
                   &S::top, 0, 0},
        // An off side follows the frame in points first, so it goes to percent.
        ToggleCase{"AnOffSideTurnsOn", {300, 300}, {20, 30, 100, 40}, {{&S::top, 0, 30}, {&S::left, 0, 20}},
                   "right", &S::right, 0.6f, 0},
        ToggleCase{"NoParentHeight", {300, 0}, {20, 30, 100, 40}, {{&S::top, 0, 30}, {&S::left, 0, 20}}, "top",
                   &S::top, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Artboards and table cells take no constraints: a toggle in a selection
// holding one converts only the other layers.
TEST_F(ConstraintsEditingTest, TheToggleSkipsLayersThatTakeNoConstraints) {
  // The layer's top of 30 becomes 0.1. The artboard's own set, 40 points with no multiplier, must
  // come through the click unchanged.
  auto layer = layerWith({{&S::top, 0, 30}, {&S::left, 0, 20}});
  setTp_constraints(artboard, setOf({{&S::top, 0, 40}}));
  editor->setSelectedLayers({artboard, layer});
  editor->row("top").toggle->performClick(nullptr);
  EXPECT_FLOAT_EQ(member(layer, &S::top).multiplier, 0.1f);
  EXPECT_EQ(member(artboard, &S::top).constant, 40);
  EXPECT_EQ(member(artboard, &S::top).multiplier, 0);
}

// The stack then weighs its items again; the item's length is its share.
TEST_F(ConstraintsEditingTest, AnEditOfAStackItemDropsTheConstantOfItsShare) {
  // Marks the parent as a stack view. The item's height starts as a 0.5 share plus 20 points, and
  // an edit of its width alone is enough to clear those 20.
  TPHostAccess::setValue("TDModelStackView", kViewTypeKey, parent);
  auto item = layerWith({{&S::height, 0.5f, 20}, {&S::width, 0, 100}});
  editor->setSelectedLayers({item});
  type("width", false, "90");
  EXPECT_EQ(member(item, &S::height).constant, 0);
}

// In a horizontal stack a width in percent is the item's weight among its
// flexible siblings, not a share of the stack's width.
TEST_F(ConstraintsEditingTest, AStackItemsWidthInPercentIsItsWeight) {
  TPHostAccess::setValue("TDModelStackView", kViewTypeKey, parent);
  TPHostAccess::setZeltoModelProperty("stackType", 1, parent);
  // fixed is 100 wide in points, and flexible has weight 1 at 200 wide. Converting fixed's width
  // gives 100 / 200 = 0.5, measured against the flexible sibling, where the stack's 300 would give
  // about 0.33.
  auto fixed = layerWith({{&S::width, 0, 100}, {&S::height, 0, 40}}, {0, 0, 100, 40});
  auto flexible = layerWith({{&S::width, 1, 0}, {&S::height, 0, 40}}, {100, 0, 200, 40});
  editor->setSelectedLayers({fixed});
  ASSERT_EQ(flexible->frame().width, 200);
  editor->row("width").toggle->performClick(nullptr);
  EXPECT_EQ(member(fixed, &S::width).constant, 0);
  EXPECT_FLOAT_EQ(member(fixed, &S::width).multiplier, 0.5f);
}

TEST_F(ConstraintsEditingTest, ACheckboxClickTellsOtherEditorsOfTheCurrentWindowOnly) {
  // An observer with a null object gets the notification from any sender. Each sender is collected
  // so the test can count and compare them.
  std::vector<rt::ObjectPtr> senders;
  ns::NotificationCenter::defaultCenter().addObserver(
      kTDConstraintsPinsUpdatedNotification, nullptr,
      [&](const ns::Notification& n) { senders.push_back(n.userInfo[kTDNotificationsSenderKey].object()); });
  auto layer = layerWith({{&S::top, 0, 30}, {&S::left, 0, 20}});
  select({layer});
  // A second editor in the current document's window and one in no window.
  auto here = TDConstraintsPropertiesCell::make({0, 0, 240, 300});
  here->awakeFromNib();
  document->window()->contentView()->addSubview(here);
  here->setSelectedLayers({layer});
  auto elsewhere = TDConstraintsPropertiesCell::make({0, 0, 240, 300});
  elsewhere->awakeFromNib();
  elsewhere->setSelectedLayers({layer});
  editor->setSelectedLayers({layer});
  editor->row("bottom").checkbox->performClick(nullptr);
  // Only the clicking editor posts. The editor in the window shows the new bottom pin, and the one
  // outside any window keeps its old off state.
  ASSERT_EQ(senders.size(), 1u);
  EXPECT_EQ(senders[0], editor);
  EXPECT_EQ(here->row("bottom").checkbox->state(), appkit::NSControlStateValueOn);
  EXPECT_EQ(elsewhere->row("bottom").checkbox->state(), appkit::NSControlStateValueOff);
}

TEST_F(ConstraintsEditingTest, ACheckboxClickEnablesThePendingBreakpoint) {
  auto layer = layerWith({{&S::top, 0, 30}, {&S::left, 0, 20}});
  select({artboard});
  // Selecting the 768 segment leaves 768 pending in the window's bar. The editor is added to that
  // window's content view before its checkbox is clicked, and the click is expected to clear the
  // pending value.
  auto bar = TPBreakpointsBar::barForWindow(document->window());
  bar->show();
  bar->segmentOfWidth(768)->selected(nullptr);
  ASSERT_EQ(bar->pendingBreakpoint(), 768u);
  editor->setSelectedLayers({layer});
  document->window()->contentView()->addSubview(editor);
  editor->row("bottom").checkbox->performClick(nullptr);
  EXPECT_FALSE(bar->pendingBreakpoint());
}

}  // namespace
}  // namespace zelto::test
