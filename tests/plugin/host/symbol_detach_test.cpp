/*
 * Exercises how the plug-in handles symbol detach and symbol creation in the simulated host that
 * StoredValuesTest sets up. Each test builds masters and instances on the fixture's artboard and
 * drives the host through UserActions, the naming sheet or direct selector calls. It then checks
 * stored plug-in data, constraints, frames and the tp_isDetachingOrCreatingSymbol flag.
 * SymbolDetachTest starts the plug-in after the fixture has loaded the document. Its teardown
 * clears the manual detach hooks and the plug-in's flags before the fixture removes its write
 * hook.
 */
#include "plugin/layout/symbol_detach.h"

#include "platform/sketch/hook_points.h"
#include "platform/sketch/symbol.h"
#include "platform/sketch/user_actions.h"
#include "plugin/entry/tp_sketch.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/padding.h"
#include "plugin/layout/view_type.h"
#include "plugin/model/view_padding.h"
#include "tests/plugin/host/stored_values_fixture.h"
#include "tests/plugin/layout/layout_fixture.h"

namespace zelto::test {
namespace {

using sketch::MSLayer;
using sketch::MSLayerGroup;
using sketch::MSSymbolInstance;
using sketch::MSSymbolMaster;

class SymbolDetachTest : public StoredValuesTest {
 protected:
  void SetUp() override {
    StoredValuesTest::SetUp();
    // Runs after the base SetUp, so the document, page, artboard, box and write hook already exist
    // when the plug-in starts.
    TPSketch::start();
  }
  void TearDown() override {
    // An empty hook set is passed in every teardown, whether or not the test installed recording
    // hooks.
    setManualSymbolDetach({});
    resetFlagsForTesting();
    StoredValuesTest::TearDown();
  }
  // add only sets name and frame; the symbol ID set here is what ties the instance to `master`.
  std::shared_ptr<MSSymbolInstance> instanceOf(const std::shared_ptr<MSSymbolMaster>& master, gfx::Rect frame) {
    auto instance = add<MSSymbolInstance>(artboard, master->name(), frame);
    instance->setSymbolID(master->symbolID());
    return instance;
  }
};

// The instance's master wraps one group that carries a view type and a model property. The test
// expects the detached group to end up as the artboard's last layer at the instance's frame, with
// that group's data and a constraint set with the same members as the instance's.
TEST_F(SymbolDetachTest, TheNewGroupKeepsTheWrappedGroupsDataAndTheInstancesConstraints) {
  auto master = add<MSSymbolMaster>(page, "Card", {500, 0, 100, 40});
  auto wrapped = add<MSLayerGroup>(master, "Content", {0, 0, 100, 40});
  add<sketch::MSRectangleShape>(wrapped, "Box", {0, 0, 100, 40});
  setTp_viewType(wrapped, "TDModelWidget");
  TPSketch::setZeltoModelProperty("note", "wrapped", wrapped);
  auto instance = instanceOf(master, {20, 30, 100, 40});
  // Left 20 and top 30 match the instance's origin, so keeping these constraints must not move the
  // group from {20, 30}.
  auto constraints = setOf({{&Set::left, 0, 20}, {&Set::top, 0, 30}});
  setTp_constraints(instance, constraints);

  std::shared_ptr<MSLayerGroup> group;
  // The detach with the data and layout the plug-in adds is one step.
  EXPECT_TRUE(oneUndoStep(document, [&] { group = sketch::UserActions(document).detachSymbol(instance); }));
  ASSERT_NE(group, nullptr);
  EXPECT_FALSE(tp_isDetachingOrCreatingSymbol);
  EXPECT_EQ(artboard->layers().back(), group);
  EXPECT_FALSE(TPSketch::valueForKey(kModelPropertiesKey, group).isNull());
  EXPECT_EQ(TPSketch::getZeltoModelProperty("note", group), "wrapped");
  EXPECT_EQ(tp_viewType(group), "TDModelWidget");
  auto kept = tp_constraintsIfExist(group);
  ASSERT_NE(kept, nullptr);
  expectSameMembers(*kept, *constraints);
  EXPECT_EQ(group->frame(), (gfx::Rect{20, 30, 100, 40}));
}

// The group pads a 14 × 17 text by 8 at the sides and 4 above and below, giving 14 + 16 = 30 by 17
// + 8 = 25. The detach must lay it out to that size and keep it at the instance's origin {50, 60}.
TEST_F(SymbolDetachTest, AGroupFromAMasterSizedByContentIsLaidOutWhereTheInstanceWas) {
  auto master = add<MSSymbolMaster>(page, "Chip", {500, 0, 100, 40});
  auto padded = add<MSLayerGroup>(master, "Padded", {0, 0, 100, 40});
  add<sketch::MSRectangleShape>(padded, "Background", {0, 0, 100, 40});
  auto text = add<sketch::MSTextLayer>(padded, "Label", {20, 10, 14, 17});
  text->setStringValue("OK");
  auto padding = TDModel::create<TDModelViewPadding>();
  padding->top = padding->bottom = 4;
  padding->left = padding->right = 8;
  setTp_padding(padded, padding);
  auto instance = instanceOf(master, {50, 60, 100, 40});

  std::shared_ptr<MSLayerGroup> group;
  EXPECT_TRUE(oneUndoStep(document, [&] { group = sketch::UserActions(document).detachSymbol(instance); }));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->absoluteRect().origin(), (gfx::Point{50, 60}));
  // The detached group's first layer is the copy of the padded group, and its first layer is the
  // background that the padding resizes.
  auto inner = std::dynamic_pointer_cast<MSLayerGroup>(group->layers().at(0));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->layers().at(0)->frame().size(), (gfx::Size{30, 25})) << "the padding laid out";
}

