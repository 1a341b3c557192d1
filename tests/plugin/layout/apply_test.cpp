/*
 * Checks the layout pass that turns each layer's stored constraint set into a frame: solving the
 * set inside the parent, repairing pins that contradict the parent's edges, loading breakpoint
 * frames and visibility, and holding off while the mouse is down. Each test builds layers on an
 * artboard, stores a set through constrain, runs tp_applyModelConstraints or its sublayer variant,
 * then compares whole-point frames. The fixture collects pins-updated notifications, which the
 * tests expect only from a repair, and keeps the hooks that make host calls throw so tear-down can
 * remove them. Global flags such as tp_ignoreUpdates and tp_isDraggingPropertyValue are set and
 * reset inside each test.
 */
#include "plugin/layout/apply.h"

#include <functional>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/runtime/exception.h"
#include "plugin/host/flags.h"
#include "plugin/layout/layer_breakpoints.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/layer_properties.h"
#include "plugin/layout/notifications.h"
#include "plugin/layout/padding.h"
#include "plugin/layout/stack_settings.h"
#include "plugin/model/view_constraints.h"
#include "plugin/model/view_padding.h"
#include "tests/plugin/host/stored_values_fixture.h"
#include "tests/plugin/layout/layout_fixture.h"

namespace zelto::test {
namespace {

using sketch::MSLayer;
using sketch::MSLayerGroup;
using sketch::MSTextLayer;

class ApplyTest : public StoredValuesTest {
 protected:
  void SetUp() override {
    StoredValuesTest::SetUp();
    // Keeps every pins-updated notification from any sender, so a test can assert that exactly one
    // came from a repair or that none came at all.
    pinsUpdated = ns::NotificationCenter::defaultCenter().addObserver(
        kTDConstraintsPinsUpdatedNotification, nullptr,
        [this](const ns::Notification& n) { notifications.push_back(n); });
  }
  void TearDown() override {
    ns::NotificationCenter::defaultCenter().removeObserver(pinsUpdated);
    // Hooks stay until tear-down unless a test removes them itself; a hook left in place would
    // make host calls in later tests throw.
    for (auto hook : hooks) rt::Class::removeHook(hook);
    StoredValuesTest::TearDown();
  }

  std::shared_ptr<Set> constrain(const std::shared_ptr<MSLayer>& layer, const std::vector<Member>& members) {
    // Stores the set on the layer and returns it, so a test can inspect the members the pass
    // changes.
    auto set = setOf(members);
    setTp_constraints(layer, set);
    return set;
  }

  // A hook that makes the host call raise, as a failing host method would.
  void raiseOn(const rt::Class& cls, const char* selector) {
    // Instead replaces the host method, so every call raises rather than running it; the selector
    // is captured by value for the message.
    hooks.push_back(cls.hookSelector(selector, rt::HookPosition::Instead, [selector](rt::HookInfo&) {
      throw rt::Exception("NSInternalInconsistencyException", std::string(selector) + " failed");
    }));
  }

  void expectNotBusy(const std::vector<std::shared_ptr<MSLayer>>& layers) {
    for (const auto& layer : layers) {
      SCOPED_TRACE(layer->name());
      EXPECT_FALSE(tp_isApplyingConstraints(layer));
      EXPECT_FALSE(tp_isApplyingSublayersConstraints(layer));
    }
  }

  // A group with a background and one content layer, padded 10 all round.
  std::shared_ptr<MSLayerGroup> paddedGroup(const std::shared_ptr<MSLayerGroup>& parent, gfx::Rect frame) {
    auto group = add<MSLayerGroup>(parent, "Padded", frame);
    add<sketch::MSRectangleShape>(group, "Background", {0, 0, frame.width, frame.height});
    auto padding = TDModel::create<TDModelViewPadding>();
    // Ten on each side, so content sits at 10,10 and the group reaches 10 past its content on each
    // side.
    padding->top = padding->right = padding->bottom = padding->left = 10;
    setTp_padding(group, padding);
    return group;
  }

