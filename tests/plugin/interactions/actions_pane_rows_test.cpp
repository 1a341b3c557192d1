// The inspector's component actions pane: which listeners it lists for the
// selection, in which order, and how its rows change the component model.
#include "plugin/interactions/component_actions_pane.h"

#include "platform/appkit/layer.h"
#include "platform/appkit/text_field.h"
#include "platform/sketch/undo_manager.h"
#include "plugin/interactions/component_action_overlay.h"
#include "plugin/interactions/interactions_actions.h"
#include "plugin/interactions/interactions_properties.h"
#include "plugin/model/timeline.h"
#include "plugin/ui/suffix_text_field.h"
#include "tests/plugin/interactions/hub_fixture.h"

namespace zelto {
namespace {

using ListenerPtr = std::shared_ptr<TDModelEventListener>;

// An item of another class with the same references.
class ActionsPaneOtherItem : public TPComponentActionCellData {};

// Wires a fresh TPInteractionsActions hub and the window context to each other, then places a new
// actions pane in the window. In the window its outline has row views and its fields can become
// first responder.
class ActionsPaneTest : public HubFixture {
 protected:
  void SetUp() override {
    HubFixture::SetUp();
    hub = std::make_shared<TPInteractionsActions>();
    hub->setContext(context);
    context->setActions(hub);
    pane = TPComponentActionsProperties::create();
    ASSERT_TRUE(pane);
    window->contentView()->addSubview(pane);
    pane->setContext(context);
  }

  TDModelViewStatePtr state(const char* name) const { return component->stateNamed(std::string(name)); }
  // The new transition listens on the first button's model when onButton is set, and on the
  // component otherwise.
  TDModelActionScriptAnimationPtr add(const char* from, const char* to, const char* event, bool onButton = false) {
    return component->addAnimationFrom(state(from), state(to), event, onButton ? buttonIn(0)->representedModel() : nullptr);
  }
  // "target event" of each row, in order ("-" for no target state).
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (const auto& item : pane->items().value_or(std::vector<TPComponentActionCellDataPtr>{})) {
      auto transition = item->action.lock();
      auto listener = item->listener.lock();
      out.push_back((transition ? transition->targetStateName.value_or("-") : "?") + " " +
                    (listener ? listener->event.value_or("?") + " " + listener->target().value_or("") : "?"));
    }
    return out;
  }
  std::shared_ptr<TPComponentActionCell> cell(long row) const {
    return std::dynamic_pointer_cast<TPComponentActionCell>(pane->actionsOutlineView()->viewAtColumn(0, row));
  }
  // The height comes from the pane's own outline-view delegate method, for the item shown at that
  // row.
  double height(long row) const {
    auto outline = pane->actionsOutlineView();
    return pane->outlineViewHeightOfRowByItem(*outline, outline->itemAtRow(row));
  }
  // The ASSERT fails the test when no item has that title. Otherwise the item is selected and its
  // action is sent, as a user's choice would be.
  static void choose(appkit::NSPopUpButton& popup, const std::string& title) {
    long index = popup.indexOfItemWithTitle(title);
    ASSERT_GE(index, 0) << title;
    popup.selectItemAtIndexAndSendAction(index);
  }
  bool addEnabled() const { return pane->addActionButton()->isEnabled(); }

