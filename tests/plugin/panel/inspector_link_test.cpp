// The constraints editor and the host's own X, Y, W, H fields keep in step.
#include "platform/appkit/key_value_observing.h"
#include "platform/appkit/window.h"
#include "platform/sketch/layer_inspector.h"
#include "plugin/host/host_views.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/notifications.h"
#include "plugin/panel/constraints_editor.h"
#include "plugin/ui/theme.h"
#include "tests/plugin/layout/layout_fixture.h"
#include "tests/plugin/panel/panel_fixture.h"

namespace zelto::test {
namespace {

using S = TDModelViewConstraints;

class InspectorLinkTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    // Counts every inspector-value-updated notification; tests compare the count before and after
    // an edit to tell a user's edit from the editor's own redisplay.
    ns::NotificationCenter::defaultCenter().addObserver(kTPNotificationInspectorValueUpdated, nullptr,
                                                        [this](const ns::Notification&) { ++inspectorUpdates; });
    screen = artboardOfWidth(375);
    // The rectangle is pinned 16 from the left and right of the 375-wide screen (16 + 343 + 16 =
    // 375) and 20 from the top.
    rectangle = add<sketch::MSRectangleShape>(screen, "Rectangle", {16, 20, 343, 40});
    setTp_constraints(rectangle, setOf({{&S::left, 0, 16}, {&S::right, 0, 16}, {&S::top, 0, 20}}));
    panel = shownPanel();
    editor = panel->outlets().constraintsView;
    // The editor is shown explicitly because the tests read and click its rows.
    editor->setHidden(false);
    inspector = sketch::layerInspector(*document);
  }
  void enter(const std::shared_ptr<appkit::NSTextField>& field, const std::string& text) {
    // Typing goes through the field's editor as a user's typing would, and the newline commits the
    // value as Return does.
    document->window()->makeFirstResponder(field);
    field->currentEditor()->insertText(text);
    field->currentEditor()->doCommandBySelector("insertNewline:");
  }
  // Reads the stored constraints through the slot's pointer to member; the rectangle must have
  // constraints stored.
  const TDModelConstraint& member(S::Slot slot) const { return *((*tp_constraintsIfExist(rectangle)).*slot); }
  std::string shown(const char* row) const { return editor->row(row).constantField->stringValue(); }

  int inspectorUpdates = 0;
  std::shared_ptr<sketch::MSArtboardGroup> screen;
  std::shared_ptr<sketch::MSLayer> rectangle;
  std::shared_ptr<TPPanelController> panel;
  std::shared_ptr<TDConstraintsPropertiesCell> editor;
  std::shared_ptr<sketch::MSLayerInspectorViewController> inspector;
};

TEST_F(InspectorLinkTest, ThePanelHandsOverTheInspectorAndTheLayerFieldsAreWatched) {
  EXPECT_EQ(editor->propertiesContentView(), hostViews().inspectorStackView);
  EXPECT_EQ(editor->propertiesRootView(), hostViews().splitView);
  EXPECT_EQ(editor->layerFramePropertiesController(), inspector);
  // The watched fields are exactly the layer inspector's X, Y, W and H fields, in that order.
  EXPECT_EQ(editor->observedLayerTextFields(),
            (std::vector{inspector->field("X"), inspector->field("Y"), inspector->field("W"), inspector->field("H")}));
}

// Typing X 40 for a rectangle pinned 16 from both sides of a 375 screen
// keeps its width and moves both pins, as one undo step.
TEST_F(InspectorLinkTest, AnXTypedInTheHostRewritesThePinsFromTheNewFrame) {
  select({rectangle});
  EXPECT_EQ(shown("left"), "16");
  EXPECT_EQ(shown("right"), "16");
  EXPECT_EQ(inspector->field("W")->stringValue(), "343");
  inspectorUpdates = 0;
  // A new x of 40 with the width of 343 kept puts the right edge at 383, which is 8 past the 375
  // screen. So the right pin becomes 375 - 40 - 343 = -8, and the left pin becomes 40.
  EXPECT_TRUE(oneUndoStep(document, [&] { enter(inspector->field("X"), "40"); }));
  EXPECT_EQ(rectangle->frame(), (gfx::Rect{40, 20, 343, 40}));
  EXPECT_EQ(member(&S::left).constant, 40);
  EXPECT_EQ(member(&S::right).constant, -8);
  EXPECT_EQ(shown("right"), "-8");
  EXPECT_GE(inspectorUpdates, 1);
  // Leaving the field refreshes once more on the next turn, changing nothing.
  document->window()->makeFirstResponder(nullptr);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(member(&S::right).constant, -8);
}