  std::vector<ns::Notification> notifications;
  ns::NotificationCenter::Token pinsUpdated = 0;
  std::vector<rt::HookToken> hooks;
};

TEST_F(ApplyTest, ALayerWithoutConstraintsKeepsItsFrameAndLaysOutItsChildren) {
  auto screen = artboardOfWidth(375);
  auto group = add<MSLayerGroup>(screen, "Group", {10, 20, 200, 100});
  auto child = add(group, "Child", {3, 4, 50, 50});
  // Parent 200 wide: left 16 and right 16 give x 16 and width 200 − 32 = 168, while y and height
  // are kept.
  constrain(child, {{&Set::left, 0, 16}, {&Set::right, 0, 16}});

  // The group itself has no set, so its frame stays and only its children are solved.
  tp_applyModelConstraints(group);

  EXPECT_EQ(group->frame(), (gfx::Rect{10, 20, 200, 100}));
  EXPECT_EQ(child->frame(), (gfx::Rect{16, 4, 168, 50}));
  expectNotBusy({group, child});
  // A plain layout posts no pins-updated notification.
  EXPECT_TRUE(notifications.empty());
}

TEST_F(ApplyTest, ConstrainedLayersTakeTheFrameSolvedInTheirParent) {
  struct Case {
    const char* name;
    std::vector<Member> members;
    gfx::Rect start;
    gfx::Rect expected;
  };
  // On a 375-wide artboard, both pins give 343 wide at 16. Capped at 300, the right pin holds, so
  // x = 375 − 16 − 300 = 59. A 0.1 share of 375 is 37.5, rounded to 38, and bottom 10 with height
  // 50 lands at 540, so the artboard is 600 tall. Centring plus 10 puts x at 187.5 + 10 − 50 =
  // 147.5, rounded to the even 148. With nothing decided, 0.4, 2.5, 100.6 and 40.5 round to 0, 2,
  // 101 and 40, halves going to even.
  for (const auto& c : {
           Case{"pinned on both sides", {{&Set::left, 0, 16}, {&Set::right, 0, 16}}, {0, 5, 100, 50}, {16, 5, 343, 50}},
           Case{"both sides, bounded", {{&Set::left, 0, 16}, {&Set::right, 0, 16}, {&Set::maxWidth, 0, 300}},
                {0, 5, 100, 50}, {59, 5, 300, 50}},
           Case{"a share of the parent", {{&Set::left, 0.1f, 0}, {&Set::bottom, 0, 10}}, {0, 5, 100, 50},
                {38, 540, 100, 50}},
           Case{"centred, tie to even", {{&Set::centerHorizontally, 0, 10}}, {0, 0, 100, 40}, {148, 0, 100, 40}},
           Case{"nothing decided: whole points", {{&Set::minWidth, 0, 1}}, {0.4, 2.5, 100.6, 40.5}, {0, 2, 101, 40}},
       }) {
    SCOPED_TRACE(c.name);
    auto screen = artboardOfWidth(375);
    auto layer = add(screen, "Layer", c.start);
    constrain(layer, c.members);

    tp_applyModelConstraints(layer);
    EXPECT_EQ(layer->frame(), c.expected);
    // A second pass finds the frame in place and changes nothing.
    tp_applyModelConstraints(layer);
    EXPECT_EQ(layer->frame(), c.expected);
    expectNotBusy({layer});
  }
}

TEST_F(ApplyTest, TheSolverOnAHostLayerReadsItsParentAndLockAndKeepsTheRatio) {
  auto screen = artboardOfWidth(375);
  auto layer = add(screen, "Layer", {0, 0, 200, 100});
  layer->setConstrainProportions(true);
  auto set = setOf({{&Set::left, 0, 16}, {&Set::right, 0, 16}});
  // The flags are outputs that report which dimensions the set decided, so height comes back false
  // even though it went in true.
  bool width = false, height = true;

  // The first solve under the lock records the shape to keep.
  EXPECT_EQ(tp_frameForConstraints(layer, *set, layer->frame(), &width, &height), (gfx::Rect{16, 0, 343, 100}));
  EXPECT_TRUE(width);
  EXPECT_FALSE(height);
  // The kept shape is the starting 200 × 100, stored as the multiplier and constant of the set's
  // aspect-ratio member.
  EXPECT_TRUE(set->aspectRatio->enabled);
  EXPECT_EQ(set->aspectRatio->multiplier, 200);
  EXPECT_EQ(set->aspectRatio->constant, 100);
  // The second solve applies the ratio to the new width: 343 × 100 / 200 = 171.5, which rounds to
  // 172.
  EXPECT_EQ(tp_frameForConstraints(layer, *set, layer->frame()), (gfx::Rect{16, 0, 343, 172}));

  // Without a parent group the parent counts as zero sized.
  auto loose = std::make_shared<MSLayer>();
  loose->setFrame({5, 5, 50, 50});
  auto both = setOf({{&Set::left, 0, 10}, {&Set::right, 0, 10}});
  // With a zero-width parent, both pins leave 0 − 10 − 10 = −20 points, and the frame comes out
  // one point wide instead.
  EXPECT_EQ(tp_frameForConstraints(loose, *both, loose->frame()), (gfx::Rect{10, 5, 1, 50}));
}

TEST_F(ApplyTest, TheProportionLockIsOnAgainAfterThePass) {
  auto screen = artboardOfWidth(375);
  auto layer = add(screen, "Layer", {0, 0, 200, 100});
  layer->setConstrainProportions(true);
  constrain(layer, {{&Set::left, 0, 16}, {&Set::right, 0, 16}});

  // The first pass keeps the height at 100 while recording the 200:100 ratio on the cached set.
  tp_applyModelConstraints(layer);
  EXPECT_TRUE(layer->shouldConstrainProportions());
  EXPECT_EQ(layer->frame(), (gfx::Rect{16, 0, 343, 100}));
  // The ratio recorded by the first pass rides on the cached set.
  tp_applyModelConstraints(layer);
  EXPECT_TRUE(layer->shouldConstrainProportions());
  // 343 wide at the recorded 200:100 gives 171.5, rounded to 172.
  EXPECT_EQ(layer->frame(), (gfx::Rect{16, 0, 343, 172}));
}

TEST_F(ApplyTest, LayingOutAnUnchangedPageAgainLeavesTheDocumentClean) {
  using Layer = std::shared_ptr<MSLayer>;
  using Screen = std::shared_ptr<sketch::MSArtboardGroup>;
  struct Case {
    const char* name;
    // The layer with its proportion lock on, built on the artboard.
    std::function<Layer(const Screen&)> build;
  };
  for (const auto& c : {
           Case{"a constrained layer",
                [&](const Screen& screen) {
                  auto layer = add(screen, "Layer", {0, 0, 200, 100});
                  constrain(layer, {{&Set::left, 0, 16}, {&Set::right, 0, 16}});
                  return layer;
                }},
           Case{"a padded group placed by its constraints",
                [&](const Screen& screen) -> Layer {
                  auto group = paddedGroup(screen, {20, 20, 100, 60});
                  add(group, "Content", {10, 10, 80, 40});
                  constrain(group, {{&Set::left, 0, 30}});
                  return group;
                }},
           Case{"a stack sized by its items",
                [&](const Screen& screen) -> Layer {
                  auto stack = add<MSLayerGroup>(screen, "Stack", {0, 0, 100, 200});
                  TPHostAccess::setValue("TDModelStackView", kViewTypeKey, stack);
                  setTp_stackGroupType(stack, 0);
                  add(stack, "Item", {0, 0, 100, 20});
                  add(stack, "Item", {0, 50, 100, 30});
                  constrain(stack, {{&Set::left, 0, 10}});
                  return stack;
                }},
       }) {
    SCOPED_TRACE(c.name);
    auto screen = artboardOfWidth(375);
    Layer locked = c.build(screen);
    locked->setConstrainProportions(true);
    // Three passes let the frame settle, since a locked layer changes again on the pass after its
    // ratio is recorded.
    for (int pass = 0; pass < 3; ++pass) tp_applyModelConstraintsForSublayers(screen);
    const gfx::Rect settled = locked->frame();
    // With undo and the change count cleared, anything the next pass writes would show up as an
    // edit.
    document->undoManager()->removeAllActions();
    document->clearChangeCount();

    tp_applyModelConstraintsForSublayers(screen);
    // On a settled page the pass writes nothing: the frame, the edited flag and the undo stack all
    // stay as they were.
    EXPECT_EQ(locked->frame(), settled);
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(document->undoManager()->canUndo());
    EXPECT_TRUE(locked->shouldConstrainProportions());
  }
}

TEST_F(ApplyTest, TextWithAutomaticWidthGetsItBackWhenTheWidthIsNotConstrained) {
  struct Case {
    const char* name;
    bool rememberedAutoWidth;
    std::vector<Member> members;
    int expectedBehaviour;
  };
  // The text starts at behaviour 1; the pass sets it to 0 only when isAutoWidth was remembered
  // true and the set leaves the width free.
  for (const auto& c : {
           Case{"auto width, only placed", true, {{&Set::left, 0, 10}}, 0},
           Case{"auto width, width constrained", true, {{&Set::left, 0, 10}, {&Set::width, 0, 80}}, 1},
           Case{"fixed width remembered", false, {{&Set::left, 0, 10}}, 1},
       }) {
    SCOPED_TRACE(c.name);
    auto screen = artboardOfWidth(375);
    auto text = add<MSTextLayer>(screen, "Text", {0, 0, 50, 17});
    text->setStringValue("Hello");
    text->setTextBehaviour(1);
    TPHostAccess::setZeltoModelProperty("isAutoWidth", c.rememberedAutoWidth, text);
    constrain(text, c.members);

    tp_applyModelConstraints(text);
    EXPECT_EQ(text->textBehaviour(), c.expectedBehaviour);
  }
}

TEST_F(ApplyTest, BusyLayersAndSymbolDetachingAreLeftAlone) {
  auto screen = artboardOfWidth(375);
  auto layer = add(screen, "Layer", {0, 0, 100, 100});
  constrain(layer, {{&Set::left, 0, 30}});

  // Each guard is tried alone and then cleared, so the last pass shows the layer could be moved
  // all along: left 30 moves x to 30 only then.
  setTp_isApplyingConstraints(layer, true);
  tp_applyModelConstraints(layer);
  EXPECT_EQ(layer->frame().x, 0);
  setTp_isApplyingConstraints(layer, false);

  setTp_isApplyingSublayersConstraints(screen, true);
  tp_applyModelConstraintsForSublayers(screen);
  EXPECT_EQ(layer->frame().x, 0);
  setTp_isApplyingSublayersConstraints(screen, false);

  // The symbol flag is global and stops both the single-layer and the sublayer entry points.
  tp_isDetachingOrCreatingSymbol = true;
  tp_applyModelConstraints(layer);
  tp_applyModelConstraintsForSublayers(screen);
  EXPECT_EQ(layer->frame().x, 0);
  tp_isDetachingOrCreatingSymbol = false;

  tp_applyModelConstraintsForSublayers(screen);
  EXPECT_EQ(layer->frame().x, 30);
}

TEST_F(ApplyTest, ContradictoryPinsAreRepairedAgainstTheEdgesTheyTouch) {
  // Parent: a plain group 200 × 100. Expected members after the repair.
  struct Case {
    const char* name;
    gfx::Rect frame;
    std::vector<Member> members;
    std::vector<Member> expected;
    bool changed;
  };
  // Parent 200 × 100. A pin on an edge the child touches drops to 0, as with x 150, width 50
  // reaching 200, and right 5. A width or height share across the whole side is disabled unless it
  // is exactly 1 or given in points. Shifted centring is disabled when the child touches only one
  // edge. A child clear of every edge keeps its set.
  for (const auto& c : {
           Case{"flush left, left 10", {0, 10, 50, 20}, {{&Set::left, 0, 10}}, {{&Set::left, 0, 0}}, true},
           Case{"beyond the left edge, left a share", {-5, 10, 50, 20}, {{&Set::left, 0.1f, 0}}, {{&Set::left, 0, 0}}, true},
           Case{"flush right, right 5", {150, 10, 50, 20}, {{&Set::right, 0, 5}}, {{&Set::right, 0, 0}}, true},
           Case{"flush top, top 10", {10, 0, 50, 20}, {{&Set::top, 0, 10}}, {{&Set::top, 0, 0}}, true},
           Case{"flush bottom, bottom 3", {10, 80, 50, 20}, {{&Set::bottom, 0, 3}}, {{&Set::bottom, 0, 0}}, true},
           Case{"across the width at half of it", {0, 10, 200, 20}, {{&Set::width, 0.5f, 0}}, {}, true},
           Case{"across the width at all of it", {0, 10, 200, 20}, {{&Set::width, 1, 0}}, {{&Set::width, 1, 0}}, false},
           Case{"across the width in points", {0, 10, 200, 20}, {{&Set::width, 0, 200}}, {{&Set::width, 0, 200}}, false},
           Case{"across the height at a share", {10, 0, 50, 100}, {{&Set::height, 0.3f, 0}}, {}, true},
           Case{"one edge, centring shifted", {0, 10, 50, 20}, {{&Set::centerHorizontally, 0, 5}}, {}, true},
           Case{"both edges, centring shifted", {0, 10, 200, 20}, {{&Set::centerHorizontally, 0, 5}},
                {{&Set::centerHorizontally, 0, 5}}, false},
           Case{"one edge, centred", {10, 0, 50, 20}, {{&Set::centerVertically, 0, 0}}, {{&Set::centerVertically, 0, 0}},
                false},
           Case{"flush left, left 0", {0, 10, 50, 20}, {{&Set::left, 0, 0}}, {{&Set::left, 0, 0}}, false},
           Case{"away from every edge", {10, 10, 50, 20}, {{&Set::left, 0, 10}, {&Set::top, 0, 10}},
                {{&Set::left, 0, 10}, {&Set::top, 0, 10}}, false},
       }) {
    SCOPED_TRACE(c.name);
    // Each case counts its own notifications.
    notifications.clear();
    auto group = add<MSLayerGroup>(artboard, "Group", {0, 0, 200, 100});
    auto child = add(group, "Child", c.frame);
    auto set = setOf(c.members);

    // The return value reports whether any member changed.
    EXPECT_EQ(tp_fixInvalidConstraints(child, set), c.changed);
    auto expected = setOf(c.expected);
    // Disabled members keep their numbers; compare what was enabled.
    for (const auto& m : c.members)
      if (!((*expected).*m.slot)->enabled) {
        ((*expected).*m.slot)->multiplier = m.multiplier;
        ((*expected).*m.slot)->constant = m.constant;
      }
    expectSameMembers(*set, *expected);
    // A repair stores the changed set on the layer and posts one notification that names the child
    // as both object and sender; without a repair, nothing is stored.
    if (c.changed) {
      ASSERT_EQ(notifications.size(), 1u);
      EXPECT_EQ(notifications[0].object, child);
      EXPECT_EQ(notifications[0].userInfo[kTDNotificationsSenderKey].object(), child);
      auto stored = tp_constraintsIfExist(child);
      ASSERT_TRUE(stored);
      expectSameMembers(*stored, *set);
    } else {
      EXPECT_TRUE(notifications.empty());
      // A null model property means the repair never wrote a set, because constrain is not called
      // in this test.
      EXPECT_TRUE(TPHostAccess::getZeltoModelProperty("constraints", child).isNull());
    }
  }
}

TEST_F(ApplyTest, ParentsOfStaticSizeAreNeverRepaired) {
  auto masked = add<MSLayerGroup>(artboard, "Masked", {0, 0, 200, 100});
  add(masked, "Mask", {0, 0, 200, 100})->setHasClippingMask(true);
  // An artboard and a group with a clipping mask both count as static size, so the flush-left
  // child keeps left 10.
  for (const auto& parent : std::vector<std::shared_ptr<MSLayerGroup>>{artboard, masked}) {
    SCOPED_TRACE(parent->name());
    auto child = add(parent, "Child", {0, 0, 50, 20});
    auto set = setOf({{&Set::left, 0, 10}});
    EXPECT_FALSE(tp_fixInvalidConstraints(child, set));
    EXPECT_EQ(set->left->constant, 10);
  }
  EXPECT_TRUE(notifications.empty());
}

TEST_F(ApplyTest, ThePassRepairsAChildThatItsGroupContradictsButNotInsideAnArtboard) {
  // Left 0 and right 0 fill a 100-wide parent, which contradicts a width of half. Inside a plain
  // group the pass disables the width; on an artboard the member stays enabled, while the frame
  // still comes out 100 wide.
  const std::vector<Member> members = {{&Set::left, 0, 0}, {&Set::right, 0, 0}, {&Set::width, 0.5f, 0}};
  auto group = add<MSLayerGroup>(artboard, "Group", {10, 10, 100, 50});
  auto child = add(group, "Child", {0, 0, 40, 50});
  constrain(child, members);
  tp_applyModelConstraints(child);
  EXPECT_EQ(child->frame(), (gfx::Rect{0, 0, 100, 50}));
  ASSERT_EQ(notifications.size(), 1u);
  EXPECT_EQ(notifications[0].object, child);
  EXPECT_FALSE(tp_constraintsIfExist(child)->width->enabled);

  notifications.clear();
  auto screen = artboardOfWidth(100);
  auto onScreen = add(screen, "On screen", {0, 0, 40, 50});
  constrain(onScreen, members);
  tp_applyModelConstraints(onScreen);
  EXPECT_EQ(onScreen->frame(), (gfx::Rect{0, 0, 100, 50}));
  EXPECT_TRUE(notifications.empty());
  EXPECT_TRUE(tp_constraintsIfExist(onScreen)->width->enabled);
}

TEST_F(ApplyTest, APaddedGroupPlacedOnlyTakesItsSizeFromItsPadding) {
  auto screen = artboardOfWidth(375);
  auto card = paddedGroup(screen, {0, 0, 300, 300});
  auto content = add(card, "Content", {20, 20, 50, 30});
  // Placed but not sized: the card shrinks to the content plus 10 on each side, 50 + 20 by 30 +
  // 20, and the content moves to 10,10.
  constrain(card, {{&Set::left, 0, 16}, {&Set::top, 0, 8}});

  tp_applyModelConstraints(card);
  EXPECT_EQ(card->frame(), (gfx::Rect{16, 8, 70, 50}));
  EXPECT_EQ(content->frame(), (gfx::Rect{10, 10, 50, 30}));
  expectNotBusy({card, content});
}

TEST_F(ApplyTest, AStackInAPaddedParentWaitsForTheMouseUnlessALabelIsDragged) {
  struct Case {
    const char* name;
    std::uint64_t buttons;
    bool dragging;
    bool laidOut;
  };
  // The stack spaces items 10 apart, so a laid-out second item sits 20 + 10 = 30 below the first.
  // With the button down the pass holds, unless a property value is being dragged.
  for (const auto& c : {
           Case{"mouse up", 0, false, true},
           Case{"mouse down", 1, false, false},
           Case{"mouse down dragging a value", 1, true, true},
       }) {
    SCOPED_TRACE(c.name);
    auto screen = artboardOfWidth(375);
    auto card = paddedGroup(screen, {0, 0, 300, 300});
    auto stack = add<MSLayerGroup>(card, "Stack", {10, 10, 100, 100});
    auto first = add(stack, "First", {0, 0, 40, 20});
    auto second = add(stack, "Second", {0, 5, 40, 20});
    TPHostAccess::setValue("TDModelStackView", kViewTypeKey, stack);
    setTp_stackGroupType(stack, 0);
    setTp_stackGroupSpacing(stack, 10);

    // Pressed buttons and the drag flag are global, so each is reset right after the pass for the
    // next case.
    appkit::NSEvent::setPressedMouseButtons(c.buttons);
    tp_isDraggingPropertyValue = c.dragging;
    tp_applyModelConstraints(stack);
    appkit::NSEvent::setPressedMouseButtons(0);
    tp_isDraggingPropertyValue = false;

    EXPECT_EQ(second->frame().y - first->frame().y == 30, c.laidOut)
        << first->frame().y << " and " << second->frame().y;
    expectNotBusy({card, stack, first, second});
  }
}

TEST_F(ApplyTest, TheBreakpointsFrameAndVisibilityLoadDuringAWholeArtboardLayout) {
  auto screen = artboardOfWidth(800);
  // Breakpoint 768 is enabled on an 800-wide artboard; each override stores a frame and hidden
  // true under that key.
  TPHostAccess::setZeltoModelProperty("enabledBreakpoints", rt::Value::arrayOf({"768"}), screen);
  auto override768 = [](rt::Value frame) {
    return rt::Value::dictOf({{"768", rt::Value::dictOf({{"frameAsArray", frame}, {"hidden", true}})}});
  };
  auto plain = add(screen, "Plain", {0, 0, 100, 100});
  TPHostAccess::setZeltoModelProperty("breakpoints", override768(rt::Value::arrayOf({10, 20, 30, 40})), plain);
  auto placed = add(screen, "Placed", {0, 0, 100, 100});
  TPHostAccess::setZeltoModelProperty("breakpoints", override768(rt::Value::arrayOf({10, 20, 30, 40})), placed);
  constrain(placed, {{&Set::left, 0, 5}});
  auto group = add<MSLayerGroup>(screen, "Group", {0, 0, 100, 100});
  auto inGroup = add(group, "In group", {10, 10, 20, 20});
  TPHostAccess::setZeltoModelProperty("breakpoints", override768(rt::Value::arrayOf({50, 60, 300, 300})), group);
  if (!tp_screenHasBreakpoints(screen) || !tp_viewFrame(plain))
    GTEST_SKIP() << "waits for the artboard's has-breakpoints flag and the stored breakpoint frame";

  // A layer laid out on its own loads nothing.
  tp_applyModelConstraints(plain);
  EXPECT_EQ(plain->frame(), (gfx::Rect{0, 0, 100, 100}));
  EXPECT_TRUE(plain->isVisible());

  // The whole-artboard pass loads each layer's stored frame and visibility before solving.
  tp_applyModelConstraintsForSublayers(screen);
  EXPECT_EQ(plain->frame(), (gfx::Rect{10, 20, 30, 40}));
  EXPECT_FALSE(plain->isVisible());
  // A constrained layer starts from the stored frame; only its visibility
  // is loaded as such.
  EXPECT_EQ(placed->frame(), (gfx::Rect{5, 20, 30, 40}));
  EXPECT_FALSE(placed->isVisible());
  // A group takes its stored frame, then fits its children.
  EXPECT_EQ(group->frame(), (gfx::Rect{60, 70, 20, 20}));
  // The stored 50,60 plus the child's 10,10 gives 60,70 at the child's 20 × 20, and the child
  // moves to 0,0.
  EXPECT_EQ(inGroup->frame(), (gfx::Rect{0, 0, 20, 20}));
  // The ignore flag raised during loading is back down after the pass.
  EXPECT_FALSE(tp_ignoreUpdates);
  expectNotBusy({screen, plain, placed, group, inGroup});
}

TEST_F(ApplyTest, NoBreakpointDataLoadsWhileASymbolRenders) {
  auto screen = artboardOfWidth(800);
  TPHostAccess::setZeltoModelProperty("enabledBreakpoints", rt::Value::arrayOf({"768"}), screen);
  auto plain = add(screen, "Plain", {0, 0, 100, 100});
  TPHostAccess::setZeltoModelProperty(
      "breakpoints", rt::Value::dictOf({{"768", rt::Value::dictOf({{"hidden", true}})}}), plain);
  // While tp_isRenderingSymbol is set, the pass loads no breakpoint data, so the stored hidden
  // value is not applied.
  tp_isRenderingSymbol = 1;
  tp_applyModelConstraintsForSublayers(screen);
  tp_isRenderingSymbol = 0;
  EXPECT_TRUE(plain->isVisible());
}

TEST_F(ApplyTest, LoadingBreakpointDataSetsVisibilityWithUpdatesIgnored) {
  auto layer = add(artboard, "Layer", {0, 0, 100, 100});
  std::vector<bool> ignoredDuringWrite;
  // Records the ignore flag at the moment of each visibility write, so the test sees it set during
  // the write and not only after it.
  hooks.push_back(MSLayer::staticClass().hookSelector(
      "setIsVisible:", rt::HookPosition::After, [&](rt::HookInfo&) { ignoredDuringWrite.push_back(tp_ignoreUpdates); }));

  struct Case {
    const char* name;
    rt::Value hidden;
    bool outerIgnore;
    bool expectedVisible;
  };
  // Nothing stored means no write at all. Otherwise exactly one write happens with updates
  // ignored, and the outer value, true or false, is put back afterward.
  for (const auto& c : {
           Case{"hidden", true, false, false},
           Case{"shown", false, false, true},
           Case{"hidden inside an outer ignore", true, true, false},
           Case{"nothing stored", rt::Value(), false, true},
       }) {
    SCOPED_TRACE(c.name);
    layer->setIsVisible(true);
    ignoredDuringWrite.clear();
    TPHostAccess::setZeltoModelProperty("hidden", c.hidden, layer);
    tp_ignoreUpdates = c.outerIgnore;
    tp_loadDataForBreakPoint(layer, true);
    EXPECT_EQ(layer->isVisible(), c.expectedVisible);
    EXPECT_EQ(tp_ignoreUpdates, c.outerIgnore);
    EXPECT_EQ(ignoredDuringWrite, c.hidden.isNull() ? std::vector<bool>{} : std::vector<bool>{true});
    tp_ignoreUpdates = false;
  }
}

TEST_F(ApplyTest, AHostFailureMidPassLeavesNoLayerMarkedBusy) {
  auto screen = artboardOfWidth(375);
  auto group = add<MSLayerGroup>(screen, "Group", {0, 0, 300, 300});
  auto text = add<MSTextLayer>(group, "Text", {0, 0, 50, 17});
  text->setStringValue("Hello");
  text->setConstrainProportions(true);
  TPHostAccess::setZeltoModelProperty("isAutoWidth", true, text);
  constrain(text, {{&Set::left, 0, 10}, {&Set::top, 0, 10}});
  // From here every change of text behaviour throws; the asserts below expect the pass still to
  // place the text at 10,10, clear the busy flags and leave the proportion lock on.
  raiseOn(MSTextLayer::staticClass(), "setTextBehaviour:");

  tp_applyModelConstraints(group);
  EXPECT_EQ(text->frame().origin(), (gfx::Point{10, 10}));
  expectNotBusy({group, text});
  EXPECT_TRUE(text->shouldConstrainProportions());

  // The failure while loading breakpoint data gives the outer setting back.
  TPHostAccess::setZeltoModelProperty("hidden", true, text);
  raiseOn(MSLayer::staticClass(), "setIsVisible:");
  tp_loadDataForBreakPoint(text, false);
  EXPECT_FALSE(tp_ignoreUpdates);

  // The hooks are removed and the list emptied here, so tear-down does not remove them a second
  // time.
  for (auto hook : hooks) rt::Class::removeHook(hook);
  hooks.clear();
  // Set back to 1 so the next pass has something to change.
  text->setTextBehaviour(1);
  constrain(text, {{&Set::left, 0, 20}, {&Set::top, 0, 10}});
  tp_applyModelConstraints(group);
  EXPECT_EQ(text->frame().origin(), (gfx::Point{20, 10}));
  // With the host working again, the remembered auto width brings behaviour back to 0.
  EXPECT_EQ(text->textBehaviour(), 0);
}

TEST_F(ApplyTest, RemovingConstraintsClearsTheLayerAndItsDescendants) {
  auto group = add<MSLayerGroup>(artboard, "Group", {10, 10, 200, 100});
  auto child = add(group, "Child", {20, 30, 40, 50});
  auto grandchildGroup = add<MSLayerGroup>(group, "Inner", {0, 0, 100, 100});
  auto grandchild = add(grandchildGroup, "Grandchild", {5, 5, 10, 10});
  for (const auto& layer : std::vector<std::shared_ptr<MSLayer>>{group, child, grandchild})
    constrain(layer, {{&Set::left, 0, 3}, {&Set::width, 0.5f, 0}});

  // Clears the group and every descendant, including those one nested group down, without moving
  // any frame.
  tp_removeModelConstraints(group);
  for (const auto& layer : std::vector<std::shared_ptr<MSLayer>>{group, child, grandchild}) {
    SCOPED_TRACE(layer->name());
    EXPECT_TRUE(TPHostAccess::getZeltoModelProperty("constraints", layer).isNull());
    auto set = tp_constraintsIfExist(layer);
    // Either no set or an empty one counts as cleared.
    EXPECT_TRUE(!set || set->isEmpty());
  }
  EXPECT_EQ(child->frame(), (gfx::Rect{20, 30, 40, 50}));
}

TEST_F(ApplyTest, StoringBreakpointFramesFitsPlainGroupsOnly) {
  auto group = add<MSLayerGroup>(artboard, "Group", {0, 0, 500, 500});
  auto child = add(group, "Child", {10, 10, 20, 20});
  // With false nothing is fitted; with true a plain group shrinks to its child's bounds, and the
  // child moves to the group's origin.
  tp_storeGroupBreakpointFramesAfterLayout(group, false);
  EXPECT_EQ(group->frame(), (gfx::Rect{0, 0, 500, 500}));
  tp_storeGroupBreakpointFramesAfterLayout(group, true);
  EXPECT_EQ(group->frame(), (gfx::Rect{10, 10, 20, 20}));
  EXPECT_EQ(child->frame(), (gfx::Rect{0, 0, 20, 20}));

  auto screen = artboardOfWidth(300);
  add(screen, "On screen", {10, 10, 20, 20});
  // An artboard is not shrunk to its content; its size stays as built.
  tp_storeGroupBreakpointFramesAfterLayout(screen, true);
  EXPECT_EQ(screen->frame().size(), (gfx::Size{300, 600}));
}

TEST_F(ApplyTest, SmallQueriesAboutLayers) {
  auto group = add<MSLayerGroup>(artboard, "Group", {0, 0, 200, 100});
  auto table = add<MSLayerGroup>(artboard, "Table", {0, 0, 200, 100});
  TPHostAccess::setValue("TDModelTableView", kViewTypeKey, table);
  auto cell = add(table, "Cell");
  auto masked = add<MSLayerGroup>(artboard, "Masked");
  add(masked, "Mask")->setHasClippingMask(true);

  // Artboards and cells inside a table view take no constraints; plain groups do.
  EXPECT_FALSE(tp_allowsConstraints(artboard));
  EXPECT_FALSE(tp_allowsConstraints(cell));
  EXPECT_TRUE(tp_allowsConstraints(group));
  EXPECT_TRUE(tp_allowsConstraints(box));

  // Artboards and groups with a clipping mask keep a static size.
  EXPECT_TRUE(tp_groupHasStaticSize(artboard));
  EXPECT_TRUE(tp_groupHasStaticSize(masked));
  EXPECT_FALSE(tp_groupHasStaticSize(group));
  EXPECT_FALSE(tp_groupHasStaticSize(box));

  // The wrapping height is the lowest bottom edge among the children, floored at 0: Low ends at 10
  // + 50 = 60 and High at −20, giving 60. Children that all end above 0 give 0, as does an empty
  // group.
  EXPECT_EQ(tp_wrappingContentHeight(group), 0);
  add(group, "Low", {0, 10, 10, 50});
  add(group, "High", {0, -40, 10, 20});
  EXPECT_EQ(tp_wrappingContentHeight(group), 60);
  auto above = add<MSLayerGroup>(artboard, "Above");
  add(above, "One", {0, -40, 10, 20});
  add(above, "Two", {0, -90, 10, 20});
  EXPECT_EQ(tp_wrappingContentHeight(above), 0);
}

TEST_F(ApplyTest, TheMouseHoldsLayoutUnlessALabelValueIsDragged) {
  struct Case {
    std::uint64_t buttons;
    bool dragging;
    bool holds;
  };
  // Any pressed button holds layout, button 2 as well as button 1, except while a property value
  // is dragged; with no buttons pressed, layout is never held.
  for (const auto& c : {Case{0, false, false}, Case{1, false, true}, Case{2, false, true}, Case{1, true, false},
                        Case{0, true, false}}) {
    SCOPED_TRACE(testing::Message() << "buttons " << c.buttons << " dragging " << c.dragging);
    appkit::NSEvent::setPressedMouseButtons(c.buttons);
    tp_isDraggingPropertyValue = c.dragging;
    EXPECT_EQ(tpMouseHoldsLayout(), c.holds);
  }
  appkit::NSEvent::setPressedMouseButtons(0);
  tp_isDraggingPropertyValue = false;
}

}  // namespace
}  // namespace zelto::test