// Masters sized by their content, nested: an instance of Outer holds one of
// Middle, which holds one of Inner. Each level down goes inside the
// instance's master.
TEST_F(SymbolDetachTest, NestedResizingMastersAreInvalidatedLevelByLevel) {
  // Masters sit 200 apart on the page. Each master after the first also gets an instance of itself
  // placed in the previous master, so Outer holds Middle and Middle holds Inner.
  std::vector<std::shared_ptr<MSSymbolMaster>> masters;
  for (const char* name : {"Outer", "Middle", "Inner"}) {
    auto master = add<MSSymbolMaster>(page, name, {500, 200.0 * double(masters.size()), 100, 40});
    // A padding with default values is all that marks each master as sized by its content here.
    setTp_padding(master, TDModel::create<TDModelViewPadding>());
    if (!masters.empty()) {
      auto nested = add<MSSymbolInstance>(masters.back(), name, {0, 0, 100, 40});
      nested->setSymbolID(master->symbolID());
    }
    masters.push_back(master);
  }
  auto outer = instanceOf(masters[0], {10, 10, 100, 40});
  // Counts are taken in Outer, Middle, Inner order, so each case compares differences rather than
  // totals.
  auto invalidations = [&] {
    std::vector<int> counts;
    for (const auto& master : masters) counts.push_back(master->modifiedSymbolCacheInvalidations());
    return counts;
  };
  struct Case {
    int depth;
    std::vector<int> counts;  // added by this depth, Outer, Middle, Inner
  };
  // Each extra depth reaches one level further from the artboard. Depth 0 clears nothing, depth 1
  // clears Outer once, depth 2 adds Middle and depth 3 adds Inner.
  for (const auto& c : {Case{0, {0, 0, 0}}, Case{1, {1, 0, 0}}, Case{2, {1, 1, 0}}, Case{3, {1, 1, 1}}}) {
    auto before = invalidations();
    tp_clearCacheOfNestedRezisingSymbols(artboard, c.depth);
    auto after = invalidations();
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i] - before[i], c.counts[i]) << c.depth << " " << i;
  }
  // The user's detach of Outer's instance clears the two masters below it.
  auto before = invalidations();
  // Only Middle and Inner, which sit below the detached instance, are checked; Outer's count is
  // left unchecked.
  ASSERT_NE(sketch::UserActions(document).detachSymbol(outer), nullptr);
  auto after = invalidations();
  EXPECT_EQ(after[1] - before[1], 1);
  EXPECT_EQ(after[2] - before[2], 1);
}