TEST_F(InspectorLinkTest, TheEditorsOwnRedisplayOfTheHostFieldsIsNoEdit) {
  select({rectangle});
  inspectorUpdates = 0;
  int rewrites = 0;
  auto token = std::make_shared<int>();
  appkit::addObserverForKeyPath(inspector->field("W"), "stringValue", token,
                                [&](const auto&, const auto&) { ++rewrites; });
  // Unpinning right and pinning width lets a typed width of 300 resize the rectangle;
  // storeProperties then writes 300 back into the host's W field.
  editor->row("right").checkbox->performClick(nullptr);
  editor->row("width").checkbox->performClick(nullptr);
  editor->row("width").constantField->setStringValue("300");
  editor->storeProperties(editor->row("width").constantField);
  EXPECT_EQ(rectangle->frame().width, 300);
  EXPECT_EQ(inspector->field("W")->stringValue(), "300");
  // The W field did change, since the observer fired, yet no inspector update was posted, so the
  // editor's own write is not handled as a user edit.
  EXPECT_GE(rewrites, 1);
  EXPECT_EQ(inspectorUpdates, 0);
}

TEST_F(InspectorLinkTest, AnArtboardsFieldsBesideResizeToFitAreWatchedOnce) {
  select({screen});
  EXPECT_EQ(editor->artboardFramePropertiesView(), inspector->artboardView());
  // For an artboard the editor watches just the host's artboard W and H fields.
  EXPECT_EQ(editor->observedArtboardTextFields(), (std::vector{inspector->artboardField("W"), inspector->artboardField("H")}));
  // A host whose button sits among the layer fields: those stay watched once.
  auto button = findButtonWithTitle("Resize to Fit", inspector->artboardView());
  inspector->positionView()->addSubview(button);
  // Dropping the observers and reselecting makes the editor look for the artboard view afresh. It
  // now takes the position view, lists no artboard fields, and X keeps one observation rather than
  // two.
  editor->removePropertiesObserversForArtboard();
  editor->setSelectedLayers({screen});
  EXPECT_EQ(editor->artboardFramePropertiesView(), inspector->positionView());
  EXPECT_TRUE(editor->observedArtboardTextFields().empty());
  EXPECT_EQ(appkit::observationCount(*inspector->field("X"), "stringValue"), 1u);
}

TEST_F(InspectorLinkTest, ReplacedHostViewsAreWatchedAfreshAndTheOldOnesNoMore) {
  select({screen});
  auto oldX = inspector->field("X");
  auto oldW = inspector->artboardField("W");
  // Installs a new layer inspector. Refreshing and reselecting must drop the observations on the
  // old fields and put exactly one on each new field.
  sketch::installLayerInspector(document);
  auto fresh = sketch::layerInspector(*document);
  editor->refreshSketchFrameProperties();
  select({screen});
  EXPECT_EQ(appkit::observationCount(*oldX, "stringValue"), 0u);
  EXPECT_EQ(appkit::observationCount(*oldW, "stringValue"), 0u);
  EXPECT_EQ(appkit::observationCount(*fresh->field("X"), "stringValue"), 1u);
  EXPECT_EQ(appkit::observationCount(*fresh->artboardField("W"), "stringValue"), 1u);
}

// A theme change replaces the panel; whoever still holds the old one (here
// the fixture), its editors answer no edit of the host's fields.
TEST_F(InspectorLinkTest, ARetiredPanelsEditorsNoLongerFollowTheHostsFields) {
  select({rectangle});
  inspectorUpdates = 0;
  enter(inspector->field("X"), "40");
  const int updatesOfOneEdit = inspectorUpdates;
  ASSERT_GE(updatesOfOneEdit, 1);

  ns::NotificationCenter::defaultCenter().post(kTPUIThemeUpdatedNotification);
  // The theme notification replaces the panel; the fixture still holds the old one, which is now
  // retired.
  auto fresh = TPPanelController::panelOfWindow(document->window());
  ASSERT_NE(fresh, panel);
  ASSERT_TRUE(panel->isRetired());
  // Each host field keeps one observation, the fresh panel's, which shows the retired editors
  // stopped watching.
  for (const auto& name : {"X", "Y", "W", "H"})
    EXPECT_EQ(appkit::observationCount(*inspector->field(name), "stringValue"), 1u) << name;
  // The old editors keep the rectangle as their selection; the user now
  // edits another layer.
  auto other = add<sketch::MSRectangleShape>(screen, "Other", {16, 100, 100, 40});
  setTp_constraints(other, setOf({{&S::left, 0, 16}, {&S::top, 0, 100}}));
  select({other});
  inspectorUpdates = 0;
  enter(inspector->field("X"), "30");
  // The same count as the first edit means only one panel reacted, and the old rectangle's left
  // pin stays at 40.
  EXPECT_EQ(inspectorUpdates, updatesOfOneEdit);
  EXPECT_EQ(other->frame().x, 30);
  EXPECT_EQ(member(&S::left).constant, 40);
}

TEST_F(InspectorLinkTest, WithoutTheHostsLayerSectionNothingIsWatched) {
  // With no sections in the host inspector there are no layer fields to find, so a newly made
  // editor watches none and a refresh leaves it not refreshing.
  hostViews().inspectorStackView->setSectionViewControllers({});
  auto other = TDConstraintsPropertiesCell::make({0, 0, 240, 300});
  other->awakeFromNib();
  other->setPropertiesContentView(hostViews().inspectorStackView);
  EXPECT_TRUE(other->observedLayerTextFields().empty());
  other->refreshSketchFrameProperties();
  EXPECT_FALSE(other->isRefreshingInspector());
}

}  // namespace
}  // namespace zelto::test
