/*
 * Tests TPDocumentObserver, which responds to selection, document, inspector and padding changes.
 * It re-runs stack layout near the selection and rewrites layout data of layers moved between
 * groups. The fixture installs a stack-pass watcher that records each laid-out stack's name in
 * order, and a second observer set on the test document. Tests select layers, call the observer or
 * post notifications, and advance the main run loop. They then check which stacks were laid out,
 * the dirty flag, frames and constraints.
 */
#include "plugin/layout/document_observer.h"

#include "platform/sketch/user_actions.h"
#include "plugin/layout/frame_constraints.h"
#include "plugin/layout/layer_breakpoints.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/layer_properties.h"
#include "plugin/layout/notifications.h"
#include "plugin/layout/padding.h"
#include "plugin/layout/stack_pass.h"
#include "plugin/layout/stack_settings.h"
#include "plugin/layout/view_type.h"
#include "plugin/model/view_constraints.h"
#include "plugin/panel/panel_controller.h"
#include "tests/plugin/layout/stack_fixture.h"

namespace zelto::test {
namespace {

class DocumentObserverTest : public StackTest {
 protected:
  void SetUp() override {
    StackTest::SetUp();
    // This observer is separate from the one the panel owns; tests that need the panel's observer
    // fetch it.
    observer = TPDocumentObserver::make();
    observer->setDocument(document);
    // Which stacks were laid out, in order.
    setTpStackPassWatcher([this](const sketch::MSLayer& stack) { laidOut.push_back(stack.name()); });
  }
  void TearDown() override {
    // The watcher is cleared so later passes do not write into this fixture's vector.
    setTpStackPassWatcher(nullptr);
    // Pressed mouse buttons are shared state that some tests set, so they are reset to none.
    appkit::NSEvent::setPressedMouseButtons(0);
    StackTest::TearDown();
  }

  // A vertical stack, spacing 10, children placed at the left.
  std::shared_ptr<Group> stack(const std::shared_ptr<Group>& parent, const std::string& name, gfx::Rect frame) {
    return stackIn(parent, frame, 0, 10, 2, name);
  }
  // Constraints with a left pin whose constant is `left` and a top pin. Tests give layers such a
  // constant, sometimes one that disagrees with the frame, to see whether it is rebuilt.
  static std::shared_ptr<Set> pinnedLeft(float left) { return setOf({{&Set::left, 0, left}, {&Set::top}}); }
  // How many times the named stack was laid out since laidOut was last cleared.
  int count(const std::string& name) const { return static_cast<int>(std::count(laidOut.begin(), laidOut.end(), name)); }