TEST_F(SymbolDetachTest, AHostThatCannotReadStoredValuesStillDetachesAndClearsTheFlag) {
  auto master = add<MSSymbolMaster>(page, "Card", {500, 0, 100, 40});
  add<sketch::MSRectangleShape>(master, "Box", {0, 0, 100, 40});
  auto instance = instanceOf(master, {0, 0, 100, 40});
  // Reading the stored values raises in the host.
  sketch::setRaiseOnCall("valueForKey:onLayer:", true);
  // Calls the host's selector directly while reads raise, then switches raising off at once so the
  // later checks and teardown read normally.
  auto group = instance->detachByReplacingWithGroup().as<MSLayerGroup>();
  sketch::setRaiseOnCall("valueForKey:onLayer:", false);
  ASSERT_NE(group, nullptr) << "the host's group is the result";
  // A null parent shows the host took the instance out even though the plug-in's reads failed.
  EXPECT_EQ(instance->parentGroup(), nullptr);
  EXPECT_FALSE(tp_isDetachingOrCreatingSymbol);
}

TEST_F(SymbolDetachTest, DetachHookGoesOnTheFirstSelectorTheHostAnswers) {
  // Selectors are tried in this order: the plain one while it exists, then the one-argument
  // recursive form, then the three-argument form.
  EXPECT_STREQ(tp_symbolDetachSelector(), "detachByReplacingWithGroup");
  auto& cls = const_cast<rt::Class&>(MSSymbolInstance::staticClass());
  cls.removeInstanceSelector("detachByReplacingWithGroup");
  EXPECT_STREQ(tp_symbolDetachSelector(), "detachByReplacingWithGroupRecursively:");
  cls.removeInstanceSelector("detachByReplacingWithGroupRecursively:");
  EXPECT_STREQ(tp_symbolDetachSelector(), "detachByReplacingWithGroupRecursively:withDocument:visitedSymbols:");
}

// The completion plays the host's symbol creation. It records the flag while it runs and builds a
// master whose second layer is named Box. The box's model data, read before the sheet runs, must
// arrive on that layer, and the fresh Title layer must get none.
TEST_F(SymbolDetachTest, CreatingASymbolMarksTheCreationAndKeepsTheLayersData) {
  auto title = artboard->layers().at(0);
  TPSketch::setZeltoModelProperty("note", "kept", box);
  document->documentData()->changeSelectionTo(rt::Value::arrayOf({rt::Value(title), rt::Value(box)}));
  rt::Value boxData = TPSketch::valueForKey(kModelPropertiesKey, box);

  // A host that builds the master from fresh layers and selects it.
  auto sheet = std::make_shared<sketch::MSCreateSymbolNamingSheet>();
  bool flagDuringHost = false;
  std::shared_ptr<MSSymbolMaster> master;
  sheet->setCompletion([&](const std::string& name) {
    flagDuringHost = tp_isDetachingOrCreatingSymbol;
    master = add<MSSymbolMaster>(page, name, {0, 0, 100, 100});
    add<sketch::MSTextLayer>(master, "Title");
    add<sketch::MSRectangleShape>(master, "Box");
    document->documentData()->changeSelectionTo(rt::Value::arrayOf({rt::Value(master)}));
  });
  sheet->setSymbolName("New");
  // The completion runs before confirm returns, which is why the flag and master can be checked
  // straight after.
  sheet->confirm(rt::Value());
  EXPECT_TRUE(flagDuringHost);
  EXPECT_FALSE(tp_isDetachingOrCreatingSymbol);
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(TPSketch::valueForKey(kModelPropertiesKey, master->layers().at(1)), boxData);
  EXPECT_TRUE(TPSketch::valueForKey(kModelPropertiesKey, master->layers().at(0)).isNull());

  // The stand-in's own creation selects the new instance; the data arrives too.
  document->documentData()->changeSelectionTo(rt::Value::arrayOf({rt::Value(box)}));
  auto instance = sketch::UserActions(document).createSymbol("Again");
  ASSERT_NE(instance, nullptr);
  // The selected box is the master's only layer, so its data is looked for at index 0.
  EXPECT_EQ(TPSketch::valueForKey(kModelPropertiesKey, instance->symbolMaster()->layers().at(0)), boxData);

  // A host that raises: the flag still comes down.
  auto failing = std::make_shared<sketch::MSCreateSymbolNamingSheet>();
  // The thrown exception must not escape confirm, since the test goes on to check that the flag is
  // down.
  failing->setCompletion([](const std::string&) { throw rt::Exception("Test", "no symbol"); });
  failing->confirm(rt::Value());
  EXPECT_FALSE(tp_isDetachingOrCreatingSymbol);
}

