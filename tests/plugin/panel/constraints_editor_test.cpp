/*
 * Checks what the constraints editor shows for a selection: field text, placeholders, px/% toggle
 * titles, checkbox states, enabled controls and the layout of its rows. A table of EditorCase
 * values runs through one parameterised test. That test builds the layers in a 300 × 300 group,
 * selects them, may click the top toggle and then reads one field. The remaining tests put layers
 * straight on the artboard through layerWith and check one behaviour each.
 */
#include "plugin/layout/layer_constraints.h"
#include "plugin/panel/constraints_editor.h"
#include "tests/plugin/layout/layout_fixture.h"
#include "tests/plugin/panel/panel_fixture.h"

namespace zelto::test {
namespace {

class ConstraintsEditorTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    editor = TDConstraintsPropertiesCell::make({0, 0, 240, 300});
    editor->awakeFromNib();
    editor->setHidden(false);
  }
  // Unlike the editing tests, layers here go directly on the artboard, with a default frame at
  // {20, 20}.
  std::shared_ptr<sketch::MSLayer> layerWith(const std::string& name, const std::vector<Member>& members,
                                             gfx::Rect frame = {20, 20, 100, 40}) {
    auto layer = add<sketch::MSRectangleShape>(artboard, name, frame);
    setTp_constraints(layer, setOf(members));
    return layer;
  }
  const appkit::NSTextField& constantOf(const char* row) const { return *editor->row(row).constantField; }
  const appkit::NSTextField& multiplierOf(const char* row) const { return *editor->row(row).multiplierField; }
  std::shared_ptr<TDConstraintsPropertiesCell> editor;
};

using S = TDModelViewConstraints;

// One check of the editor's display: layers put in a 300 × 300 group at
// the given frames (all at {20, 30, 100, 40} when none is given), the top
// toggle clicked some times, then one field read.
struct EditorCase {
  const char* name;
  // One member list per layer, and every layer gets the same frame.
  std::vector<std::vector<Member>> layers;
  // How many times the top toggle is clicked before the field is read.
  int topToggles;
  const char* row;
  bool multiplier;
  const char* shows;
  const char* placeholder;
  const char* toggleTitle;  // null: not checked
};

class EditorTableTest : public ConstraintsEditorTest, public ::testing::WithParamInterface<EditorCase> {};

TEST_P(EditorTableTest, ShowsTheSelectionsConstraintsRoundedForDisplay) {
  const auto& c = GetParam();
  auto parent = add<sketch::MSLayerGroup>(artboard, "Parent", {0, 0, 300, 300});
  std::vector<std::shared_ptr<sketch::MSLayer>> layers;
  for (const auto& members : c.layers) {
    auto layer = add<sketch::MSRectangleShape>(parent, "Layer", {20, 30, 100, 40});
    setTp_constraints(layer, setOf(members));
    layers.push_back(layer);
  }
  editor->setSelectedLayers(layers);
  // With top at 30 in a 300-high group, one click shows 10 in the percent field, and a second
  // click shows 30 in points again.
  for (int i = 0; i < c.topToggles; ++i) editor->row("top").toggle->performClick(nullptr);
  const auto& field = c.multiplier ? multiplierOf(c.row) : constantOf(c.row);
  // The table shows the rounding. One layer at 0.333333 shows "33.33", 0.5 shows "50" and 12.6
  // points shows "13". Two layers sharing 0.5 show "50.00", and several layers get the placeholder
  // "Multiple" instead of "0".
  EXPECT_EQ(field.stringValue(), c.shows);
  EXPECT_EQ(field.placeholderString(), c.placeholder);
  if (c.toggleTitle) EXPECT_EQ(editor->row(c.row).toggle->title(), c.toggleTitle);
}

// Left differs (10, 10, 12), right is 20 on all three and top is set only on the first.
const std::vector<Member> kThreeLeft[] = {
    {{&S::left, 0, 10}, {&S::right, 0, 20}, {&S::top, 0, 5}},
    {{&S::left, 0, 10}, {&S::right, 0, 20}},
    {{&S::left, 0, 12}, {&S::right, 0, 20}},
};
// The same three sets as a vector, the type EditorCase.layers takes.
const std::vector<std::vector<Member>> kLeftThree(std::begin(kThreeLeft), std::end(kThreeLeft));
const std::vector<Member> kTopAt30 = {{&S::top, 0, 30}, {&S::left, 0, 20}};

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorTableTest,
    ::testing::Values(
        EditorCase{"Third", {{{&S::left, 0.333333f, 0}, {&S::top, 0, 20}}}, 0, "left", true, "33.33", "0", nullptr},
        EditorCase{"Half", {{{&S::left, 0.5f, 0}, {&S::top, 0, 20}}}, 0, "left", true, "50", "0", "%"},
        EditorCase{"Fine", {{{&S::left, 0.123456f, 0}, {&S::top, 0, 20}}}, 0, "left", true, "12.35", "0", nullptr},
        EditorCase{"Constant", {{{&S::left, 0, 12.6f}, {&S::top, 0, 20}}}, 0, "left", false, "13", "0", "Px"},
        EditorCase{"NoMinWidth", {{{&S::left, 0, 20}, {&S::top, 0, 20}}}, 0, "minWidth", false, "", "0", nullptr},
        EditorCase{"ZeroSide", {{{&S::left, 0, 20}, {&S::top, 0, 0}}}, 0, "top", false, "0", "0", "Px"},
        EditorCase{"TwoShareAWidth",
                   {{{&S::width, 0.5f, 0}, {&S::left, 0, 0}}, {{&S::width, 0.5f, 0}, {&S::left, 0, 10}}},
                   0, "width", true, "50.00", "Multiple", "%"},
        EditorCase{"LeftDiffers", kLeftThree, 0, "left", false, "", "Multiple", nullptr},
        EditorCase{"RightShared", kLeftThree, 0, "right", false, "20", "Multiple", "Px"},
        EditorCase{"TopToPercent", {kTopAt30}, 1, "top", true, "10", "0", "%"},
        EditorCase{"TopBackToPoints", {kTopAt30}, 2, "top", false, "30", "0", "Px"}),
    [](const auto& info) { return std::string(info.param.name); });

