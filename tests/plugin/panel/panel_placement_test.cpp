/*
 * Tests where the panel's view goes: docked in the host's inspector column, or floating in the
 * window's content view. The stored kShowOutsideInspectorKey and the host version choose between
 * them. Docking also sets the single constraint on the inspector content stack, so the host's own
 * content ends at the panel's top edge; rightInset and bottomConstants read the results. Other
 * tests switch placement at run time, react to the host moving its column, and cover panels of a
 * non-current document and a hidden panel marked to show.
 */
#include "platform/appkit/key_value_observing.h"
#include "plugin/ui/view_utils.h"
#include "tests/plugin/panel/panel_fixture.h"

namespace zelto::test {
namespace {

using PanelPlacementTest = PanelTest;

// Gap between the view's right edge and its parent's. For example, a parent 260 wide and a view at
// x 0 with width 20 give 240.
double rightInset(const appkit::NSView& view) {
  const auto parent = view.superview();
  return parent->frame().width - (view.frame().x + view.frame().width);
}

// One placement scenario: host version, placement setting and the expected inset and constraint.
struct PlacementCase {
  const char* name;
  float host;
  bool floating;
  double rightInset;
  // The inspector content's bottom constraint as a function of the panel's height.
  double bottomOffset;  // constant = height + offset; NaN: 0
};

class PanelPlacementCases : public PanelTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PanelPlacementCases, ThePanelDocksUnderTheInspectorOrFloatsBesideIt) {
  const auto& c = GetParam();
  setHostVersion(c.host);
  ns::UserDefaults::standard().setObject(kShowOutsideInspectorKey, c.floating);
  auto panel = shownPanel();
  const auto views = hostViews();
  const auto& view = *panel->view();
  EXPECT_EQ(view.superview(), c.floating ? document->window()->contentView() : views.inspectorColumn);
  EXPECT_DOUBLE_EQ(rightInset(view), c.rightInset);
  // In both placements the view sits at y -1 in its parent.
  EXPECT_DOUBLE_EQ(view.frame().y, -1);
  // However it came to float, a floating panel has its border.
  EXPECT_DOUBLE_EQ(tnBorderWidth(view), c.floating ? 1 : 0);
  EXPECT_DOUBLE_EQ(tnCornerRadius(view), c.floating ? 1 : 0);
  // NaN marks a floating case, whose constant is 0. Docked on 52, a 200-point panel gives 197; on
  // 44 it gives 200. The height is narrowed to float before the offset is added, and EXPECT_EQ
  // compares exactly.
  const double expected = std::isnan(c.bottomOffset) ? 0 : static_cast<float>(view.frame().height) + c.bottomOffset;
  EXPECT_EQ(bottomConstants(), std::vector<double>{expected});
  // Whatever the placement, the panel reports the host's stack view and inspector column.
  EXPECT_EQ(panel->propertiesContentView(), views.inspectorStackView);
  EXPECT_EQ(panel->inspectorView(), views.inspectorColumn);
}

// Floating insets differ by host: 240 on 52 and 213 on 51. Docked views reach 1 point past the
// parent's right edge, an inset of -1.
INSTANTIATE_TEST_SUITE_P(Cases, PanelPlacementCases,
                         ::testing::Values(PlacementCase{"Floating52", 52, true, 240, NAN},
                                           PlacementCase{"Floating51", 51, true, 213, NAN},
                                           PlacementCase{"Docked52", 52, false, -1, -3},
                                           PlacementCase{"Docked44", 44, false, -1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelPlacementTest, SwitchingPlacementStoresItAndMovesTheInspectorContent) {
  auto panel = shownPanel();
  // Docked on host 52, so the constant starts as the height minus 3.
  const double h = panel->view()->frame().height;
  EXPECT_EQ(bottomConstants(), std::vector<double>{h - 3});
  panel->toggleShowOutsideInspector(nullptr);
  EXPECT_TRUE(ns::UserDefaults::standard().boolForKey(kShowOutsideInspectorKey));
  EXPECT_EQ(bottomConstants(), std::vector<double>{0});
  EXPECT_DOUBLE_EQ(tnBorderWidth(*panel->view()), 1);
  EXPECT_EQ(events().back(), "Panel-Bar.Toggle-position.Pressed");
  // Toggling back restores height minus 3 and drops the border, which also requires the height to
  // be unchanged in between.
  panel->toggleShowOutsideInspector(nullptr);
  EXPECT_EQ(bottomConstants(), std::vector<double>{h - 3});
  EXPECT_DOUBLE_EQ(tnBorderWidth(*panel->view()), 0);
}

TEST_F(PanelPlacementTest, TheHostMovingItsColumnWhileThePanelFloatsDocksIt) {
  ns::UserDefaults::standard().setObject(kShowOutsideInspectorKey, true);
  auto panel = shownPanel();
  // While floating, the panel observes the column's superview once, and that observation is what
  // docks it when the host moves the column.
  EXPECT_EQ(appkit::observationCount(*hostViews().inspectorColumn, "superview"), 1u);
  sketch::moveInspectorColumn(*document);
  EXPECT_FALSE(panel->showOutsideInspector());
  EXPECT_EQ(panel->view()->superview(), hostViews().inspectorColumn);
  // Docked, a move of the column changes nothing.
  sketch::moveInspectorColumn(*document);
  EXPECT_FALSE(panel->showOutsideInspector());
}

// As the window draws it: the host's own inspector content (its sections
// and export stack) sits whole above the docked panel, from the top of the
// column.
TEST_F(PanelPlacementTest, TheHostsInspectorContentSitsAboveTheDockedPanel) {
  auto panel = shownPanel();
  // The snapshot lays out the window so the frames read below are settled.
  document->window()->snapshot();
  const auto views = hostViews();
  const auto& column = *views.inspectorColumn;
  // Converting to a null view gives window coordinates.
  const auto window = [](const appkit::NSView& view) { return view.convertRectToView(view.bounds(), nullptr); };
  const gfx::Rect panelFrame = window(*panel->view());
  const gfx::Rect content = window(*views.inspectorContainer);
  EXPECT_DOUBLE_EQ(content.maxY(), window(column).maxY());
  // It ends where the bottom constraint says, at the panel's top edge
  // (which overlaps it by a few points from host 52).
  EXPECT_DOUBLE_EQ(content.y, window(column).y + bottomConstants().front());
  EXPECT_NEAR(content.y, panelFrame.maxY(), 3);
  // Both stacks lie wholly above the content's bottom edge.
  for (const appkit::NSView* part : {static_cast<appkit::NSView*>(views.exportStackView.get()), static_cast<appkit::NSView*>(views.inspectorStackView.get())})
    EXPECT_GE(window(*part).y, content.y);
}

TEST_F(PanelPlacementTest, BeforeHost44TheInspectorScrollViewEndsAboveThePanel) {
  // Below 44 the panel is placed by frames: it sits on the export stack, and the scroll view is
  // resized to start at its top.
  setHostVersion(43);
  auto panel = shownPanel();
  const auto container = hostViews().inspectorContainer;
  std::shared_ptr<appkit::NSView> scroll;
  for (const auto& sub : container->subviews())
    if (sub->isKindOfClass("MSStackViewScrollView")) scroll = sub;
  ASSERT_TRUE(scroll);
  const auto& view = *panel->view();
  const double bottom = view.frame().y + view.frame().height;
  EXPECT_DOUBLE_EQ(view.frame().y, 40 - 1);  // on the export stack
  EXPECT_DOUBLE_EQ(scroll->frame().y, bottom);
  // The scroll view takes the rest of the container, less 30 points. For example, a 600-high
  // container and a panel ending at 239 leave 331.
  EXPECT_DOUBLE_EQ(scroll->frame().height, static_cast<float>(container->frame().height - bottom - 30));
}

TEST_F(PanelPlacementTest, APanelOfAnotherDocumentIsNotPlacedUntilItsDocumentIsCurrent) {
  auto panel = TPPanelController::panelForCurrentWindow();
  // Opening another document makes it current, so the first panel must not be placed.
  openDocument();
  panel->view()->setHidden(false);
  // Even forced visible and placed again, the panel stays in its window's content view and reports
  // no inspector view.
  panel->updateFrame();
  EXPECT_EQ(panel->view()->superview(), document->window()->contentView());
  EXPECT_FALSE(panel->inspectorView());
}

TEST_F(PanelPlacementTest, AHiddenPanelMarkedToShowOnLocationChangeIsShownByTheNextPlacement) {
  auto panel = TPPanelController::panelForCurrentWindow();
  // The flag works once: the next placement shows the panel and clears it.
  panel->setShowOnLocationChange(true);
  panel->updateFrameWithNoSelection();
  EXPECT_TRUE(panel->isViewVisible());
  EXPECT_FALSE(panel->showOnLocationChange());
}

}  // namespace
}  // namespace zelto::test
