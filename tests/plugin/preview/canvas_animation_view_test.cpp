/*
 * Tests TPCanvasAnimationView, the label drawn for a transition between two states on the states
 * canvas. labelFor wraps a transition, its origin and target indices and the fixture's context
 * into a TPCanvasAnimationViewData. It also sets whether the name shows and attaches
 * LabelDelegateProbe, which records presses and remove requests and answers the deletion question
 * from allowDeletion. Tests read the title label, the arrow image and the colours, or send mouse
 * events through StatesCanvasTest and inspect the probe's calls.
 */
#include "platform/appkit/image.h"
#include "platform/appkit/menu_popup.h"
#include "plugin/preview/canvas_animation_view.h"
#include "tests/plugin/preview/states_canvas_fixture.h"

namespace zelto {
namespace {

// calls records "pressed" and "remove" in the order they arrive. allowDeletion alone decides
// whether the label offers its remove menu.
class LabelDelegateProbe : public TPCanvasAnimationViewDelegate {
 public:
  std::vector<std::string> calls;
  bool allowDeletion = true;
  void canvasAnimationViewPressed(TPCanvasAnimationView&) override { calls.push_back("pressed"); }
  void canvasAnimationViewRemovePressed(TPCanvasAnimationView&) override { calls.push_back("remove"); }
  bool canvasAnimationViewShouldAllowDeletion(TPCanvasAnimationView&) override { return allowDeletion; }
};

class CanvasLabelTest : public StatesCanvasTest {
 protected:
  std::shared_ptr<TPCanvasAnimationView> labelFor(const TDModelActionScriptAnimationPtr& transition,
                                                  std::size_t origin, std::size_t target, bool showName = true) {
    auto data = std::make_shared<TPCanvasAnimationViewData>();
    data->animation = transition;
    data->originIndex = origin;
    data->targetIndex = target;
    data->context = context;
    auto label = TPCanvasAnimationView::create();
    label->setShouldShowName(showName);
    label->setData(data);
    label->setDelegate(probe);
    return label;
  }
  std::shared_ptr<LabelDelegateProbe> probe = std::make_shared<LabelDelegateProbe>();
};

TEST_F(CanvasLabelTest, TitlesNameWhatStartsTheTransition) {
  addStates({"state1", "state2"});
  auto transition = clickFrom(0, 1);
  transition->addListenerWithTimer(0);
  // Listener display names are joined with ", " in listener order, as in "Click Button, Timer".
  // With the name hidden, the title is empty.
  EXPECT_EQ(labelFor(transition, 1, 2)->titleLabel()->stringValue(), "Click Button, Timer");
  EXPECT_EQ(labelFor(transition, 1, 2, false)->titleLabel()->stringValue(), "");

  // A listener naming no view, or an event without a display name, adds nothing.
  auto other = TDModel::create<TDModelActionScriptAnimation>();
  other->addListenerWithTarget("this;nothing", "click");
  other->addListenerWithTarget("this", "animationend");
  other->addListenerWithTarget("this", "mouseenter");
  auto label = labelFor(other, 1, 2);
  // Of the three listeners, only the mouse-enter on "this" counts, and "this" is shown by the
  // model's viewName.
  EXPECT_EQ(label->titleLabel()->stringValue(), "Mouse enter View");

  // The title follows the transition's own updates.
  model->viewName = "Card";
  // The label updates on the transition's update notification, without setData being called again.
  other->postUpdateNotification();
  EXPECT_EQ(label->titleLabel()->stringValue(), "Mouse enter Card");
}

TEST_F(CanvasLabelTest, DirectionSelectionArrowAndColour) {
  addStates({"state1", "state2", "state3"});
  auto transition = clickFrom(2, 0);
  auto backward = labelFor(transition, 3, 1);
  auto forward = labelFor(transition, 1, 3);
  // Origin 3 and target 1 sort into min 1 and max 3. A label whose origin is above its target
  // points backward.
  EXPECT_EQ(backward->data()->minIndex(), 1u);
  EXPECT_EQ(backward->data()->maxIndex(), 3u);
  EXPECT_EQ(backward->direction(), TPCanvasAnimationView::kBackward);
  EXPECT_EQ(forward->direction(), TPCanvasAnimationView::kForward);
  EXPECT_NE(backward->arrowImage()->image(), forward->arrowImage()->image());
  EXPECT_EQ(forward->arrowImage()->image()->capInsets.left, 22);

  // Selecting swaps both the arrow image and the title colour. Deselecting restores the exact
  // earlier image, and a direction change switches to the backward arrow.
  auto unselectedArrow = forward->arrowImage()->image();
  forward->setSelected(true);
  EXPECT_NE(forward->arrowImage()->image(), unselectedArrow);
  EXPECT_EQ(forward->titleLabel()->textColor(), TPCanvasAnimationView::selectedColor());
  forward->setSelected(false);
  EXPECT_EQ(forward->arrowImage()->image(), unselectedArrow);
  EXPECT_EQ(forward->titleLabel()->textColor(), TPCanvasAnimationView::unselectedColor());
  forward->setDirection(TPCanvasAnimationView::kBackward);
  EXPECT_EQ(forward->arrowImage()->image(), backward->arrowImage()->image());
  EXPECT_EQ(forward->titleLabel()->textColor(), TPCanvasAnimationView::unselectedColor());
}

TEST_F(CanvasLabelTest, ClickSelectsRightClickOffersRemoveOnlyWhenAllowed) {
  addStates({"state1", "state2"});
  auto label = labelFor(clickFrom(0, 1), 1, 2);
  label->setFrame({100, 100, 200, 26});
  content->addSubview(label);

  press({150, 110});
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"pressed"}));

  probe->calls.clear();
  // A right-button release opens a one-item menu whose title has two leading spaces. Opening it
  // already reports a press, and performing the item then adds the remove call.
  send(appkit::NSEventType::RightMouseUp, {150, 110});
  ASSERT_NE(appkit::menuUp(), nullptr);
  auto item = appkit::menuUp()->menu->items().front();
  EXPECT_EQ(item->title(), "  Remove");
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"pressed"}));  // the menu selects it first
  appkit::menuUp()->menu->performActionForItemAtIndex(0);
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"pressed", "remove"}));

  probe->calls.clear();
  probe->allowDeletion = false;
  // When deletion is not allowed, menu() returns null and does not report a press either.
  EXPECT_EQ(label->menu(), nullptr);
  EXPECT_TRUE(probe->calls.empty());
}

}  // namespace
}  // namespace zelto
