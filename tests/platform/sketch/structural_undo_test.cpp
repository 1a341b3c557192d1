#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/runtime/exception.h"
#include "platform/appkit/text_field.h"
#include "platform/sketch/export_host.h"
#include "platform/sketch/layer_inspector.h"
#include "platform/sketch/plugin_context.h"
#include "platform/sketch/user_actions.h"
#include "tests/platform/sketch/document_builder.h"

namespace {

using namespace sketch;
using Layers = std::vector<std::shared_ptr<MSLayer>>;

class StructuralUndoTest : public zelto::test::HostTest {
 protected:
  // An artboard with three boxes (one with plug-in data), a group of two,
  // and a symbol instance.
  void SetUp() override {
    HostTest::SetUp();
    builder.emplace();
    auto& b = *builder;
    board = b.artboard("Board", {100, 100, 400, 400});
    one = b.add<MSRectangleShape>("One", {10, 10, 20, 20}, board);
    two = b.add<MSRectangleShape>("Two", {40, 10, 20, 20}, board);
    three = b.add<MSRectangleShape>("Three", {70, 10, 20, 20}, board);
    three->setUserInfo(rt::Value::dictOf({{"p", rt::Value::dictOf({{"kind", "stack"}})}}));
    three->style()->addStylePartOfType(0)->setColor(MSColor::colorWithRed(0.9, 0.9, 0.9, 1));
    group = b.add<MSLayerGroup>("Group", {10, 100, 200, 100}, board);
    inner = b.add<MSRectangleShape>("Inner", {5, 5, 30, 30}, group);
    b.add<MSRectangleShape>("Inner 2", {50, 5, 30, 30}, group);
    master = b.add<MSSymbolMaster>("Master", {600, 0, 50, 50});
    b.add<MSRectangleShape>("Part", {0, 0, 50, 50}, master);
    instance = b.instance(master, {10, 250, 50, 50}, board);
    doc = b.finish();
  }
  std::string tree() const {
    std::string out;
    for (const auto& page : doc->pages()) out += treeAsDictionaryDescription(*page);
    return out;
  }

