/*
 * Exercises the plug-in's per-layer timeline bookkeeping on top of the host's stored values. The
 * timeline kind and the decoded actions are cached after a first read and must follow every later
 * write, the host's undo included. Other tests cover the walk up to an enclosing component,
 * removal of timeline data, and the repairs that keep each variableID with the layer it was issued
 * for after duplicates and copies. The fixture counts every host read of a layer value through a
 * hook, so a test can zero the counter and prove a call was answered from cache. Trees come from
 * component() and are copied the way the host copies layers before a repair runs.
 */
#include "plugin/host/layer_timeline.h"

#include <cctype>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/sketch/user_actions.h"
#include "plugin/host/layer_actions.h"
#include "tests/plugin/host/stored_values_fixture.h"

namespace zelto::test {
namespace {

using LayerTimelineLayer = std::shared_ptr<sketch::MSLayer>;
using LayerTimelineGroup = std::shared_ptr<sketch::MSLayerGroup>;
using LayerTimelineKind = std::optional<std::string>;

// Stored action dictionaries: a transition, and a link presenting screen B.
const rt::Value kLayerTimelineTransition = rt::Value::dictOf({{"model_class", "TDModelActionScriptAnimation"}});
const rt::Value kLayerTimelineLink =
    rt::Value::dictOf({{"model_class", "TDModelActionPresentScreen"}, {"screenId", "B"}, {"trigger", 4}});

// One component as the interactions editor leaves it, on an artboard of its
// own: Card (component, two transitions and a link) holds Title, Body
// (with Icon and Inner > Deep) and Badge (a nested component holding Dot).
// Every layer's "variableID" is its name in lower case, issued for itself.
struct LayerTimelineTree {
  // Groups are held as MSLayerGroup so their children can be reached, and leaves stay plain
  // layers.
  LayerTimelineGroup screen, card, body, inner, badge;
  LayerTimelineLayer title, icon, deep, dot;
};

// A layer's two variable values, as found or as expected.
struct LayerTimelineIDs {
  rt::Value id;
  rt::Value sketchID;
  // Defaulted equality compares both values, and the stream operator below gives readable failure
  // messages.
  bool operator==(const LayerTimelineIDs&) const = default;
};
std::ostream& operator<<(std::ostream& out, const LayerTimelineIDs& ids) {
  return out << "{" << ids.id << ", " << ids.sketchID << "}";
}

class LayerTimeline : public StoredValuesTest {
 protected:
  void SetUp() override {
    StoredValuesTest::SetUp();
    // Runs after each valueForKey:onLayer: call on the plugin command class, so reads counts the
    // host reads made since it was last zeroed.
    readHook = sketch::MSPluginCommand::staticClass().hookSelector("valueForKey:onLayer:", rt::HookPosition::After,
                                                                   [this](rt::HookInfo&) { ++reads; });
  }
  void TearDown() override {
    // Removed before the base teardown, since the hook captures this and must not outlive the
    // fixture.
    rt::Class::removeHook(readHook);
    StoredValuesTest::TearDown();
  }

  static rt::Value get(const LayerTimelineLayer& layer, const std::string& key) {
    return TPHostAccess::getZeltoModelProperty(key, layer);
  }
  static void set(const LayerTimelineLayer& layer, const std::string& key, const rt::Value& value) {
    TPHostAccess::setZeltoModelProperty(key, value, layer);
  }
  static LayerTimelineIDs ids(const LayerTimelineLayer& layer) {
    return {get(layer, "variableID"), get(layer, "variableIDSketchID")};
  }
  // The pair a layer holds when its ID was issued for itself: the given ID with its own object ID.
  static LayerTimelineIDs own(const LayerTimelineLayer& layer, const std::string& id) {
    return {id, layer->objectID()};
  }
  // Both values null, as for a layer holding no variable ID.
  static LayerTimelineIDs none() { return {}; }

