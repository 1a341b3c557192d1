/*
 * Tests how prototype links and related marks are stored on layers and read back. It covers action
 * records and their order, the single-link rule, the home and overlay marks, anchor targets and
 * entrance animations, the host's own flow links, and the walk that collects every artboard a
 * screen links to. The `LayerLinks` fixture builds the site described below from scratch on each
 * call. `link` replaces a layer's link, and the small helpers turn artboards and actions into
 * sorted names or class names so cases can compare plain string lists. Raw stored values are read
 * through `TPHostAccess`, alongside the decoded views the helpers under test return.
 */
#include "plugin/host/layer_links.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/sketch/export_host.h"
#include "plugin/layout/layer_properties.h"
#include "plugin/layout/linked_artboards.h"
#include "plugin/layout/same_page_artboards.h"
#include "plugin/model/action.h"
#include "plugin/model/animation_web.h"
#include "tests/plugin/host/stored_values_fixture.h"

namespace zelto::test {
namespace {

using LayerLinksLayer = std::shared_ptr<sketch::MSLayer>;
using LayerLinksArtboard = std::shared_ptr<sketch::MSArtboardGroup>;
using LayerLinksNames = std::vector<std::string>;

// A stored script-animation record. It is not a link, so it should survive link replacement while
// links are removed around it.
const rt::Value kLayerLinksTransition =
    rt::Value::dictOf({{"model_class", "TDModelActionScriptAnimation"}, {"name", "Open card"}});

// A site as a designer leaves it. Page "Site": Home (Button, Menu holding
// an instance of Nav, Footer holding another Nav), Pricing, About, Desktop
// and Tablet (one same-page group), Orphan. Page "Other": Elsewhere. Page
// "Symbols": master Nav holding Logo. Nothing is linked yet.
struct LayerLinksSite {
  LayerLinksArtboard home, pricing, about, desktop, tablet, orphan, elsewhere;
  std::shared_ptr<sketch::MSSymbolMaster> nav;
  LayerLinksLayer button, logo;
  std::shared_ptr<sketch::MSLayerGroup> menu, footer;
  // Two instances of the same master, so any walk meets Nav (and Logo) twice from Home.
  std::shared_ptr<sketch::MSSymbolInstance> menuNav, footerNav;
};

class LayerLinks : public StoredValuesTest {
 protected:
  // Empties the fixture page first, so each case starts with only the site.
  LayerLinksSite site() {
    LayerLinksSite s;
    page->setName("Site");
    for (const auto& layer : LayerList(page->layers())) layer->removeFromParent();
    s.home = add<sketch::MSArtboardGroup>(page, "Home", {0, 0, 375, 667});
    s.pricing = add<sketch::MSArtboardGroup>(page, "Pricing", {400, 0, 375, 667});
    s.about = add<sketch::MSArtboardGroup>(page, "About", {800, 0, 375, 667});
    s.desktop = add<sketch::MSArtboardGroup>(page, "Desktop", {1200, 0, 1024, 667});
    s.tablet = add<sketch::MSArtboardGroup>(page, "Tablet", {2300, 0, 768, 667});
    s.orphan = add<sketch::MSArtboardGroup>(page, "Orphan", {3100, 0, 375, 667});
    // Puts Desktop and Tablet in one same-page group. Walking either one then reaches the other.
    tp_screenAddSimilarArtboard(s.desktop, s.tablet);

    // Elsewhere lives on a second page, used to tell page-bound lookups from ones that search
    // every page.
    s.elsewhere = add<sketch::MSArtboardGroup>(document->documentData()->addPage("Other"), "Elsewhere");
    auto symbols = document->documentData()->addPage("Symbols");
    s.nav = add<sketch::MSSymbolMaster>(symbols, "Nav", {0, 0, 375, 60});
    s.logo = add(s.nav, "Logo");

    s.button = add(s.home, "Button");
    s.menu = add<sketch::MSLayerGroup>(s.home, "Menu");
    s.footer = add<sketch::MSLayerGroup>(s.home, "Footer");
    s.menuNav = instanceOf(s.nav, s.menu);
    s.footerNav = instanceOf(s.nav, s.footer);
    return s;
  }

  // Adds an instance named after the master and points it at the master through the symbol ID.
  template <class Parent>
  std::shared_ptr<sketch::MSSymbolInstance> instanceOf(const std::shared_ptr<sketch::MSSymbolMaster>& master,
                                                       const Parent& parent) {
    auto instance = add<sketch::MSSymbolInstance>(parent, master->name());
    instance->setSymbolID(master->symbolID());
    return instance;
  }

