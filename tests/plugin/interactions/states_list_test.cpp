// The states and layers list: rows, the shared selection, the context
// menu's state and layer commands, reveal, hover and undo.
#include "tests/plugin/interactions/states_list_fixture.h"

#include "tests/plugin/interactions/editor_undo.h"

namespace zelto {
namespace {

// With both states collapsed there are two rows. Expanding state 0 adds its two top-level layers:
// group first, because it was pushed last, then button. Both sit at level 1 with 28-point rows,
// and the group can open further.
TEST_F(StatesListTest, StatesAreRowsAndLayersOpenFrontMostFirst) {
  open(1, {"one", "two"});
  ASSERT_EQ(outline().numberOfRows(), 2);
  EXPECT_EQ(outline().itemAtRow(1), TPStatesOutlineView::itemFor(stateView(1)));
  outline().expandItem(TPStatesOutlineView::itemFor(stateView(0)));
  ASSERT_EQ(outline().numberOfRows(), 4);
  EXPECT_EQ(outline().itemAtRow(1), TPStatesOutlineView::itemFor(live(0, group)));
  EXPECT_EQ(outline().itemAtRow(2), TPStatesOutlineView::itemFor(live(0, button)));
  EXPECT_EQ(outline().levelForRow(2), 1);
  EXPECT_DOUBLE_EQ(outline().rectOfRow(2).height, 28);
  EXPECT_TRUE(outline().isExpandable(TPStatesOutlineView::itemFor(live(0, group))));
}

// Records the order in which the context's selection news arrive.
class StatesListOrder : public TDWindowContextSubscriber {
 public:
  // Each callback appends a tag, so a test can compare the order of the context's selection
  // notices.
  std::vector<std::string> heard;
  void windowContextSelectedViewsUpdated(TDWindowContext&) override { heard.push_back("views"); }
  void windowContextSelectedStateViewsUpdated(TDWindowContext&) override { heard.push_back("states"); }
};

TEST_F(StatesListTest, AClickInTheListSelectsThroughTheContextViewsFirst) {
  open(1, {"one", "two"});
  auto order = std::make_shared<StatesListOrder>();
  // The subscriber is added after open, so it hears only the notices caused by the clicks below.
  context->addSubscriber(order);
  outline().expandItem(TPStatesOutlineView::itemFor(stateView(1)));
  const long buttonRow = rowOf(live(1, button));
  // A click on a layer row selects that layer through the context and clears the state selection.
  // The subscriber hears views first, then states.
  ASSERT_TRUE(outline().clickRow(buttonRow));
  EXPECT_EQ(context->multipleSelectedViews(), TDUIViewOrderedSet{live(1, button)});
  EXPECT_EQ(context->selectedView(), live(1, button));
  EXPECT_TRUE(context->selectedStateViews().empty());
  EXPECT_EQ(order->heard, (std::vector<std::string>{"views", "states"}));
  EXPECT_EQ(outline().selectedRowIndexes(), appkit::NSIndexSet{rowOf(live(1, button))});

  // Clicking a state row: the state alone, even when it was selected before.
  order->heard.clear();
  ASSERT_TRUE(outline().clickRow(rowOf(stateView(0))));
  EXPECT_TRUE(context->multipleSelectedViews().empty());
  EXPECT_EQ(context->selectedStateViews(), TPStateViewArray{stateView(0)});
  // Here too the views notice, now for the cleared layer selection, comes before the states
  // notice.
  EXPECT_EQ(order->heard, (std::vector<std::string>{"views", "states"}));
}

TEST_F(StatesListTest, TheCanvasSelectionOpensAndSelectsTheRow) {
  open(1, {"one", "two"});
  // Selecting the label on the canvas expands the outline down to it: the label inside state 1's
  // group lands at level 2 and becomes the selected row.
  context->setSelectedView(live(1, label));
  const long row = rowOf(live(1, label));
  ASSERT_GE(row, 0);
  EXPECT_TRUE(outline().isRowSelected(row));
  EXPECT_EQ(outline().levelForRow(row), 2);
  // The state selection replaces the rows.
  context->setSelectedStateViews({stateView(0)});
  EXPECT_EQ(outline().selectedRowIndexes(), appkit::NSIndexSet{rowOf(stateView(0))});
}

// mode is 0 for keyframes and 1 for a component. row is the index of the state whose row gets the
// right click. chained links each state to the next one before the command runs.
struct StatesListKeyframeCase {
  const char* name;
  int mode;
  std::vector<std::string> states;
  bool chained;
  std::size_t row;  // the state's index
  const char* item;
  std::vector<std::string> statesAfter;
  std::set<std::string> transitionsAfter;
};

class StatesListKeyframes : public StatesListTest, public ::testing::WithParamInterface<StatesListKeyframeCase> {};

// For example, MoveUp starts with keyframes P, B, A, N chained P→B→A→N. Moving A (index 2) up
// gives P, A, B, N, and the chain is rebuilt as P→A, A→B, B→N. In component mode the same move
// keeps the old transitions P→B and B→A.
TEST_P(StatesListKeyframes, MenuCommandsReChainTheKeyframes) {
  const auto& c = GetParam();
  open(c.mode, c.states);
  if (c.chained) chain();
  ASSERT_TRUE(chooseFromMenu(rowOf(stateView(c.row)), c.item));
  EXPECT_EQ(names(), c.statesAfter);
  EXPECT_EQ(transitions(), c.transitionsAfter);
  // The canvas and the list follow.
  ns::RunLoop::main().runUntilIdle();
  // Once the run loop is idle, the canvas has one state view and the list one row for each
  // remaining state.
  ASSERT_EQ(container()->stateViews().size(), c.statesAfter.size());
  EXPECT_EQ(outline().numberOfRows(), static_cast<long>(c.statesAfter.size()));
}

// In keyframe mode, Delete bridges the gap, so P, S, N becomes P→N. In component mode it drops
// both links and adds none. Deleting the only state leaves a fresh one, named keyframe1 or state1
// depending on mode. Duplicate appends the next numbered name, and only keyframe mode chains it.
INSTANTIATE_TEST_SUITE_P(
    StatesList, StatesListKeyframes,
    ::testing::Values(
        StatesListKeyframeCase{"MoveUp", 0, {"P", "B", "A", "N"}, true, 2, "Move Up", {"P", "A", "B", "N"},
                               {"P→A", "A→B", "B→N"}},
        StatesListKeyframeCase{"MoveDown", 0, {"P", "A", "B", "N"}, true, 1, "Move Down", {"P", "B", "A", "N"},
                               {"P→B", "B→A", "A→N"}},
        StatesListKeyframeCase{"MoveFirstUp", 0, {"A", "B", "N"}, true, 1, "Move Up", {"B", "A", "N"},
                               {"B→A", "A→N"}},
        StatesListKeyframeCase{"DeleteMiddle", 0, {"P", "S", "N"}, true, 1, "Delete", {"P", "N"}, {"P→N"}},
        StatesListKeyframeCase{"DeleteLast", 0, {"P", "S", "N"}, true, 2, "Delete", {"P", "S"}, {"P→S"}},
        StatesListKeyframeCase{"DeleteOnlyKeyframe", 0, {"A"}, false, 0, "Delete", {"keyframe1"}, {}},
        StatesListKeyframeCase{"DeleteOnlyState", 1, {"A"}, false, 0, "Delete", {"state1"}, {}},
        StatesListKeyframeCase{"Duplicate", 0, {"keyframe1", "keyframe2"}, true, 0, "Duplicate",
                               {"keyframe1", "keyframe2", "keyframe3"}, {"keyframe1→keyframe2", "keyframe2→keyframe3"}},
        StatesListKeyframeCase{"ComponentMoveKeepsTransitions", 1, {"P", "B", "A"}, true, 2, "Move Up",
                               {"P", "A", "B"}, {"P→B", "B→A"}},
        StatesListKeyframeCase{"ComponentDeleteAddsNone", 1, {"P", "S", "N"}, true, 1, "Delete", {"P", "N"}, {}},
        StatesListKeyframeCase{"ComponentDuplicateChainsNothing", 1, {"state1", "x"}, false, 1, "Duplicate",
                               {"state1", "x", "state2"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatesListTest, DeletingTheOnlyStateLeavesAnEmptyOne) {
  open(0, {"A"});
  state(0)->overrides = rt::Value::dictOf({{"button", rt::Value::dictOf({{"alpha", 0.5}})}});
  ASSERT_TRUE(chooseFromMenu(0, "Delete"));
  ASSERT_EQ(names(), std::vector<std::string>{"keyframe1"});
  // The replacement state takes none of the deleted state's overrides; either a null value or an
  // empty dictionary passes.
  EXPECT_TRUE(state(0)->overrides.isNull() || state(0)->overrides.dict().empty());
}

TEST_F(StatesListTest, TheMenuOffersWhatTheRowAllows) {
  open(1, {"one", "two", "three"});
  // State rows offer a move only where there is a neighbour: the first row lacks Move Up and the
  // last row lacks Move Down.
  EXPECT_EQ(enabledTitles(*rightClick(0)), (std::vector<std::string>{"Move Down", "Duplicate", "Delete"}));
  EXPECT_EQ(enabledTitles(*rightClick(1)), (std::vector<std::string>{"Move Up", "Move Down", "Duplicate", "Delete"}));
  EXPECT_EQ(enabledTitles(*rightClick(2)), (std::vector<std::string>{"Move Up", "Duplicate", "Delete"}));

  context->setSelectedView(live(0, button));
  const auto selection = context->selectedViews();
  const long row = rowOf(live(0, group));
  // Layer rows offer Hide and Lock. Once the layer is at alpha 0 and locked, the same row offers
  // Show and Unlock instead.
  EXPECT_EQ(enabledTitles(*rightClick(row)), (std::vector<std::string>{"Hide", "Lock"}));
  // The right click selected the row in the outline only.
  EXPECT_EQ(outline().selectedRowIndexes(), appkit::NSIndexSet{row});
  EXPECT_EQ(context->selectedViews(), selection);
  live(0, group)->setAlphaValue(0);
  live(0, group)->representedModel()->locked = true;
  EXPECT_EQ(enabledTitles(*rightClick(row)), (std::vector<std::string>{"Show", "Unlock"}));
  // Outside the rows: no menu, the selection stays.
  appkit::closeMenuUp();
  // The point (10, 590) lies below the few rows of the 600-point-high list.
  auto event = appkit::NSEvent::mouseEvent(appkit::NSEventType::RightMouseDown,
                                           outline().convertPointToView({10, 590}, nullptr), 0, 1, window);
  outline().rightMouseDown(*event);
  EXPECT_EQ(appkit::menuUp(), nullptr);
  EXPECT_EQ(outline().selectedRowIndexes(), appkit::NSIndexSet{row});
}

TEST_F(StatesListTest, HideShowLockAndUnlockWriteTheModel) {
  open(1, {"one"});
  outline().expandItem(TPStatesOutlineView::itemFor(stateView(0)));
  const long row = rowOf(live(0, button));
  // Hide writes alpha 0 to both the live view and its model. Show brings the alpha back to 1, and
  // Unlock clears the lock set by Lock.
  ASSERT_TRUE(chooseFromMenu(row, "Hide"));
  EXPECT_EQ(live(0, button)->alphaValue(), 0);
  EXPECT_EQ(live(0, button)->representedModel()->alpha, 0);
  ASSERT_TRUE(chooseFromMenu(rowOf(live(0, button)), "Lock"));
  EXPECT_TRUE(live(0, button)->representedModel()->locked);
  ASSERT_TRUE(chooseFromMenu(rowOf(live(0, button)), "Show"));
  ASSERT_TRUE(chooseFromMenu(rowOf(live(0, button)), "Unlock"));
  EXPECT_FALSE(live(0, button)->representedModel()->locked);
  EXPECT_EQ(live(0, button)->alphaValue(), 1);
}

TEST_F(StatesListTest, AHideIsOneUndoStep) {
  open(1, {"one"});
  // The baseline is taken first, so oneEditorUndoStep counts only the undo steps that the hide
  // adds.
  context->takeUndoBaseline();
  outline().expandItem(TPStatesOutlineView::itemFor(stateView(0)));
  EXPECT_TRUE(test::oneEditorUndoStep(*context, [&] { ASSERT_TRUE(chooseFromMenu(rowOf(live(0, button)), "Hide")); }));
}

TEST_F(StatesListTest, AfterAnUndoTheListReloadsAtTheNextContainerUpdate) {
  open(1, {"one", "two"});
  auto before = rowView(0);
  // windowContextDidUndo only raises shouldReloadAfterUndo. The reload waits for the next
  // notifyStatesContainerUpdated, which clears the flag and shows up as a new row view object at
  // row 0.
  list->windowContextDidUndo(*context);
  EXPECT_TRUE(list->shouldReloadAfterUndo);
  EXPECT_EQ(rowView(0), before);  // nothing yet
  context->notifyStatesContainerUpdated();
  EXPECT_FALSE(list->shouldReloadAfterUndo);
  EXPECT_NE(rowView(0), before);
  // Without an undo and with the same number of states: no reload.
  before = rowView(0);
  context->notifyStatesContainerUpdated();
  EXPECT_EQ(rowView(0), before);
}

TEST_F(StatesListTest, DeleteRequestsOfThisEditorAreCarriedOut) {
  open(1, {"one", "two"});
  int hidden = 0;
  // This counts the hide hover notices that the deletion posts.
  auto token = ns::NotificationCenter::defaultCenter().addObserver(kNotificationHideHoverIndicator, nullptr,
                                                                  [&](const ns::Notification&) { ++hidden; });
  // A state view of another component is not this list's.
  auto other = TDModel::create<TDModelView>();
  auto stranger = TDModel::create<TDModelViewState>();
  stranger->name = "one";
  other->states.emplace(std::vector<TDModelViewStatePtr>{stranger});
  // This state view is built for another component on the same canvas, and its state has the same
  // name "one". The list must ignore it and delete only its own state view, after which exactly
  // one row and one hide notice remain.
  auto foreign = TPStateView::stateViewForModel(other, stranger, canvas);
  ns::NotificationCenter::defaultCenter().post("DeleteStateRequested", foreign);
  EXPECT_EQ(names(), (std::vector<std::string>{"one", "two"}));
  ns::NotificationCenter::defaultCenter().post("DeleteStateRequested", stateView(0));
  EXPECT_EQ(names(), std::vector<std::string>{"two"});
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(outline().numberOfRows(), 1);
  ns::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(StatesListTest, DoubleClicksWalkTheSelectionDownOneLevelAtATime) {
  open(1, {"one", "two"});
  auto target = live(1, label);
  // Each post for the label in state 1 selects one level deeper: first the state, then the group
  // holding the label, then the label itself. Once the label is selected, another post changes
  // nothing.
  auto post = [&] { ns::NotificationCenter::defaultCenter().post(kNotificationDoubleClickedView, target); };
  auto selectedItem = [&] { return TPStatesOutlineView::viewOf(outline().itemAtRow(outline().selectedRow())); };
  post();  // nothing selected: the state row
  EXPECT_EQ(selectedItem(), stateView(1));
  post();  // the outermost selectable layer holding it
  EXPECT_EQ(selectedItem(), live(1, group));
  post();
  EXPECT_EQ(selectedItem(), target);
  const auto rows = outline().selectedRowIndexes();
  post();  // already there
  EXPECT_EQ(outline().selectedRowIndexes(), rows);
  // A row of another state counts as nothing selected.
  outline().selectRowIndexes(rowOf(stateView(0)));
  post();
  EXPECT_EQ(selectedItem(), stateView(1));
  // Only the state's row is selected, with no row left over from the earlier selection.
  EXPECT_EQ(outline().selectedRowIndexes().size(), 1u);
}

TEST_F(StatesListTest, CanvasHoverLightsUpRowsButNotTheSelectedOne) {
  open(1, {"one", "two"});
  // The hovered view's row gets a 2-point border, which moves when another view is hovered.
  // Hovering the selected row's view leaves the border where it was, and hiding the indicator
  // clears it.
  list->canvasControllerShowHoverSelectionIndicatorForView(*controller, stateView(1));
  EXPECT_EQ(tnBorderWidth(*rowView(1)), 2);
  list->canvasControllerShowHoverSelectionIndicatorForView(*controller, stateView(0));
  EXPECT_EQ(tnBorderWidth(*rowView(1)), 0);
  EXPECT_EQ(tnBorderWidth(*rowView(0)), 2);
  // The selected row's view leaves the highlight as it is.
  outline().selectRowIndexes(1);
  list->canvasControllerShowHoverSelectionIndicatorForView(*controller, stateView(1));
  EXPECT_EQ(tnBorderWidth(*rowView(0)), 2);
  EXPECT_EQ(tnBorderWidth(*rowView(1)), 0);
  list->canvasControllerHideHoverSelectionIndicator(*controller);
  EXPECT_EQ(tnBorderWidth(*rowView(0)), 0);
}

TEST_F(StatesListTest, OnlyStatesAndLayersOutsideNestedComponentsAreSelectable) {
  group->timelineType = "component";
  open(1, {"one"});
  // With the group marked as a nested component, the group itself can be selected but the label
  // inside it cannot. A view that is neither a state nor a layer cannot be selected either.
  EXPECT_TRUE(list->canvasControllerShouldAllowSelectionOf(*controller, stateView(0)));
  EXPECT_TRUE(list->canvasControllerShouldAllowSelectionOf(*controller, live(0, group)));
  EXPECT_FALSE(list->canvasControllerShouldAllowSelectionOf(*controller, live(0, label)));
  EXPECT_FALSE(list->canvasControllerShouldAllowSelectionOf(*controller, std::make_shared<appkit::NSView>()));
  // A nested component shows as a leaf.
  EXPECT_FALSE(outline().isExpandable(TPStatesOutlineView::itemFor(live(0, group))));
}

}  // namespace
}  // namespace zelto