  // Recurses through groups so each layer ends as own(layer, lower-cased name). For example, Card
  // gets "card" and its own object ID.
  static void stamp(const LayerTimelineLayer& layer) {
    std::string id = layer->name();
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    for (auto& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    set(layer, "variableID", id);
    set(layer, "variableIDSketchID", layer->objectID());
    if (auto group = std::dynamic_pointer_cast<sketch::MSLayerGroup>(layer))
      for (const auto& sublayer : group->layers()) stamp(sublayer);
  }

  LayerTimelineTree component() {
    LayerTimelineTree t;
    t.screen = artboardOfWidth(375);
    t.card = add<sketch::MSLayerGroup>(t.screen, "Card");
    t.title = add(t.card, "Title");
    t.body = add<sketch::MSLayerGroup>(t.card, "Body");
    t.icon = add(t.body, "Icon");
    t.inner = add<sketch::MSLayerGroup>(t.body, "Inner");
    t.deep = add(t.inner, "Deep");
    t.badge = add<sketch::MSLayerGroup>(t.card, "Badge");
    t.dot = add(t.badge, "Dot");
    // Only Card and its subtree are stamped, so the artboard holds no variable ID.
    stamp(t.card);
    set(t.card, "timelineType", "component");
    set(t.badge, "timelineType", "component");
    set(t.card, "actions",
        rt::Value::arrayOf({kLayerTimelineTransition, kLayerTimelineTransition, kLayerTimelineLink}));
    set(t.card, "states", rt::Value::arrayOf({rt::Value::dictOf({{"name", "Default"}})}));
    set(t.card, "exportSettings", rt::Value::dictOf({{"fps", 30}}));
    set(t.card, "defaultStateName", "Default");
    return t;
  }

  // The host's copy (or duplicate) of `layer`, placed in `parent` at
  // `index` (after the others when none): plug-in values copied along.
  template <class T>
  static std::shared_ptr<T> copyOf(const std::shared_ptr<T>& layer, const LayerTimelineGroup& parent,
                                   std::optional<std::size_t> index = std::nullopt) {
    // The copy comes back as a base layer and is cast to T unchecked, so T must match the layer
    // being copied.
    auto copy = std::static_pointer_cast<T>(layer->copy());
    if (index)
      parent->insertLayer(copy, *index);
    else
      parent->addLayer(copy);
    return copy;
  }
  static LayerTimelineGroup asGroup(const LayerTimelineLayer& layer) {
    // Unchecked cast: used only on layers known to be groups.
    return std::static_pointer_cast<sketch::MSLayerGroup>(layer);
  }

  int reads = 0;
  rt::HookToken readHook = 0;
};

// Each case stores a kind and actions, then expects the first read to settle them. The string
// "component" is kept without a write. 2 and 1.0 are rewritten as component and animation, and any
// other number or value is removed. With nothing stored, a transition among the actions writes
// animation, while links alone write nothing.
TEST_F(LayerTimeline, TheFirstReadSettlesOlderFormsAndLaterReadsAskTheHostNothing) {
  struct Case {
    const char* name;
    rt::Value stored;
    rt::Value actions;
    LayerTimelineKind expected;
    rt::Value storedAfter;
    std::size_t writes;
  };
  for (const auto& c : {
           Case{"a string", "component", rt::Value(), "component", "component", 0},
           Case{"the older component", 2, rt::Value(), "component", "component", 1},
           Case{"the older animation", 1.0, rt::Value(), "animation", "animation", 1},
           Case{"another number", 3, rt::Value(), std::nullopt, rt::Value(), 1},
           Case{"another kind of value", true, rt::Value(), std::nullopt, rt::Value(), 1},
           Case{"a transition among links", rt::Value(),
                rt::Value::arrayOf({kLayerTimelineLink, kLayerTimelineTransition}), "animation", "animation", 1},
           Case{"only links", rt::Value(), rt::Value::arrayOf({kLayerTimelineLink}), std::nullopt, rt::Value(), 0},
           Case{"no actions", rt::Value(), rt::Value(), std::nullopt, rt::Value(), 0},
       }) {
    SCOPED_TRACE(c.name);
    auto layer = add<sketch::MSLayerGroup>(artboard, c.name);
    set(layer, "timelineType", c.stored);
    set(layer, "actions", c.actions);
    // Cleared so writesOf counts only what the first read writes.
    writes.clear();
    EXPECT_EQ(tp_timelineType(layer), c.expected);
    EXPECT_EQ(writesOf(kModelPropertiesKey).size(), c.writes);
    EXPECT_EQ(get(layer, "timelineType"), c.storedAfter);
    reads = 0;
    EXPECT_EQ(tp_timelineType(layer), c.expected);
    EXPECT_EQ(zeltoTimelineType(layer), c.expected);
    // Both accessors must answer the second read without asking the host.
    EXPECT_EQ(reads, 0);
  }
  EXPECT_EQ(tp_timelineType(nullptr), std::nullopt);
}

TEST_F(LayerTimeline, TheKindFollowsEveryWriteOfTheStoredValuesTheHostsUndoIncluded) {
  auto layer = add<sketch::MSLayerGroup>(artboard, "Card");
  // Gives undo and redo over the document changes made below.
  sketch::UserActions user(document);
  reads = 0;
  setTp_timelineType(layer, "component");
  EXPECT_EQ(get(layer, "timelineType"), rt::Value("component"));
  reads = 0;
  EXPECT_EQ(tp_timelineType(layer), "component");
  EXPECT_EQ(reads, 0) << "the setter's own value is answered";

  setTp_timelineType(layer, std::nullopt);
  // Clearing the kind removes the key from the stored dictionary instead of storing null.
  EXPECT_FALSE(TPHostAccess::valueForKey(kModelPropertiesKey, layer).contains("timelineType"));
  reads = 0;
  EXPECT_EQ(tp_timelineType(layer), std::nullopt);
  EXPECT_EQ(reads, 0);

  // Each undo must refresh the cached kind, or the reads below would keep answering the value
  // cached before it.
  user.undo();  // the removal
  EXPECT_EQ(tp_timelineType(layer), "component");
  user.undo();  // the first setting
  EXPECT_EQ(tp_timelineType(layer), std::nullopt);
  user.redo();
  EXPECT_EQ(tp_timelineType(layer), "component");
  reads = 0;
  EXPECT_EQ(tp_timelineType(layer), "component");
  EXPECT_EQ(reads, 0) << "until the next write";

  set(layer, "timelineType", "animation");  // another writer
  // A plain property write also replaces what the cache held.
  EXPECT_EQ(tp_timelineType(layer), "animation");
}

TEST_F(LayerTimeline, DecodedActionsAreKeptUntilTheStoredValuesChange) {
  auto layer = add<sketch::MSLayerGroup>(artboard, "Linked");
  sketch::UserActions user(document);
  // With no actions stored, the answer is nullopt, not an empty list.
  EXPECT_EQ(tp_actions(layer), std::nullopt);
  set(layer, "actions", rt::Value::arrayOf({kLayerTimelineLink, kLayerTimelineTransition}));
  auto first = tp_actions(layer);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->size(), 2u);
  reads = 0;
  auto again = tp_actions(layer);
  EXPECT_EQ(reads, 0);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->front(), first->front()) << "the same decoded objects";

