/*
 * Tests the layout tab's pin panel, which shows and toggles the top, left, right, bottom and
 * centre pins of the selected layers' constraint sets. Each test adds rectangles with chosen
 * constraint members to the fixture's artboard and selects them. It then drives the panel either
 * by programmatic clicks or by mouse events sent through the window. Afterwards it reads back the
 * layers' stored constraints together with the buttons' pin states, images, enabled flags and
 * picture alphas. Tests that observe kTDConstraintsPinsUpdatedNotification count or capture its
 * posts and remove the observer before returning.
 */
#include "platform/appkit/event.h"
#include "platform/appkit/window.h"
#include "plugin/layout/apply.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/notifications.h"
#include "plugin/panel/pin_panel.h"
#include "tests/plugin/layout/layout_fixture.h"
#include "tests/plugin/panel/panel_fixture.h"

namespace zelto::test {
namespace {

using S = TDModelViewConstraints;

class PinPanelTest : public PanelTest {
 protected:
  // The pin panel outlet is cached only after the panel is shown and switched to its layout tab,
  // so every test body starts with that tab up.
  void SetUp() override {
    PanelTest::SetUp();
    auto panel = shownPanel();
    showLayoutTab(panel);
    pins = panel->outlets().pinPanel;
  }
  // Each member is a slot plus two numbers, and the last number becomes the constraint's constant:
  // {&S::top, 0, 20} later reads back as top->constant == 20. Without a frame argument the layer
  // sits at x 40, y 20 with size 100 by 40.
  std::shared_ptr<sketch::MSLayer> layerWith(const std::string& name, const std::vector<Member>& members,
                                             gfx::Rect frame = {40, 20, 100, 40}) {
    auto layer = add<sketch::MSRectangleShape>(artboard, name, frame);
    setTp_constraints(layer, setOf(members));
    return layer;
  }
  // Reads as off, rather than dereferencing null, when the layer has no constraint set or the
  // slot's member is absent. The slot is a pointer to member, applied with .*.
  bool isOn(const std::shared_ptr<sketch::MSLayer>& layer, S::Slot slot) {
    auto set = tp_constraintsIfExist(layer);
    return set && (*set).*slot && ((*set).*slot)->enabled;
  }
  // A user's click through the window at a point of the pin (y up).
  void clickPin(const TPPinButton& pin, gfx::Point at, appkit::NSEventModifierFlags flags = 0) {
    // A null target view converts into the window's base coordinates, which is what the window's
    // event dispatch expects.
    const gfx::Point p = pin.convertPointToView(at, nullptr);
    auto window = pin.window();
    // Both the down and the up events go through the window so hit testing runs as for a real
    // click, and each carries the same flags so a shift reaches the pin's handler.
    for (auto type : {appkit::NSEventType::LeftMouseDown, appkit::NSEventType::LeftMouseUp})
      window->sendEvent(*appkit::NSEvent::mouseEvent(type, p, flags, 1, window));
    appkit::NSEvent::mouseEvent(appkit::NSEventType::MouseMoved, p, 0, 0, window);
    // Lets deferred work started by the click, such as notification handling and refreshes, finish
    // before the caller asserts.
    ns::RunLoop::main().runUntilIdle();
  }
  // The order is side pins, horizontal centre, vertical centre, and tests compare the whole
  // vector, for example {0.3, 0.3, 0.3} when dimmed.
  std::vector<double> pictureAlphas() const {
    return {pins->sidePinsImage->alphaValue(), pins->hCenterPinImage->alphaValue(), pins->vCenterPinImage->alphaValue()};
  }
  // Yields one state per view in allInteractiveViews order. The static cast assumes each of those
  // views is a TPPinButton.
  std::vector<int> pinStates() const {
    std::vector<int> out;
    for (const auto& control : pins->allInteractiveViews())
      out.push_back(std::static_pointer_cast<TPPinButton>(control)->pinState());
    return out;
  }
  std::shared_ptr<TPPinPanel> pins;
};

// A has top and left while B has only left, so top reads Mixed and shows an image, left reads
// Pinned, and right reads NotPinned with no image. A click on a mixed pin turns it on for every
// selected layer, and the next click turns it off for both.
TEST_F(PinPanelTest, AMixedPinShowsTheMixedMarkAndAClickPinsEveryLayer) {
  auto a = layerWith("A", {{&S::top, 0, 10}, {&S::left, 0, 40}});
  auto b = layerWith("B", {{&S::left, 0, 40}});
  select({a, b});
  ASSERT_EQ(pins->topCheckbox->pinState(), TPPinButton::Mixed);
  EXPECT_NE(pins->topCheckbox->image(), nullptr);
  EXPECT_EQ(pins->leftCheckbox->pinState(), TPPinButton::Pinned);
  EXPECT_EQ(pins->rightCheckbox->pinState(), TPPinButton::NotPinned);
  EXPECT_EQ(pins->rightCheckbox->image(), nullptr);

  // Counts pins-updated posts so the test can check that one click notifies once per layer.
  int posts = 0;
  auto token = ns::NotificationCenter::defaultCenter().addObserver(kTDConstraintsPinsUpdatedNotification, nullptr,
                                                                   [&](const ns::Notification&) { ++posts; });
  pins->topCheckbox->performClick(nullptr);
  EXPECT_TRUE(isOn(a, &S::top));
  EXPECT_TRUE(isOn(b, &S::top));
  EXPECT_EQ(pins->topCheckbox->pinState(), TPPinButton::Pinned);
  EXPECT_EQ(posts, 2);  // one per selected layer
  pins->topCheckbox->performClick(nullptr);
  EXPECT_FALSE(isOn(a, &S::top));
  EXPECT_FALSE(isOn(b, &S::top));
  // The pins nobody clicked kept the layers' own values.
  EXPECT_TRUE(isOn(a, &S::left));
  ns::NotificationCenter::defaultCenter().removeObserver(token);
}

// Shift-clicking the unpinned left pin enables it with constant 0 and multiplier 0 and moves the
// layer's x from its default 40 to 0.
TEST_F(PinPanelTest, ShiftOnAnUnpinnedPinSnapsItToTheEdge) {
  auto layer = layerWith("Layer", {{&S::top, 0, 20}, {&S::width, 0, 100}, {&S::height, 0, 40}});
  select({layer});
  clickPin(*pins->leftCheckbox, {10, 10}, appkit::NSEventModifierFlagShift);
  auto left = tp_constraintsIfExist(layer)->left;
  EXPECT_TRUE(left->enabled);
  EXPECT_EQ(left->constant, 0);
  EXPECT_EQ(left->multiplier, 0);
  EXPECT_EQ(layer->frame().x, 0);

  // Shift on a pinned pin only unpins it.
  auto top = layerWith("Top", {{&S::top, 0, 20}, {&S::left, 0, 40}, {&S::width, 0, 100}});
  select({top});
  clickPin(*pins->topCheckbox, {10, 10}, appkit::NSEventModifierFlagShift);
  EXPECT_FALSE(isOn(top, &S::top));
  // Unpinning clears only enabled, and the old constant 20 stays stored.
  EXPECT_EQ(tp_constraintsIfExist(top)->top->constant, 20);
}

TEST_F(PinPanelTest, OnlyTheCircleOfAPinTakesAClick) {
  auto layer = layerWith("Layer", {{&S::left, 0, 40}, {&S::top, 0, 20}});
  select({layer});
  const auto& pin = *pins->rightCheckbox;
  // With a 20-point-wide frame, (1, 1) lies in the frame's corner outside the circle, so the first
  // click must leave the right pin off.
  ASSERT_EQ(pin.frame().width, 20);
  clickPin(pin, {1, 1});
  EXPECT_FALSE(isOn(layer, &S::right));
  EXPECT_EQ(pin.pinState(), TPPinButton::NotPinned);
  clickPin(pin, {10, 3});  // inside the circle, near its edge
  EXPECT_TRUE(isOn(layer, &S::right));
}

// A stack item's top pin is disabled yet not dimmed, while a plain layer's is enabled and Pinned.
// Whichever came before, an empty selection resets all six pins to NotPinned, dims the three
// pictures to 0.3 and disables every control.
TEST_F(PinPanelTest, AnEmptySelectionShowsEveryPinUnpinnedAndDimmedWhateverCameBefore) {
  auto stack = add<sketch::MSLayerGroup>(artboard, "Stack", {0, 0, 200, 200});
  // Giving the group the stack view type is what makes its child a stack item here.
  TPHostAccess::setValue("TDModelStackView", kViewTypeKey, stack);
  auto item = add<sketch::MSRectangleShape>(stack, "Item", {0, 0, 50, 50});
  setTp_constraints(item, setOf({{&S::top, 0, 0}, {&S::left, 0, 0}}));
  auto plain = layerWith("Plain", {{&S::top, 0, 10}, {&S::left, 0, 40}});
  // The item is converted so both elements of the braced list share one type, and it runs first so
  // the empty selection is checked after each kind of earlier state.
  for (const auto& before : {std::shared_ptr<sketch::MSLayer>(item), plain}) {
    SCOPED_TRACE(before->name());
    select({before});
    // The pin is enabled exactly when the earlier selection was the plain layer rather than the
    // stack item.
    EXPECT_EQ(pins->topCheckbox->isEnabled(), before != item);
    if (before == plain) EXPECT_EQ(pins->topCheckbox->pinState(), TPPinButton::Pinned);
    EXPECT_EQ(pictureAlphas(), (std::vector<double>{1, 1, 1}));  // a stack item's pins are not dimmed
    pins->setSelectedLayers({});
    EXPECT_EQ(pinStates(), (std::vector<int>(6, TPPinButton::NotPinned)));
    EXPECT_EQ(pictureAlphas(), (std::vector<double>{0.3, 0.3, 0.3}));
    for (const auto& control : pins->allInteractiveViews()) EXPECT_FALSE(control->isEnabled());
  }
}

// Three groups, each pinned top and left, each hold a child pinned right and bottom. Only the
// groups are selected, yet clear also turns off the children's pins.
TEST_F(PinPanelTest, ClearTurnsOffEveryConstraintOfTheGroupsAndInside) {
  std::vector<std::shared_ptr<sketch::MSLayer>> groups, inner;
  for (int i = 0; i < 3; ++i) {
    auto group = add<sketch::MSLayerGroup>(artboard, "Group", {0, 0, 100, 100});
    setTp_constraints(group, setOf({{&S::top, 0, 0}, {&S::left, 0, 0}}));
    auto child = add<sketch::MSRectangleShape>(group, "Child", {10, 10, 20, 20});
    setTp_constraints(child, setOf({{&S::right, 0, 70}, {&S::bottom, 0, 70}}));
    groups.push_back(group);
    inner.push_back(child);
  }
  select(groups);
  // Captures each post's object to show that clear notifies once with a null object, unlike a pin
  // click, which posts once per layer.
  std::vector<rt::ObjectPtr> objects;
  auto token = ns::NotificationCenter::defaultCenter().addObserver(
      kTDConstraintsPinsUpdatedNotification, nullptr, [&](const ns::Notification& n) { objects.push_back(n.object); });
  pins->clearButton->performClick(nullptr);
  ns::NotificationCenter::defaultCenter().removeObserver(token);
  for (const auto& layer : groups) EXPECT_FALSE(isOn(layer, &S::top) || isOn(layer, &S::left));
  for (const auto& layer : inner) EXPECT_FALSE(isOn(layer, &S::right) || isOn(layer, &S::bottom));
  EXPECT_EQ(pinStates(), (std::vector<int>(6, TPPinButton::NotPinned)));
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0], nullptr);
}

