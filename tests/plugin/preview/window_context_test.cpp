/*
 * Tests of the window context's selection, active animation, subscriber passes and handling of
 * deleted states, run over the fixture's component with two states. Each test records subscriber
 * callbacks by short name into one shared trace through CtxTraceSubscriber. It drains the trace
 * with take() and compares the drained names with an expected list, so every check covers both
 * which notifications fired and their order. SetUp also makes a "click" transition from state1 to
 * state2 that most tests reuse.
 */
#include "plugin/preview/window_context.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "plugin/preview/interactions_services.h"
#include "tests/plugin/preview/window_context_fixture.h"

namespace zelto {

namespace {

// Writes each callback it hears, by a short name, into a shared trace.
class CtxTraceSubscriber : public TDWindowContextSubscriber {
 public:
  // The tag goes in front of each entry, as in "2:views", so several subscribers writing into one
  // trace can be told apart; trace_ is a reference, so the vector must outlive the subscriber.
  CtxTraceSubscriber(std::vector<std::string>& trace, std::string tag = "") : trace_(trace), tag_(std::move(tag)) {}
  void windowContextSelectedStateViewsUpdated(TDWindowContext&) override { put("states"); }
  void windowContextSelectedViewsUpdated(TDWindowContext&) override { put("views"); }
  void windowContextActionUpdated(TDWindowContext&) override { put("action"); }
  void windowContextActiveAnimationUpdated(TDWindowContext&) override { put("animation"); }
  void windowContextPlayingStateUpdated(TDWindowContext&) override { put("playing"); }
  std::function<void()> onViews;

 private:
  // The entry is recorded before onViews runs, and only the views callback runs it, so a test can
  // change the subscriber list in the middle of a pass and then see which subscribers that pass
  // still reaches.
  void put(const std::string& what) {
    trace_.push_back(tag_ + what);
    if (what == "views" && onViews) onViews();
  }
  std::vector<std::string>& trace_;
  std::string tag_;
};

class CtxWindowContextTest : public WindowContextTest {
 protected:
  void SetUp() override {
    WindowContextTest::SetUp();
    tracer = std::make_shared<CtxTraceSubscriber>(trace);
    context->addSubscriber(tracer);
    transition = model->addAnimationFrom(state(0), state(1), "click", nullptr);
  }
  // Returns everything recorded so far and leaves the trace empty, so each expectation sees only
  // the callbacks since the previous take.
  std::vector<std::string> take() { return std::exchange(trace, {}); }

