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

struct FieldCase {
  const char* name;
  std::vector<Member> members;
  const char* row;
  bool multiplier;
  const char* shows;
};

class EditorFieldTest : public ConstraintsEditorTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(EditorFieldTest, OneLayerShowsItsConstraintsRoundedForDisplay) {
  const auto& c = GetParam();
  auto layer = layerWith("Layer", c.members);
  editor->setSelectedLayers({layer});
  const auto& field = c.multiplier ? multiplierOf(c.row) : constantOf(c.row);
  EXPECT_EQ(field.stringValue(), c.shows);
  EXPECT_EQ(field.placeholderString(), "0");
}

using S = TDModelViewConstraints;
INSTANTIATE_TEST_SUITE_P(
    Cases, EditorFieldTest,
    ::testing::Values(
        FieldCase{"Third", {{&S::left, 0.333333f, 0}, {&S::top, 0, 20}, {&S::width, 0, 50}}, "left", true, "33.33"},
        FieldCase{"Half", {{&S::left, 0.5f, 0}, {&S::top, 0, 20}, {&S::width, 0, 50}}, "left", true, "50"},
        FieldCase{"Fine", {{&S::left, 0.123456f, 0}, {&S::top, 0, 20}, {&S::width, 0, 50}}, "left", true, "12.35"},
        FieldCase{"Constant", {{&S::left, 0, 12.6f}, {&S::top, 0, 20}, {&S::width, 0, 50}}, "left", false, "13"},
        FieldCase{"NoMinWidth", {{&S::left, 0, 20}, {&S::top, 0, 20}}, "minWidth", false, ""},
        FieldCase{"ZeroSide", {{&S::left, 0, 20}, {&S::top, 0, 0}}, "top", false, "0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConstraintsEditorTest, SeveralLayersShowSharedValuesAndMarkTheOthers) {
  auto a = layerWith("A", {{&S::left, 0, 10}, {&S::right, 0, 20}, {&S::top, 0, 5}});
  auto b = layerWith("B", {{&S::left, 0, 10}, {&S::right, 0, 20}});
  auto c = layerWith("C", {{&S::left, 0, 12}, {&S::right, 0, 20}});
  editor->setSelectedLayers({a, b, c});
  EXPECT_EQ(constantOf("left").stringValue(), "");
  EXPECT_EQ(constantOf("left").placeholderString(), "Multiple");
  EXPECT_EQ(constantOf("right").stringValue(), "20");
  EXPECT_EQ(editor->row("left").checkbox->state(), appkit::NSControlStateValueOn);
  EXPECT_EQ(editor->row("top").checkbox->state(), appkit::NSControlStateValueMixed);
  EXPECT_EQ(editor->row("bottom").checkbox->state(), appkit::NSControlStateValueOff);
}

TEST_F(ConstraintsEditorTest, TwoLayersSharingAWidthShareShowItWithTwoDecimals) {
  auto a = layerWith("A", {{&S::width, 0.5f, 0}, {&S::left, 0, 0}});
  auto b = layerWith("B", {{&S::width, 0.5f, 0}, {&S::left, 0, 10}});
  editor->setSelectedLayers({a, b});
  EXPECT_EQ(multiplierOf("width").stringValue(), "50.00");
  EXPECT_EQ(editor->row("width").toggle->title(), "%");
}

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
  editor->setSelectedLayers({});
  for (const auto& control : editor->allInteractiveViews()) EXPECT_FALSE(control->isEnabled()) << control->identifier();
  EXPECT_EQ(editor->row("left").checkbox->state(), appkit::NSControlStateValueOff);
  EXPECT_EQ(constantOf("left").stringValue(), "");
  EXPECT_EQ(editor->allInteractiveViews().size(), 32u);
  EXPECT_EQ(editor->textFields().size(), 18u);
  EXPECT_EQ(editor->checkboxes().size(), 6u);
}

TEST_F(ConstraintsEditorTest, AStackItemHasItsSideAndCentreControlsDisabled) {
  auto stack = add<sketch::MSLayerGroup>(artboard, "Stack", {0, 0, 200, 200});
  TPHostAccess::setValue("TDModelStackView", kViewTypeKey, stack);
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
  ASSERT_EQ(editor->containingGroupsFrames().count(group->objectID()), 1u);
  EXPECT_EQ(editor->containingGroupsFrames().at(group->objectID()).width, 200);
}

}  // namespace
}  // namespace zelto::test