 public:  // the cases' changes reach the fixture's layers
  std::optional<zelto::test::DocumentBuilder> builder;
  std::shared_ptr<MSArtboardGroup> board;
  std::shared_ptr<MSLayer> one, two, three, inner;
  std::shared_ptr<MSLayerGroup> group;
  std::shared_ptr<MSSymbolMaster> master;
  std::shared_ptr<MSSymbolInstance> instance;
  std::shared_ptr<MSDocument> doc;
};

// Each change of the tree or of a layer's persisted fields is taken back
// by one undo, to the very tree it started from (order, frames, names,
// flags, stored values, styles), and redone to the tree it made.
TEST_F(StructuralUndoTest, OneUndoRestoresTheTreeAndRedoRemakesIt) {
  struct Case {
    const char* name;
    std::function<void(StructuralUndoTest&, UserActions&)> change;
  };
  const Case cases[] = {
      {"add a new layer", [](auto& t, auto&) { t.group->addLayer(std::make_shared<MSRectangleShape>()); }},
      {"remove a layer", [](auto& t, auto&) { t.two->removeFromParent(); }},
      {"bring to back", [](auto& t, auto& user) { user.moveLayerTo(t.three, t.board, 0); }},
      {"move into a group", [](auto& t, auto& user) { user.moveLayerTo(t.one, t.group, 1); }},
      {"move out of a group", [](auto& t, auto& user) { user.moveLayerTo(t.inner, t.board, 2); }},
      {"group", [](auto& t, auto& user) { user.groupLayers({t.one, t.three}); }},
      {"ungroup", [](auto& t, auto& user) { user.ungroupLayers(t.group); }},
      {"delete", [](auto& t, auto& user) { user.deleteLayers({t.three, t.group}); }},
      {"rename", [](auto& t, auto&) { t.three->setName("Third"); }},
      {"lock", [](auto& t, auto&) { t.one->setIsLocked(true); }},
      {"pin", [](auto& t, auto&) { t.two->setHasFixedWidth(true); }},
      {"lock proportions", [](auto& t, auto&) { t.two->setConstrainProportions(true); }},
      {"mask", [](auto& t, auto&) { t.inner->setHasClippingMask(true); }},
      {"attributes", [](auto& t, auto&) { t.one->setAttributes(rt::Value::dictOf({{"rotation", 90}})); }},
      {"override", [](auto& t, auto&) { t.instance->setOverrides(rt::Value::dictOf({{"Part", "hidden"}})); }},
      {"detach a symbol", [](auto& t, auto& user) { ASSERT_TRUE(user.detachSymbol(t.instance)); }},
      {"create a symbol",
       [](auto& t, auto& user) {
         user.selectLayers({t.one, t.two});
         ASSERT_TRUE(user.createSymbol("Pair"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UserActions user(doc);
    const std::string before = tree();
    c.change(*this, user);
    const std::string after = tree();
    ASSERT_NE(after, before);
    user.undo();
    EXPECT_EQ(tree(), before);
    user.redo();
    EXPECT_EQ(tree(), after);
    user.undo();
    EXPECT_EQ(tree(), before);
    doc->undoManager()->removeAllActions();
  }
}

// A plug-in's edits of one open group, frames and values among tree
// changes, go back together.
TEST_F(StructuralUndoTest, ChangesInsideAnOpenGroupUndoTogether) {
  UserActions user(doc);
  const std::string before = tree();
  doc->undoManager()->beginUndoGrouping();
  auto wrapper = std::make_shared<MSLayerGroup>();
  board->addLayer(wrapper);
  wrapper->addLayer(one);
  wrapper->insertLayer(three, 0);
  three->setUserInfo(rt::Value());
  one->setFrame({0, 0, 5, 5});
  auto background = std::make_shared<MSRectangleShape>();
  background->setName("Background");
  wrapper->insertLayer(background, 0);
  doc->undoManager()->endUndoGrouping();
  const std::string after = tree();

  user.undo();
  EXPECT_EQ(tree(), before);
  EXPECT_EQ(one->parentGroup(), board);
  EXPECT_EQ(board->indexOfLayer(*three), 2);
  EXPECT_EQ(background->parentGroup(), nullptr);
  user.redo();
  EXPECT_EQ(tree(), after);
}

// What the host does with registration off, and layers outside a document,
// leave nothing to undo; the document still counts as edited.
TEST_F(StructuralUndoTest, NothingRegistersWhileRegistrationIsOffOrOutsideADocument) {
  {
    UndoRegistrationOff quiet(doc->undoManager());
    auto copy = duplicate(one);
    copy->setOrigin({999, 999});
    copy->removeFromParent();
    group->insertLayer(two, 0);
  }
  EXPECT_FALSE(doc->undoManager()->canUndo());
  EXPECT_TRUE(doc->isDocumentEdited());

  auto loose = std::make_shared<MSLayerGroup>();
  loose->addLayer(std::make_shared<MSRectangleShape>());
  loose->layers().front()->removeFromParent();
  EXPECT_FALSE(doc->undoManager()->canUndo());
  EXPECT_THROW(doc->undoManager()->enableUndoRegistration(), rt::Exception);
}

// Undo and redo show the document as it then is: a selected layer the
// step takes away or brings back is announced as a selection change (a
// step that keeps the selection announces none), and the inspector's
// fields show the restored frame.
TEST_F(StructuralUndoTest, UndoAndRedoAnnounceTheSelectionTheyChangeAndRewriteTheFields) {
  UserActions user(doc);
  int announced = 0;
  MSDocument::staticClass().hookSelector("layerSelectionDidChange", rt::HookPosition::After,
                                         [&](rt::HookInfo&) { ++announced; });
  auto x = [&] { return layerInspector(*doc)->field("X")->stringValue(); };

  auto wrapper = user.groupLayers({one, two});
  user.selectLayers({wrapper});
  announced = 0;
  user.undo();
  EXPECT_TRUE(doc->selectedLayers().empty());
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(x(), "");
  user.redo();
  EXPECT_EQ(doc->selectedLayers(), Layers{wrapper});
  EXPECT_EQ(announced, 2);
  EXPECT_EQ(x(), "10");

  user.selectLayers({three});
  user.moveLayer(three, 5, 0);
  announced = 0;
  user.undo();
  EXPECT_EQ(x(), "70");
  user.redo();
  EXPECT_EQ(x(), "75");
  EXPECT_EQ(announced, 0);
}

// A removed layer lives only as long as the step that can put it back.
TEST_F(StructuralUndoTest, ARemovedLayerGoesWithTheLastStepThatHoldsIt) {
  std::weak_ptr<MSLayer> removed = two;
  two->removeFromParent();
  two.reset();
  EXPECT_FALSE(removed.expired());
  UserActions(doc).undo();
  ASSERT_FALSE(removed.expired());
  EXPECT_EQ(removed.lock()->parentGroup(), board);
  UserActions(doc).redo();
  doc->undoManager()->removeAllActions();
  EXPECT_TRUE(removed.expired());
}

}  // namespace
