/*
 * Tests of undo recording in the window context. Update notifications posted by the model are
 * gathered into at most one undo step per turn of the main run loop, at most kMaxUndoItems steps
 * are kept, and undo or redo brings back states, actions, the selection and the active animation.
 * endTurn runs the loop until idle; steps are recorded then, and isApplyingUndo is cleared then.
 * takeUndoBaseline sets the snapshot from which the next step starts.
 */
#include <gtest/gtest.h>

#include "platform/sketch/undo_manager.h"
#include "plugin/preview/interactions_services.h"
#include "tests/plugin/preview/window_context_fixture.h"

namespace zelto {

namespace {

class CtxUndoTest : public WindowContextTest {
 protected:
  sketch::UndoManager& undo() { return *context->undoManager(); }
  void post(unsigned type) { model->postUpdateNotificationType(type); }
  // A user's edit: a state added, reported as a general change.
  void addState() { model->addStateWithSuggestedName("state"); }
  void endTurn() { ns::RunLoop::main().runUntilIdle(); }
  std::vector<std::string> stateNames() const {
    std::vector<std::string> names;
    for (const auto& s : *model->states) names.push_back(s->name.value_or(""));
    return names;
  }
  // Redoes until nothing is left and counts the steps, leaving the manager at the newest one.
  int redoCount() {
    int n = 0;
    for (; undo().canRedo(); ++n) undo().redo();
    return n;
  }
};

}  // namespace

TEST_F(CtxUndoTest, OneStepPerTurnOfGeneralChangesInTheKeyEditor) {
  struct Case {
    const char* name;
    std::vector<unsigned> types;
    bool otherWindowKey;
    bool changeModel;
    std::size_t steps;
  };
  auto other = appkit::NSWindow::make();
  // Type 5 is the general change: ten of them in one turn make one step, other types make none,
  // and so do a turn while another window is key and a turn in which the model did not change.
  for (const auto& c : {Case{"ten general changes", std::vector<unsigned>(10, 5), false, true, 1},
                        Case{"other types only", {0, 7, 8}, false, true, 0},
                        Case{"another window key", {5}, true, true, 0},
                        Case{"nothing changed", {5, 5}, false, false, 0}}) {
    SCOPED_TRACE(c.name);
    context->takeUndoBaseline();
    (c.otherWindowKey ? other : window)->makeKeyAndOrderFront();
    // An unnamed state is pushed so the snapshot differs from the baseline.
    if (c.changeModel) model->states->push_back(TDModel::create<TDModelViewState>());
    for (unsigned type : c.types) post(type);
    EXPECT_FALSE(undo().canUndo());  // recorded on the next turn
    endTurn();
    EXPECT_EQ(context->validUndoItems().size(), c.steps);
    EXPECT_EQ(undo().canUndo(), c.steps > 0);
    // The editor's window is made key again, and a fresh baseline is taken, so each case starts
    // clean.
    window->makeKeyAndOrderFront();
    context->takeUndoBaseline();  // the snapshot taken on a quiet turn is the new start
  }
}

TEST_F(CtxUndoTest, TwoHundredStepsAreKeptAndTheOlderOnesAreDead) {
  // Without the container, undo does not rebuild the state views each time.
  context->removeSubscriber(container.get());  // no canvas to rebuild 400 times
  for (int i = 1; i <= 201; ++i) {
    state(0)->name = "step" + std::to_string(i);
    post(5);
    endTurn();
  }
  // The 200 undos below that reach step1 require kMaxUndoItems to be 200.
  EXPECT_EQ(context->validUndoItems().size(), TDWindowContext::kMaxUndoItems);
  for (int i = 0; i < 200; ++i) undo().undo();
  EXPECT_EQ(stateNames().front(), "step1");
  // The oldest step is still registered with the undo manager, but its snapshot has been dropped,
  // so undoing it changes no name and leaves no further undo.
  undo().undo();  // the 201st: its snapshot is gone
  EXPECT_EQ(stateNames().front(), "step1");
  EXPECT_FALSE(undo().canUndo());
  endTurn();
  EXPECT_FALSE(context->isApplyingUndo);
  EXPECT_EQ(redoCount(), 200);
  EXPECT_EQ(stateNames().front(), "step201");
}

TEST_F(CtxUndoTest, UndoAndRedoBringBackStatesActionsAndSelectionAndKeepTheZoom) {
  // The view is zoomed in 2x and scrolled to 400,300, so the checks after the undo show that a
  // restore leaves both as they were.
  auto scroll = std::make_shared<appkit::NSScrollView>(gfx::Rect{0, 0, 300, 200});
  scroll->setDocumentView(std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 3000, 2000}));
  scroll->allowsMagnification = true;
  scroll->setMagnification(2);
  scroll->contentView()->scrollToPoint({400, 300});
  context->canvasScrollView = scroll;
  std::vector<int> undos;
  class Hearer : public TDWindowContextSubscriber {
   public:
    explicit Hearer(std::vector<int>& n) : n_(n) {}
    void windowContextDidUndo(TDWindowContext&) override { n_.push_back(1); }
    std::vector<int>& n_;
  };
  auto hearer = std::make_shared<Hearer>(undos);
  context->addSubscriber(hearer);

  // Step 1 adds a transition; the card in state2 and the transition are
  // then selected, and step 2 adds a state.
  auto transition = model->addAnimationFrom(state(0), state(1), "click", nullptr);
  post(5);
  endTurn();
  context->setSelectedView(container->live(1, "card"));
  context->setActiveAnimation(transition, model);
  // After this turn the baseline holds card2's card and the transition, and undoing step 2 brings
  // them back.
  post(5);  // a turn that changed nothing still takes the selection as the new start
  endTurn();
  EXPECT_EQ(context->validUndoItems().size(), 1u);
  addState();
  endTurn();
  context->setSelectedView(container->live(0, "title"));

  undo().undo();
  EXPECT_EQ(context->model(), model);
  EXPECT_EQ(stateNames(), (std::vector<std::string>{"state1", "state2"}));
  ASSERT_EQ(model->actions.size(), 1u);
  // The restored action is a new object; the context found it again by name and made it active.
  EXPECT_NE(model->actions[0], transition);  // a restored copy, found by name
  EXPECT_EQ(context->activeAnimation(), model->actions[0]);
  EXPECT_EQ(context->selectedView(), container->live(1, "card"));
  EXPECT_EQ(undos.size(), 1u);
  // The flag stays set until the turn ends, and the save posted in that turn records no step,
  // since the redo below still works.
  EXPECT_TRUE(context->isApplyingUndo);
  post(5);  // a save answering the restore
  endTurn();
  EXPECT_FALSE(context->isApplyingUndo);
  EXPECT_EQ(scroll->magnification(), 2);
  EXPECT_EQ(scroll->contentView()->bounds().origin(), (gfx::Point{400, 300}));

  undo().redo();
  EXPECT_EQ(stateNames(), (std::vector<std::string>{"state1", "state2", "state3"}));
  EXPECT_EQ(context->selectedView(), container->live(0, "title"));
  endTurn();
  undo().undo();
  // The second undo goes back to the first snapshot, which had no actions and no selection.
  undo().undo();
  EXPECT_TRUE(model->actions.empty());
  EXPECT_EQ(context->selectedView(), nullptr);  // as at the first snapshot
  EXPECT_EQ(context->activeAnimation(), nullptr);
  EXPECT_FALSE(undo().canUndo());
  undo().undo();  // nothing left: nothing happens
  // The redo counts as one of the four callbacks, and the undo with nothing left adds none.
  EXPECT_EQ(undos.size(), 4u);
}