// Each menu command calls the start hook, then one detach per selected layer with its recursive
// and force arguments, then restore. Second throws, so the recursive run never reaches Third but
// still restores. The flat run on First passes recursive false, and each command sends its menu
// event exactly once.
TEST_F(SymbolDetachTest, TheDetachCommandsRestoreEvenWhenOneLayerFails) {
  auto first = add<sketch::MSRectangleShape>(artboard, "First");
  auto second = add<sketch::MSRectangleShape>(artboard, "Second");
  auto third = add<sketch::MSRectangleShape>(artboard, "Third");
  document->documentData()->changeSelectionTo(
      rt::Value::arrayOf({rt::Value(first), rt::Value(second), rt::Value(third)}));
  std::vector<std::string> calls;
  setManualSymbolDetach({[&] { calls.push_back("start"); },
                         [&](const std::shared_ptr<MSLayer>& layer, bool recursive, bool force) {
                           // For example, First detached with recursive and force both true is
                           // recorded as "First recursive bg".
                           calls.push_back(layer->name() + (recursive ? " recursive" : " flat") + (force ? " bg" : ""));
                           if (layer == second) throw rt::Exception("Test", "cannot detach");
                         },
                         [&] { calls.push_back("restore"); }});

  detachSymbolPreservingOverridesRecursive();
  EXPECT_EQ(calls, (std::vector<std::string>{"start", "First recursive bg", "Second recursive bg", "restore"}));
  calls.clear();
  document->documentData()->changeSelectionTo(rt::Value::arrayOf({rt::Value(first)}));
  detachSymbolPreservingOverridesNonRecursive();
  EXPECT_EQ(calls, (std::vector<std::string>{"start", "First flat bg", "restore"}));
  auto sent = events();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "Pressed 'detachSymbolPreservingOverridesRecursive' in Sketch top menu"), 1);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "Pressed 'detachSymbolPreservingOverridesNonRecursive' in Sketch top menu"), 1);
}

// Setting Fixed through UserActions lets the plug-in's hook record isAutoWidth as false, and the
// second check proves the value was written rather than absent. A recorded true is then restored
// as AutoWidth, and a recorded false leaves AutoWidth unchanged.
TEST_F(SymbolDetachTest, TextWidthsAreRememberedAndRestoredInsideSymbols) {
  auto master = add<MSSymbolMaster>(page, "Card", {500, 0, 100, 40});
  auto text = add<sketch::MSTextLayer>(master, "Label");
  sketch::UserActions(document).setTextBehaviour(text, sketch::TextBehaviour::Fixed);
  EXPECT_FALSE(TPSketch::getZeltoModelProperty("isAutoWidth", text).boolValue());
  EXPECT_FALSE(TPSketch::getZeltoModelProperty("isAutoWidth", text).isNull()) << "noted by the hook";

  // A recorded auto width is given back; a recorded fixed width changes nothing.
  TPSketch::setZeltoModelProperty("isAutoWidth", true, text);
  tp_restoreTextAutoWidthRecursive(master);
  EXPECT_EQ(text->textBehaviour(), static_cast<int>(sketch::TextBehaviour::AutoWidth));
  TPSketch::setZeltoModelProperty("isAutoWidth", false, text);
  tp_restoreTextAutoWidthRecursive(master);
  EXPECT_EQ(text->textBehaviour(), static_cast<int>(sketch::TextBehaviour::AutoWidth));

  // The layer is Fixed again and the recorded value is still false, so storing must leave it
  // false.
  text->setTextBehaviour(static_cast<int>(sketch::TextBehaviour::Fixed));
  tp_storeTextAutoWidthRecursive(master);
  EXPECT_FALSE(TPSketch::getZeltoModelProperty("isAutoWidth", text).boolValue());
}

}  // namespace
}  // namespace zelto::test