// After the set is edited directly, posting the pins-updated notification with the layer as sender
// refreshes the right pin to Pinned. Once openDocument makes another window current, the same kind
// of post for bottom leaves the pin NotPinned.
TEST_F(PinPanelTest, AnotherEditorsChangeRefreshesThePinsOfTheCurrentWindowOnly) {
  auto layer = layerWith("Layer", {{&S::left, 0, 40}, {&S::top, 0, 20}});
  select({layer});
  // The same set object is edited twice and stored again with setTp_constraints each time before
  // posting.
  auto set = tp_constraints(layer);
  set->right->enabled = true;
  setTp_constraints(layer, set);
  ns::NotificationCenter::defaultCenter().post(kTDConstraintsPinsUpdatedNotification, layer,
                                               rt::Value::dictOf({{kTDNotificationsSenderKey, layer}}));
  EXPECT_EQ(pins->rightCheckbox->pinState(), TPPinButton::Pinned);

  openDocument();  // another window is current now
  set->bottom->enabled = true;
  setTp_constraints(layer, set);
  ns::NotificationCenter::defaultCenter().post(kTDConstraintsPinsUpdatedNotification, layer,
                                               rt::Value::dictOf({{kTDNotificationsSenderKey, layer}}));
  EXPECT_EQ(pins->bottomCheckbox->pinState(), TPPinButton::NotPinned);
}

}  // namespace
}  // namespace zelto::test