  set(layer, "actions", rt::Value::arrayOf({kLayerTimelineLink}));  // the plain property setter
  ASSERT_TRUE(tp_actions(layer));
  // The plain setter's one-link array replaces the two cached decoded actions.
  EXPECT_EQ(tp_actions(layer)->size(), 1u);

  // Setting an empty list removes the stored key entirely.
  setTp_actions(layer, {});
  EXPECT_TRUE(get(layer, "actions").isNull());
  reads = 0;
  EXPECT_EQ(tp_actions(layer), std::nullopt);
  // tp_actionsOfClass also answers the cleared state from the cache.
  EXPECT_EQ(tp_actionsOfClass(layer, TDModel::modelClass()), std::nullopt);
  EXPECT_EQ(reads, 0);

  user.undo();
  ASSERT_TRUE(tp_actions(layer));
  EXPECT_EQ(tp_actions(layer)->size(), 1u);
  EXPECT_EQ(tp_actions(layer)->front()->model().name(), "TDModelActionPresentScreen");

  setTp_actions(layer, *first);
  EXPECT_EQ(get(layer, "actions").size(), 2u);
  reads = 0;
  // After storing the decoded objects themselves, the read returns the same objects without a host
  // read.
  EXPECT_EQ(tp_actions(layer)->back(), first->back());
  EXPECT_EQ(reads, 0);
}

TEST_F(LayerTimeline, AFailedHostReadIsNotKeptAsNothingStored) {
  auto layer = add<sketch::MSLayerGroup>(artboard, "Card");
  set(layer, "timelineType", "component");
  // Makes the host read raise, and both calls must then treat the layer as holding no kind.
  sketch::setRaiseOnCall("valueForKey:onLayer:", true);
  EXPECT_EQ(tp_timelineType(layer), std::nullopt);
  EXPECT_FALSE(tpIsInsideComponent(layer));
  sketch::setRaiseOnCall("valueForKey:onLayer:", false);
  // Once reads work again the stored component is found, so the failure was not cached as nothing
  // stored.
  EXPECT_EQ(tp_timelineType(layer), "component");
}

TEST_F(LayerTimeline, InsideAComponentIsAskedUpToThePage) {
  auto t = component();
  auto g1 = add<sketch::MSLayerGroup>(t.body, "G1");
  auto g2 = add<sketch::MSLayerGroup>(g1, "G2");
  auto leaf = add(g2, "Leaf");             // below Body, G1 and G2
  set(page, "timelineType", "component");  // a page's own values do not count
  struct Case {
    const char* name;
    LayerTimelineLayer layer;
    bool inside;
  };
  // Only the component and the layers below it count. The artboard, a sibling, the page (despite
  // its own stored kind) and null are all outside.
  for (const auto& c : {Case{"the component", t.card, true}, Case{"three groups below it", leaf, true},
                        Case{"beside it", add(t.screen, "Beside"), false}, Case{"its artboard", t.screen, false},
                        Case{"the page", page, false}, Case{"nothing", nullptr, false}})
    EXPECT_EQ(tpIsInsideComponent(c.layer), c.inside) << c.name;
}

TEST_F(LayerTimeline, RemovingTimelineDataKeepsLinksTheComponentsOwnValuesAndNestedComponents) {
  auto t = component();
  // Expected: the link survives while both transitions, the states, export settings and kind go.
  // The default state name and Card's own IDs stay. The plain layers below lose their IDs, and the
  // nested component Badge keeps its kind and, with Dot, its IDs.
  tp_removeTimelineData(t.card);
  auto actions = tp_actions(t.card);
  ASSERT_TRUE(actions);
  ASSERT_EQ(actions->size(), 1u);
  EXPECT_EQ(actions->front()->model().name(), "TDModelActionPresentScreen");
  ASSERT_EQ(get(t.card, "actions").size(), 1u);
  EXPECT_EQ(get(t.card, "actions").array().at(0)["screenId"], rt::Value("B"));
  for (const char* key : {"states", "exportSettings", "timelineType"}) EXPECT_TRUE(get(t.card, key).isNull()) << key;
  EXPECT_EQ(get(t.card, "defaultStateName"), rt::Value("Default"));
  EXPECT_EQ(ids(t.card), own(t.card, "card"));
  for (const auto& plain : {t.title, LayerTimelineLayer(t.body), t.icon, LayerTimelineLayer(t.inner), t.deep})
    EXPECT_EQ(ids(plain), none()) << plain->name();
  EXPECT_EQ(ids(t.badge), own(t.badge, "badge"));
  EXPECT_EQ(ids(t.dot), own(t.dot, "dot"));
  EXPECT_EQ(tp_timelineType(t.badge), "component");
  reads = 0;
  // The cleared kind is answered from the cache.
  EXPECT_EQ(tp_timelineType(t.card), std::nullopt);
  EXPECT_EQ(reads, 0);
}

TEST_F(LayerTimeline, RemovingAnAnimationKnownOnlyByItsTransitionsDropsTheIDsBelowIt) {
  auto t = component();
  set(t.card, "timelineType", rt::Value());  // as left by an older version
  // With no stored kind, Card is an animation only through its two transitions, yet removal still
  // clears the IDs below it.
  tp_removeTimelineData(t.card);
  EXPECT_EQ(ids(t.title), none());
  EXPECT_EQ(ids(t.card), own(t.card, "card"));
  EXPECT_EQ(tp_timelineType(t.card), std::nullopt);
  EXPECT_EQ(get(t.card, "actions").size(), 1u);
}

// A mismatch needs a stored sketch ID that equals neither the layer's object ID nor its stored
// sketchLayerID. Nothing stored is never a mismatch.
TEST_F(LayerTimeline, AStoredSketchIDMismatchesWhenItNamesNeitherTheLayerNorItsSource) {
  auto layer = add(artboard, "LayerTimelineLayer");
  struct Case {
    const char* name;
    rt::Value sketchID;
    rt::Value sourceID;
    bool mismatch;
  };
  for (const auto& c : {
           Case{"none stored", rt::Value(), rt::Value(), false},
           Case{"its own", layer->objectID(), rt::Value(), false},
           Case{"its export source's", "SOURCE", "SOURCE", false},
           Case{"another layer's", "OTHER", rt::Value(), true},
           Case{"another layer's, from an export duplicate", "OTHER", "SOURCE", true},
       }) {
    set(layer, "variableIDSketchID", c.sketchID);
    set(layer, "sketchLayerID", c.sourceID);
    EXPECT_EQ(tp_mismatchStoredVarId(layer), c.mismatch) << c.name;
  }
  set(layer, "sketchLayerID", "SOURCE");
  // tpOriginalID prefers the stored sketchLayerID and falls back to the object ID when that is
  // null.
  EXPECT_EQ(tpOriginalID(layer), "SOURCE");
  set(layer, "sketchLayerID", rt::Value());
  EXPECT_EQ(tpOriginalID(layer), layer->objectID());
}

// Each case changes a fresh component tree and runs one repair, then compares chosen layers' IDs.
// Each layer is resolved only after the change, so copies can be found.
TEST_F(LayerTimeline, RepairsKeepEachVariableIDWithTheLayerItWasIssuedFor) {
  struct Expect {
    std::function<LayerTimelineLayer(const LayerTimelineTree&)> layer;
    std::function<LayerTimelineIDs(const LayerTimelineTree&)> ids;
  };
  struct Case {
    const char* name;
    // Changes the tree as the host would, then repairs it as a caller does.
    std::function<void(LayerTimelineTree&)> act;
    std::vector<Expect> expect;
  };
  // In the host's copy of Card, placed after the original, with Title
  // duplicated right after itself: what each copied layer ends with.
  auto copied = [](const LayerTimelineTree& t) { return asGroup(t.screen->layers().back()); };
  // Follows child indexes from the copy. In copyCard's result, {0} is Title, {1} its duplicate,
  // {2} Body, {2, 1, 0} Deep under Inner, {3} Badge and {3, 0} Dot.
  auto copiedAt = [copied](std::vector<std::size_t> path) {
    return [copied, path](const LayerTimelineTree& t) {
      LayerTimelineLayer layer = copied(t);
      for (auto i : path) layer = asGroup(layer)->layers().at(i);
      return layer;
    };
  };
  auto copyCard = [](LayerTimelineTree& t) {
    auto copy = copyOf(t.card, t.screen);
    // The copy carries its sources' values, so each copied layer starts with a sketch ID naming
    // its source. Title is then duplicated to index 1, right after itself.
    copyOf(copy->layers().at(0), copy, 1);
    return copy;
  };
  // The layer must end with the given ID and its own object ID.
  auto claimed = [](std::function<LayerTimelineLayer(const LayerTimelineTree&)> at, std::string id) {
    return Expect{at, [at, id](const LayerTimelineTree& t) { return own(at(t), id); }};
  };
  auto lost = [](std::function<LayerTimelineLayer(const LayerTimelineTree&)> at) {
    return Expect{at, [](const LayerTimelineTree&) { return none(); }};
  };
  // For a layer of the original tree, which must keep its stamped pair.
  auto kept = [](LayerTimelineLayer LayerTimelineTree::*member, std::string id) {
    return Expect{[member](const LayerTimelineTree& t) { return t.*member; },
                  [member, id](const LayerTimelineTree& t) { return own(t.*member, id); }};
  };
  auto card = [](const LayerTimelineTree& t) -> LayerTimelineLayer { return t.card; };
  auto firstOfCard = [](const LayerTimelineTree& t) { return t.card->layers().at(0); };
  auto secondOfCard = [](const LayerTimelineTree& t) { return t.card->layers().at(1); };
  // A duplicate keeps the values of the layer it was made from.
  auto fromTitle = [](std::function<LayerTimelineLayer(const LayerTimelineTree&)> at) {
    return Expect{at, [](const LayerTimelineTree& t) { return own(t.title, "title"); }};
  };

  for (const auto& c : std::vector<Case>{
           {"a duplicate placed before its source, on opening the editor",
            [](LayerTimelineTree& t) {
              // With the duplicate at index 0 ahead of Title, the repair must strip the duplicate
              // and leave Title its pair. The next case places it after Title with the same
              // outcome.
              copyOf(t.title, t.card, 0);
              tp_fixInvalidVarIds(t.card);
            },
            {lost(firstOfCard), kept(&LayerTimelineTree::title, "title"), claimed(card, "card")}},
           {"a duplicate placed after its source, on export of the artboard",
            [](LayerTimelineTree& t) {
              copyOf(t.title, t.card, 1);
              tp_fixInvalidVarIds(t.screen);
            },
            {kept(&LayerTimelineTree::title, "title"), lost(secondOfCard), claimed(card, "card")}},
           {"a duplicate, on selection in the panel: left alone",
            [](LayerTimelineTree& t) {
              copyOf(t.title, t.card, 0);
              // This repair leaves a duplicate inside the original component alone, still carrying
              // Title's ID and object ID.
              tp_fixVarIdsIfComponentDuplicated(t.card);
            },
            {fromTitle(firstOfCard), kept(&LayerTimelineTree::title, "title")}},
           {"a copied component opened in the editor",
            [copyCard](LayerTimelineTree& t) { tp_fixInvalidVarIds(copyCard(t)); },
            {claimed(copiedAt({}), "card"), claimed(copiedAt({0}), "title"), lost(copiedAt({1})),
             claimed(copiedAt({2}), "body"), claimed(copiedAt({2, 1, 0}), "deep"), claimed(copiedAt({3}), "badge"),
             claimed(copiedAt({3, 0}), "dot"), claimed(card, "card"), kept(&LayerTimelineTree::title, "title")}},
           {"a copied component selected in the panel",
            [copyCard](LayerTimelineTree& t) { tp_fixVarIdsIfComponentDuplicated(copyCard(t)); },
            {claimed(copiedAt({}), "card"), claimed(copiedAt({0}), "title"), lost(copiedAt({1})),
             claimed(copiedAt({2, 0}), "icon")}},
           {"a copied component reached through the export of its artboard",
            [copyCard](LayerTimelineTree& t) {
              // Reached from the artboard, the copy's root must lose its IDs while the layers
              // below it claim theirs. Opening the copy directly instead has the root claim
              // "card".
              copyCard(t);
              tp_fixInvalidVarIds(t.screen);
            },
            {lost(copiedAt({})), claimed(copiedAt({0}), "title"), lost(copiedAt({1})),
             claimed(copiedAt({2, 1, 0}), "deep"), claimed(copiedAt({3, 0}), "dot"), claimed(card, "card"),
             kept(&LayerTimelineTree::icon, "icon")}},
           {"a component never stamped, selected in the panel",
            [](LayerTimelineTree& t) {
              set(t.card, "variableIDSketchID", rt::Value());
              set(t.icon, "variableIDSketchID", "ELSEWHERE");
              // Card has no stored sketch ID and Icon's names another layer. The repair must leave
              // Card's null and give Icon its own object ID.
              tp_fixVarIdsIfComponentDuplicated(t.card);
            },
            {Expect{card,
                    [](const LayerTimelineTree&) {
                      return LayerTimelineIDs{"card", rt::Value()};
                    }},
             kept(&LayerTimelineTree::icon, "icon"), kept(&LayerTimelineTree::title, "title")}},
       }) {
    SCOPED_TRACE(c.name);
    // A fresh tree per case, since each act changes it.
    auto t = component();
    c.act(t);
    for (const auto& e : c.expect) {
      auto layer = e.layer(t);
      ASSERT_TRUE(layer);
      EXPECT_EQ(ids(layer), e.ids(t)) << layer->name();
    }
  }
}

TEST_F(LayerTimeline, RepairsReachTheLayersOfSymbolMastersThroughTheirInstances) {
  // A symbol master on the page, outside the artboard, whose layers the component reaches only
  // through instances.
  auto button = add<sketch::MSSymbolMaster>(page, "Button", {2000, 0, 100, 40});
  auto label = add(button, "Label");
  auto self = add<sketch::MSSymbolInstance>(button, "Self");  // a master holding an instance of itself
  // The master now contains an instance of itself, so a repair walking through instances has to
  // stop.
  self->setSymbolID(button->symbolID());
  auto place = [&](const LayerTimelineGroup& parent) {
    auto instance = add<sketch::MSSymbolInstance>(parent, "Button");
    instance->setSymbolID(button->symbolID());
  };
  struct Case {
    const char* name;
    bool copied;
    LayerTimelineIDs label;
  };
  for (const auto& c : {Case{"inside an intact component", false, none()},
                        Case{"inside a copied component", true, own(label, "label")}}) {
    SCOPED_TRACE(c.name);
    auto t = component();
    // The instance inside Body is the component's only path to Label.
    place(t.body);
    set(label, "variableID", "label");
    set(label, "variableIDSketchID", "ELSEWHERE");  // issued for a layer the master was made from
    LayerTimelineGroup opened = t.card;
    if (c.copied) opened = copyOf(t.card, t.screen);
    tp_fixInvalidVarIds(opened);
    // With Label's foreign sketch ID, the intact component's repair clears both its values, while
    // the copy's repair has Label claim "label" for itself.
    EXPECT_EQ(ids(label), c.label);
  }
}

TEST_F(LayerTimeline, ClaimingAfterACopyTakesEachIDOnceAmongSiblings) {
  // Restored holds Unnamed, First, Repeat and Other, all marked with one foreign sketch ID. The
  // IDs repeat so that one sibling takes x and a later one cannot.
  auto restored = add<sketch::MSLayerGroup>(artboard, "Restored");
  auto unnamed = add<sketch::MSLayerGroup>(restored, "Unnamed");
  auto belowUnnamed = add(unnamed, "BelowUnnamed");
  auto first = add<sketch::MSLayerGroup>(restored, "First");
  auto belowFirst = add(first, "BelowFirst");
  auto repeat = add<sketch::MSLayerGroup>(restored, "Repeat");
  auto belowRepeat = add(repeat, "BelowRepeat");
  auto other = add(restored, "Other");
  set(belowUnnamed, "variableID", "x");
  set(first, "variableID", "x");
  set(belowFirst, "variableID", "x");  // a new call below: its own set of IDs
  set(repeat, "variableID", "x");
  set(belowRepeat, "variableID", "y");
  set(other, "variableID", "z");
  for (const auto& layer : {LayerTimelineLayer(unnamed), belowUnnamed, LayerTimelineLayer(first), belowFirst,
                            LayerTimelineLayer(repeat), belowRepeat, other})
    set(layer, "variableIDSketchID", "MASTER");

  // Expected: Unnamed, having no ID, stays as it is along with BelowUnnamed. First claims x, and
  // BelowFirst claims x again at its own level. Repeat's later x keeps MASTER, and so does its
  // child. Other claims z.
  tp_enableComponentVarNamesAfterCopy(restored);

  EXPECT_EQ(ids(unnamed), (LayerTimelineIDs{rt::Value(), "MASTER"}));
  EXPECT_EQ(ids(belowUnnamed), (LayerTimelineIDs{"x", "MASTER"}));
  EXPECT_EQ(ids(first), own(first, "x"));
  EXPECT_EQ(ids(belowFirst), own(belowFirst, "x"));
  EXPECT_EQ(ids(repeat), (LayerTimelineIDs{"x", "MASTER"}));
  EXPECT_EQ(ids(belowRepeat), (LayerTimelineIDs{"y", "MASTER"}));
  EXPECT_EQ(ids(other), own(other, "z"));
  // Restored itself is not given a sketch ID.
  EXPECT_TRUE(get(restored, "variableIDSketchID").isNull());
}

}  // namespace
}  // namespace zelto::test
