/*
 * Tests the layer predicates the plug-in builds on the host's layers. They cover host-class checks
 * resolved by class name, symbol instances hidden by overrides, the sublayers and mask of groups,
 * stored view kinds, plain groups, link and overlay actions, actions filtered by class, timeline
 * types, the walk for nested components, lookup by variable-ID paths, and style lookup with error
 * logging. The fixture installs ActionMapping so that stored action dictionaries decode into the
 * Test models declared here, and puts the shared decoder back on teardown. Stored values are
 * written with TPSketch::setValue and setZeltoModelProperty onto layers of the StoredValuesTest
 * artboard.
 */
#include "plugin/entry/tp_sketch.h"
#include "plugin/host/layer_actions.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/host/layer_timeline.h"
#include "plugin/layout/symbol_rendering.h"
#include "plugin/model/decoder.h"
#include "tests/plugin/host/stored_values_fixture.h"

namespace zelto {

// Stand-ins for the action classes, resolved under the names the
// predicates look up.
class TestPresent : public TDModel {
  ZELTO_MODEL(TestPresent)
 public:
  bool isOverlay = false;
};
// The "isOverlay" field is registered, so decoding fills isOverlay from the dictionary key of the
// same name.
ZELTO_DEFINE_MODEL(TestPresent, TDModel, (ModelOptions{}), field("isOverlay", &TestPresent::isOverlay))

class TestPresentOverlay : public TestPresent {
  ZELTO_MODEL(TestPresentOverlay)
};
ZELTO_DEFINE_MODEL(TestPresentOverlay, TestPresent, (ModelOptions{}))

class TestDismiss : public TDModel {
  ZELTO_MODEL(TestDismiss)
 public:
  bool isOverlay = false;
};
ZELTO_DEFINE_MODEL(TestDismiss, TDModel, (ModelOptions{}), field("isOverlay", &TestDismiss::isOverlay))

class TestTransition : public TDModel {
  ZELTO_MODEL(TestTransition)
};
// TestTransition has no fields. Its model class alone is what the predicates test for.
ZELTO_DEFINE_MODEL(TestTransition, TDModel, (ModelOptions{}))

namespace test {
namespace {

class ActionMapping : public TDModelMapping {
 public:
  // Four names resolve to the Test models, and TestPresentOverlay resolves under its own name. Any
  // other name falls through to the shared decoder.
  const ModelClass* classForModelClassName(std::string_view name) const override {
    if (name == "TDModelActionPresentScreen") return &TestPresent::modelClass();
    if (name == "TestPresentOverlay") return &TestPresentOverlay::modelClass();
    if (name == "TDModelActionDismissScreen") return &TestDismiss::modelClass();
    if (name == "TDModelActionScriptAnimation") return &TestTransition::modelClass();
    return TDModelDecoder::sharedInstance()->classForModelClassName(name);
  }
};

// These helpers build actions whose isOverlay flag is set explicitly, so every case below states
// which kind of present or dismiss it means.
rt::Value present(bool overlay) {
  return rt::Value::dictOf({{"model_class", "TDModelActionPresentScreen"}, {"isOverlay", overlay}});
}
rt::Value dismiss(bool overlay) {
  return rt::Value::dictOf({{"model_class", "TDModelActionDismissScreen"}, {"isOverlay", overlay}});
}
const rt::Value kTransition = rt::Value::dictOf({{"model_class", "TDModelActionScriptAnimation"}});

class LayerPredicatesTest : public StoredValuesTest {
 protected:
  void SetUp() override {
    StoredValuesTest::SetUp();
    TDModel::setMapping(std::make_shared<ActionMapping>());
  }
  void TearDown() override {
    TDModel::setMapping(TDModelDecoder::sharedInstance());
    StoredValuesTest::TearDown();
  }
  // Null actions store nothing, which is different from storing an empty array. The link and
  // timeline cases test both.
  std::shared_ptr<sketch::MSLayer> withActions(const rt::Value& actions) {
    auto layer = add(artboard, "Linked");
    if (!actions.isNull()) TPSketch::setZeltoModelProperty("actions", actions, layer);
    return layer;
  }
  // Masters are added to the page rather than to the artboard, placed at x 2000 in a 100 by 100
  // frame.
  std::shared_ptr<sketch::MSSymbolMaster> master(const std::string& name) {
    return add<sketch::MSSymbolMaster>(page, name, {2000, 0, 100, 100});
  }
  std::shared_ptr<sketch::MSSymbolInstance> instance(const std::shared_ptr<sketch::MSLayerGroup>& parent,
                                                     const std::shared_ptr<sketch::MSSymbolMaster>& of) {
    // The instance takes the master's name and is linked to the master by symbolID. The names
    // checked in the nested-component test come from this.
    auto i = add<sketch::MSSymbolInstance>(parent, of->name());
    i->setSymbolID(of->symbolID());
    return i;
  }
  void setTimelineType(const std::shared_ptr<sketch::MSLayer>& layer, const rt::Value& type) {
    TPSketch::setZeltoModelProperty("timelineType", type, layer);
  }
};

std::vector<std::string> names(const LayerList& layers) {
  std::vector<std::string> out;
  // Names are kept in the order of the list, so the checks below also check order.
  for (const auto& l : layers) out.push_back(l->name());
  return out;
}

TEST_F(LayerPredicatesTest, HostKindsFollowTheHostClassesFoundByName) {
  using Predicate = bool (*)(const rt::ObjectPtr&);
  struct Case {
    const char* hostClass;
    Predicate predicate;
    rt::ObjectPtr yes;
    rt::ObjectPtr no;
  };
  // Cases check that each predicate holds for its yes object and fails for its no object and for
  // null. Once the host class is hidden by name, the yes object fails too, and it passes again
  // when the class is shown.
  auto group = add<sketch::MSLayerGroup>(artboard, "Group");
  auto shape = add<sketch::MSShapeGroup>(artboard, "Shape");
  auto text = artboard->layers().at(0);
  auto symbol = master("Button");
  auto overrideRow = std::make_shared<sketch::MSOverrideRepresentation>("Title");
  for (const auto& c : {
           // The artboard passes tp_isGroup as well, so artboards count as groups for the plug-in.
           Case{"MSArtboardGroup", tp_isArtboard, artboard, group},
           Case{"MSPage", tp_isPage, page, artboard},
           Case{"MSLayerGroup", tp_isGroup, group, shape},
           Case{"MSLayerGroup", tp_isGroup, artboard, text},
           Case{"MSShapeGroup", tp_isShape, shape, group},
           Case{"MSRectangleShape", tp_isRect, box, text},
           Case{"MSSymbolMaster", tp_isSymbolMaster, symbol, artboard},
           Case{"MSSymbolInstance", tp_isSymbolInstance, instance(artboard, symbol), symbol},
           Case{"MSOverrideRepresentation", tp_isOverrideLayerRepresentation, overrideRow, text},
       }) {
    EXPECT_TRUE(c.predicate(c.yes)) << c.hostClass;
    EXPECT_FALSE(c.predicate(c.no)) << c.hostClass;
    EXPECT_FALSE(c.predicate(nullptr)) << c.hostClass;
    rt::setClassHidden(c.hostClass, true);
    EXPECT_FALSE(c.predicate(c.yes)) << c.hostClass << " hidden";
    rt::setClassHidden(c.hostClass, false);
    EXPECT_TRUE(c.predicate(c.yes)) << c.hostClass << " found again";
  }
  // A missing host class gives false without writing anything to the log.
  EXPECT_TRUE(logLines().empty());
}

TEST_F(LayerPredicatesTest, AnInstanceOverriddenToNoSymbolIsHidden) {
  auto symbol = master("Button");
  auto nested = instance(artboard, symbol);
  // These overrides are keyed by the instance's own objectID with an empty symbolID. They hide it
  // only when an enclosing render supplies them.
  auto noSymbol = rt::Value::dictOf({{nested->objectID(), rt::Value::dictOf({{"symbolID", ""}})}});
  EXPECT_FALSE(tp_isHiddenSymbolInstance(nested));
  EXPECT_FALSE(tp_isHiddenSymbolInstance(box));
  {
    // While a master renders, the enclosing instance's overrides decide.
    ASSERT_TRUE(TPSketch::shared());  // keeps the overrides of the renders
    SymbolRenderScope rendering(noSymbol);
    // Inside the scope the nested instance is hidden. Once the scope ends, it is visible again.
    EXPECT_TRUE(tp_isHiddenSymbolInstance(nested));
  }
  EXPECT_FALSE(tp_isHiddenSymbolInstance(nested));
  // Outside a render the instance's own overrides decide, not an entry
  // under its own ID.
  struct Case {
    rt::Value overrides;
    bool hidden;
  };
  // Among the instance's own overrides, only an empty-string symbolID hides it. A real ID, the
  // integer 0, an entry nested under its own objectID, and null overrides all leave it visible.
  for (const auto& c : {Case{rt::Value::dictOf({{"symbolID", ""}}), true},
                        Case{rt::Value::dictOf({{"symbolID", symbol->symbolID()}}), false},
                        Case{rt::Value::dictOf({{"symbolID", rt::Value(std::int64_t{0})}}), false}, Case{noSymbol, false},
                        Case{rt::Value(), false}}) {
    nested->setOverrides(c.overrides);
    EXPECT_EQ(tp_isHiddenSymbolInstance(nested), c.hidden) << c.overrides;
  }
  nested->setOverrides(rt::Value());
  // With its overrides cleared, an instance whose own symbolID is empty is hidden as well.
  nested->setSymbolID("");
  EXPECT_TRUE(tp_isHiddenSymbolInstance(nested));
}

TEST_F(LayerPredicatesTest, ShapeGroupsHaveNoSublayersForThePlugin) {
  auto shape = add<sketch::MSShapeGroup>(artboard, "Shape");
  add(shape, "Path")->setHasClippingMask(true);
  auto masked = add<sketch::MSLayerGroup>(artboard, "Masked");
  add(masked, "Mask")->setHasClippingMask(true);
  add(masked, "Content");
  auto maskSecond = add<sketch::MSLayerGroup>(artboard, "Mask second");
  add(maskSecond, "Content");
  add(maskSecond, "Mask")->setHasClippingMask(true);
  auto empty = add<sketch::MSLayerGroup>(artboard, "Empty");
  struct Case {
    rt::ObjectPtr object;
    std::optional<std::vector<std::string>> layers;
    bool hasMask;
  };
  // Shape groups, plain layers and null have no sublayer list at all (nullopt), while an empty
  // group gives an empty list. tp_groupHasMask holds only when the first sublayer is a clipping
  // mask, so a mask placed second does not count.
  for (const auto& c : {
           Case{shape, std::nullopt, false},
           Case{masked, std::vector<std::string>{"Mask", "Content"}, true},
           Case{maskSecond, std::vector<std::string>{"Content", "Mask"}, false},
           Case{empty, std::vector<std::string>{}, false},
           Case{box, std::nullopt, false},
           Case{nullptr, std::nullopt, false},
       }) {
    auto layers = tp_layers(c.object);
    std::string label = c.object ? c.object->description() : "null";
    EXPECT_EQ(layers ? std::optional(names(*layers)) : std::nullopt, c.layers) << label;
    EXPECT_EQ(tp_groupHasMask(c.object), c.hasMask) << label;
  }
}

TEST_F(LayerPredicatesTest, StoredViewKinds) {
  auto table = add<sketch::MSLayerGroup>(artboard, "Table");
  TPSketch::setValue("TDModelTableView", kViewTypeKey, table);
  auto cell = add(table, "Cell");
  auto stack = add(artboard, "Stack");
  TPSketch::setValue("TDModelStackView", kViewTypeKey, stack);
  auto widget = add(artboard, "Widget");
  TPSketch::setValue("TDModelWidget", kViewTypeKey, widget);
  auto cleared = add(artboard, "Cleared");
  TPSketch::setValue("", kViewTypeKey, cleared);
  auto tableScreen = artboardOfWidth(320);
  TPSketch::setValue("TDModelTableView", kViewTypeKey, tableScreen);
  auto onTableScreen = add(tableScreen, "Row");
  auto loose = std::make_shared<sketch::MSLayer>();
  struct Case {
    std::shared_ptr<sketch::MSLayer> layer;
    bool stack, widget, insideTable;
  };
  // A layer counts as inside a table when its parent is a group or an artboard stored as a table.
  // The table layer itself does not count. tp_isTableCell agrees with tp_isInsideTable in every
  // case. An empty stored kind and a layer with no parent match no kind.
  for (const auto& c : {Case{cell, false, false, true}, Case{table, false, false, false},
                        Case{stack, true, false, false}, Case{widget, false, true, false},
                        Case{cleared, false, false, false}, Case{box, false, false, false},
                        Case{onTableScreen, false, false, true}, Case{tableScreen, false, false, false},
                        Case{loose, false, false, false}}) {
    EXPECT_EQ(tp_isStackGroup(c.layer), c.stack) << c.layer->name();
    EXPECT_EQ(tp_isWidget(c.layer), c.widget) << c.layer->name();
    EXPECT_EQ(tp_isInsideTable(c.layer), c.insideTable) << c.layer->name();
    EXPECT_EQ(tp_isTableCell(c.layer), c.insideTable) << c.layer->name();
  }
}

TEST_F(LayerPredicatesTest, PlainGroupsAreGroupsThatAreNoStacks) {
  auto group = add<sketch::MSLayerGroup>(artboard, "Group");
  auto stack = add<sketch::MSLayerGroup>(artboard, "Stack");
  TPSketch::setValue("TDModelStackView", kViewTypeKey, stack);
  auto shape = add<sketch::MSShapeGroup>(artboard, "Shape");
  struct Case {
    const char* label;
    rt::ObjectPtr object;
    bool plain;
  };
  // Groups and artboards count as plain unless their stored kind is a stack. Shape groups, plain
  // layers and null never count.
  for (const auto& c : {Case{"group", group, true}, Case{"artboard", artboard, true}, Case{"stack", stack, false},
                        Case{"shape group", shape, false}, Case{"box", box, false}, Case{"none", nullptr, false}})
    EXPECT_EQ(tp_isPlainGroup(c.object), c.plain) << c.label;
}

TEST_F(LayerPredicatesTest, LinksAreJudgedByTheFirstActionOfEachKind) {
  struct Case {
    const char* name;
    rt::Value actions;
    bool overlayTrigger, linkAction;
  };
  // Only the first present and the first dismiss decide. A layer is an overlay trigger when either
  // of them has isOverlay set, and it has a link action when its first present is not an overlay.
  // For example, present(false) then present(true) is a link and not an overlay. Transitions are
  // ignored, and a TestPresentOverlay counts as a present.
  for (const auto& c : {
           Case{"nothing stored", rt::Value(), false, false},
           Case{"no actions", rt::Value::arrayOf(), false, false},
           Case{"overlay", rt::Value::arrayOf({present(true)}), true, false},
           Case{"link", rt::Value::arrayOf({present(false)}), false, true},
           Case{"first link wins", rt::Value::arrayOf({present(false), present(true)}), false, true},
           Case{"overlay dismissal after a link", rt::Value::arrayOf({present(false), dismiss(true)}), true, true},
           Case{"plain dismissal", rt::Value::arrayOf({dismiss(false), dismiss(true)}), false, false},
           Case{"overlay dismissal", rt::Value::arrayOf({kTransition, dismiss(true)}), true, false},
           Case{"subclass of present",
                rt::Value::arrayOf({rt::Value::dictOf({{"model_class", "TestPresentOverlay"}, {"isOverlay", true}})}),
                true, false},
           Case{"transition only", rt::Value::arrayOf({kTransition}), false, false},
       }) {
    auto layer = withActions(c.actions);
    EXPECT_EQ(tp_isOverlayTrigger(layer), c.overlayTrigger) << c.name;
    EXPECT_EQ(tp_hasLinkAction(layer), c.linkAction) << c.name;
  }
}

TEST_F(LayerPredicatesTest, ActionsOfAClassIncludeSubclassesAndAreNullWhenNoneAreStored) {
  // With nothing stored the result is nullopt. With actions stored but none matching, the result
  // is an empty list.
  EXPECT_FALSE(tp_actionsOfClass(withActions(rt::Value()), TestPresent::modelClass()).has_value());
  auto layer = withActions(rt::Value::arrayOf(
      {present(false), kTransition, rt::Value::dictOf({{"model_class", "TestPresentOverlay"}}), dismiss(true)}));
  // Matches keep the stored order and include subclass instances, so this gives the plain present
  // and then the TestPresentOverlay. Asking for the subclass matches only itself.
  auto presents = tp_actionsOfClass(layer, TestPresent::modelClass());
  ASSERT_TRUE(presents);
  ASSERT_EQ(presents->size(), 2u);
  EXPECT_EQ(&presents->at(0)->model(), &TestPresent::modelClass());
  EXPECT_EQ(&presents->at(1)->model(), &TestPresentOverlay::modelClass());
  EXPECT_EQ(tp_actionsOfClass(layer, TestPresentOverlay::modelClass())->size(), 1u);
  auto none = tp_actionsOfClass(withActions(rt::Value::arrayOf({kTransition})), TestDismiss::modelClass());
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST_F(LayerPredicatesTest, TimelineKinds) {
  struct Case {
    rt::Value stored;
    rt::Value actions;
    std::optional<std::string> expected;
  };
  // A stored string is returned as it is. The numbers 2 and 1 map to component and animation,
  // while 3 and a boolean give nothing. With no stored type, a present together with a transition
  // gives animation, a present alone gives nothing, and no actions give nothing.
  for (const auto& c : {
           Case{"component", rt::Value(), "component"},
           Case{"animation", rt::Value(), "animation"},
           Case{2, rt::Value(), "component"},
           Case{1, rt::Value(), "animation"},
           Case{3, rt::Value(), std::nullopt},
           Case{true, rt::Value(), std::nullopt},
           Case{rt::Value(), rt::Value::arrayOf({present(false), kTransition}), "animation"},
           Case{rt::Value(), rt::Value::arrayOf({present(false)}), std::nullopt},
           Case{rt::Value(), rt::Value(), std::nullopt},
       }) {
    auto layer = withActions(c.actions);
    setTimelineType(layer, c.stored);
    EXPECT_EQ(tp_timelineType(layer), c.expected) << c.stored << " " << c.actions;
  }
}

// The expected order is Card, Badge, Button, Spinner. The artboard's own type is skipped, Card's
// child is found, and the Button instance leads into its master and then the master's child. The
// master's instance of itself adds nothing more. The Path inside the shape group is skipped, and
// the instance in Plain does not add Button a second time.
TEST_F(LayerPredicatesTest, NestedComponentsEnterMastersOnceAndSkipTheReceiverAndShapes) {
  auto button = master("Button");
  setTimelineType(button, "component");
  setTimelineType(add(button, "Spinner"), "animation");
  instance(button, button);  // a master holding an instance of itself

  setTimelineType(artboard, "component");  // the receiver's own kind is not looked at
  auto card = add<sketch::MSLayerGroup>(artboard, "Card");
  setTimelineType(card, "component");
  setTimelineType(add(card, "Badge"), 1);
  instance(artboard, button);
  auto shape = add<sketch::MSShapeGroup>(artboard, "Shape");
  setTimelineType(add(shape, "Path"), "animation");
  auto plain = add<sketch::MSLayerGroup>(artboard, "Plain");
  instance(plain, button);

  EXPECT_EQ(names(tpNestedComponents(artboard)), (std::vector<std::string>{"Card", "Badge", "Button", "Spinner"}));
  EXPECT_TRUE(tpNestedComponents(box).empty());

  // Once the instance class is hidden, the instances are not followed into their masters, so only
  // Card and Badge are left.
  rt::setClassHidden("MSSymbolInstance", true);  // instances are then plain layers
  EXPECT_EQ(names(tpNestedComponents(artboard)), (std::vector<std::string>{"Card", "Badge"}));
}

TEST_F(LayerPredicatesTest, PathsStepDownOneLevelPerVariableID) {
  auto header = add<sketch::MSLayerGroup>(artboard, "Header");
  TPSketch::setZeltoModelProperty("variableID", "header", header);
  auto title = add(header, "Title");
  TPSketch::setZeltoModelProperty("variableID", "title", title);
  auto unnamed = add(artboard, "Unnamed");
  TPSketch::setZeltoModelProperty("variableID", "", unnamed);
  struct Case {
    std::shared_ptr<sketch::MSLayer> from;
    const char* path;
    std::shared_ptr<sketch::MSLayer> expected;
  };
  // A path is a ";"-separated list of variableIDs, and each ID steps down exactly one level while
  // "this" stays put. So "title" fails from the artboard, because title sits two levels down. An
  // empty component matches a child stored with an empty variableID. A null start gives null.
  for (const auto& c : {
           Case{artboard, "this", artboard},
           Case{artboard, "this;this", artboard},
           Case{artboard, "header", header},
           Case{artboard, "header;title", title},
           Case{artboard, "this;header;this;title", title},
           Case{artboard, "", unnamed},
           Case{header, "", nullptr},
           Case{artboard, "title", nullptr},
           Case{artboard, "header;missing", nullptr},
           Case{artboard, "header;title;this", title},
           Case{nullptr, "this", nullptr},
       }) {
    EXPECT_EQ(tp_findLayerByPath(c.from, c.path), c.expected) << c.path;
  }
  // An empty list of components returns the starting layer unchanged.
  EXPECT_EQ(tp_findLayerByPathComponents(header, {}), header);
}

TEST_F(LayerPredicatesTest, StyleIsTheHostsAndAFailureIsLogged) {
  // tpStyle hands back the host's own style object. An override representation or null gives null.
  EXPECT_EQ(tpStyle(box), box->style());
  EXPECT_FALSE(tpStyle(std::make_shared<sketch::MSOverrideRepresentation>()));
  EXPECT_FALSE(tpStyle(nullptr));
  // When reading the style raises, tpStyle returns null and logs exactly one line. That line
  // starts with the ERROR tag and the method name, and it carries the exception text.
  sketch::setRaiseOnCall("style", true);
  EXPECT_FALSE(tpStyle(box));
  ASSERT_EQ(logLines().size(), 1u);
  EXPECT_EQ(logLines()[0].rfind("[ERROR] -[NSObject(MSLayerZelto) tpStyle] [Line ", 0), 0u);
  EXPECT_NE(logLines()[0].find("] Exception: style failed in the host"), std::string::npos);
}

}  // namespace
}  // namespace test
}  // namespace zelto