  // Clears the layer's existing link actions before adding, so a layer ends up holding a single
  // link.
  static void link(const LayerLinksLayer& layer, const ModelPtr& action) {
    tp_removeTransitionActions(layer);
    tp_addAction(layer, action);
  }

  // Sorted, so cases can compare against fixed lists whatever order a walk returns.
  static LayerLinksNames names(const std::vector<LayerLinksArtboard>& artboards) {
    LayerLinksNames out;
    for (const auto& artboard : artboards) out.push_back(artboard->name());
    std::sort(out.begin(), out.end());
    return out;
  }
  static LayerLinksNames classesOf(const std::vector<ModelPtr>& actions) {
    LayerLinksNames out;
    for (const auto& action : actions) out.push_back(action->model().name());
    return out;
  }
  // Reads the `model_class` of each raw stored record, without decoding. Gives an empty list when
  // nothing or a non-array is stored.
  static LayerLinksNames storedClasses(const LayerLinksLayer& layer) {
    LayerLinksNames out;
    rt::Value stored = TPHostAccess::getZeltoModelProperty("actions", layer);
    if (stored.isArray())
      for (const auto& action : stored.array()) out.push_back(action["model_class"].string());
    return out;
  }
  static rt::Value stored(const LayerLinksLayer& layer, const std::string& key) {
    return TPHostAccess::getZeltoModelProperty(key, layer);
  }
};

// Each kind of link as the writers make it, stored and read back.
TEST_F(LayerLinks, EveryLinkKindIsStoredInItsRecordShape) {
  // Only the listed fields are checked. Fields every new record shares are left out.
  struct Case {
    const char* name;
    std::function<ModelPtr()> make;
    rt::Value fields;  // the stored fields that differ from a new record's
  };
  const std::vector<Case> cases = {
      {"canvas link", [] { return tpScreenLink("B", 2); },
       rt::Value::dictOf({{"screenId", "B"}, {"presentationType", 2}, {"trigger", 4}, {"isOverlay", false}})},
      {"canvas overlay link", [] { return tpScreenLink("B", 2, true); },
       rt::Value::dictOf({{"screenId", "B"}, {"presentationType", 2}, {"trigger", 4}, {"isOverlay", true}})},
      {"Flow section link", [] { return tpScreenLink("B", 1); },
       rt::Value::dictOf({{"screenId", "B"}, {"presentationType", 1}, {"trigger", 4}, {"isOverlay", false}})},
      {"anchor", [] { return tpAnchorLink("T"); },
       rt::Value::dictOf({{"screenId", ""}, {"anchorTargetId", "T"}, {"presentationType", 2}, {"trigger", 4}})},
      {"URL in this tab", [] { return tpURLLink("x", false); },
       rt::Value::dictOf({{"screenId", ""}, {"customURL", "x"}, {"presentationType", 2}, {"trigger", 4}})},
      {"URL in a new tab", [] { return tpURLLink("https://x.test", true); },
       rt::Value::dictOf({{"customURL", "https://x.test"}, {"customURLOpenIn", "_blank"}, {"presentationType", 2}})},
      {"back", [] { return tpBackLink(false); }, rt::Value::dictOf({{"trigger", 4}, {"isOverlay", false}, {"type", 0}})},
      {"dismiss overlay", [] { return tpBackLink(true); }, rt::Value::dictOf({{"trigger", 4}, {"isOverlay", true}})},
  };
  for (const auto& c : cases) {
    auto layer = add(artboard, c.name);
    tp_addAction(layer, c.make());
    rt::Value actions = stored(layer, "actions");
    ASSERT_EQ(actions.size(), 1u) << c.name;
    for (const auto& [key, value] : c.fields.dict()) EXPECT_EQ(actions.at(0)[key], value) << c.name << " " << key;
    // `customURLOpenIn` appears only for a URL that opens in a new tab.
    if (!c.fields.contains("customURLOpenIn")) EXPECT_FALSE(actions.at(0).contains("customURLOpenIn")) << c.name;
    ASSERT_TRUE(tp_actions(layer)) << c.name;
    // Decoding the stored record and encoding it again gives the same dictionary.
    EXPECT_EQ(tp_actions(layer)->front()->toDictionary(), actions.at(0)) << c.name;
  }
}

TEST_F(LayerLinks, ALayerKeepsOneLinkAfterItsOtherActions) {
  struct Case {
    const char* name;
    rt::Value before;
    std::function<ModelPtr()> added;
    LayerLinksNames after;
  };
  const auto screenLink = tpScreenLink("B", 2)->toDictionary();
  const auto submit = TDModel::create<TDModelSubmitAction>()->toDictionary();
  // Earlier link-type actions, including a submit action, are removed. Other actions stay in
  // order, and the new one is appended last.
  const std::vector<Case> cases = {
      {"no actions", rt::Value(), [] { return tpScreenLink("B", 2); }, {"TDModelActionPresentScreen"}},
      {"a transition and a link", rt::Value::arrayOf({screenLink, kLayerLinksTransition}),
       [] { return tpScreenLink("C", 2); }, {"TDModelActionScriptAnimation", "TDModelActionPresentScreen"}},
      {"a submit button given a link", rt::Value::arrayOf({submit}), [] { return tpBackLink(false); },
       {"TDModelActionDismissScreen"}},
      {"a linked layer made a submit button", rt::Value::arrayOf({kLayerLinksTransition, screenLink}),
       [] { return TDModel::create<TDModelSubmitAction>(); },
       {"TDModelActionScriptAnimation", "TDModelSubmitAction"}},
      {"entries that do not decode", rt::Value::arrayOf({rt::Value::dictOf({{"model_class", "NoSuchAction"}}), 5,
                                                         kLayerLinksTransition}),
       [] { return tpURLLink("https://x.test", false); }, {"TDModelActionScriptAnimation", "TDModelActionPresentScreen"}},
  };
  for (const auto& c : cases) {
    auto layer = add(artboard, c.name);
    // A null `before` means the property is never written.
    if (!c.before.isNull()) TPHostAccess::setZeltoModelProperty("actions", c.before, layer);
    link(layer, c.added());
    EXPECT_EQ(storedClasses(layer), c.after) << c.name;
    ASSERT_TRUE(tp_actions(layer)) << c.name;
    EXPECT_EQ(classesOf(*tp_actions(layer)), c.after) << c.name;
  }
}

TEST_F(LayerLinks, ActionsAreReadInOrderWithoutWhatDoesNotDecode) {
  auto layer = add(artboard, "Button");
  // With nothing stored, both readers give nullopt rather than an empty list.
  EXPECT_EQ(tp_actions(layer), std::nullopt);
  EXPECT_EQ(tp_actionsOfClass(layer, TDModelActionPresentScreen::modelClass()), std::nullopt);
  EXPECT_TRUE(tp_presentAndDismissActions(layer).empty());
  tp_removeTransitionActions(layer);
  // Removing from a layer with no actions does not write an empty property.
  EXPECT_TRUE(stored(layer, "actions").isNull()) << "nothing to remove, nothing written";

  TPHostAccess::setZeltoModelProperty(
      "actions",
      rt::Value::arrayOf({rt::Value::dictOf({{"model_class", "NoSuchAction"}}), "text", kLayerLinksTransition,
                          tpBackLink(true)->toDictionary(), TDModel::create<TDModelSubmitAction>()->toDictionary()}),
      layer);
  ASSERT_TRUE(tp_actions(layer));
  // The unknown class and the string are skipped, and the rest keep their stored order.
  EXPECT_EQ(classesOf(*tp_actions(layer)),
            (LayerLinksNames{"TDModelActionScriptAnimation", "TDModelActionDismissScreen", "TDModelSubmitAction"}));
  EXPECT_EQ(classesOf(*tp_actionsOfClass(layer, TDModelActionDismissScreen::modelClass())),
            LayerLinksNames{"TDModelActionDismissScreen"});
  // When actions exist but none match the class, the result is an empty list rather than nullopt.
  EXPECT_TRUE(tp_actionsOfClass(layer, TDModelActionPresentScreen::modelClass())->empty());
  // Only the dismiss action counts here: neither the animation nor the submit action does.
  EXPECT_EQ(classesOf(tp_presentAndDismissActions(layer)), LayerLinksNames{"TDModelActionDismissScreen"});

  setTp_actions(layer, {});
  // Setting an empty list removes the key from the model properties entirely.
  EXPECT_FALSE(TPHostAccess::valueForKey(kModelPropertiesKey, layer).contains("actions"));
  EXPECT_FALSE(tp_actions(layer) && !tp_actions(layer)->empty());
}

TEST_F(LayerLinks, ADirectWriteOfTheActionsIsReadAtOnce) {
  auto layer = add<sketch::MSLayerGroup>(artboard, "Card");
  tp_addAction(layer, tpScreenLink("B", 2));
  ASSERT_EQ(classesOf(*tp_actions(layer)), LayerLinksNames{"TDModelActionPresentScreen"});
  // The interactions editor saves a component's actions this way.
  tp_setProperty(layer, "actions", rt::Value::arrayOf({kLayerLinksTransition, kLayerLinksTransition}));
  EXPECT_EQ(classesOf(*tp_actions(layer)),
            (LayerLinksNames{"TDModelActionScriptAnimation", "TDModelActionScriptAnimation"}));
  // The new action is appended to the freshly written list, not to the list read before.
  tp_addAction(layer, tpBackLink(false));
  EXPECT_EQ(storedClasses(layer), (LayerLinksNames{"TDModelActionScriptAnimation", "TDModelActionScriptAnimation",
                                                   "TDModelActionDismissScreen"}))
      << "a writer builds on the newer list";
}

TEST_F(LayerLinks, TheHomeIsTheFirstMarkedArtboardInPageOrder) {
  auto s = site();
  // No artboard is marked, so there is no home.
  EXPECT_EQ(tp_pageHome(page), nullptr);
  setTp_isAppRoot(s.home, false);
  // Unmarking stores false rather than removing the key, and false still means not a home.
  EXPECT_EQ(stored(s.home, "isAppRoot"), rt::Value(false)) << "NO is written, not removed";
  EXPECT_FALSE(tp_isAppRoot(s.home));
  EXPECT_EQ(tp_pageHome(page), nullptr);
  setTp_isAppRoot(s.about, true);
  setTp_isAppRoot(s.pricing, true);
  // Pricing (x 400) comes before About (x 800) in page order. It wins even though About was marked
  // first.
  EXPECT_EQ(tp_pageHome(page), s.pricing);
  EXPECT_EQ(tp_pageHome(nullptr), nullptr);
}

TEST_F(LayerLinks, AnOverlayIsAnArtboardCarryingItsOwnID) {
  auto s = site();
  setTp_isOverlay(s.pricing, true);
  // The mark is a plain value holding the artboard's own object ID, not a model property.
  EXPECT_EQ(TPHostAccess::valueForKey("isOverlay", s.pricing), rt::Value(s.pricing->objectID()));
  EXPECT_FALSE(stored(s.pricing, "isOverlay").isString()) << "a direct value, not a property";
  // A copy carries the same stored value but has its own ID, so it is not an overlay.
  auto copy = std::static_pointer_cast<sketch::MSArtboardGroup>(s.pricing->copy());
  page->addLayer(copy);
  struct Case {
    const char* name;
    LayerLinksLayer artboard;
    bool overlay;
  };
  setTp_isOverlay(s.about, true);
  setTp_isOverlay(s.about, false);
  // Orphan is given Home's ID, which must not count as its own mark.
  TPHostAccess::setValue(s.home->objectID(), "isOverlay", s.orphan);
  for (const auto& c : std::vector<Case>{{"marked", s.pricing, true},
                                         {"a copy of a marked one", copy, false},
                                         {"unmarked", s.about, false},
                                         {"another's id", s.orphan, false},
                                         {"never marked", s.home, false},
                                         {"none", nullptr, false}})
    EXPECT_EQ(tp_isOverlay(c.artboard), c.overlay) << c.name;
  // Unmarking writes an empty string.
  EXPECT_EQ(TPHostAccess::valueForKey("isOverlay", s.about), rt::Value(""));
}

TEST_F(LayerLinks, AnchorTargetsAndEntranceAnimationsAreStoredOnTheLayer) {
  auto s = site();
  // Marking stores the flag and sets `modelID` to the layer's object ID.
  tp_makeAnchorTarget(s.button);
  EXPECT_EQ(stored(s.button, "isAnchorTarget"), rt::Value(true));
  EXPECT_EQ(stored(s.button, "modelID"), rt::Value(s.button->objectID()));
  setTp_isAnchorTarget(s.button, false);
  EXPECT_EQ(stored(s.button, "isAnchorTarget"), rt::Value(false));

  // No animation is stored yet, so null is returned.
  EXPECT_EQ(tp_enterAnimation(s.button), nullptr);
  auto animation = TDModel::create<TDModelAnimationWeb>();
  animation->duration = 0.4f;
  animation->fromCSS = "opacity: 0";
  setTp_enterAnimation(s.button, animation);
  auto read = tp_enterAnimation(s.button);
  ASSERT_TRUE(read);
  // The stored animation decodes to the same dictionary it was written from.
  EXPECT_EQ(read->toDictionary(), animation->toDictionary());
  setTp_enterAnimation(s.button, nullptr);
  // Setting null removes the `enterAnimation` key.
  EXPECT_FALSE(TPHostAccess::valueForKey(kModelPropertiesKey, s.button).contains("enterAnimation"));
}

TEST_F(LayerLinks, TheHostsOwnLinkLeadsToAnArtboardOnAnyPageOrBack) {
  auto s = site();
  struct Case {
    const char* name;
    std::optional<sketch::Flow> flow;
    LayerLinksArtboard artboard;
    bool back;
  };
  // A host link resolves to an artboard on any page. A back link sets only the back flag. An
  // unknown ID, or the ID of a non-artboard layer, gives null.
  const std::vector<Case> cases = {
      {"no link", std::nullopt, nullptr, false},
      {"to an artboard", sketch::Flow{s.pricing->objectID(), false}, s.pricing, false},
      {"to another page", sketch::Flow{s.elsewhere->objectID(), false}, s.elsewhere, false},
      {"back", sketch::Flow{"", true}, nullptr, true},
      {"to a deleted artboard", sketch::Flow{"gone", false}, nullptr, false},
      {"to a layer", sketch::Flow{s.logo->objectID(), false}, nullptr, false},
  };
  for (const auto& c : cases) {
    sketch::setFlow(*s.button, c.flow);
    EXPECT_EQ(tp_sketchLinkedArtboard(s.button), c.artboard) << c.name;
    EXPECT_EQ(tp_sketchLinkedBack(s.button), c.back) << c.name;
  }

  // When the host's flow call raises, both readers fall back to null and false. Each logs one
  // error line naming its own method.
  sketch::setRaiseOnCall("flow", true);
  EXPECT_EQ(tp_sketchLinkedArtboard(s.button), nullptr);
  EXPECT_FALSE(tp_sketchLinkedBack(s.button));
  sketch::setRaiseOnCall("flow", false);
  const auto lines = logLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("-[NSObject(MSLayerZelto) tp_sketchLinkedArtboard] [Line "), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("-[NSObject(MSLayerZelto) tp_sketchLinkedBack] [Line "), std::string::npos) << lines[1];
}

TEST_F(LayerLinks, TheWalkFindsEachLinkedArtboardOnce) {
  struct Case {
    const char* name;
    std::function<void(const LayerLinksSite&)> arrange;
    // Selects which site artboard the walk starts from.
    LayerLinksArtboard LayerLinksSite::*from;
    LayerLinksNames linked;
  };
  const std::vector<Case> cases = {
      {"nothing linked", [](const LayerLinksSite&) {}, &LayerLinksSite::home, {}},
      {"only anchor and URL links", [](const LayerLinksSite& s) {
         link(s.button, tpAnchorLink(s.logo->objectID()));
         link(s.menu, tpURLLink("https://x.test", true));
       }, &LayerLinksSite::desktop, {"Tablet"}},
      {"anchor and URL links on a grouped artboard", [](const LayerLinksSite& s) {
         link(s.desktop, tpURLLink("https://x.test", false));
       }, &LayerLinksSite::desktop, {"Tablet"}},
      {"a deleted target and one on another page", [](const LayerLinksSite& s) {
         link(s.button, tpScreenLink("gone", 2));
         link(s.menu, tpScreenLink(s.elsewhere->objectID(), 1));
       }, &LayerLinksSite::home, {}},
      {"a host link to another page", [](const LayerLinksSite& s) {
         sketch::setFlow(*s.button, sketch::Flow{s.elsewhere->objectID(), false});
       }, &LayerLinksSite::home, {"Elsewhere"}},
      {"a host back link", [](const LayerLinksSite& s) { sketch::setFlow(*s.button, sketch::Flow{"", true}); },
       &LayerLinksSite::home, {}},
      {"a symbol used twice", [](const LayerLinksSite& s) { link(s.logo, tpScreenLink(s.about->objectID(), 2)); },
       &LayerLinksSite::home, {"About"}},
      {"one target through two layers and a host link", [](const LayerLinksSite& s) {
         link(s.button, tpScreenLink(s.pricing->objectID(), 2));
         link(s.menu, tpScreenLink(s.pricing->objectID(), 1, true));
         sketch::setFlow(*s.footer, sketch::Flow{s.pricing->objectID(), false});
       }, &LayerLinksSite::home, {"Pricing"}},
      {"a same-page artboard also linked", [](const LayerLinksSite& s) {
         link(s.desktop, tpScreenLink(s.tablet->objectID(), 2));
       }, &LayerLinksSite::desktop, {"Tablet"}},
      {"a submit action's screens", [](const LayerLinksSite& s) {
         auto submit = TDModel::create<TDModelSubmitAction>();
         submit->successScreenID = s.about->objectID();
         submit->failureScreenID = s.orphan->objectID();
         link(s.button, submit);
       }, &LayerLinksSite::home, {"About", "Orphan"}},
      {"a linked artboard's own group is not added", [](const LayerLinksSite& s) {
         link(s.button, tpScreenLink(s.desktop->objectID(), 2));
       }, &LayerLinksSite::home, {"Desktop"}},
      {"links of an artboard and of its layers", [](const LayerLinksSite& s) {
         link(s.home, tpScreenLink(s.orphan->objectID(), 2));
         link(s.button, tpBackLink(false));
         sketch::setFlow(*s.logo, sketch::Flow{s.pricing->objectID(), false});
       }, &LayerLinksSite::home, {"Orphan", "Pricing"}},
  };
  for (const auto& c : cases) {
    // A fresh site per case, so links from earlier cases do not remain.
    auto s = site();
    c.arrange(s);
    EXPECT_EQ(names(tp_linkedArtboards(s.*c.from)), c.linked) << c.name;
  }
}

// Walking each master once per call answers what walking it again for
// every instance would: the same artboards, repeats aside.
TEST_F(LayerLinks, WalkingAMasterOncePerCallFindsWhatEveryInstanceFinds) {
  auto s = site();
  // Card is a second master, with a link to Orphan on its layer More.
  auto card = add<sketch::MSSymbolMaster>(s.nav->parentPage(), "Card");
  link(add(card, "More"), tpScreenLink(s.orphan->objectID(), 2));
  instanceOf(card, s.nav);  // a master nested in a master
  instanceOf(card, s.home);
  link(s.logo, tpScreenLink(s.about->objectID(), 2));
  sketch::setFlow(*s.nav, sketch::Flow{s.pricing->objectID(), false});

  // A reference walk that enters the master at every instance and counts every artboard it meets.
  std::multiset<std::string> everyInstance;
  std::function<void(const LayerLinksLayer&)> walk = [&](const LayerLinksLayer& layer) {
    // As in the walk under test, screen IDs match only artboards on this page.
    if (auto actions = tp_actions(layer))
      for (const auto& action : *actions)
        if (auto screens = std::static_pointer_cast<TDModelAction>(action)->linkedScreenIDs())
          for (const auto& id : *screens)
            for (const auto& artboard : page->artboards())
              if (artboard->objectID() == id) everyInstance.insert(artboard->name());
    if (auto target = tp_sketchLinkedArtboard(layer)) everyInstance.insert(target->name());
    if (auto group = std::dynamic_pointer_cast<sketch::MSLayerGroup>(layer))
      for (const auto& sublayer : group->layers()) walk(sublayer);
    if (auto instance = std::dynamic_pointer_cast<sketch::MSSymbolInstance>(layer)) walk(instance->symbolMaster());
  };
  walk(s.home);
  // Card is met three times: through Nav's instance in Menu, through Nav's instance in Footer, and
  // through Home's own instance.
  EXPECT_EQ(everyInstance.count("Orphan"), 3u) << "Card is met three times";

  // One walk object, built from this page's artboards and shared across the call, so each master
  // is entered once.
  LinkedArtboardsWalk once(page->artboards());
  std::vector<LayerLinksArtboard> found;
  tp_collectLinkedArtboards(s.home, found, once);
  // Each artboard is found once: About, Orphan and Pricing.
  EXPECT_EQ(found.size(), 3u) << "each master walked once";
  const std::set<std::string> distinct(everyInstance.begin(), everyInstance.end());
  EXPECT_EQ(names(found), LayerLinksNames(distinct.begin(), distinct.end()));
  EXPECT_EQ(names(tp_linkedArtboards(s.home)), (LayerLinksNames{"About", "Orphan", "Pricing"}));
}

TEST_F(LayerLinks, AMasterHoldingItsOwnInstanceIsWalkedOnce) {
  auto s = site();
  // Nav now holds an instance of itself. The walk must still end and list About only once.
  instanceOf(s.nav, s.nav);
  link(s.logo, tpScreenLink(s.about->objectID(), 2));
  EXPECT_EQ(names(tp_linkedArtboards(s.home)), LayerLinksNames{"About"});
}

}  // namespace
}  // namespace zelto::test