  std::vector<std::string> trace;
  std::shared_ptr<CtxTraceSubscriber> tracer;
  TDModelActionScriptAnimationPtr transition;
};

using Trace = std::vector<std::string>;

}  // namespace

TEST_F(CtxWindowContextTest, SelectingALayerOrAStateReplacesTheSelectionAndNotifiesInOrder) {
  auto card1 = container->live(0, "card"), title1 = container->live(0, "title");
  context->setSelectedViews({card1, title1});
  // With both views set at once, selectedView reports title1.
  EXPECT_EQ(context->selectedView(), title1);
  context->setSelectedAction(transition);
  context->lastSelectionWasAnimation = true;
  // Drops the setup's callbacks so the next check sees only those of setSelectedView.
  take();

  // A layer replaces a multi-selection; the action goes first.
  context->setSelectedView(card1);
  // Clearing the selected action is reported before the view change.
  EXPECT_EQ(take(), (Trace{"action", "views"}));
  EXPECT_EQ(context->multipleSelectedViews(), (TDUIViewOrderedSet{card1}));
  EXPECT_TRUE(card1->selected());
  EXPECT_FALSE(title1->selected());
  EXPECT_EQ(context->selectedAction(), nullptr);
  EXPECT_FALSE(context->lastSelectionWasAnimation);
  // Selecting the view that is already the only selection gives no callbacks at all.
  context->setSelectedView(card1);
  EXPECT_EQ(take(), Trace{});

  // A state's root view selects its state, every time.
  for (int pass = 0; pass < 2; ++pass) {
    // The root view of state view 1 is not a layer: selecting it clears the views and selects its
    // state, and the expectations require both callbacks again on the second pass, even though
    // that state is already selected.
    context->setSelectedView(container->live(1));
    EXPECT_EQ(take(), (Trace{"views", "states"}));
  }
  EXPECT_EQ(context->selectedView(), nullptr);
  EXPECT_TRUE(context->multipleSelectedViews().empty());
  EXPECT_EQ(context->selectedStateView(), container->stateViews()[1]);

  // None clears the views and leaves the states.
  context->setSelectedView(card1);
  // Null empties the view selection but keeps state view 1 selected, and selectedViewStateView
  // becomes null because no view is left to belong to a state.
  context->setSelectedView(nullptr);
  EXPECT_TRUE(context->multipleSelectedViews().empty());
  EXPECT_EQ(context->selectedStateView(), container->stateViews()[1]);
  EXPECT_EQ(context->selectedViewStateView(), nullptr);
}

// Sets are compared by pointer: the same shared set passed twice notifies once, while a newly
// built set with the same contents notifies again, which gives the two "views".
TEST_F(CtxWindowContextTest, SetsCountByIdentity) {
  auto card1 = container->live(0, "card"), title1 = container->live(0, "title");
  auto set = std::make_shared<TDUIViewOrderedSet>(TDUIViewOrderedSet{card1});
  context->setSelectedViews(set);
  context->setSelectedViews(set);
  context->setSelectedViews({card1});  // a new set of the same views
  EXPECT_EQ(take(), (Trace{"views", "views"}));
  // The state view that holds card1 is state view 0.
  EXPECT_EQ(context->selectedViewStateView(), container->stateViews()[0]);

  context->addSelectedView(card1);
  context->addSelectedView(title1);
  // Both adds notify, even the one for card1, which is already in the set.
  EXPECT_EQ(take(), (Trace{"views", "views"}));
  EXPECT_EQ(context->multipleSelectedViews(), (TDUIViewOrderedSet{card1, title1}));
  // Adding title1 to card1 keeps card1 as selectedView, unlike setting both at once.
  EXPECT_EQ(context->selectedView(), card1);
  context->removeSelectedView(card1);
  EXPECT_EQ(context->multipleSelectedViews(), (TDUIViewOrderedSet{title1}));

  context->setSelectedViews(TDUIViewOrderedSet{});
  EXPECT_EQ(context->selectedView(), nullptr);

  // The states follow the same pointer rule; the two "views" in front of them come from the remove
  // and the empty set, which were not taken.
  auto states = std::make_shared<TPStateViewArray>(TPStateViewArray{container->stateViews()[0]});
  context->setSelectedStateViews(states);
  context->setSelectedStateViews(states);
  context->setSelectedStateViews(TPStateViewArray{container->stateViews()[0]});
  EXPECT_EQ(take(), (Trace{"views", "views", "states", "states"}));
}

TEST_F(CtxWindowContextTest, ATransitionActionBecomesActiveAndOriginlessOnesNever) {
  auto card2 = container->live(1, "card");
  context->setSelectedView(card2);
  take();
  context->setSelectedAction(transition);
  // Selecting a transition makes it active, and its owner is the model shown by the selected view
  // card2.
  EXPECT_EQ(take(), (Trace{"action", "animation"}));
  EXPECT_EQ(context->activeAnimation(), transition);
  EXPECT_EQ(context->activeAnimationOwner(), card2->representedModel());

  // Another kind of action leaves the transition; the same transition with
  // another owner changes nothing.
  context->setSelectedAction(TDModel::create<TDModelAction>());
  context->setActiveAnimation(transition, model);
  // A plain TDModelAction replaces the selected action but not the active animation, and the same
  // transition with another owner changes nothing, so only "action" is heard.
  EXPECT_EQ(take(), Trace{"action"});
  EXPECT_EQ(context->activeAnimationOwner(), card2->representedModel());

  auto entry = TDModel::create<TDModelActionScriptAnimation>();
  // An animation made without origin states still notifies, but it reads back as null while the
  // owner does change to the model.
  context->setActiveAnimation(entry, model);
  EXPECT_EQ(take(), Trace{"animation"});
  EXPECT_EQ(context->activeAnimation(), nullptr);
  EXPECT_EQ(context->activeAnimationOwner(), model);
}

TEST_F(CtxWindowContextTest, ClearingTheSelectionKeepsAKeyframeTransitionFromTheModel) {
  struct Case {
    std::int32_t mode;
    bool activeIsEqualCopy;
    TDModelActionScriptAnimationPtr expected;
  };
  // second runs from state2 back to state1, so the keyframe cases can tell the two transitions
  // apart.
  auto second = model->addAnimationFrom(state(1), state(0), "click", nullptr);
  for (const auto& c : {Case{TDWindowContext::kComponentMode, true, nullptr},
                        Case{TDWindowContext::kKeyframeMode, true, second},
                        Case{TDWindowContext::kKeyframeMode, false, transition}}) {
    context->mode = c.mode;
    // copyAs makes a separate object, so when expected is second, the pointer match shows that
    // clearSelection turned the equal copy into the model's own instance; with nothing active,
    // keyframe mode picks transition, and component mode keeps none.
    context->setActiveAnimation(c.activeIsEqualCopy ? second->copyAs<TDModelActionScriptAnimation>() : nullptr,
                                nullptr);
    context->setSelectedView(container->live(0, "card"));
    context->clearSelection();
    EXPECT_EQ(context->selectedView(), nullptr);
    EXPECT_EQ(context->activeAnimation(), c.expected);
    EXPECT_EQ(context->activeAnimationOwner(), c.expected ? model : nullptr);
  }
  // The loop ends in keyframe mode.
  EXPECT_EQ(context->defaultStateName(), "keyframe");
  context->mode = TDWindowContext::kComponentMode;
  EXPECT_EQ(context->defaultStateName(), "state");
}

TEST_F(CtxWindowContextTest, SubscribersAreWeakOnceEachAndAPassRunsOverACopy) {
  Trace late;
  auto second = std::make_shared<CtxTraceSubscriber>(trace, "2:");
  auto joiner = std::make_shared<CtxTraceSubscriber>(trace, "3:");
  // The repeat adds nothing, so tracer hears each callback once per pass.
  context->addSubscriber(tracer);  // already there
  context->addSubscriber(second);
  // Joining and leaving during a pass changes only the next pass.
  tracer->onViews = [&] {
    context->addSubscriber(joiner);
    context->removeSubscriber(second.get());
  };
  context->setSelectedViews({container->live(0, "card")});
  EXPECT_EQ(take(), (Trace{"views", "2:views"}));
  tracer->onViews = nullptr;
  context->setIsPlayingAnimation(false);
  context->setIsPlayingAnimation(false);
  // Later passes reach joiner and no longer second, and setting the same false value twice
  // notifies both times.
  EXPECT_EQ(take(), (Trace{"playing", "3:playing", "playing", "3:playing"}));

  // Releasing the test's only strong pointer is enough to drop joiner without a removeSubscriber
  // call.
  joiner.reset();
  context->setIsPlayingAnimation(true);
  EXPECT_EQ(take(), Trace{"playing"});
  EXPECT_TRUE(context->isPlayingAnimation());
}

TEST_F(CtxWindowContextTest, AThrowingSubscriberEndsOnlyThatPass) {
  class Thrower : public TDWindowContextSubscriber {
    void windowContextPlayingStateUpdated(TDWindowContext&) override { throw std::runtime_error("boom"); }
  };
  auto thrower = std::make_shared<Thrower>();
  auto after = std::make_shared<CtxTraceSubscriber>(trace, "after:");
  // thrower sits after tracer and before after, so its throw in the playing pass keeps after from
  // hearing it, while the flag is still set and the exception does not leave the setter.
  context->addSubscriber(thrower);
  context->addSubscriber(after);
  context->setIsPlayingAnimation(true);
  EXPECT_EQ(take(), Trace{"playing"});
  EXPECT_TRUE(context->isPlayingAnimation());
  context->notifyZoomUpdated();  // the others still hear later changes
  // Thrower has no views callback, so this pass reaches after again.
  context->setSelectedViews(TDUIViewOrderedSet{});
  EXPECT_EQ(take(), (Trace{"views", "after:views"}));
}

TEST_F(CtxWindowContextTest, DeletedStatesTakeTheirSelectionAndTransitionAlong) {
  // The state that held the selected view goes: the view goes, the state selection stays.
  context->setSelectedStateViews({container->stateViews()[0]});
  context->setSelectedView(container->live(1, "card"));
  context->setActiveAnimation(transition, model);
  // Erasing state2, which holds the selected card, and clearing the actions takes away the view
  // and the transition but leaves state1 selected.
  model->states->erase(model->states->begin() + 1);
  model->actions.clear();
  context->handleStatesChange();
  EXPECT_EQ(context->selectedView(), nullptr);
  EXPECT_EQ(context->selectedStateView(), container->stateViews()[0]);
  EXPECT_EQ(context->activeAnimation(), nullptr);

  // A selected state goes with no view selected: the state selection empties.
  model->states->erase(model->states->begin());
  context->handleStatesChange();
  EXPECT_TRUE(context->selectedStateViews().empty());
}

}  // namespace zelto