  std::shared_ptr<TPInteractionsActions> hub;
  std::shared_ptr<TPComponentActionsProperties> pane;
};

TEST_F(ActionsPaneTest, ItemsAreEqualOnlyForTheSameObjects) {
  auto t = add("one", "two", "click");
  auto other = add("one", "three", "mouseenter");
  ListenerPtr listener = t->listeners->front();
  // A listener equal by value (same event, target and delay), yet another object.
  ListenerPtr twin = std::dynamic_pointer_cast<TDModelEventListener>(listener->copy());
  // The copy must be equal by value to the listener, so that the "equal but distinct listener"
  // case can test identity alone.
  ASSERT_TRUE(twin && twin->isEqual(*listener));
  auto otherContext = TDWindowContext::make();
  auto make = [&](auto item) {
    item->context = context;
    item->view = buttonIn(0);
    item->action = t;
    item->listener = listener;
    return item;
  };
  auto base = make(std::make_shared<TPComponentActionCellData>());
  struct Case {
    const char* name;
    std::function<void(TPComponentActionCellData&)> change;
    bool equal;
  };
  // Items match only when context, view, transition and listener are the very same objects; a
  // distinct listener equal by value is not enough. Equal items must also match when wrapped as
  // rt::Value, as outline items are, and must hash alike.
  for (const auto& c : std::vector<Case>{
           {"same objects", [](auto&) {}, true},
           {"other context", [&](auto& i) { i.context = otherContext; }, false},
           {"other view", [&](auto& i) { i.view = buttonIn(1); }, false},
           {"other transition", [&](auto& i) { i.action = other; }, false},
           {"equal but distinct listener", [&](auto& i) { i.listener = twin; }, false},
       }) {
    SCOPED_TRACE(c.name);
    auto item = make(std::make_shared<TPComponentActionCellData>());
    c.change(*item);
    EXPECT_EQ(item->isEqual(*base), c.equal);
    EXPECT_EQ(rt::Value(item) == rt::Value(base), c.equal) << "as outline items";
    if (c.equal) EXPECT_EQ(item->hash(), base->hash());
  }
  // An item of a subclass never equals a base item, in either direction.
  auto subclassed = make(std::make_shared<ActionsPaneOtherItem>());
  EXPECT_FALSE(subclassed->isEqual(*base));
  EXPECT_FALSE(base->isEqual(*subclassed));
}

TEST_F(ActionsPaneTest, ListsForAStateOrOneLayerOnly) {
  // Two listeners go on the button and three on the component. The last one starts from state two,
  // so only state two's selection should list it.
  add("one", "two", "click");                  // on the component
  add("one", "three", "click", true);          // on the button
  add("one", "two", "timer");                  // a timer of state one
  add("one", "two", "mouseenter", true);       // on the button
  add("two", "one", "click");                  // from another state
  struct Case {
    const char* name;
    std::function<void()> select;
    std::optional<std::vector<std::string>> rows;
  };
  // With nothing or with two layers selected the pane has no items and the add button is disabled.
  // A state lists the component's listeners from that state. The button lists its own listeners,
  // with the target "this;button", plus the component's timer, which goes to the top.
  for (const auto& c : std::vector<Case>{
           {"nothing", [&] { context->setSelectedViews({}); context->setSelectedStateViews({}); }, std::nullopt},
           {"two layers", [&] { context->setSelectedViews({buttonIn(0), buttonIn(1)}); }, std::nullopt},
           {"state one", [&] { selectState(0); },
            std::vector<std::string>{"two timer this", "two click this"}},
           {"button in state one", [&] { context->setSelectedStateViews({}); selectButtonIn(0); },
            // "three" sorts before "two"; the timer then goes to the top.
            std::vector<std::string>{"two timer this", "three click this;button", "two mouseenter this;button"}},
           {"state two", [&] { selectState(1); }, std::vector<std::string>{"one click this"}},
       }) {
    SCOPED_TRACE(c.name);
    c.select();
    if (c.rows) {
      EXPECT_EQ(rows(), *c.rows);
      EXPECT_EQ(pane->actionsOutlineView()->numberOfRows(), static_cast<long>(c.rows->size()));
    } else {
      EXPECT_FALSE(pane->items().has_value());
      EXPECT_EQ(pane->actionsOutlineView()->numberOfRows(), 0);
    }
    EXPECT_EQ(addEnabled(), c.rows.has_value());
  }
}

TEST_F(ActionsPaneTest, RowsFillTheOutlineWithoutIndentationTriangleOrHighlight) {
  add("one", "two", "click");
  add("one", "two", "timer");
  selectState(0);
  auto outline = pane->actionsOutlineView();
  ASSERT_EQ(outline->numberOfRows(), 2);
  // Laying out first gives the cells their final frames, and selecting row 1 checks that even a
  // selected row shows no highlight.
  outline->layout();
  outline->selectRowIndexes(1);
  EXPECT_EQ(outline->indentationPerLevel(), 0);
  EXPECT_FALSE(outline->indentationMarkerFollowsCell());
  for (long row = 0; row < outline->numberOfRows(); ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(outline->frameOfOutlineCellAtRow(row), gfx::Rect{});
    auto rowView = outline->rowViewAtRow(row, true);
    ASSERT_TRUE(rowView);
    EXPECT_EQ(rowView->selectionHighlightStyle(), appkit::NSTableViewSelectionHighlightStyle::None);
    EXPECT_EQ(cell(row)->frame().x, 0);
    EXPECT_EQ(cell(row)->frame().width, rowView->bounds().width);
    // What the row shows lies inside it, one control beside another, and
    // the delete button is as wide as its title.
    std::vector<std::shared_ptr<appkit::NSView>> shown{cell(row)->targetPopup(), cell(row)->eventPopup(),
                                                       cell(row)->deleteButton()};
    // Only a row with the timer height also shows the time field among the controls checked.
    if (cell(row)->frame().height == TPComponentActionsProperties::kTimerRowHeight)
      shown.push_back(cell(row)->timeTextField());
    for (const auto& view : shown) {
      ASSERT_TRUE(view && !view->isHiddenOrHasHiddenAncestor());
      EXPECT_TRUE(cell(row)->bounds().contains(cell(row)->convertRect(view->bounds(), view.get())));
      for (const auto& other : shown) {
        const gfx::Rect a = cell(row)->convertRect(view->bounds(), view.get()),
                        b = cell(row)->convertRect(other->bounds(), other.get());
        // The rectangles overlap only when they intersect on both axes, so controls that merely
        // touch at an edge pass.
        const bool overlap = a.x < b.maxX() && b.x < a.maxX() && a.y < b.maxY() && b.y < a.maxY();
        EXPECT_TRUE(view == other || !overlap);
      }
    }
    auto remove = cell(row)->deleteButton();
    // The delete button must be at least as wide as its title needs, so its text is not clipped.
    EXPECT_GE(remove->frame().width, remove->intrinsicContentSize().width);
  }
}

TEST_F(ActionsPaneTest, RowsSortByTargetNameWithTheFirstTimerOnTop) {
  (*component->states)[1]->name = "beta";
  (*component->states)[2]->name = "Alpha";
  auto toBeta = add("one", "beta", "mouseenter");
  auto toAlpha = add("one", "Alpha", "mouseleave");
  // Built directly with no target state, this transition's row shows "-" in place of a state name.
  auto nowhere = TDModelActionScriptAnimation::newScriptAnimationFromState(state("one"), nullptr, component);
  nowhere->addListenerWithTarget("this", "click");
  component->actions.push_back(nowhere);
  toAlpha->addListenerWithTimer(100)->setTarget("this");
  toBeta->addListenerWithTimer(500)->setTarget("this");
  selectState(0);
  // The expected order is by target state name, with "-" between Alpha and beta. Only the first
  // timer, Alpha's, moves to the top; beta's timer keeps its sorted place. Timer rows are 88 high
  // and other rows 60.
  EXPECT_EQ(rows(), (std::vector<std::string>{"Alpha timer this", "Alpha mouseleave this", "- click this",
                                              "beta mouseenter this", "beta timer this"}));
  EXPECT_EQ(height(0), 88);
  EXPECT_EQ(height(1), 60);
  EXPECT_EQ(height(4), 88) << "a later timer keeps its sorted place";
}

TEST_F(ActionsPaneTest, ChangingClickToTimerGivesAFreshTimerOnTheComponent) {
  add("one", "two", "click", true);
  selectButtonIn(0);
  ASSERT_EQ(rows(), std::vector<std::string>{"two click this;button"});
  EXPECT_EQ(height(0), 60);
  // Switching a button click to Timer must leave one timer listener of 0 ms on the component. The
  // row becomes 88 high, the transition becomes active, and the key-view loop runs from the target
  // popup into the time field.
  choose(*cell(0)->eventPopup(), "Timer");
  EXPECT_EQ(listenersOf(transition("one", "two")), std::vector<std::string>{"timer on this 0"});
  ASSERT_EQ(rows(), std::vector<std::string>{"two timer this"});
  EXPECT_EQ(height(0), 88);
  EXPECT_EQ(context->activeAnimation(), transition("one", "two"));
  EXPECT_FALSE(cell(0)->timerContainer()->isHidden());
  EXPECT_EQ(cell(0)->targetPopup()->nextKeyView(), cell(0)->timeTextField());
}

TEST_F(ActionsPaneTest, TheRowShowsTheStatesWithItsOriginDisabled) {
  add("one", "three", "click");
  selectState(0);
  auto row = cell(0);
  ASSERT_TRUE(row);
  auto target = row->targetPopup();
  // All states are listed, and the transition's target is selected. The origin state is shown but
  // disabled, since a transition back to itself is not offered.
  EXPECT_EQ(target->itemTitles(), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(target->titleOfSelectedItem(), "three");
  EXPECT_FALSE(target->itemAtIndex(0)->isEnabled());
  EXPECT_TRUE(target->itemAtIndex(1)->isEnabled());
  EXPECT_EQ(row->eventPopup()->itemTitles(),
            (std::vector<std::string>{"Click", "Mouse Enter", "Mouse Leave", "Timer"}));
  // Event items carry the model's event string as their represented object, so "Click" maps to
  // "click".
  EXPECT_EQ(row->eventPopup()->selectedItem()->representedObject(), rt::Value("click"));
  EXPECT_TRUE(row->timerContainer()->isHidden());
  EXPECT_EQ(target->nextKeyView(), row->eventPopup());
}

TEST_F(ActionsPaneTest, ChoosingTheSameTargetOrEventChangesNothing) {
  auto t = add("one", "two", "click");
  selectState(0);
  auto listener = t->listeners->front();
  int posts = 0;
  auto token = ns::NotificationCenter::defaultCenter().addObserver(kModelUpdatedNotification, nullptr,
                                                                   [&](const ns::Notification&) { ++posts; });
  // Re-choosing the current target and event must post nothing and keep the same listener and
  // transition objects.
  choose(*cell(0)->targetPopup(), "two");
  choose(*cell(0)->eventPopup(), "Click");
  ns::NotificationCenter::defaultCenter().removeObserver(token);
  EXPECT_EQ(posts, 0);
  EXPECT_EQ(t->listeners->front(), listener);
  EXPECT_EQ(transition("one", "two"), t);
}

TEST_F(ActionsPaneTest, ChangingTheTargetMovesTheListenerAndDropsAnEmptyTransition) {
  add("one", "two", "click");
  selectState(0);
  // The listener moves to a transition from one to three. The emptied one-to-two transition is
  // removed, and the new transition becomes active.
  choose(*cell(0)->targetPopup(), "three");
  EXPECT_EQ(transition("one", "two"), nullptr);
  EXPECT_EQ(listenersOf(transition("one", "three")), std::vector<std::string>{"click on this 0"});
  EXPECT_EQ(rows(), std::vector<std::string>{"three click this"});
  EXPECT_EQ(context->activeAnimation(), transition("one", "three"));
}

TEST_F(ActionsPaneTest, ChoosingTheOriginAsTargetKeepsTheListener) {
  auto t = add("one", "two", "click");
  selectState(0);
  auto row = cell(0);
  // Selecting the disabled origin from code and calling targetChanged must change nothing in the
  // model and put the row back to showing "two".
  row->targetPopup()->selectItemAtIndex(0);  // the origin, disabled for the user
  row->targetChanged(nullptr);
  EXPECT_EQ(transition("one", "two"), t);
  EXPECT_EQ(listenersOf(t), std::vector<std::string>{"click on this 0"});
  EXPECT_EQ(row->targetPopup()->titleOfSelectedItem(), "two") << "the row shows the model again";
}

TEST_F(ActionsPaneTest, DeletingTheOnlyListenerDeletesTheTransitionAndClearsTheActiveOne) {
  auto shared = add("one", "two", "click");
  add("one", "two", "mouseenter");
  add("one", "three", "mouseleave");
  auto elsewhere = add("two", "three", "click");
  selectState(0);
  // Rows are ordered by target name, so cell 1 is the "two click" row and cell 0 the only listener
  // of one to three.
  ASSERT_EQ(rows(), (std::vector<std::string>{"three mouseleave this", "two click this", "two mouseenter this"}));

  context->setActiveAnimation(shared, component);
  // The shared transition keeps its other listener, so it survives and stays active.
  cell(1)->deleteButton()->performClick(nullptr);
  EXPECT_EQ(listenersOf(shared), std::vector<std::string>{"mouseenter on this 0"});
  EXPECT_EQ(context->activeAnimation(), shared) << "a transition with listeners left stays active";

  context->setActiveAnimation(elsewhere, component);
  // Removing the transition's last listener removes the transition and clears the active
  // animation, even though the active one was a different transition.
  cell(0)->deleteButton()->performClick(nullptr);
  EXPECT_EQ(transition("one", "three"), nullptr);
  EXPECT_EQ(context->activeAnimation(), nullptr) << "whichever transition was active";
  EXPECT_EQ(rows(), std::vector<std::string>{"two mouseenter this"});
}

TEST_F(ActionsPaneTest, EditingTheTimerStoresItAndReloads) {
  auto t = add("one", "two", "timer");
  selectState(0);
  auto row = cell(0);
  auto field = row->timeTextField();
  window->makeFirstResponder(field);
  auto editor = window->fieldEditor(true);
  editor->selectAll();
  editor->insertText("750");
  // Moving first responder to the window ends editing, which is what commits the typed 750 to
  // timerMS and reloads the row.
  window->makeFirstResponder(window);
  EXPECT_EQ(t->listeners->front()->timerMS, 750);
  EXPECT_EQ(rows(), std::vector<std::string>{"two timer this"});
  EXPECT_EQ(cell(0)->timeTextField()->floatValue(), 750);
}

TEST_F(ActionsPaneTest, ReloadsOnListenerAndRemovalPostsOnlyAndNotWhileUndoing) {
  add("one", "two", "click");
  selectState(0);
  auto itemsNow = [&] { return pane->items().value(); };
  auto before = itemsNow();
  // The pane ignores a general component post, listener posts while undo is being applied and a
  // default post on a transition. Posting type 8 on the transition does reload it, showing both
  // rows.
  component->postUpdateNotification();
  EXPECT_EQ(itemsNow(), before) << "a general change does not reload";

  context->isApplyingUndo = true;
  add("one", "three", "mouseenter");  // posts on the new listener
  EXPECT_EQ(itemsNow(), before);
  context->isApplyingUndo = false;

  transition("one", "three")->postUpdateNotification();
  EXPECT_EQ(itemsNow(), before) << "type 5 on a transition";
  transition("one", "three")->postUpdateNotificationType(8);
  EXPECT_EQ(rows().size(), 2u);
}

TEST_F(ActionsPaneTest, AnUndoReloadsTheList) {
  context->takeUndoBaseline();
  selectState(0);
  add("one", "two", "click");
  component->postUpdateNotification();
  // One run-loop turn lets the undo step for the added transition be recorded before the test
  // checks canUndo and undoes it.
  ns::RunLoop::main().runTurn();
  ASSERT_EQ(rows().size(), 1u);
  ASSERT_TRUE(context->undoManager()->canUndo());
  context->undoManager()->undo();
  EXPECT_TRUE(rows().empty());
}

TEST_F(ActionsPaneTest, ASelectedTimerRowIsBlueAndFocusesItsField) {
  add("one", "two", "timer");
  selectState(0);
  auto row = cell(0);
  // Selecting a timer row tints it blue at 10% alpha and moves focus into its time field;
  // deselecting clears the tint.
  row->setSelected(true);
  EXPECT_EQ(row->layer()->backgroundColor, (gfx::Color{0, 0, 1, 0.1}));
  EXPECT_TRUE(row->timeTextField()->isFirstResponder());
  row->setSelected(false);
  EXPECT_EQ(row->layer()->backgroundColor, gfx::Color::clear());
}

TEST_F(ActionsPaneTest, TheButtonsOpenTheOverlayThroughTheHub) {
  selectButtonIn(0);
  // Both buttons open the component action overlay through the hub, which the context keeps as a
  // weak reference. Dismissing it without a choice adds no row.
  pane->addActionButton()->performClick(nullptr);
  auto overlay = std::dynamic_pointer_cast<TPComponentActionOverlayView>(context->componentActionOverlay.lock());
  ASSERT_TRUE(overlay);
  overlay->dismiss();
  EXPECT_EQ(rows(), std::vector<std::string>{});
  pane->addTimerButton()->performClick(nullptr);
  EXPECT_TRUE(context->componentActionOverlay.lock());
}

TEST_F(ActionsPaneTest, TheInspectorShowsThePaneInComponentModeOnly) {
  auto inspector = TPInteractionsProperties::create();
  auto inner = inspector->actionsProperties;
  ASSERT_TRUE(inner);
  inspector->setContext(context);
  EXPECT_FALSE(inner->isHidden());
  EXPECT_EQ(inner->context(), context);
  auto keyframes = TDWindowContext::make();
  // A context in keyframe mode hides the inner actions pane, while the component-mode context
  // shows it and hands it on.
  keyframes->mode = TDWindowContext::kKeyframeMode;
  inspector->setContext(keyframes);
  EXPECT_TRUE(inner->isHidden());
}

}  // namespace
}  // namespace zelto