TEST_F(CtxUndoTest, PathsThatNoLongerLeadAnywhereAndBadChangesetsAreSkipped) {
  auto item = std::make_shared<TDUndoItem>();
  // Of these paths only "state2->card" leads to a view, which is state2's card; the others are
  // skipped.
  item->selectedViewsPaths = {"gone->card", "state2->missing", "state2->card", "nonsense"};
  // A changeset naming an unknown class leaves the states as they were.
  item->changeset = rt::Value::dictOf({{"model_class", "NoSuchClass"}});
  const auto states = *model->states;
  context->undo(item);
  EXPECT_EQ(*model->states, states);
  EXPECT_EQ(context->multipleSelectedViews(), (TDUIViewOrderedSet{container->live(1, "card")}));
}

TEST_F(CtxUndoTest, TheEditorsOwnSetUpIsNotAStep) {
  model->states->clear();
  context->setModel(model);
  // Opening gives a new component its first two states while the window is key.
  addState();
  addState();
  // The two states added before the baseline belong to the editor's setup, so the turn that
  // follows records no step.
  context->takeUndoBaseline();
  endTurn();
  EXPECT_FALSE(undo().canUndo());
  addState();
  endTurn();
  undo().undo();
  undo().undo();
  // Only the third addState is a step, so the second undo finds nothing of the context's to undo.
  EXPECT_EQ(model->states->size(), 2u);  // never emptied
}

TEST_F(CtxUndoTest, ClosingTheEditorDropsItsStepsOnly) {
  bool other = false;
  // A step registered straight on the undo manager, outside the context.
  undo().registerUndo("other", [&] { other = true; });
  addState();
  endTurn();
  context->clearUndoActions();
  EXPECT_EQ(context->validUndoItems().size(), 1u);
  // After clearUndoActions the first undo reaches the other registration, and the state added
  // through the context stays.
  undo().undo();
  EXPECT_TRUE(other);
  EXPECT_EQ(model->states->size(), 3u);
}

}  // namespace zelto
