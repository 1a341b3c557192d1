/*
 * Checks the export cache key, export duplicates, two layer queries and symbol detaching. keyOf
 * refreshes the nested-symbols key before hashing, so edits made inside a master also change an
 * artboard's key. Detach tests follow a fixed order: tp_startCollectingSymbolToRestore, then a
 * detach call that may alter masters, then tp_restoreCollectedSymbols. That last call must return
 * each master's tree to its earlier state. Some tests remove runtime selectors from a class to
 * show the code falls back when a host method is absent.
 */
#include "plugin/export/export_detach.h"
#include "plugin/host/flags.h"
#include "plugin/host/host_access.h"
#include "tests/plugin/export/export_fixture.h"

namespace zelto::test {
namespace {

class ExportKeysTest : public ExportTest {};

// The nested-symbols key must be updated first. Otherwise tpCacheHash would not see a change made
// only inside a master.
std::string keyOf(const std::shared_ptr<sketch::MSArtboardGroup>& artboard) {
  tpUpdateNestedSymbolsCacheKey(artboard);
  return tpCacheHash(artboard);
}

TEST_F(ExportKeysTest, TheKeyIsStableAndChangesWithEveryStoredChange) {
  auto a = artboard("A");
  auto text = add<sketch::MSTextLayer>(a, "Title", {10, 10, 50, 17});
  text->setStringValue("Hello");
  auto m = master("Card");
  add<sketch::MSRectangleShape>(m, "Fill", {5, 5, 10, 10});
  instanceOf(a, m);
  std::string first = keyOf(a);
  // Only the key's length, 44 characters, and its repeatability are checked.
  EXPECT_EQ(first.size(), 44u);
  EXPECT_EQ(keyOf(a), first);

  struct Case {
    const char* what;
    std::function<void()> change;
  };
  // Changes are cumulative. Each key is compared with the one just before it, so every single
  // change must move the key on its own. The master edit reaches the artboard only through its
  // instance.
  const std::vector<Case> cases = {
      {"move", [&] { text->setOrigin({11, 10}); }},
      {"text edit", [&] { text->setStringValue("Hallo"); }},
      {"stored value", [&] { TPHostAccess::setZeltoModelProperty("note", "x", text); }},
      {"master edit", [&] { m->layers().front()->setOrigin({6, 5}); }},
      {"shadow", [&] { sketch::addShadow(*text, {}); }},
  };
  std::string previous = first;
  for (const auto& c : cases) {
    c.change();
    std::string now = keyOf(a);
    EXPECT_NE(now, previous) << c.what;
    previous = now;
  }
}

// The source group is hidden, yet each copy is visible and sits in the same parent. A copy of a
// copy, and the children inside it, still trace back to the first source's object IDs.
TEST_F(ExportKeysTest, DuplicatesMapToTheirFirstSourceAndAreVisible) {
  auto a = artboard("A");
  auto group = add<sketch::MSLayerGroup>(a, "Group", {0, 0, 50, 50});
  auto inner = add<sketch::MSRectangleShape>(group, "Inner", {0, 0, 5, 5});
  group->setIsVisible(false);
  auto copy = tpDuplicateForExport(group);
  auto copyOfCopy = tpDuplicateForExport(copy);
  EXPECT_TRUE(copy->isVisible());
  EXPECT_FALSE(group->isVisible());
  EXPECT_EQ(tpOriginalID(group), group->objectID());
  EXPECT_EQ(tpOriginalID(copy), group->objectID());
  EXPECT_EQ(tpOriginalID(copyOfCopy), group->objectID());
  auto copiedInner = std::static_pointer_cast<sketch::MSLayerGroup>(copyOfCopy)->layers().front();
  EXPECT_EQ(tpOriginalID(copiedInner), inner->objectID());
  EXPECT_EQ(copy->parentGroup(), a);
}

// The shadow on a rectangle two groups down is enough for G1 to exceed its frame. After the style
// and export-option selectors are removed from the layer class, both queries return empty or false
// instead of failing.
TEST_F(ExportKeysTest, ExceedsFrameAndExportOptions) {
  auto a = artboard("A");
  auto g1 = add<sketch::MSLayerGroup>(a, "G1", {0, 0, 50, 50});
  auto g2 = add<sketch::MSLayerGroup>(g1, "G2", {0, 0, 50, 50});
  auto deep = add<sketch::MSRectangleShape>(g2, "Deep", {0, 0, 5, 5});
  EXPECT_FALSE(tp_exceedsFrame(g1));
  sketch::addShadow(*deep, {true, 0, 0, 30, 0});
  EXPECT_TRUE(tp_exceedsFrame(g1));
  sketch::setExportFormats(*deep, {{"png", 2}});
  ASSERT_TRUE(tp_exportOptions(deep));
  EXPECT_EQ(tp_exportOptions(deep)->exportFormats().at(0).scale, 2);
  // The runtime class is shared, so the cast lets this test alter it in place.
  auto& cls = const_cast<rt::Class&>(sketch::MSLayer::staticClass());
  cls.removeInstanceSelector("style");
  cls.removeInstanceSelector("exportOptionsGeneric");
  cls.removeInstanceSelector("exportOptions");
  EXPECT_FALSE(tp_exceedsFrame(g1));
  EXPECT_FALSE(tp_exportOptions(deep));
}

// ---- detach ----

class ExportDetachTest : public ExportTest {};

// Each pass adds an instance at the current depth, then a group L<level> to hold the next one.
// instances[i] therefore sits at level i+1, and the last sits inside L30.
TEST_F(ExportDetachTest, LevelsUpToThirtyAreDetached) {
  auto a = artboard("A");
  auto m = master("Leaf");
  add<sketch::MSRectangleShape>(m, "Fill", {0, 0, 100, 40});
  std::shared_ptr<sketch::MSLayerGroup> parent = a;  // level 0
  std::vector<std::shared_ptr<sketch::MSSymbolInstance>> instances;
  for (int level = 1; level <= 31; ++level) {
    instances.push_back(instanceOf(parent, m));
    if (level < 31) parent = add<sketch::MSLayerGroup>(parent, "L" + std::to_string(level), {0, 0, 200, 100});
  }
  tp_detachSymbolKeepingOverridesRecursive(a, true, false);
  // The instance beside group L29 is at level 30, the last one at 31.
  EXPECT_EQ(instances[29]->parentGroup(), nullptr);
  EXPECT_NE(instances[30]->parentGroup(), nullptr);
}

// Detaching adds a first layer named "Background" to the master. It is not added when a layer is
// already named BACKGROUND, or when a shape fills the 0,0 100×40 area. An instance of another
// master filling that area does not block it.
TEST_F(ExportDetachTest, ForcedBackgroundsAndWhatBlocksThem) {
  struct Case {
    const char* what;
    std::function<void(const std::shared_ptr<sketch::MSSymbolMaster>&)> build;
    bool addsBackground;
  };
  const std::vector<Case> cases = {
      {"plain", [&](const auto& m) { add<sketch::MSRectangleShape>(m, "Dot", {5, 5, 10, 10}); }, true},
      {"named BACKGROUND", [&](const auto& m) { add<sketch::MSRectangleShape>(m, "BACKGROUND", {5, 5, 10, 10}); }, false},
      {"covered", [&](const auto& m) { add<sketch::MSRectangleShape>(m, "Cover", {0, 0, 100, 40}); }, false},
      {"covered by an instance",
       [&](const auto& m) {
         auto other = master("Other", 3000);
         instanceOf(m, other, {0, 0, 100, 40});
       },
       true},
  };
  for (const auto& c : cases) {
    auto a = artboard(std::string("A ") + c.what);
    auto m = master(c.what);
    c.build(m);
    auto instance = instanceOf(a, m);
    std::size_t before = m->layers().size();
    // Collecting starts before the detach so restore knows which masters to undo.
    tp_startCollectingSymbolToRestore();
    auto group = tp_detachSymbolKeepingOverridesRecursive(instance, false, true);
    EXPECT_NE(group, instance) << c.what;
    // A background, when added, is exactly one extra layer in the master.
    EXPECT_EQ(m->layers().size(), before + (c.addsBackground ? 1 : 0)) << c.what;
    if (c.addsBackground) {
      EXPECT_EQ(m->layers().front()->name(), "Background");
      // The detached group is tagged with the master's object ID.
      EXPECT_EQ(TPHostAccess::valueForKey("zeltoDetachedSymbolID", group), rt::Value(m->objectID()));
    }
    tp_restoreCollectedSymbols();
    EXPECT_EQ(m->layers().size(), before) << c.what;
  }
}

// The global export flag is set only around the detach. It is cleared before the checks so later
// tests do not run as an export.
TEST_F(ExportDetachTest, DuringAnExportTheBackgroundClips) {
  auto a = artboard("A");
  auto m = master("Card");
  add<sketch::MSRectangleShape>(m, "Dot", {5, 5, 10, 10});
  auto instance = instanceOf(a, m);
  tp_isExporting = true;
  tp_startCollectingSymbolToRestore();
  zeltoDetachSymbolForExport(instance);
  tp_isExporting = false;
  EXPECT_TRUE(m->layers().front()->hasClippingMask());
  tp_restoreCollectedSymbols();
}

// For a master with a clipping mask, each child's constraints are moved to stashed_constraints and
// the master gets maskToBounds. The detached group takes over the instance's constraints, with
// left pinned. Restore must make the master's dictionary description identical to the one taken
// before.
TEST_F(ExportDetachTest, MaskedMastersStashTheirChildrenAndTheGroupKeepsTheInstancesConstraints) {
  auto a = artboard("A");
  auto m = master("Masked");
  auto mask = add<sketch::MSRectangleShape>(m, "Mask", {0, 0, 80, 40});
  mask->setHasClippingMask(true);
  auto child = add<sketch::MSRectangleShape>(m, "Child", {5, 5, 10, 10});
  setTp_constraints(child, pinned(true, -5));
  rt::Value childConstraints = tp_getProperty(child, "constraints");
  std::string masterBefore = sketch::treeAsDictionaryDescription(*m);
  auto instance = instanceOf(a, m);
  setTp_constraints(instance, pinned());
  tp_startCollectingSymbolToRestore();
  auto group = zeltoDetachSymbolForExport(instance);
  EXPECT_TRUE(tp_getProperty(child, "constraints").isNull());
  EXPECT_EQ(tp_getProperty(child, "stashed_constraints"), childConstraints);
  EXPECT_EQ(tp_getProperty(m, "maskToBounds"), rt::Value(true));
  ASSERT_TRUE(tp_constraintsIfExist(group));
  EXPECT_TRUE(tp_constraintsIfExist(group)->left->enabled);
  tp_restoreCollectedSymbols();
  // Stash, maskToBounds and the fixed width all put back.
  EXPECT_EQ(sketch::treeAsDictionaryDescription(*m), masterBefore);
}

// With all three host detach selectors removed, the call hands back the instance itself, and its
// own constraints stay in place.
TEST_F(ExportDetachTest, WithoutAHostDetachTheInstanceKeepsItsConstraints) {
  auto a = artboard("A");
  auto m = master("Masked");
  add<sketch::MSRectangleShape>(m, "Mask", {0, 0, 100, 40})->setHasClippingMask(true);
  auto instance = instanceOf(a, m);
  setTp_constraints(instance, pinned());
  auto& cls = const_cast<rt::Class&>(sketch::MSSymbolInstance::staticClass());
  for (auto s : {"detachByReplacingWithGroup", "detachByReplacingWithGroupRecursively:",
                 "detachByReplacingWithGroupRecursively:withDocument:visitedSymbols:"})
    cls.removeInstanceSelector(s);
  EXPECT_EQ(zeltoDetachSymbolForExport(instance), instance);
  ASSERT_TRUE(tp_constraintsIfExist(instance));
  EXPECT_TRUE(tp_constraintsIfExist(instance)->left->enabled);
}

// The menu command runs through the runtime class and detaches the selected instance. It leaves
// one tagged group on the artboard and puts the master back with no explicit restore call.
TEST_F(ExportDetachTest, ThePlugInMenuCommandsDetachTheSelectionAndRestoreTheMasters) {
  auto a = artboard("A");
  auto m = master("Card");
  add<sketch::MSRectangleShape>(m, "Dot", {5, 5, 10, 10});
  std::string masterBefore = sketch::treeAsDictionaryDescription(*m);
  auto instance = instanceOf(a, m);
  document->documentData()->changeSelectionTo(rt::Value::arrayOf({rt::Value(instance)}));
  rt::NSClassFromString("TPSketch")->performClassSelector("detachSymbolPreservingOverridesNonRecursive");
  EXPECT_EQ(instance->parentGroup(), nullptr);
  ASSERT_EQ(a->layers().size(), 1u);
  EXPECT_EQ(TPHostAccess::valueForKey("zeltoDetachedSymbolID", a->layers().front()), rt::Value(m->objectID()));
  EXPECT_EQ(sketch::treeAsDictionaryDescription(*m), masterBefore);
}

}  // namespace
}  // namespace zelto::test
