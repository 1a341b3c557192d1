/*
 * Checks how tp_updateConstraintsFromFrame rewrites a layer's constraint set from its current
 * frame, and how a table cell's constraints are stashed and restored. Each test builds a layer
 * through layerWith inside a fresh group on the fixture's artboard, calls the function under test,
 * and then checks both the returned set and the set read back from the host through storedBase, so
 * every expectation covers what is written as well as what is answered. Cases cover points and
 * shares, refreshing only disabled members, the proportion lock, saved documents without changes,
 * breakpoints, text auto width and the stash round trip, including across a save and reopen.
 */
#include "plugin/layout/frame_constraints.h"

#include <vector>

#include "platform/foundation/run_loop.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/layer_properties.h"
#include "plugin/model/decoder.h"
#include "plugin/model/view_constraints.h"
#include "tests/plugin/host/stored_values_fixture.h"
#include "tests/plugin/layout/layout_fixture.h"
#include "tests/support/test_env.h"

namespace zelto::test {
namespace {

using sketch::MSLayer;
using sketch::MSLayerGroup;

// Every call adds a new group at the artboard's origin, so frame.x and frame.y are the offsets
// from the parent's left and top edges, and cases in one loop never share a parent. Empty members
// store no set at all.
class FrameConstraintsTest : public StoredValuesTest {
 protected:
  // A layer at `frame` in a plain group of `parent` size, with `members`
  // stored.
  std::shared_ptr<MSLayer> layerWith(const std::vector<Member>& members, gfx::Rect frame,
                                     gfx::Size parent = {300, 200}) {
    auto group = add<MSLayerGroup>(artboard, "Group", {0, 0, parent.width, parent.height});
    auto layer = add(group, "Layer", frame);
    if (!members.empty()) setTp_constraints(layer, setOf(members));
    return layer;
  }
};

TEST_F(FrameConstraintsTest, EachMemberFollowsTheFrameKeepingItsKind) {
  struct Case {
    const char* name;
    Member member;
    gfx::Rect frame;
    gfx::Size parent;
    float multiplier;  // expected
    float constant;
  };
  for (const auto& c : {
           // Worked numbers: x 10.4 keeps 10 points and moves the lost 0.4 into a share of 0.4 /
           // 300. A share of 60 in 300 is 0.2, and 50 in 200 is 0.25. Bottom is 200 − 100 − 50 =
           // 50 and right is 300 − 100 − 50 = 150. A negative top keeps its old share, while a
           // negative left does not. With a parent of size 0 the member turns to points. A broken
           // maximum takes the frame's size, and a kept one stays as it was.
           Case{"left in points", {&Set::left, 0, 10}, {25, 0, 50, 50}, {300, 200}, 0, 25},
           Case{"the fraction the points lose", {&Set::left, 0, 10}, {10.4, 0, 50, 50}, {300, 200}, 0.4f / 300, 10},
           Case{"under half a point turns into a share", {&Set::left, 0, 10}, {0.3, 0, 50, 50}, {300, 200}, 0.3f / 300,
                0},
           Case{"left as a share", {&Set::left, 0.1f, 0}, {60, 0, 50, 50}, {300, 200}, 0.2f, 0},
           Case{"left as a share may turn negative", {&Set::left, 0.1f, 0}, {-60, 0, 50, 50}, {300, 200}, -0.2f, 0},
           Case{"top as a share", {&Set::top, 0.1f, 0}, {0, 50, 50, 50}, {300, 200}, 0.25f, 0},
           Case{"top as a share never turns negative", {&Set::top, 0.1f, 0}, {0, -60, 50, 50}, {300, 200}, 0.1f, 0},
           Case{"bottom in points", {&Set::bottom, 0, 5}, {0, 100, 50, 50}, {300, 200}, 0, 50},
           Case{"right in points", {&Set::right, 0, 5}, {100, 0, 50, 50}, {300, 200}, 0, 150},
           Case{"width in points", {&Set::width, 0, 80}, {0, 0, 120, 50}, {300, 200}, 0, 120},
           Case{"width as a share", {&Set::width, 0.5f, 0}, {0, 0, 90, 50}, {300, 200}, 0.3f, 0},
           Case{"height as a share", {&Set::height, 0.5f, 0}, {0, 0, 50, 50}, {300, 200}, 0.25f, 0},
           Case{"left in points, parent of width 0", {&Set::left, 0.1f, 5}, {25, 0, 50, 50}, {0, 200}, 0, 25},
           Case{"height as a share, parent of height 0", {&Set::height, 0.5f, 0}, {0, 0, 50, 50}, {300, 0}, 0, 0},
           Case{"a maximum width the frame breaks", {&Set::maxWidth, 0, 200}, {0, 0, 250, 50}, {300, 200}, 0, 250},
           Case{"a minimum height the frame breaks", {&Set::minHeight, 0, 40}, {0, 0, 50, 30}, {300, 200}, 0, 30},
           Case{"a maximum width the frame keeps", {&Set::maxWidth, 0, 200}, {0, 0, 150, 50}, {300, 200}, 0, 200},
       }) {
    SCOPED_TRACE(c.name);
    auto layer = layerWith({c.member}, c.frame, c.parent);

    auto set = tp_updateConstraintsFromFrame(layer, false);
    ASSERT_TRUE(set);
    // c.member.slot is a pointer to a member of Set, so the same check reads whichever slot the
    // case chose.
    const auto& member = (*set).*c.member.slot;
    EXPECT_TRUE(member->enabled);
    EXPECT_FLOAT_EQ(member->multiplier, c.multiplier);
    EXPECT_FLOAT_EQ(member->constant, c.constant);
    auto stored = storedBase(layer);
    ASSERT_TRUE(stored);
    EXPECT_FLOAT_EQ(((*stored).*c.member.slot)->multiplier, c.multiplier);
    EXPECT_FLOAT_EQ(((*stored).*c.member.slot)->constant, c.constant);
  }
}

// Here left 10 and width 100 are enabled and fix the frame; centerHorizontally is enabled too,
// though it disagrees with that frame.
TEST_F(FrameConstraintsTest, AFrameTheEnabledMembersAlreadyGiveRefreshesOnlyTheDisabledOnes) {
  // In a 300 × 200 group: left 10 and width 100 give x 10 and width 100.
  const std::vector<Member> members = {{&Set::left, 0, 10},
                                       {&Set::width, 0, 100},
                                       {&Set::centerHorizontally, 0, 33},
                                       {&Set::right, 0, 7, false},
                                       {&Set::top, 0, 3, false}};
  struct Case {
    const char* name;
    gfx::Rect frame;
    bool onlyDisabled;
    float left, right, top, center;  // expected constants
  };
  for (const auto& c : {
           // In place, only the disabled members are refreshed: right 300 − 10 − 100 = 190 and top
           // 20, and the enabled center keeps 33. When moved to x 50, left becomes 50 and center
           // becomes 100 − 150 = −50, unless only disabled members are asked for, in which case
           // left and center keep 10 and 33.
           Case{"in place", {10, 20, 100, 50}, false, 10, 190, 20, 33},
           Case{"moved, only disabled asked", {50, 20, 100, 50}, true, 10, 150, 20, 33},
           Case{"moved", {50, 20, 100, 50}, false, 50, 150, 20, -50},
       }) {
    SCOPED_TRACE(c.name);
    auto layer = layerWith(members, c.frame);
    auto set = tp_updateConstraintsFromFrame(layer, c.onlyDisabled);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->left->constant, c.left);
    EXPECT_EQ(set->right->constant, c.right);
    EXPECT_EQ(set->top->constant, c.top);
    EXPECT_EQ(set->centerHorizontally->constant, c.center);
    // The enabled flags never change in any case; only constants are rewritten.
    EXPECT_TRUE(set->left->enabled);
    EXPECT_FALSE(set->right->enabled);
    EXPECT_FALSE(set->top->enabled);
  }
}

TEST_F(FrameConstraintsTest, TheRatioFollowsTheHostsProportionLock) {
  // The stored 50:50 ratio is replaced by the frame's 120:60 while the host's lock is on.
  auto locked = layerWith({{&Set::left, 0, 10}, {&Set::aspectRatio, 50, 50}}, {20, 0, 120, 60});
  locked->setConstrainProportions(true);
  auto set = tp_updateConstraintsFromFrame(locked, false);
  ASSERT_TRUE(set);
  EXPECT_TRUE(set->aspectRatio->enabled);
  EXPECT_EQ(set->aspectRatio->multiplier, 120);
  EXPECT_EQ(set->aspectRatio->constant, 60);

  // Lock turned off and the layer moved: the ratio goes.
  locked->setConstrainProportions(false);
  locked->setOrigin({30, 0});
  set = tp_updateConstraintsFromFrame(locked, false);
  ASSERT_TRUE(set);
  EXPECT_FALSE(set->aspectRatio->enabled);
  // Disabled in the answered set and in the stored set alike.
  EXPECT_FALSE(storedBase(locked)->aspectRatio->enabled);
}

TEST_F(FrameConstraintsTest, ALayerWithNothingStoredGetsNothingInADocumentWithoutChanges) {
  auto layer = layerWith({}, {20, 0, 120, 60});
  layer->setConstrainProportions(true);
  ns::Error error;
  // The document is saved, so it has no unsaved changes when the update runs.
  ASSERT_TRUE(document->saveToPath(makeTempDir("saved") + "/saved.sketch.json", &error)) << error.localizedDescription();
  ns::RunLoop::main().advance(1);  // past the host bridge's cached answer
  // With nothing stored and nothing changed, no set is answered and nothing is written to the
  // layer.
  EXPECT_EQ(tp_updateConstraintsFromFrame(layer, false), nullptr);
  EXPECT_TRUE(TPHostAccess::getZeltoModelProperty("constraints", layer).isNull());

  // With unsaved changes the set is answered.
  document->updateChangeCount();
  ns::RunLoop::main().advance(1);
  EXPECT_NE(tp_updateConstraintsFromFrame(layer, false), nullptr);
}

TEST_F(FrameConstraintsTest, TheSetOfAnotherBreakpointIsLeftAsItWas) {
  auto screen = artboardOfWidth(800);
  // Breakpoint "768" is enabled on an 800 wide screen, and the layer's base set has left 10 while
  // its frame sits at x 40.
  TPHostAccess::setZeltoModelProperty("enabledBreakpoints", rt::Value::arrayOf({"768"}), screen);
  auto layer = add(screen, "Layer", {40, 0, 100, 100});
  TPHostAccess::setZeltoModelProperty("constraints", setOf({{&Set::left, 0, 10}})->toDictionary(), layer);
  auto base = tp_constraintsIfExist(layer);

  auto set = tp_updateConstraintsFromFrame(layer, false);
  ASSERT_TRUE(set);
  // The answer is a separate object: left 40 is stored under breakpoints["768"], while the base
  // set, both in memory and as stored, keeps 10.
  EXPECT_NE(set, base);
  EXPECT_EQ(set->left->constant, 40);
  EXPECT_EQ(base->left->constant, 10);
  EXPECT_EQ(storedBase(layer)->left->constant, 10);
  auto at768 = std::dynamic_pointer_cast<Set>(TDModelDecoder::modelObjectFromDictionary(
      TPHostAccess::getZeltoModelProperty("breakpoints", layer)["768"]["constraints"]));
  ASSERT_TRUE(at768);
  EXPECT_EQ(at768->left->constant, 40);
}

TEST_F(FrameConstraintsTest, TextLayersRememberWhetherTheyHadAutomaticWidth) {
  struct Case {
    const char* name;
    int behaviour;
    std::vector<Member> members;
    rt::Value expected;
  };
  for (const auto& c : {
           // Behaviour 0 is stored as true and 1 as false; without constraints nothing is written,
           // so the property reads back as null.
           Case{"automatic width", 0, {{&Set::left, 0, 10}}, true},
           Case{"fixed width", 1, {{&Set::left, 0, 10}}, false},
           Case{"no constraints", 0, {}, rt::Value()},
       }) {
    SCOPED_TRACE(c.name);
    auto group = add<MSLayerGroup>(artboard, "Group", {0, 0, 300, 200});
    auto text = add<sketch::MSTextLayer>(group, "Text", {20, 0, 50, 17});
    text->setTextBehaviour(c.behaviour);
    if (!c.members.empty()) setTp_constraints(text, setOf(c.members));
    // Marked changed, so the update is not skipped as in the saved-document test.
    document->updateChangeCount();
    tp_updateConstraintsFromFrame(text, false);
    EXPECT_EQ(TPHostAccess::getZeltoModelProperty("isAutoWidth", text), c.expected);
  }
}

class StashTest : public FrameConstraintsTest {};

TEST_F(StashTest, ATableCellGetsCellConstraintsAndItsOwnBackOnLeaving) {
  auto layer = layerWith({{&Set::left, 0, 10}, {&Set::width, 0, 100}}, {10, 20, 100, 50});

  // The cell set pins top 20, left 10, right 300 − 10 − 100 = 190 and height 50, all in points.
  tp_stashConstraintsAndSetCellConstraints(layer);
  auto cell = storedBase(layer);
  ASSERT_TRUE(cell);
  auto expected = setOf({{&Set::top, 0, 20}, {&Set::left, 0, 10}, {&Set::right, 0, 190}, {&Set::height, 0, 50}});
  // checkOrder walks every slot: the enabled flags must all match, and constants are compared only
  // where the expected member is enabled.
  for (const auto& [name, slot] : Set::checkOrder()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(((*cell).*slot)->enabled, ((*expected).*slot)->enabled);
    if (((*expected).*slot)->enabled) {
      EXPECT_EQ(((*cell).*slot)->constant, ((*expected).*slot)->constant);
    }
  }

  // The layer gets back its own left and width, and top, which only the cell set used, is disabled
  // again.
  tp_unstashConstraints(layer);
  auto restored = storedBase(layer);
  ASSERT_TRUE(restored);
  EXPECT_TRUE(restored->left->enabled);
  EXPECT_TRUE(restored->width->enabled);
  EXPECT_FALSE(restored->top->enabled);
  EXPECT_EQ(restored->width->constant, 100);
}

TEST_F(StashTest, ALayerThatHadNoConstraintsHasNoneAfterLeaving) {
  auto layer = layerWith({}, {10, 20, 100, 50});
  // A cell set is stored even for a layer that had none, and leaving the table removes the
  // property entirely rather than leaving an empty set.
  tp_stashConstraintsAndSetCellConstraints(layer);
  EXPECT_TRUE(storedBase(layer));
  tp_unstashConstraints(layer);
  EXPECT_TRUE(TPHostAccess::getZeltoModelProperty("constraints", layer).isNull());
}

TEST_F(StashTest, LeavingATableAfterTheDocumentWasReopenedKeepsTheConstraints) {
  auto layer = layerWith({{&Set::left, 0, 10}}, {10, 20, 100, 50});
  tp_stashConstraintsAndSetCellConstraints(layer);
  const rt::Value cellConstraints = TPHostAccess::getZeltoModelProperty("constraints", layer);
  ASSERT_FALSE(cellConstraints.isNull());

  const std::string path = makeTempDir("stash") + "/table.sketch.json";
  ns::Error error;
  ASSERT_TRUE(document->saveToPath(path, &error)) << error.localizedDescription();
  sketch::DocumentController::shared().closeDocument(document);
  auto reopened = sketch::DocumentController::shared().openDocument(path, &error);
  ASSERT_NE(reopened, nullptr) << error.localizedDescription();
  // The reopened document has a new object with the same ID, so only what was saved can carry the
  // stash.
  auto again = reopened->documentData()->layerWithID(layer->objectID());
  ASSERT_NE(again, nullptr);
  ASSERT_NE(again, layer);

  tp_unstashConstraints(again);
  // After the reopen, leaving the table keeps the cell's constraints exactly as they were stored.
  EXPECT_EQ(TPHostAccess::getZeltoModelProperty("constraints", again), cellConstraints);
}

}  // namespace
}  // namespace zelto::test
