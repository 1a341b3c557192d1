/*
 * Tests symbol masters and instances with overrides. The fixture builds a "Card" master holding a
 * text layer and a nested "Icon" instance, and an artboard with two Card instances. The second of
 * these overrides the text and empties the nested symbol, with overrides keyed by the inner
 * layers' object IDs. The tests cover immutable snapshots and their mutable copies, rendering
 * through a hookable master method, and instance lookup, resizing, cache invalidation and
 * detaching.
 */
#include <gtest/gtest.h>

#include "platform/sketch/user_actions.h"
#include "tests/platform/sketch/document_builder.h"

namespace {

using namespace sketch;

class SymbolOverridesTest : public zelto::test::HostTest {
 protected:
  // "Card" holds a text "Label" and a nested "Icon" instance; "Home" holds
  // two instances of "Card", the second with overrides.
  void SetUp() override {
    HostTest::SetUp();
    icon = b.add<MSSymbolMaster>("Icon", {600, 0, 20, 20});
    card = b.add<MSSymbolMaster>("Card", {500, 0, 100, 40});
    label = b.text("Label", "OK", {10, 10, 40, 20}, card);
    nested = b.instance(icon, {70, 10, 20, 20}, card);
    nested->setOverrides(rt::Value::dictOf({{"x", "y"}}));
    home = b.artboard("Home", {0, 0, 375, 667});
    plain = b.instance(card, {0, 0, 100, 40}, home);
    custom = b.instance(card, {0, 100, 200, 80}, home);
    // Overrides use the inner layers' object IDs as keys; an empty symbolID for the nested
    // instance shows it as nothing when rendered.
    custom->setOverrides(rt::Value::dictOf({{label->objectID(), "Go"}, {nested->objectID(), rt::Value::dictOf({{"symbolID", ""}})}}));
    doc = b.finish();
  }

  zelto::test::DocumentBuilder b;
  std::shared_ptr<MSSymbolMaster> icon, card;
  std::shared_ptr<MSTextLayer> label;
  std::shared_ptr<MSSymbolInstance> nested, plain, custom;
  std::shared_ptr<MSArtboardGroup> home;
  std::shared_ptr<MSDocument> doc;
};

TEST_F(SymbolOverridesTest, OverridesSurviveSnapshotsCounterpartsAndFrozenInstances) {
  auto snapshot = card->immutableModelObject();
  auto snapNested = std::dynamic_pointer_cast<MSSymbolInstance>(snapshot->layers().at(1));
  ASSERT_NE(snapNested, nullptr);
  EXPECT_EQ(snapNested->objectID(), nested->objectID());
  EXPECT_EQ(snapNested->overrides(), nested->overrides());

  // A counterpart keeps every object ID, while newMutableCopy below assigns new ones; both keep
  // the nested overrides.
  auto counterpart = snapshot->newMutableCounterpart();
  EXPECT_EQ(counterpart->layers().at(1)->objectID(), nested->objectID()) << "same IDs";
  EXPECT_EQ(std::dynamic_pointer_cast<MSSymbolInstance>(counterpart->layers().at(1))->overrides(), nested->overrides());
  auto fresh = snapshot->newMutableCopy();
  EXPECT_NE(fresh->layers().at(1)->objectID(), nested->objectID()) << "new IDs";
  EXPECT_EQ(std::dynamic_pointer_cast<MSSymbolInstance>(fresh->layers().at(1))->overrides(), nested->overrides());

  // The frozen instance is a different object that keeps the same ID, overrides and frame.
  auto frozen = custom->immutableModelObject();
  EXPECT_NE(frozen, custom);
  EXPECT_EQ(frozen->objectID(), custom->objectID());
  EXPECT_EQ(frozen->overrides(), custom->overrides());
  EXPECT_EQ(frozen->frame(), custom->frame());
}

TEST_F(SymbolOverridesTest, RenderingGoesThroughTheHookableMethodWithTheInstanceAndItsData) {
  std::vector<rt::Value> seen;
  // The hook records argument 1 of each call, which the checks below expect to be the document
  // data.
  MSImmutableSymbolMaster::staticClass().hookSelector(
      "modifiedMasterByApplyingInstance:inDocument:", rt::HookPosition::After,
      [&](rt::HookInfo& info) { seen.push_back(info.arguments.at(1)); });

  // The page's masters are drawn too: the nested "Icon" inside "Card" comes first.
  auto all = UserActions(doc).renderSymbols();
  // Three renders: the nested Icon master, then the plain and the custom Card instance.
  ASSERT_EQ(all.size(), 3u);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].as<MSDocumentData>(), doc->documentData());
  EXPECT_EQ(all[0]->symbolID(), icon->symbolID());
  std::vector<std::shared_ptr<MSImmutableSymbolMaster>> rendered(all.begin() + 1, all.end());
  // Each rendered master takes its instance's size, 100x40 and 200x80.
  EXPECT_EQ(rendered[0]->size(), (gfx::Size{100, 40}));
  EXPECT_EQ(rendered[1]->size(), (gfx::Size{200, 80}));
  // Overrides of the instance drawn: the text and the nested symbol shown as nothing.
  EXPECT_EQ(std::dynamic_pointer_cast<MSTextLayer>(rendered[1]->layers().at(0))->stringValue(), "Go");
  EXPECT_EQ(std::dynamic_pointer_cast<MSSymbolInstance>(rendered[1]->layers().at(1))->symbolID(), "");
  EXPECT_EQ(std::dynamic_pointer_cast<MSTextLayer>(rendered[0]->layers().at(0))->stringValue(), "OK");
  EXPECT_EQ(label->stringValue(), "OK") << "the master stays as it was";
  // An instance with no master renders nothing.
  EXPECT_EQ(std::make_shared<MSSymbolInstance>()->renderedMaster(), nullptr);
}

TEST_F(SymbolOverridesTest, InstancesOverridePointsSizesAndCaches) {
  EXPECT_EQ(card->allInstances(), (std::vector<std::shared_ptr<MSSymbolInstance>>{plain, custom}));
  EXPECT_EQ(icon->allInstances(), (std::vector<std::shared_ptr<MSSymbolInstance>>{nested})) << "inside masters too";
  EXPECT_EQ(plain->availableOverrides().size(), 2u);
  EXPECT_TRUE(std::make_shared<MSSymbolInstance>()->availableOverrides().empty());

  // The size returns to the master's 100x40 while the origin (0, 100) stays.
  custom->resetSizeToMaster();
  EXPECT_EQ(custom->frame(), (gfx::Rect{0, 100, 100, 40}));
  EXPECT_TRUE(doc->isDocumentEdited());

  card->invalidateModifiedSymbolCache();
  card->invalidateModifiedSymbolCache();
  // The counter goes up on every call, repeated calls included.
  EXPECT_EQ(card->modifiedSymbolCacheInvalidations(), 2);

  // Detaching replaces plain with a group at plain's index, the front of the artboard, and plain
  // leaves card's instance list.
  auto group = UserActions(doc).detachSymbol(plain);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(home->layers().front(), group);
  EXPECT_EQ(card->allInstances(), (std::vector<std::shared_ptr<MSSymbolInstance>>{custom}));
}

}  // namespace