  std::shared_ptr<TPDocumentObserver> observer;
  std::vector<std::string> laidOut;
};

TEST_F(DocumentObserverTest, ADragInsideAStackIsLaidOutOnceAfterTheRelease) {
  auto cards = stack(artboard, "Cards", {10, 10, 100, 50});
  auto first = add(cards, "First", {0, 0, 100, 20});
  auto second = add(cards, "Second", {0, 30, 100, 20});
  auto panel = TPPanelController::panelForCurrentWindow();
  ASSERT_TRUE(panel);
  auto observed = panel->documentObserver();
  // The panel's own observer must already be watching this document for the drag to be handled.
  ASSERT_EQ(observed->document(), document);

  sketch::UserActions actions(document);
  actions.selectLayers({second});
  // Running to idle lets the selection's layout pass finish, so clearing laidOut starts the count
  // empty.
  ns::RunLoop::main().runUntilIdle();
  laidOut.clear();
  actions.mouseDown();
  for (int i = 0; i < 3; ++i) {
    actions.mouseDrag(second, 0, -20);  // above the first card
    ns::RunLoop::main().advance(0.1);
  }
  EXPECT_EQ(count("Cards"), 0);
  EXPECT_TRUE(observed->updateStacksDirtyFlag());
  // While the button is held the stack is not laid out. The flag stays set, and Second follows the
  // drag freely: 30 - 3 × 20 = -30.
  EXPECT_EQ(second->frame().y, -30);

  actions.mouseUp();
  ns::RunLoop::main().advance(0.3);
  // After release and 0.3 s of run loop the deferred layout has run and the dirty flag is cleared.
  EXPECT_FALSE(observed->updateStacksDirtyFlag());
  EXPECT_GE(count("Cards"), 1);
  // The drag reordered the stack.
  EXPECT_EQ(second->frame(), gfx::Rect(0, 0, 100, 20));
  // Second's height 20 plus spacing 10 puts First at y 30.
  EXPECT_EQ(first->frame(), gfx::Rect(0, 30, 100, 20));
}

TEST_F(DocumentObserverTest, AnInspectorEditLaysOutAtOnceUnlessTheButtonIsDown) {
  auto cards = stack(artboard, "Cards", {10, 10, 100, 50});
  add(cards, "First", {0, 0, 100, 20});
  auto second = add(cards, "Second", {0, 30, 100, 20});
  select({second});
  // The selection update tells the observer which stack is near the selection before the edit.
  observer->currentSelectionUpdated();
  laidOut.clear();

  appkit::NSEvent::setPressedMouseButtons(1);
  second->setHeight(40);
  ns::NotificationCenter::defaultCenter().post(kTPNotificationInspectorValueUpdated);
  EXPECT_EQ(count("Cards"), 0);
  // With the button down the edit only marks the stacks dirty; the second post, with the button
  // up, lays out at once.
  EXPECT_TRUE(observer->updateStacksDirtyFlag());

  appkit::NSEvent::setPressedMouseButtons(0);
  ns::NotificationCenter::defaultCenter().post(kTPNotificationInspectorValueUpdated);
  EXPECT_EQ(cards->frame().height, 70);  // 20 + 10 + 40
}

TEST_F(DocumentObserverTest, NestedStacksAreLaidOutInnermostFirstAndOnlyNearTheSelection) {
  auto outer = stack(artboard, "Outer", {0, 0, 200, 200});
  add(outer, "Top", {0, 0, 50, 20});
  auto inner = stack(outer, "Inner", {0, 30, 200, 100});
  auto plain = add<sketch::MSLayerGroup>(inner, "Plain", {0, 0, 100, 40});
  auto leaf = add(plain, "Leaf", {0, 0, 100, 40});
  select({leaf});
  observer->currentSelectionUpdated();
  laidOut.clear();
  // A document update lays out the stacks around the selection, here Leaf two levels under Inner.
  // Inner comes before Outer.
  observer->currentDocumentUpdated();
  auto innerAt = std::find(laidOut.begin(), laidOut.end(), "Inner");
  auto outerAt = std::find(laidOut.begin(), laidOut.end(), "Outer");
  ASSERT_NE(innerAt, laidOut.end());
  ASSERT_NE(outerAt, laidOut.end());
  EXPECT_LT(innerAt, outerAt);

  // Three levels below the nearest stack: too far to count as touched.
  auto deeper = add<sketch::MSLayerGroup>(plain, "Deeper", {0, 0, 10, 10});
  auto far = add(deeper, "Far", {0, 0, 10, 10});
  select({far});
  observer->currentSelectionUpdated();
  laidOut.clear();
  observer->currentDocumentUpdated();
  // With Far selected neither stack is laid out, even though the document update is the same.
  EXPECT_EQ(count("Inner"), 0);
  EXPECT_EQ(count("Outer"), 0);
}

TEST_F(DocumentObserverTest, AConstrainedLayerMovedToAnotherGroupLosesItsLayoutData) {
  auto from = add<sketch::MSLayerGroup>(artboard, "From", {0, 0, 200, 100});
  auto to = add<sketch::MSLayerGroup>(artboard, "To", {0, 200, 200, 100});
  auto moved = add(from, "Moved", {10, 10, 50, 20});
  auto stayer = add(from, "Stayer", {100, 10, 50, 20});
  auto resident = add(to, "Resident", {20, 30, 50, 20});
  setTp_constraints(moved, pinnedLeft(10));
  setTp_constraints(stayer, pinnedLeft(5));  // not what its frame says
  setTp_constraints(resident, pinnedLeft(7));
  // A breakpoint entry is attached so its removal after the move can be seen.
  TPHostAccess::setZeltoModelProperty("breakpoints", rt::Value::dictOf({{"768", rt::Value::dictOf({{"hidden", 1}})}}), moved);
  select({moved});
  // This first selection update lets the observer note Moved's group before the move.
  observer->currentSelectionUpdated();

  to->addLayer(moved);
  observer->currentSelectionUpdated();
  EXPECT_EQ(tp_constraintsIfExist(moved), nullptr);
  EXPECT_TRUE(tp_viewBreakpoints(moved).isNull());
  EXPECT_EQ(tp_constraintsIfExist(stayer)->left->constant, 100);
  // Moved loses its constraints and breakpoints. Stayer's and Resident's left constants are
  // rebuilt from their frames, so 5 becomes 100 and 7 becomes 20.
  EXPECT_EQ(tp_constraintsIfExist(resident)->left->constant, 20);
}

TEST_F(DocumentObserverTest, UngroupingASelectedGroupDropsItsChildrensConstraints) {
  auto group = add<sketch::MSLayerGroup>(artboard, "Group", {0, 0, 200, 100});
  auto child = add(group, "Child", {10, 10, 50, 20});
  setTp_constraints(child, pinnedLeft(10));
  select({group});
  observer->currentSelectionUpdated();

  // Moving the child out and removing the group mimics ungrouping. The following selection update
  // then drops the child's constraints.
  artboard->addLayer(child);
  group->removeFromParent();
  select({child});
  observer->currentSelectionUpdated();
  EXPECT_EQ(tp_constraintsIfExist(child), nullptr);
}

TEST_F(DocumentObserverTest, DraggingIntoATableGivesCellConstraintsAndOutRestoresThem) {
  auto table = add<sketch::MSLayerGroup>(artboard, "Table", {0, 0, 300, 300});
  setTp_viewType(table, "TDModelTableView");
  auto cell = add(artboard, "Cell", {10, 400, 280, 44});
  setTp_constraints(cell, pinnedLeft(10));
  select({cell});
  observer->currentSelectionUpdated();

  table->addLayer(cell);
  observer->currentSelectionUpdated();
  ASSERT_TRUE(tp_isTableCell(cell));
  auto inTable = tp_constraintsIfExist(cell);
  ASSERT_TRUE(inTable);
  // Inside the table the cell gets top, left, right and height pins.
  EXPECT_TRUE(inTable->top->enabled && inTable->left->enabled && inTable->right->enabled && inTable->height->enabled);

  artboard->addLayer(cell);
  observer->currentSelectionUpdated();
  auto restored = tp_constraintsIfExist(cell);
  ASSERT_TRUE(restored);
  EXPECT_TRUE(restored->left->enabled);
  // Back outside, the constraints before the move return: left pinned as pinnedLeft set it, right
  // not.
  EXPECT_FALSE(restored->right->enabled);
}

TEST_F(DocumentObserverTest, PaddingChangesFromAnotherWindowAreIgnored) {
  auto cards = stack(artboard, "Cards", {10, 10, 100, 50});
  auto only = add(cards, "Only", {0, 0, 100, 20});
  select({only});
  observer->currentSelectionUpdated();
  laidOut.clear();
  auto otherWindow = std::make_shared<appkit::NSWindow>();
  ns::NotificationCenter::defaultCenter().post(kTPPaddingChangedNotification, otherWindow);
  // A padding change posted with another window object is ignored; only the document's own window
  // triggers layout of Cards.
  EXPECT_EQ(count("Cards"), 0);
  ns::NotificationCenter::defaultCenter().post(kTPPaddingChangedNotification, document->window());
  EXPECT_GE(count("Cards"), 1);
}

TEST_F(DocumentObserverTest, ASelectionChangeIsAnnouncedAndNotesASelectedMaster) {
  auto master = add<sketch::MSSymbolMaster>(page, "Master", {0, 2000, 100, 100});
  std::vector<std::size_t> announced;
  auto token = ns::NotificationCenter::defaultCenter().addObserver(kNotificationSelectionChanged, nullptr, [&](const ns::Notification& n) {
    auto layers = std::dynamic_pointer_cast<sketch::MSLayerArray>(n.object);
    // Each selection update posts the selected layers as an MSLayerArray; 99 stands for any other
    // object so a wrong type fails the comparison.
    announced.push_back(layers ? layers->layers().size() : 99);
  });
  select({master});
  observer->currentSelectionUpdated();
  EXPECT_TRUE(tp_isSymbolMasterSelected);
  select({master, box});
  observer->currentSelectionUpdated();
  // The flag is set when the master alone is selected and cleared when the box is selected with
  // it.
  EXPECT_FALSE(tp_isSymbolMasterSelected);
  EXPECT_EQ(announced, (std::vector<std::size_t>{1, 2}));
  // The observer captures locals by reference, so it is removed before they go out of scope.
  ns::NotificationCenter::defaultCenter().removeObserver(token);
}

}  // namespace
}  // namespace zelto::test
