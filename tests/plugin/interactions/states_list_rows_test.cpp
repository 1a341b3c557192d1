// The rows and cells of the states list: the hide / lock button, the home
// button, the type icons and the hover notifications.
#include <functional>

#include "plugin/ui/theme.h"
#include "tests/plugin/interactions/states_list_fixture.h"

namespace zelto {
namespace {

// The cell keeps its hide / lock button as a weak reference, so each of these helpers locks it on
// every use and expects the cell to still hold the button.
double buttonAlpha(const TPLayerCellView& cell) { return cell.hideLockButton.lock()->alphaValue(); }
int buttonState(const TPLayerCellView& cell) { return cell.hideLockButton.lock()->state(); }
void clickButton(const TPLayerCellView& cell) { cell.hideLockButton.lock()->performClick(nullptr); }
// Makes a mouse event at (10, 10) of the given type, so a test can call mouseEntered or
// mouseExited on a cell directly without moving a real pointer.
std::shared_ptr<appkit::NSEvent> hoverEvent(appkit::NSEventType type) {
  return appkit::NSEvent::mouseEvent(type, {10, 10});
}

// Each case gives the layer's alpha and lock before the test, the button's alpha while the row is
// not hovered, and the alpha that both the live layer and its model should have after one click.
struct StatesListButtonCase {
  const char* name;
  double alpha;
  bool locked;
  double restingButtonAlpha;
  double alphaAfterClick;
};

class StatesListRowButtons : public StatesListTest, public ::testing::WithParamInterface<StatesListButtonCase> {};

// For example, HalfTransparent starts at alpha 0.5 and unlocked: the button rests at 0.5 and one
// click sets the layer to 0, as Visible does. LockedHidden starts at 0 and locked: the button
// rests fully shown, and the click only lifts the lock, so the alpha stays 0.
TEST_P(StatesListRowButtons, TheHideAndLockButtonFollowsTheLayer) {
  const auto& c = GetParam();
  open(1, {"one"});
  // Expanding the only state's row puts that state's layers into the outline, so the button layer
  // gets a row that rowOf can find.
  outline().expandItem(TPStatesOutlineView::itemFor(stateView(0)));
  auto layer = live(0, button);
  // The alpha and lock are set on the state's live copy before its cell is fetched.
  layer->setAlphaValue(c.alpha);
  layer->representedModel()->locked = c.locked;
  auto shown = cell(rowOf(layer));
  ASSERT_TRUE(shown);
  EXPECT_DOUBLE_EQ(buttonAlpha(*shown), c.restingButtonAlpha);
  // For an unlocked layer, the button's state is 1 only when the layer is fully hidden (alpha 0).
  // The state of a locked layer's button is not checked.
  if (!c.locked) EXPECT_EQ(buttonState(*shown), c.alpha == 0 ? 1 : 0);
  // Hovering shows the button fully, whatever its resting alpha. The exit then ends the hover
  // before the click.
  shown->mouseEntered(*hoverEvent(appkit::NSEventType::MouseEntered));
  EXPECT_DOUBLE_EQ(buttonAlpha(*shown), 1);
  shown->mouseExited(*hoverEvent(appkit::NSEventType::MouseExited));
  clickButton(*shown);
  // A click unlocks a locked layer as it stands, else toggles visibility.
  EXPECT_FALSE(layer->representedModel()->locked);
  // The click writes the new alpha to both the live view and its model.
  EXPECT_DOUBLE_EQ(layer->alphaValue(), c.alphaAfterClick);
  EXPECT_DOUBLE_EQ(layer->representedModel()->alpha, c.alphaAfterClick);
}

// Visible goes 1 → 0, Hidden goes 0 → 1 and HalfTransparent goes 0.5 → 0. Both locked cases keep
// their alpha and rest with the button fully shown. The last lambda turns each case's name into
// the test's suffix.
INSTANTIATE_TEST_SUITE_P(StatesList, StatesListRowButtons,
                         ::testing::Values(StatesListButtonCase{"Visible", 1, false, 0, 0},
                                           StatesListButtonCase{"Hidden", 0, false, 1, 1},
                                           StatesListButtonCase{"HalfTransparent", 0.5, false, 0.5, 0},
                                           StatesListButtonCase{"LockedVisible", 1, true, 1, 1},
                                           StatesListButtonCase{"LockedHidden", 0, true, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// updateHideLockButton brings the button to the layer's 0.5. After the click, the button reaches 1
// without another manual refresh, because the model's change notice updates it.
TEST_F(StatesListTest, AClickOnAHalfTransparentLayerHidesIt) {
  open(1, {"one"});
  outline().expandItem(TPStatesOutlineView::itemFor(stateView(0)));
  auto layer = live(0, button);
  layer->setAlphaValue(0.5);
  auto shown = cell(rowOf(layer));
  shown->updateHideLockButton();
  EXPECT_DOUBLE_EQ(buttonAlpha(*shown), 0.5);
  clickButton(*shown);
  EXPECT_DOUBLE_EQ(layer->alphaValue(), 0);
  EXPECT_DOUBLE_EQ(buttonAlpha(*shown), 1);  // refreshed by the model's news
}

TEST_F(StatesListTest, AViewOnlyComponentKeepsItsAlphaButIsStillWrittenBack) {
  open(1, {"one"});
  outline().expandItem(TPStatesOutlineView::itemFor(stateView(0)));
  // The root model of the state is marked selectableNotEditable. The click then leaves the live
  // alpha at 1, yet UpdateCounter still sees exactly one update of the layer's model.
  stateView(0)->rootView()->representedModel()->selectableNotEditable = true;
  auto layer = live(0, button);
  UpdateCounter updates(layer->representedModel());
  clickButton(*cell(rowOf(layer)));
  EXPECT_DOUBLE_EQ(layer->alphaValue(), 1);
  EXPECT_EQ(updates.count, 1);
}

// In component mode (1), the first state's row is the default, so its button is shown with state
// 1. The second row's button stays hidden until hovered. A click makes "two" the default, and both
// rows change with no further hover event.
TEST_F(StatesListTest, TheHomeButtonMakesTheDefaultStateInComponentMode) {
  open(1, {"one", "two"});
  auto first = cell(0), second = cell(1);
  EXPECT_DOUBLE_EQ(buttonAlpha(*first), 1);
  EXPECT_EQ(buttonState(*first), 1);
  EXPECT_DOUBLE_EQ(buttonAlpha(*second), 0);
  second->mouseEntered(*hoverEvent(appkit::NSEventType::MouseEntered));
  EXPECT_DOUBLE_EQ(buttonAlpha(*second), 1);  // shown on hover, so it can be clicked
  clickButton(*second);
  EXPECT_EQ(model->defaultStateName, "two");
  // Every state row hears the root model.
  EXPECT_DOUBLE_EQ(buttonAlpha(*first), 0);
  EXPECT_DOUBLE_EQ(buttonAlpha(*second), 1);
}

// In keyframe mode (0), hovering leaves the home button hidden and a click changes nothing. The
// default stays "k1", whose row still shows the button.
TEST_F(StatesListTest, TheHomeButtonOnlyShowsTheDefaultInKeyframeMode) {
  open(0, {"k1", "k2"});
  auto second = cell(1);
  second->mouseEntered(*hoverEvent(appkit::NSEventType::MouseEntered));
  EXPECT_DOUBLE_EQ(buttonAlpha(*second), 0);
  clickButton(*second);
  EXPECT_EQ(model->defaultStateName, "k1");
  EXPECT_DOUBLE_EQ(buttonAlpha(*cell(0)), 1);
}

// setUp changes the group before the states are built. icon points to the member of the shared
// icon set that the row's image view should show.
struct StatesListIconCase {
  const char* name;
  std::function<void(TDModelView& group)> setUp;
  bool onLabel;  // the label's row, else the group's
  bool selected;
  std::shared_ptr<appkit::NSImage> TPTableRowView::Icons::*icon;
};

class StatesListIcons : public StatesListTest, public ::testing::WithParamInterface<StatesListIconCase> {};

TEST_P(StatesListIcons, EachKindOfLayerHasItsIcon) {
  const auto& c = GetParam();
  // This runs before open, so every state's copy of the group carries the change.
  c.setUp(*group);
  open(1, {"one"});
  // Selecting the label through the context opens its path in the outline, so both the label's row
  // and the group's row exist to be found.
  context->setSelectedView(live(0, label));
  const long row = rowOf(live(0, c.onLabel ? TDModelViewPtr(label) : group));
  ASSERT_GE(row, 0);
  // In the cases without selection, the state's row is selected instead, which moves the selection
  // off the layer row.
  outline().selectRowIndexes(c.selected ? row : rowOf(stateView(0)));
  const auto& expected = TPTableRowView::icons().*(c.icon);
  // A null icon would compare equal to an empty image view, so the test stops here when the
  // expected image is missing.
  ASSERT_TRUE(expected);
  EXPECT_EQ(cell(row)->iconImageView.lock()->image(), expected);
  EXPECT_EQ(cell(row)->label.lock()->stringValue(), c.onLabel ? "Label" : "Group");
}

using Icons = TPTableRowView::Icons;
// A group with isGroup true or false shows the folder icon. With isGroup unset it shows the
// rectangle icon. The label shows the text icon. Selected rows use the Selected variant of each.
INSTANTIATE_TEST_SUITE_P(
    StatesList, StatesListIcons,
    ::testing::Values(
        StatesListIconCase{"Group", [](TDModelView&) {}, false, false, &Icons::folderImage},
        StatesListIconCase{"MaskedGroup", [](TDModelView& g) { g.isGroup = false; }, false, true,
                           &Icons::folderImageSelected},
        StatesListIconCase{"Rectangle", [](TDModelView& g) { g.isGroup.reset(); }, false, false, &Icons::rectImage},
        StatesListIconCase{"RectangleSelected", [](TDModelView& g) { g.isGroup.reset(); }, false, true,
                           &Icons::rectImageSelected},
        StatesListIconCase{"Text", [](TDModelView&) {}, true, false, &Icons::textImage},
        StatesListIconCase{"TextSelected", [](TDModelView&) {}, true, true, &Icons::textImageSelected}),
    [](const auto& info) { return std::string(info.param.name); });

// A timelineType of "component" or "animation" picks the timeline icons. The animation's icon
// changes to its selected variant once its row is selected.
TEST_F(StatesListTest, NestedComponentsAndAnimationsShowTheTimelineIcon) {
  auto animation = modelAt("animation", {0, 0, 10, 10});
  animation->timelineType = "animation";
  group->timelineType = "component";
  model->subviews.push_back(animation);
  open(1, {"one"});
  outline().expandItem(TPStatesOutlineView::itemFor(stateView(0)));
  const auto& icons = TPTableRowView::icons();
  EXPECT_EQ(cell(rowOf(live(0, group)))->iconImageView.lock()->image(), icons.componentsImage);
  EXPECT_EQ(cell(rowOf(live(0, animation)))->iconImageView.lock()->image(), icons.animationsImage);
  outline().selectRowIndexes(rowOf(live(0, animation)));
  EXPECT_EQ(cell(rowOf(live(0, animation)))->iconImageView.lock()->image(), icons.animationsImageSelected);
}

// Entering and leaving the first state's row must post show and then hide, each carrying that
// state view as its object.
TEST_F(StatesListTest, HoveringARowPostsTheHoverNotificationsWithItsItem) {
  open(1, {"one"});
  std::vector<std::pair<std::string, rt::ObjectPtr>> heard;
  auto& center = ns::NotificationCenter::defaultCenter();
  auto show = center.addObserver(kNotificationShowHoverIndicator, nullptr,
                                 [&](const ns::Notification& n) { heard.push_back({n.name, n.object}); });
  auto hide = center.addObserver(kNotificationHideHoverIndicator, nullptr,
                                 [&](const ns::Notification& n) { heard.push_back({n.name, n.object}); });
  auto shown = cell(0);
  shown->mouseEntered(*hoverEvent(appkit::NSEventType::MouseEntered));
  shown->mouseExited(*hoverEvent(appkit::NSEventType::MouseExited));
  // The observers are removed before the checks, because their lambdas capture heard by reference.
  center.removeObserver(show);
  center.removeObserver(hide);
  const rt::ObjectPtr state = stateView(0);
  EXPECT_EQ(heard, (std::vector<std::pair<std::string, rt::ObjectPtr>>{{kNotificationShowHoverIndicator, state},
                                                                        {kNotificationHideHoverIndicator, state}}));
}

// After expanding the first state and laying out, the state row (0) has the artboard color. The
// layer rows alternate odd (row 1) and even (row 2), and row 1 has no border.
TEST_F(StatesListTest, RowsAreDecoratedByKindAndPlace) {
  open(1, {"one"});
  outline().expandItem(TPStatesOutlineView::itemFor(stateView(0)));
  outline().layout();
  auto theme = TPUITheme::sharedInstance();
  EXPECT_EQ(tnBgColor(*rowView(0))->CGColor(), theme->layerListArtboadCell()->CGColor());
  EXPECT_EQ(tnBgColor(*rowView(1))->CGColor(), theme->layerListCellOdd()->CGColor());
  EXPECT_EQ(tnBgColor(*rowView(2))->CGColor(), theme->layerListCellEven()->CGColor());
  EXPECT_EQ(tnBorderWidth(*rowView(1)), 0);
}

}  // namespace
}  // namespace zelto