// Left is set on all three, so its box is on. Top is set only on A, so it is mixed. Bottom is set
// on none, so it is off.
TEST_F(ConstraintsEditorTest, SeveralLayersShowOnMixedAndOffCheckboxes) {
  auto a = layerWith("A", kThreeLeft[0]);
  auto b = layerWith("B", kThreeLeft[1]);
  auto c = layerWith("C", kThreeLeft[2]);
  editor->setSelectedLayers({a, b, c});
  EXPECT_EQ(editor->row("left").checkbox->state(), appkit::NSControlStateValueOn);
  EXPECT_EQ(editor->row("top").checkbox->state(), appkit::NSControlStateValueMixed);
  EXPECT_EQ(editor->row("bottom").checkbox->state(), appkit::NSControlStateValueOff);
}

// Left is a 0.5 share with no constant, so it shows %. Top and width have only constants, so they
// show Px.
TEST_F(ConstraintsEditorTest, TogglesShowPercentOnlyForAShareWithoutConstant) {
  auto layer = layerWith("Layer", {{&S::left, 0.5f, 0}, {&S::top, 0, 20}, {&S::width, 0, 50}});
  editor->setSelectedLayers({layer});
  EXPECT_EQ(editor->row("left").toggle->title(), "%");
  EXPECT_EQ(editor->row("top").toggle->title(), "Px");
  EXPECT_EQ(editor->row("width").toggle->title(), "Px");
}

TEST_F(ConstraintsEditorTest, NothingSelectedDisablesAndEmptiesEveryControl) {
  auto layer = layerWith("Layer", {{&S::left, 0, 20}, {&S::top, 0, 20}});
  editor->setSelectedLayers({layer});
  // An empty selection after a real one must reset what the first selection filled in, and must
  // disable every control.
  editor->setSelectedLayers({});
  for (const auto& control : editor->allInteractiveViews()) EXPECT_FALSE(control->isEnabled()) << control->identifier();
  EXPECT_EQ(editor->row("left").checkbox->state(), appkit::NSControlStateValueOff);
  EXPECT_EQ(constantOf("left").stringValue(), "");
  // The editor holds 32 interactive views, of which 18 are text fields and 6 are checkboxes.
  EXPECT_EQ(editor->allInteractiveViews().size(), 32u);
  EXPECT_EQ(editor->textFields().size(), 18u);
  EXPECT_EQ(editor->checkboxes().size(), 6u);
}

TEST_F(ConstraintsEditorTest, AStackItemHasItsSideAndCentreControlsDisabled) {
  auto stack = add<sketch::MSLayerGroup>(artboard, "Stack", {0, 0, 200, 200});
  TPHostAccess::setValue("TDModelStackView", kViewTypeKey, stack);
  // The item gets no constraint set, yet being a child of the stack is enough to disable its left
  // checkbox and its vertical-centre field. Its width checkbox stays enabled.
  auto item = add<sketch::MSRectangleShape>(stack, "Item", {0, 0, 50, 50});
  editor->setSelectedLayers({item});
  EXPECT_FALSE(editor->row("left").checkbox->isEnabled());
  EXPECT_FALSE(constantOf("centerVertically").isEnabled());
  EXPECT_TRUE(editor->row("width").checkbox->isEnabled());
}

TEST_F(ConstraintsEditorTest, GroupSizesAreRecordedByIdentityNotAddress) {
  auto group = add<sketch::MSLayerGroup>(artboard, "Group", {0, 0, 200, 100});
  auto inner = add<sketch::MSRectangleShape>(group, "Inner", {0, 0, 50, 50});
  editor->setSelectedLayers({inner});
  // The recorded frame of a containing group is keyed by its objectID, and this one is found with
  // its width of 200.
  ASSERT_EQ(editor->containingGroupsFrames().count(group->objectID()), 1u);
  EXPECT_EQ(editor->containingGroupsFrames().at(group->objectID()).width, 200);
}

}  // namespace
}  // namespace zelto::test

namespace zelto::test {
namespace {

// A checkbox's title is never cut: the value field follows a long one, and
// the row still fits the panel.
TEST_F(ConstraintsEditorTest, EveryCheckboxHasTheWidthOfItsTitle) {
  for (const char* name : {"top", "width", "centerHorizontally", "centerVertically"}) {
    const auto& row = editor->row(name);
    // The checkbox is at least as wide as its content, the value field starts at or after the
    // checkbox's right edge, and the field ends within the editor's 240-point width.
    EXPECT_GE(row.checkbox->frame().width, row.checkbox->intrinsicContentSize().width) << name;
    EXPECT_GE(row.constantField->frame().x, row.checkbox->frame().maxX()) << name;
    EXPECT_LE(row.constantField->frame().maxX(), 240) << name;
  }
}

}  // namespace
}  // namespace zelto::test
