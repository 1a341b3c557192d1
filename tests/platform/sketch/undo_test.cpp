/*
 * Exercises the UndoManager's grouping, stacks and targets, then the document undo that layer
 * edits and plug-in values register through UserActions. The manager tests register closures that
 * push numbers into vectors, then check the order they run in, what canUndo and canRedo report,
 * and the observer's event trace. Groups opened inside a group fold into the outermost one, so the
 * whole nest undoes as one step, and a registration made outside any group becomes a step of its
 * own. The document tests build a document with DocumentBuilder, act through UserActions, and
 * compare frames, visibility and user info after each undo and redo.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "platform/runtime/exception.h"
#include "platform/sketch/plugin_context.h"
#include "platform/sketch/user_actions.h"
#include "tests/platform/sketch/document_builder.h"

namespace {

using namespace sketch;

class UndoTest : public zelto::test::HostTest {};

TEST_F(UndoTest, NestedGroupsFoldIntoTheOuterOne) {
  UndoManager undo;
  std::vector<std::string> trace;
  // Each event becomes "kind name@level". The kinds array is indexed by the enum's integer value,
  // so its order must follow UndoEvent::Kind.
  undo.setObserver([&](const UndoEvent& e) {
    static const char* kinds[] = {"open", "close", "register", "undo", "redo"};
    // The name and its space are added only when the name is non-empty, so open and close events
    // print as "open@1" or "close@0".
    trace.push_back(std::string(kinds[static_cast<int>(e.kind)]) + (e.name.empty() ? "" : " " + e.name) + "@" +
                    std::to_string(e.groupingLevel));
  });
  std::vector<int> undone;
  undo.beginUndoGrouping();
  undo.registerUndo("a", [&] { undone.push_back(1); });
  undo.beginUndoGrouping();
  // The level counts open groups: two begins without an end give 2.
  EXPECT_EQ(undo.groupingLevel(), 2);
  undo.registerUndo("b", [&] { undone.push_back(2); });
  undo.endUndoGrouping();
  // Closing the inner group only lowers the level to 1. Nothing reaches the undo stack until the
  // outermost end.
  EXPECT_FALSE(undo.canUndo());  // the outer group is still open
  undo.endUndoGrouping();
  EXPECT_TRUE(undo.canUndo());
  undo.registerUndo("c", [&] { undone.push_back(3); });  // outside a group: a group of its own

  undo.undo();
  EXPECT_EQ(undone, (std::vector<int>{3}));
  undo.undo();
  // The folded group runs its steps last registered first: b (2), then a (1).
  EXPECT_EQ(undone, (std::vector<int>{3, 2, 1}));  // one step, reverse order
  EXPECT_FALSE(undo.canUndo());
  // Close events report the level after closing (1, then 0). The folded group's undo is reported
  // under "a", the first name registered inside it.
  EXPECT_EQ(trace, (std::vector<std::string>{"open@1", "register a@1", "open@2", "register b@2", "close@1", "close@0",
                                             "register c@0", "undo c@0", "undo a@0"}));
}

TEST_F(UndoTest, UnbalancedEndThrowsAndEmptyGroupsAreDropped) {
  UndoManager undo;
  // No group is open yet, so the very first end is already unbalanced.
  EXPECT_THROW(undo.endUndoGrouping(), rt::Exception);
  undo.beginUndoGrouping();
  // A begin and end with nothing registered between them leaves no step behind.
  undo.endUndoGrouping();
  EXPECT_FALSE(undo.canUndo());
  try {
    undo.endUndoGrouping();
    FAIL();
  } catch (const rt::Exception& e) {
    EXPECT_EQ(e.name(), rt::kInternalInconsistencyException);
    EXPECT_EQ(e.reason(), "endUndoGrouping called with no open undo group");
  }
  undo.beginUndoGrouping();
  undo.registerUndo("x", [] {});
  EXPECT_THROW(undo.undo(), rt::Exception);  // a group is open
}

// A step that re-registers itself while running flips between the stacks,
// a fresh registration clears redo, and a target's actions can be dropped.
TEST_F(UndoTest, TargetedStepsFlipBetweenStacksAndLeaveWithTheirTarget) {
  // Undoing this step runs it, and its re-registration lands on the redo stack. Redoing runs it
  // again, and the new registration goes back on undo. Trace: undo gives mine=1, redo gives
  // mine=2, and the second undo gives mine=3.
  UndoManager undo;
  int mine = 0, other = 0;
  std::function<void()> step = [&] {
    ++mine;
    undo.registerUndoWithTarget(&mine, step);
  };
  undo.registerUndoWithTarget(&mine, step);
  undo.registerUndoWithTarget(&mine, step);
  undo.undo();
  EXPECT_TRUE(undo.canRedo());
  undo.redo();
  EXPECT_FALSE(undo.canRedo());
  EXPECT_EQ(mine, 2);
  undo.undo();
  // A fresh registration empties the redo stack that the undo on the line above filled.
  undo.registerUndo("other", [&] { ++other; });
  EXPECT_FALSE(undo.canRedo());
  // Only the step owned by &mine leaves. "other" stays, so the next undo runs it and nothing is
  // left.
  undo.removeAllActionsWithTarget(&mine);
  undo.undo();
  EXPECT_EQ(other, 1);
  EXPECT_FALSE(undo.canUndo());
  EXPECT_EQ(mine, 3);
}

TEST_F(UndoTest, LayerChangesUndoAndRedoAndMarkTheDocumentEdited) {
  zelto::test::DocumentBuilder b;
  auto rect = b.add<MSRectangleShape>("Box", {0, 0, 10, 10});
  auto doc = b.finish();
  UserActions user(doc);
  EXPECT_FALSE(doc->isDocumentEdited());

  int opened = 0;
  // The comparison is a bool added to an int, so this counts GroupOpened events only.
  doc->undoManager()->setObserver([&](const UndoEvent& e) { opened += e.kind == UndoEvent::Kind::GroupOpened; });
  // The move outside any group is its own step: x goes from 0 to 5.
  user.moveLayer(rect, 5, 0);
  user.mouseDown();
  user.mouseDrag(rect, 1, 0);
  doc->undoManager()->beginUndoGrouping();  // a plug-in grouping the rest of the drag
  user.mouseDrag(rect, 1, 0);
  user.mouseDrag(rect, 0, 1);
  doc->undoManager()->endUndoGrouping();
  user.mouseUp();
  EXPECT_EQ(opened, 1);  // the host opens no group of its own
  EXPECT_TRUE(doc->isDocumentEdited());
  EXPECT_EQ(rect->frame(), (gfx::Rect{7, 1, 10, 10}));

  user.undo();  // the grouped part
  EXPECT_EQ(rect->frame(), (gfx::Rect{6, 0, 10, 10}));
  user.undo();  // the first drag step
  EXPECT_EQ(rect->frame(), (gfx::Rect{5, 0, 10, 10}));
  // Undoes the moveLayer step, back to the builder's frame.
  user.undo();
  EXPECT_EQ(rect->frame(), (gfx::Rect{0, 0, 10, 10}));
  EXPECT_FALSE(doc->undoManager()->canUndo());
  user.redo();
  EXPECT_EQ(rect->frame(), (gfx::Rect{5, 0, 10, 10}));
  // The second redo replays the first drag step and the third replays the grouped part, ending at
  // {7, 1}.
  user.redo();
  user.redo();
  EXPECT_EQ(rect->frame(), (gfx::Rect{7, 1, 10, 10}));
  EXPECT_FALSE(doc->undoManager()->canRedo());

  // Hiding registers its own undo step, and undoing it makes the layer visible again.
  user.setLayerVisible(rect, false);
  user.undo();
  EXPECT_TRUE(rect->isVisible());
}

// A layer never added to a document reports no document. Its frame still changes directly.
TEST_F(UndoTest, LayersOutsideADocumentRecordNothing) {
  auto group = std::make_shared<MSLayerGroup>();
  auto rect = std::make_shared<MSRectangleShape>();
  group->addLayer(rect);
  rect->setFrame({1, 2, 3, 4});
  EXPECT_EQ(rect->document(), nullptr);
  EXPECT_EQ(rect->frame(), (gfx::Rect{1, 2, 3, 4}));
}

TEST_F(UndoTest, PlugInValuesAreUndoneAndRedoneLikeAnyOtherChange) {
  zelto::test::DocumentBuilder b;
  auto rect = b.add<MSRectangleShape>("Box", {0, 0, 10, 10});
  auto doc = b.finish();
  UserActions user(doc);
  auto command = std::make_shared<MSPluginCommand>(
      std::make_shared<MSPluginBundle>("/nowhere", rt::Value::dictOf({{"identifier", "p"}})), "c", "C");
  // First sets a value, then removes it by setting a null Value. These are two undo steps under
  // one action name.
  command->setValue("component", "timelineType", rect);
  command->setValue(rt::Value(), "timelineType", rect);
  EXPECT_EQ(doc->undoManager()->undoActionName(), "Change Plug-in Data");
  // Taken after the removal, so the check on the next undo needs a strictly larger stamp.
  const auto removed = rect->userInfoStamp();

  user.undo();
  EXPECT_EQ(command->valueForKey("timelineType", rect), rt::Value("component"));
  EXPECT_GT(rect->userInfoStamp(), removed) << "readers keeping what they derived see the undo";
  // The second undo reverses the first setValue, leaving the layer with no user info at all.
  user.undo();
  EXPECT_TRUE(rect->userInfo().isNull());
  user.redo();
  // Two redos replay the set and then the removal, so the key ends null and nothing remains to
  // redo.
  user.redo();
  EXPECT_TRUE(command->valueForKey("timelineType", rect).isNull());
  EXPECT_FALSE(doc->undoManager()->canRedo());
}

// Steps of their own and grouped ones share the stacks; a block too large
// to keep inline runs the same, an empty one is not registered, and a
// target's actions leave whole groups behind only when others remain.
TEST_F(UndoTest, StepsOfAnySizeKeepTheirGroupsAndOrder) {
  UndoManager undo;
  std::vector<int> undone;
  std::array<double, 16> large{};
  large[15] = 7;
  int target = 0;
  undo.registerUndo("one", [&] { undone.push_back(1); });
  undo.registerUndo("two", [&undone, large] { undone.push_back(static_cast<int>(large[15])); });
  // An empty std::function is not registered, so the count below is 4 and not 5.
  undo.registerUndo("none", std::function<void()>());
  undo.beginUndoGrouping();
  undo.registerUndo("three", [&] { undone.push_back(3); });
  undo.registerUndoWithTarget(&target, [&] { undone.push_back(9); });
  undo.registerUndo("four", [&] { undone.push_back(4); });
  undo.endUndoGrouping();
  // A step of its own, owned by target: it counts as the fourth entry, after one, two and the
  // group.
  undo.registerUndoWithTarget(&target, [&] { undone.push_back(8); });
  EXPECT_EQ(undo.undoCount(), 4u);

  // Removes the lone step for 8 entirely. Inside the group it drops only the 9 action, so the
  // group (3, 4) stays and the count falls to 3.
  undo.removeAllActionsWithTarget(&target);
  EXPECT_EQ(undo.undoCount(), 3u);
  // The group is named after its first registration, "three".
  EXPECT_EQ(undo.undoActionName(), "three");
  undo.undo();
  EXPECT_EQ(undone, (std::vector<int>{4, 3}));
  // These run "two", which pushes large[15] as 7, and then "one".
  undo.undo();
  undo.undo();
  EXPECT_EQ(undone, (std::vector<int>{4, 3, 7, 1}));
  EXPECT_FALSE(undo.canUndo());
}

}  // namespace
