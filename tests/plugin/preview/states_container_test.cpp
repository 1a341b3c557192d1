/*
 * Tests the states canvas: how the states container lays out one view per state, an add button and
 * transition labels, and how each state view renders its own copy of the component and writes
 * edits back into its state. It also covers how rebuilds reuse views and how labels, previews and
 * background presses act on the window context. Each test fills in states and transitions through
 * the fixture, then calls attach() to build the container.
 */
#include "tests/plugin/preview/states_canvas_fixture.h"

namespace zelto {
namespace {

// States 200 × 100, y up.
TEST_F(StatesCanvasTest, StatesAddButtonAndLabelsAreLaidOutInRows) {
  // States sit at x 50 + 250·i, y 50. Three states and the add button end at 800 + 200 = 1000, and
  // a margin of 50 gives width 1050; the height is 50 + 100 + 50 = 200.
  struct Label {
    double x, y, width;
    int direction;
  };
  // A label spans from its origin state's centre to its target's, so 1→3 runs from 150 to 650,
  // width 500, at y 165. Labels that do not overlap share a row. Because 1→3 and 2→3 overlap, the
  // second drops to y 195, and each row adds 30 to the height. Direction is 1 left to right and 0
  // right to left; with no states the container is 100 × 100.
  struct Case {
    const char* name;
    std::size_t states;
    std::vector<std::pair<std::size_t, std::size_t>> transitions;  // from 0
    std::vector<Label> labels;                                      // in container order
    gfx::Size container;
  } cases[] = {
      {"none", 3, {}, {}, {1050, 200}},
      {"1→3", 3, {{0, 2}}, {{150, 165, 500, 1}}, {1050, 230}},
      {"1→2, 2→3", 3, {{0, 1}, {1, 2}}, {{150, 165, 250, 1}, {400, 165, 250, 1}}, {1050, 230}},
      {"1→3, 2→3", 3, {{0, 2}, {1, 2}}, {{150, 165, 500, 1}, {400, 195, 250, 1}}, {1050, 260}},
      {"3→1", 3, {{2, 0}}, {{150, 165, 500, 0}}, {1050, 230}},
      {"no states", 0, {}, {}, {100, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same fixture is reused across cases, so states and actions are cleared and attach()
    // rebuilds the container.
    model->states->clear();
    model->actions.clear();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < c.states; ++i) names.push_back("state" + std::to_string(i + 1));
    addStates(names);
    for (auto [from, to] : c.transitions) clickFrom(from, to);
    auto container = attach();
    ASSERT_EQ(container->stateViews().size(), c.states);
    for (std::size_t i = 0; i < c.states; ++i)
      EXPECT_EQ(container->stateViews()[i]->frame(), (gfx::Rect{50 + 250.0 * i, 50, 200, 100}));
    EXPECT_EQ(container->addStateButton()->frame(),
              (c.states ? gfx::Rect{50 + 250.0 * c.states, 50, 200, 100} : gfx::Rect{50, 50, 0, 0}));
    EXPECT_EQ(container->frame().size(), c.container);
    ASSERT_EQ(container->animationViews().size(), c.labels.size());
    for (std::size_t i = 0; i < c.labels.size(); ++i) {
      auto frame = container->animationViews()[i]->frame();
      EXPECT_EQ(frame.x, c.labels[i].x) << i;
      EXPECT_EQ(frame.y, c.labels[i].y) << i;
      EXPECT_EQ(frame.width, c.labels[i].width) << i;
      EXPECT_EQ(container->animationViews()[i]->direction(), c.labels[i].direction) << i;
    }
    EXPECT_EQ(scroll->documentView(), container);
  }
}

// The timer entry has no origin state and the click whose target name is "gone" finds no state, so
// only the state2→state1 transition gets a label, starting at state1's centre, x 150.
TEST_F(StatesCanvasTest, TransitionsWithoutAStateAtAnEndGetNoLabel) {
  addStates({"state1", "state2"});
  auto entry = TDModelActionScriptAnimation::newScriptAnimationFromState(nullptr, state(0), model);
  entry->addListenerWithTimer(0);
  model->actions.push_back(entry);
  auto dangling = clickFrom(0, 1);
  dangling->targetStateName = "gone";
  auto kept = clickFrom(1, 0);
  auto container = attach();
  ASSERT_EQ(container->animationViews().size(), 1u);
  EXPECT_EQ(container->animationViews()[0]->data()->animation, kept);
  EXPECT_EQ(container->animationViews()[0]->frame().x, 150);
}

TEST_F(StatesCanvasTest, EachStateViewShowsItsOwnCopyAndRecordsEditsIntoItsState) {
  addStates({"state1", "state2"});
  state(1)->overrides = rt::Value::dictOf({{"this;button", rt::Value::dictOf({{"x", 100}})}});
  auto container = attach();
  auto first = container->stateViews()[0], second = container->stateViews()[1];
  EXPECT_NE(first->modelWithState(), model);
  EXPECT_EQ(first->originalModel(), model);
  EXPECT_EQ(first->modelWithState()->subviews[0]->x, 20);
  EXPECT_EQ(second->modelWithState()->subviews[0]->x, 100);
  EXPECT_EQ(first->rootView()->superview(), first);
  EXPECT_EQ(first->frame().size(), (gfx::Size{200, 100}));

  // Moving the button in state1 changes state1 alone; the component keeps its values.
  auto live = std::dynamic_pointer_cast<TDUIView>(first->modelWithState()->subviews[0]->relatedUIElement.lock());
  ASSERT_TRUE(live);
  // Moving by 10 in state1's tree writes x 30 into state1's overrides only; state2 keeps its
  // override of 100 and the component model keeps 20.
  live->changeOriginWithOffset({10, 0});
  EXPECT_EQ(state(0)->overrides["this;button"]["x"], rt::Value(30));
  EXPECT_EQ(state(1)->overrides["this;button"]["x"], rt::Value(100));
  EXPECT_EQ(button->x, 20);
  EXPECT_EQ(second->modelWithState()->subviews[0]->x, 100);
}

TEST_F(StatesCanvasTest, RebuildsReuseAStateViewOnlyForTheVerySameState) {
  addStates({"state1", "state2"});
  auto container = attach();
  auto before = container->stateViews();
  // An equal-named replacement is another state: its own view.
  auto replacement = TDModel::create<TDModelViewState>();
  replacement->name = "state2";
  (*model->states)[1] = replacement;
  model->postUpdateNotification();
  // The view for state1 survives the notification as the same object, while the old state2 view is
  // taken out of the container.
  EXPECT_EQ(container->stateViews()[0], before[0]);
  EXPECT_NE(container->stateViews()[1], before[1]);
  EXPECT_EQ(container->stateViews()[1]->state(), replacement);
  EXPECT_FALSE(before[1]->superview());
  // An undo rebuilds every one.
  auto kept = container->stateViews()[0];
  container->windowContextDidUndo(*context);
  EXPECT_NE(container->stateViews()[0], kept);
}

TEST_F(StatesCanvasTest, AStateDeletedElsewhereReloadsOnlyTheLabelsAndOnlyWhenTheirCountChanged) {
  addStates({"state1", "state2", "state3"});
  clickFrom(0, 1);
  clickFrom(1, 2);
  auto container = attach();
  auto views = container->stateViews();
  auto labels = container->animationViews();
  // Dropping state3 leaves two transitions, so neither the state views nor the labels are rebuilt,
  // even though state3 is gone.
  model->states->pop_back();
  model->postUpdateNotification();
  EXPECT_EQ(container->stateViews(), views);
  EXPECT_EQ(container->animationViews(), labels);
  // Only a change in the number of transitions rebuilds the labels; the state views stay the very
  // same objects.
  model->actions.pop_back();
  model->postUpdateNotification();
  EXPECT_EQ(container->stateViews(), views);
  EXPECT_EQ(container->animationViews().size(), 1u);
}

TEST_F(StatesCanvasTest, AddingAStateCopiesTheLastOneAndAnimatesTheContainerOpen) {
  // The added state takes the next number, stateN in mode 1 and keyframeN in mode 0, and copies
  // the last state's overrides, here x 7; with no states it has none. In mode 0 the new keyframe
  // is chained from the previous one, so keyframe1 yields one transition.
  struct Case {
    int mode;
    std::vector<std::string> states;
    std::string added;
    std::size_t transitions;
  } cases[] = {
      {1, {"state1", "state2"}, "state3", 0},
      {1, {}, "state1", 0},
      {0, {}, "keyframe1", 0},  // the chain into the only state starts from no state: no label
      {0, {"keyframe1"}, "keyframe2", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.added);
    model->states->clear();
    model->actions.clear();
    addStates(c.states);
    if (!c.states.empty())
      state(c.states.size() - 1)->overrides = rt::Value::dictOf({{"this;button", rt::Value::dictOf({{"x", 7}})}});
    context->mode = c.mode;
    auto container = attach();
    int updates = 0;
    // Counts the container-updated callbacks that the window context sends to its subscribers.
    struct Probe : TDWindowContextSubscriber {
      int* count;
      void windowContextStateContainerUpdated(TDWindowContext&) override { ++*count; }
    };
    auto probe = std::make_shared<Probe>();
    probe->count = &updates;
    context->addSubscriber(probe);
    double width = container->frame().width;

    container->addStateButton()->performClick(nullptr);
    ASSERT_EQ(model->states->size(), c.states.size() + 1);
    auto added = model->states->back();
    EXPECT_EQ(added->name, c.added);
    EXPECT_EQ(added->overrides["this;button"]["x"], c.states.empty() ? rt::Value() : rt::Value(7));
    EXPECT_EQ(container->stateViews().back()->state(), added);
    EXPECT_EQ(container->animationViews().size(), c.transitions);
    EXPECT_EQ(model->animations().size(), c.transitions);
    // The count is reset so only callbacks from the one-second opening are counted: there is
    // exactly one, the add button ends fully visible, and the container is no narrower than
    // before.
    updates = 0;
    ns::RunLoop::main().advance(1);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(container->addStateButton()->alphaValue(), 1.0);
    EXPECT_GE(container->frame().width, width);
  }
}

TEST_F(StatesCanvasTest, LabelsSelectTheirTransitionOriginAndTargetLayerAndRemoveIt) {
  addStates({"state1", "state2"});
  auto transition = clickFrom(0, 1);
  auto container = attach();
  auto label = container->animationViews().at(0);
  // Pressing a label makes its transition active with the component as owner, selects the origin
  // state view and the button layer inside that state's tree, and marks the label selected.
  label->pressed();
  EXPECT_EQ(context->activeAnimation(), transition);
  EXPECT_EQ(context->activeAnimationOwner(), model);
  EXPECT_EQ(context->selectedStateView(), container->stateViews()[0]);
  auto selected = context->selectedView();
  ASSERT_TRUE(selected);
  EXPECT_EQ(selected->representedModel()->variableID, "button");
  EXPECT_EQ(selected->rootContainerView(), container->stateViews()[0]->rootView());
  EXPECT_TRUE(context->lastSelectionWasAnimation);
  EXPECT_TRUE(container->animationViews().at(0)->selected());

  // Deletion removes the transition from the model, clears the active animation and drops every
  // label; in mode 0 it is refused.
  EXPECT_TRUE(container->canvasAnimationViewShouldAllowDeletion(*label));
  container->canvasAnimationViewRemovePressed(*label);
  EXPECT_TRUE(model->animations().empty());
  EXPECT_EQ(context->activeAnimation(), nullptr);
  EXPECT_TRUE(container->animationViews().empty());
  context->mode = 0;
  EXPECT_FALSE(container->canvasAnimationViewShouldAllowDeletion(*label));
}

TEST_F(StatesCanvasTest, APreviewLiesOverTheTargetShowingTheOrigin) {
  addStates({"state1", "state2"});
  state(1)->overrides = rt::Value::dictOf({{"this;button", rt::Value::dictOf({{"x", 100}})}});
  auto container = attach();
  // With no active animation there is nothing to preview.
  EXPECT_EQ(container->prepareViewForAnimationPreview(), nullptr);
  context->setActiveAnimation(clickFrom(0, 1), model);
  auto root = container->prepareViewForAnimationPreview();
  ASSERT_TRUE(root);
  auto preview = container->animationPreview();
  // The preview sits exactly over the target state view and on top of the container's subviews,
  // but it shows the origin state's values, x 20 not 100, and is locked against edits.
  EXPECT_EQ(preview->frame(), container->stateViews()[1]->frame());
  EXPECT_EQ(preview->modelWithState()->subviews[0]->x, 20);
  EXPECT_TRUE(preview->modelWithState()->locked);
  EXPECT_EQ(container->subviews().back(), preview);
  container->hideAnimationPreview();
  EXPECT_FALSE(preview->superview());
}

TEST_F(StatesCanvasTest, ABackgroundPressClearsTheLayerUnlessTheActionOverlayIsOpen) {
  addStates({"state1"});
  auto container = attach();
  auto live = std::dynamic_pointer_cast<TDUIView>(
      container->stateViews()[0]->modelWithState()->subviews[0]->relatedUIElement.lock());
  context->setSelectedView(live);
  auto overlay = std::make_shared<appkit::NSView>();
  context->componentActionOverlay = overlay;
  auto event = appkit::NSEvent::mouseEvent(appkit::NSEventType::LeftMouseDown, {1, 1}, 0);
  // A press at (1, 1) hits the container background. While an action overlay is set, the selection
  // survives; once the overlay is cleared, the same press deselects.
  container->mouseDown(*event);
  EXPECT_EQ(context->selectedView(), live);
  context->componentActionOverlay.reset();
  container->mouseDown(*event);
  EXPECT_EQ(context->selectedView(), nullptr);
}

}  // namespace
}  // namespace zelto
