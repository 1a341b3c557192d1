/*
 * Tests for responsive breakpoints: an artboard's "enabledBreakpoints" list and width pick the
 * breakpoint in force, and each layer's "breakpoints" dictionary maps width strings to field
 * overrides that resolve field by field over the layer's base properties. The fixture builds a
 * fresh artboard of a given width for each case, optionally with an enabled list, and reads raw
 * stored values back through TPHostAccess, so assertions see exactly what was written rather than
 * the resolved value. The tests cover lookup, the has-breakpoints flag, storing and pruning
 * overrides, removal, caching of host reads, and deciding when constraints already account for a
 * frame.
 */
#include "plugin/layout/layer_breakpoints.h"

#include <algorithm>

#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/layer_properties.h"
#include "plugin/model/view_constraints.h"
#include "tests/plugin/host/stored_values_fixture.h"
#include "tests/plugin/layout/layout_fixture.h"

namespace zelto::test {
namespace {

using V = rt::Value;

// The stored "frameAsArray" form is ordered x, y, width, height, the same order the tests compare
// against gfx::Rect.
V frameArray(double x, double y, double w, double h) { return V::arrayOf({x, y, w, h}); }

// In the frame-derivation tests this is the set that counts as computing the width.
std::shared_ptr<Set> pinnedLeftAndRight() { return setOf({{&Set::left}, {&Set::right}}); }

// Pinned on one side only, so it computes nothing of the size.
std::shared_ptr<Set> pinnedLeft() { return setOf({{&Set::left}}); }

class LayerBreakpointsTest : public StoredValuesTest {
 protected:
  // A new artboard of `width` with these widths enabled (null: none).
  std::shared_ptr<sketch::MSArtboardGroup> screenOf(double width, const V& enabled = V()) {
    auto screen = artboardOfWidth(width);
    // Writes the list only when one is given; a null argument leaves the property unset, giving an
    // artboard without breakpoints.
    if (!enabled.isNull()) TPHostAccess::setZeltoModelProperty("enabledBreakpoints", enabled, screen);
    return screen;
  }
  // A layer at (10, 20, 30, 40) on such an artboard.
  std::shared_ptr<sketch::MSLayer> layerOn(double width, const V& enabled = V()) {
    // Each call makes a new artboard, so cases in a loop never share stored state.
    return add(screenOf(width, enabled), "Layer", {10, 20, 30, 40});
  }
  static V stored(const std::shared_ptr<sketch::MSLayer>& layer, const char* key) {
    // Reads the stored property directly, without breakpoint resolution, so a test sees the base
    // value or the raw overrides dictionary.
    return TPHostAccess::getZeltoModelProperty(key, layer);
  }
};

// Listed largest first, the order the code keeps, so comparisons with the stored list hold after a
// write.
const V kBoth = V::arrayOf({"1024", "768"});
const V k768 = V::arrayOf({"768"});

// The breakpoint in force is the largest enabled width not above the artboard's width: at 1023
// with 1024 and 768 enabled, 1024 is too wide and 768 applies; below every width, 0.
TEST_F(LayerBreakpointsTest, EffectiveBreakpointOfAnArtboard) {
  struct Case {
    const char* name;
    double width;
    V enabled;
    int expected;
  };
  for (const auto& c : {
           Case{"as wide as the largest", 1024, kBoth, 1024},
           Case{"one point narrower", 1023, kBoth, 768},
           Case{"as wide as the smallest", 768, kBoth, 768},
           Case{"narrower than every width", 767, kBoth, 0},
           Case{"only the default layout enabled", 2000, V::arrayOf({"0"}), 0},
           Case{"the default layout among others", 700, V::arrayOf({"768", "0"}), 0},
           Case{"an entry that is no number counts as 0", 700, V::arrayOf({"768", "wide"}), 0},
           Case{"nothing enabled", 2000, V(), 0},
       }) {
    SCOPED_TRACE(c.name);
    auto screen = screenOf(c.width, c.enabled);
    // A layer two levels down answers the same as the artboard, so the lookup climbs to the
    // enclosing artboard.
    auto deep = add(add<sketch::MSLayerGroup>(screen, "Group"), "Deep");
    EXPECT_EQ(tp_screenEffectiveBreakpoint(screen), c.expected);
    EXPECT_EQ(tp_screenEffectiveBreakpoint(deep), c.expected);
  }
  auto screen = screenOf(1024, kBoth);
  // A list holding only "0" still sets the flag, even though the breakpoint in force stays 0.
  EXPECT_TRUE(tp_screenHasBreakpoints(screenOf(10, V::arrayOf({"0"}))));
  // The flag off: the default layout, whatever is enabled.
  setTp_screenHasBreakpoints(screen, false);
  EXPECT_FALSE(tp_screenHasBreakpoints(screen));
  EXPECT_EQ(tp_screenEffectiveBreakpoint(screen), 0);
  // A layer directly on the page, and a null layer, have no artboard to read and get 0.
  EXPECT_EQ(tp_screenEffectiveBreakpoint(add(page, "On the page")), 0);
  EXPECT_EQ(tp_screenEffectiveBreakpoint(nullptr), 0);
}

TEST_F(LayerBreakpointsTest, TheHasBreakpointsFlagFollowsTheStoredList) {
  auto screen = screenOf(800);
  auto layer = add(screen, "Layer");
  EXPECT_FALSE(tp_screenHasBreakpoints(screen));
  EXPECT_FALSE(tp_screenHasBreakpoints(layer));

  // Restoring this snapshot of userInfo later stands in for undo.
  rt::Value before = screen->userInfo();
  tp_screenAddBreakpoint(screen, 768);
  EXPECT_TRUE(tp_screenHasBreakpoints(layer));
  EXPECT_EQ(tp_screenEffectiveBreakpoint(layer), 768);

  // Undone: the list is gone, and so are the breakpoints.
  screen->setUserInfo(before);
  // With the list restored away, the flag and the breakpoint in force both follow the stored data,
  // so nothing stale survives.
  EXPECT_FALSE(tp_screenHasBreakpoints(screen));
  EXPECT_EQ(tp_screenEffectiveBreakpoint(layer), 0);

  // Another writer enables a width.
  TPHostAccess::setZeltoModelProperty("enabledBreakpoints", k768, screen);
  // A write of the list by another writer is enough to turn the flag on.
  EXPECT_TRUE(tp_screenHasBreakpoints(screen));
  // Set off, it stays off until the stored list changes.
  setTp_screenHasBreakpoints(screen, false);
  EXPECT_FALSE(tp_screenHasBreakpoints(screen));
  // Writing a non-empty list turns the flag back on; writing an empty one turns it off.
  setTp_screenEnabledBreakpoints(screen, kBoth);
  EXPECT_TRUE(tp_screenHasBreakpoints(screen));
  setTp_screenEnabledBreakpoints(screen, V::arrayOf({}));
  EXPECT_FALSE(tp_screenHasBreakpoints(screen));

  // The flag is only stored on artboards, so setting it on a child changes nothing, and a
  // page-level layer never reports breakpoints.
  setTp_screenHasBreakpoints(layer, true);  // not an artboard: nothing
  EXPECT_FALSE(tp_screenHasBreakpoints(screen));
  EXPECT_FALSE(tp_screenHasBreakpoints(add(page, "On the page")));
}

TEST_F(LayerBreakpointsTest, EnabledListsAreKeptLargestFirst) {
  auto screen = screenOf(800);
  setTp_screenEnabledBreakpoints(screen, V::arrayOf({"320", "1024", "768"}));
  // Entries are reordered by numeric value, largest first.
  EXPECT_EQ(stored(screen, "enabledBreakpoints"), V::arrayOf({"1024", "768", "320"}));
  tp_screenAddBreakpoint(screen, 900);
  // Adding a width that is already present stores it once, so the list gains only one 900.
  tp_screenAddBreakpoint(screen, 900);
  EXPECT_EQ(stored(screen, "enabledBreakpoints"), V::arrayOf({"1024", "900", "768", "320"}));
  // A child layer reads its artboard's list.
  EXPECT_EQ(tp_screenEnabledBreakpoints(add(screen, "Layer")), stored(screen, "enabledBreakpoints"));
  // At 800 the effective breakpoint is 768: it and the smaller ones count.
  EXPECT_EQ(tp_effectiveBreakpoints(screen), (std::vector<std::string>{"768", "320"}));

  auto group = add<sketch::MSLayerGroup>(page, "Group");
  // A group on the page is not an artboard: both adding and setting leave nothing stored.
  tp_screenAddBreakpoint(group, 768);
  setTp_screenEnabledBreakpoints(group, k768);
  EXPECT_TRUE(stored(group, "enabledBreakpoints").isNull());
  EXPECT_TRUE(tp_screenEnabledBreakpoints(group).isNull());
}

TEST_F(LayerBreakpointsTest, SortedWidthsFollowTheStoredOverrides) {
  auto layer = layerOn(800, k768);
  // The list is built from widths at which the layer holds overrides, so it is empty before any
  // override.
  EXPECT_TRUE(tp_viewEnabledBreakpointsSorted(layer).empty());
  tp_setProperty(layer, "hidden", 1);
  // On an 800-wide artboard with 768 enabled, a property write lands under 768.
  EXPECT_EQ(tp_viewEnabledBreakpointsSorted(layer), std::vector<int>{768});

  rt::Value before = layer->userInfo();
  V more = tp_viewBreakpoints(layer);
  more.set("1200", V::dictOf({{"hidden", 0}}));
  more.set("320", V::dictOf({{"hidden", 0}}));
  // The sorted list follows the stored overrides even when they were written without going through
  // the kept list.
  setTp_viewBreakpoints(layer, more);  // another writer, the kept list untouched
  EXPECT_EQ(tp_viewEnabledBreakpointsSorted(layer), (std::vector<int>{1200, 768, 320}));
  layer->setUserInfo(before);  // undone
  // After the snapshot is restored the list drops back to 768; updating it explicitly gives the
  // same answer.
  EXPECT_EQ(tp_viewEnabledBreakpointsSorted(layer), std::vector<int>{768});
  EXPECT_EQ(tp_viewUpdateEnabledBreakpointsSorted(layer), std::vector<int>{768});
  setTp_viewBreakpoints(layer, V());
  // Writing null removes the key rather than storing an empty dictionary.
  EXPECT_TRUE(stored(layer, "breakpoints").isNull());
  EXPECT_TRUE(tp_viewEnabledBreakpointsSorted(layer).empty());
  // A null layer gives an empty list.
  EXPECT_TRUE(tp_viewEnabledBreakpointsSorted(nullptr).empty());
}

TEST_F(LayerBreakpointsTest, ValuesResolveFieldByFieldFromTheWidestOverrideThatFits) {
  // Overrides at 1200 and 768 on an artboard 1000 wide: 768 applies, each
  // field it lacks falls back to the base.
  auto layer = layerOn(1000, kBoth);
  auto baseSet = pinnedLeft();
  TPHostAccess::setZeltoModelProperty("frameAsArray", frameArray(0, 0, 100, 100), layer);
  TPHostAccess::setZeltoModelProperty("hidden", 0, layer);
  TPHostAccess::setZeltoModelProperty("constraints", baseSet->toDictionary(), layer);
  setTp_viewBreakpoints(layer, V::dictOf({
                                   {"1200", V::dictOf({{"frameAsArray", frameArray(1, 1, 1, 1)}, {"hidden", 1}})},
                                   {"768", V::dictOf({{"frameAsArray", frameArray(7, 6, 8, 0.1)}})},
                               }));
  // The 0.1 height is compared as a float because frames are read as floats.
  EXPECT_EQ(tp_viewFrame(layer), (gfx::Rect{7, 6, 8, static_cast<float>(0.1)}));  // read as floats
  EXPECT_EQ(tp_viewHidden(layer), V(0));
  ASSERT_TRUE(tp_constraintsIfExist(layer));
  // The 768 entry has no constraints, so the base set is returned.
  EXPECT_TRUE(tp_constraintsIfExist(layer)->isEqual(*baseSet));

  // Wider than 1200: that entry first, then 768's and the base.
  layer->parentGroup()->setWidth(1300);
  EXPECT_EQ(tp_viewFrame(layer), (gfx::Rect{1, 1, 1, 1}));
  EXPECT_EQ(tp_viewHidden(layer), V(1));
}

TEST_F(LayerBreakpointsTest, TheValueInForceAndTheWidthItComesFrom) {
  // On an artboard 1000 wide: frames at 1024 and 768, "hidden" only at 1024.
  auto layer = layerOn(1000, kBoth);
  // Three distinct frames, so each case shows which source supplied the value.
  const V base = frameArray(0, 0, 1, 1), at768 = frameArray(7, 6, 8, 1), at1024 = frameArray(1, 0, 2, 4);
  TPHostAccess::setZeltoModelProperty("frameAsArray", base, layer);
  TPHostAccess::setZeltoModelProperty("hidden", 0, layer);
  setTp_viewBreakpoints(layer, V::dictOf({{"1024", V::dictOf({{"frameAsArray", at1024}, {"hidden", 1}})},
                                          {"768", V::dictOf({{"frameAsArray", at768}})}}));
  struct Case {
    const char* name;
    const char* key;
    // An explicit ceiling replaces the artboard width when choosing which overrides count.
    std::optional<float> ceiling;  // none: the artboard's width
    // The width of the override that supplied the value; none means the base supplied it or
    // nothing did.
    std::optional<int> width;
    V value;
  };
  for (const auto& c : {
           // 1000 wide: 1024 is too wide, and 768 holds a frame.
           Case{"at the artboard's width", "frameAsArray", std::nullopt, 768, at768},
           Case{"held only wider than the artboard: the base", "hidden", std::nullopt, std::nullopt, V(0)},
           Case{"at 1024", "hidden", 1024.0f, 1024, V(1)},
           Case{"below 1024: what it inherits", "frameAsArray", 1023.0f, 768, at768},
           Case{"below every override", "frameAsArray", 767.0f, std::nullopt, base},
           Case{"held nowhere", "constraints", std::nullopt, std::nullopt, V()},
       }) {
    SCOPED_TRACE(c.name);
    // The value in force and the width it came from, checked against the lookup that returns only
    // the width.
    BreakpointValue found = tpBreakpointValue(layer, c.key, c.ceiling);
    EXPECT_EQ(found.width, c.width);
    EXPECT_EQ(found.value, c.value);
    EXPECT_EQ(tpOverrideWidthInForce(layer, c.key, c.ceiling), c.width);
  }
  // An entry the caller cannot use passes on what is in force below it.
  EXPECT_EQ(tpOverrideWidthInForce(layer, "frameAsArray", 2000.0f, [](int width) { return width != 1024; }), 768);
  // Without an artboard only the base counts.
  auto loose = add(page, "On the page");
  setTp_viewBreakpoints(loose, V::dictOf({{"768", V::dictOf({{"hidden", 1}})}}));
  // On the page there is no artboard width, so only the base counts; given a ceiling of 2000, the
  // 768 entry applies.
  EXPECT_EQ(tpBreakpointValue(loose, "hidden").width, std::nullopt);
  EXPECT_EQ(tpBreakpointValue(loose, "hidden", 2000.0f).width, 768);
}

TEST_F(LayerBreakpointsTest, TheBreakpointInForceIsAnsweredWithoutReadingTheHostAgain) {
  auto layer = layerOn(800, kBoth);
  auto set = pinnedLeft();
  // On an 800-wide artboard with both widths enabled, this write goes to the 768 entry.
  setTp_constraints(layer, set);  // stored at 768
  int reads = 0;
  auto hook = sketch::MSPluginCommand::staticClass().hookSelector(
      "valueForKey:onLayer:", rt::HookPosition::After, [&](rt::HookInfo&) { ++reads; });
  auto ask = [&] {
    EXPECT_EQ(tp_screenEffectiveBreakpoint(layer), 768);
    EXPECT_TRUE(tp_screenHasBreakpoints(layer));
    EXPECT_EQ(tp_viewEnabledBreakpointsSorted(layer), std::vector<int>{768});
    EXPECT_EQ(tpOverrideWidthInForce(layer, "constraints"), 768);
    EXPECT_EQ(tp_getProperty(layer, "constraints"), set->toDictionary());
    ConstraintsLookup found = tp_constraintsIfExistAndIsCurrentBp(layer);
    EXPECT_EQ(found.constraints, set);
    EXPECT_TRUE(found.isCurrentBreakpoint);
  };
  ask();
  reads = 0;
  // A second pass over the same queries must be answered from cached state.
  ask();
  EXPECT_EQ(reads, 0) << "nothing stored changed";

  // Another writer: each mirror of the written layer reads it once.
  TPHostAccess::setZeltoModelProperty("variableID", "hero", layer);
  reads = 0;
  ask();
  ask();
  // One read refreshes the overrides and one the constraint sets, and the second pass is cached
  // again.
  EXPECT_EQ(reads, 2) << "the overrides and the constraint sets";
  // Removing the hook stops the lambda, which holds `reads` by reference, from running after this
  // test ends.
  rt::Class::removeHook(hook);
}

TEST_F(LayerBreakpointsTest, AFrameIsFourNumbersOrNone) {
  struct Case {
    const char* name;
    V stored;
    std::optional<gfx::Rect> expected;
  };
  for (const auto& c : {
           // Only an array of exactly four numbers reads as a frame; any other count, a string
           // element, or a non-array gives none.
           Case{"four numbers", V::arrayOf({1, 2.5, 3, 4}), gfx::Rect{1, 2.5, 3, 4}},
           Case{"three", V::arrayOf({1, 2, 3}), std::nullopt},
           Case{"five", V::arrayOf({1, 2, 3, 4, 5}), std::nullopt},
           Case{"a string among them", V::arrayOf({1, 2, "3", 4}), std::nullopt},
           Case{"not an array", V("0 0 10 10"), std::nullopt},
           Case{"nothing", V(), std::nullopt},
       }) {
    SCOPED_TRACE(c.name);
    auto layer = layerOn(800);
    TPHostAccess::setZeltoModelProperty("frameAsArray", c.stored, layer);
    EXPECT_EQ(tp_viewFrame(layer), c.expected);
  }
}

TEST_F(LayerBreakpointsTest, FramesAndVisibilityAreStoredForTheBreakpointOrTheBase) {
  auto layer = layerOn(800, k768);
  // The third argument true writes the base property; without it, the write goes under the
  // breakpoint in force, 768.
  setTp_viewFrame(layer, gfx::Rect{1, 2, 3, 4}, true);
  EXPECT_EQ(stored(layer, "frameAsArray"), frameArray(1, 2, 3, 4));
  setTp_viewFrame(layer, gfx::Rect{5, 6, 7, 8});
  EXPECT_EQ(tp_viewBreakpoints(layer)["768"]["frameAsArray"], frameArray(5, 6, 7, 8));
  EXPECT_EQ(tp_viewFrame(layer), (gfx::Rect{5, 6, 7, 8}));
  setTp_viewFrame(layer, std::nullopt);
  // Clearing the last override empties the 768 entry, so it reads as null and the frame falls back
  // to the base.
  EXPECT_TRUE(tp_viewBreakpoints(layer)["768"].isNull());
  EXPECT_EQ(tp_viewFrame(layer), (gfx::Rect{1, 2, 3, 4}));

  // Visibility follows the same rule as frames: the flag true targets the base, otherwise the
  // breakpoint in force.
  setTp_viewHidden(layer, false, true);
  EXPECT_EQ(stored(layer, "hidden"), V(false));
  setTp_viewHidden(layer, true);
  EXPECT_EQ(tp_viewBreakpoints(layer)["768"]["hidden"], V(true));
  EXPECT_EQ(tp_viewHidden(layer), V(true));
}

TEST_F(LayerBreakpointsTest, AnOverrideEqualToWhatALowerWidthGivesIsNotStored) {
  struct Case {
    const char* name;
    V breakpoints;  // before the write
    int width;
    const char* field;
    V value;
    // Whether tp_addBreakpoint stored the value.
    bool answer;
    V expected;  // "breakpoints" after
  };
  const V baseFrame = frameArray(10, 20, 30, 40);
  const V other = frameArray(0, 0, 5, 5);
  for (const auto& c : {
           // A value is compared with what the next lower width gives, a lower override if one
           // holds the field, otherwise the base.
           Case{"equal to the base", V(), 768, "frameAsArray", baseFrame, false, V::dictOf()},
           Case{"equal to the base beside another field", V::dictOf({{"768", V::dictOf({{"hidden", 1}})}}), 768,
                "frameAsArray", baseFrame, false, V::dictOf({{"768", V::dictOf({{"hidden", 1}})}})},
           Case{"different from the base", V(), 768, "frameAsArray", other, true,
                V::dictOf({{"768", V::dictOf({{"frameAsArray", other}})}})},
           Case{"equal to the next lower override", V::dictOf({{"768", V::dictOf({{"frameAsArray", other}})}}), 1024,
                "frameAsArray", other, false, V::dictOf({{"768", V::dictOf({{"frameAsArray", other}})}})},
           Case{"equal to the base but not to the lower override",
                V::dictOf({{"768", V::dictOf({{"frameAsArray", other}})}}), 1024, "frameAsArray", baseFrame, true,
                V::dictOf({{"768", V::dictOf({{"frameAsArray", other}})}, {"1024", V::dictOf({{"frameAsArray", baseFrame}})}})},
           Case{"a higher override is not revisited", V::dictOf({{"1024", V::dictOf({{"frameAsArray", other}})}}), 768,
                "frameAsArray", other, true,
                V::dictOf({{"1024", V::dictOf({{"frameAsArray", other}})}, {"768", V::dictOf({{"frameAsArray", other}})}})},
           Case{"a boolean equal to a stored number", V(), 768, "hidden", V(false), false, V::dictOf()},
           Case{"the last field removed", V::dictOf({{"768", V::dictOf({{"hidden", 1}})}}), 768, "hidden", V(), false,
                V::dictOf()},
           Case{"a field without a base value", V(), 768, "constraints", V::dictOf({{"a", 1}}), true,
                V::dictOf({{"768", V::dictOf({{"constraints", V::dictOf({{"a", 1}})}})}})},
       }) {
    SCOPED_TRACE(c.name);
    // 1100 wide, so both 1024 and 768 are below the width and can hold writes.
    auto layer = layerOn(1100, kBoth);
    TPHostAccess::setZeltoModelProperty("frameAsArray", baseFrame, layer);
    TPHostAccess::setZeltoModelProperty("hidden", 0, layer);
    if (!c.breakpoints.isNull()) setTp_viewBreakpoints(layer, c.breakpoints);
    EXPECT_EQ(tp_addBreakpoint(layer, c.width, c.field, c.value), c.answer);
    EXPECT_EQ(stored(layer, "breakpoints"), c.expected);
    std::vector<int> widths;
    // The expected sorted widths are the keys of the expected dictionary, largest first.
    for (const auto& [key, entry] : c.expected.dict()) widths.push_back(std::stoi(key));
    std::sort(widths.rbegin(), widths.rend());
    EXPECT_EQ(tp_viewEnabledBreakpointsSorted(layer), widths);
  }
}

TEST_F(LayerBreakpointsTest, RemovingABreakpoint) {
  auto screen = screenOf(1100, kBoth);
  auto group = add<sketch::MSLayerGroup>(screen, "Group");
  auto deep = add(group, "Deep");
  const V entry = V::dictOf({{"hidden", 1}});
  for (const auto& layer : {std::shared_ptr<sketch::MSLayer>(screen), std::shared_ptr<sketch::MSLayer>(group), deep})
    setTp_viewBreakpoints(layer, V::dictOf({{"768", entry}, {"1024", entry}}));
  // Overwrites deep's list so it holds only 768, which tells its later removal apart from the
  // group's.
  setTp_viewBreakpoints(deep, V::dictOf({{"768", entry}}));

  // Without recursion only the artboard's list and its own overrides lose 768; descendants keep
  // theirs.
  tp_removeBreakpoint(screen, 768, false);
  EXPECT_EQ(stored(screen, "enabledBreakpoints"), V::arrayOf({"1024"}));
  EXPECT_TRUE(tp_screenHasBreakpoints(screen));
  EXPECT_EQ(stored(screen, "breakpoints"), V::dictOf({{"1024", entry}}));
  EXPECT_EQ(tp_viewEnabledBreakpointsSorted(screen), std::vector<int>{1024});
  EXPECT_EQ(stored(deep, "breakpoints"), V::dictOf({{"768", entry}}));  // not recursive

  // Recursive removal reaches descendants.
  tp_removeBreakpoint(screen, 768, true);
  EXPECT_EQ(stored(group, "breakpoints"), V::dictOf({{"1024", entry}}));
  // Here the emptied dictionary is removed altogether, unlike the empty dictionary
  // tp_addBreakpoint leaves.
  EXPECT_TRUE(stored(deep, "breakpoints").isNull());  // its last entry: removed altogether
  EXPECT_TRUE(tp_viewEnabledBreakpointsSorted(deep).empty());

  tp_removeBreakpoint(screen, 1024, true);
  // Removing the last width leaves an empty list, turns the flag off and removes the artboard's
  // and group's overrides.
  EXPECT_EQ(stored(screen, "enabledBreakpoints"), V::arrayOf({}));
  EXPECT_FALSE(tp_screenHasBreakpoints(screen));
  EXPECT_TRUE(stored(screen, "breakpoints").isNull());
  EXPECT_TRUE(stored(group, "breakpoints").isNull());
}

TEST_F(LayerBreakpointsTest, ABreakpointIsRemovedWhenNoLayerHoldsDataForIt) {
  auto screen = screenOf(1100, kBoth);
  auto deep = add(add<sketch::MSLayerGroup>(add<sketch::MSLayerGroup>(screen, "A"), "B"), "Deep");
  // Deep holds data at 768 and only an empty entry at 1024.
  setTp_viewBreakpoints(deep, V::dictOf({{"768", V::dictOf({{"hidden", 1}})}, {"1024", V::dictOf()}}));

  EXPECT_TRUE(tp_viewHasDataForBreakpointRecursive(screen, "768"));
  EXPECT_FALSE(tp_viewHasDataForBreakpointRecursive(screen, "1024"));  // an empty entry holds nothing
  // The search covers the whole subtree, so deep's entry keeps 768 enabled; 1024 has no data, so
  // it is removed and true returned.
  EXPECT_FALSE(tp_screenRemoveBreakpointIfEmpty(screen, 768));
  EXPECT_EQ(stored(screen, "enabledBreakpoints"), kBoth);
  EXPECT_TRUE(tp_screenRemoveBreakpointIfEmpty(screen, 1024));
  EXPECT_EQ(stored(screen, "enabledBreakpoints"), k768);
  EXPECT_TRUE(tp_screenHasBreakpoints(screen));
}

TEST_F(LayerBreakpointsTest, StoringTheFrameWhenRequired) {
  const V base = frameArray(0, 0, 30, 40);
  struct Case {
    const char* name;
    double artboardWidth;
    V enabled;
    V baseFrame;
    V breakpoints;
    V expectedBase;
    V expectedBreakpoints;
  };
  // The layer's frame is (10, 20, 30, 40).
  for (const auto& c : {
           // On first write at a breakpoint, with no base stored, the current frame becomes the
           // base.
           Case{"met first at a breakpoint: becomes the base frame", 800, k768, V(), V(), frameArray(10, 20, 30, 40), V()},
           Case{"moved at a breakpoint", 800, k768, base, V(), base,
                V::dictOf({{"768", V::dictOf({{"frameAsArray", frameArray(10, 20, 30, 40)}})}})},
           Case{"back to the base frame at a breakpoint", 800, k768, frameArray(10, 20, 30, 40),
                V::dictOf({{"768", V::dictOf({{"frameAsArray", base}, {"hidden", 1}})}}), frameArray(10, 20, 30, 40),
                V::dictOf({{"768", V::dictOf({{"hidden", 1}})}})},
           Case{"moved at the default layout", 700, k768, base, V(), frameArray(10, 20, 30, 40), V()},
           Case{"never stored, at the default layout", 700, k768, V(), V(), V(), V()},
           Case{"an artboard without breakpoints", 800, V(), base, V(), base, V()},
       }) {
    SCOPED_TRACE(c.name);
    auto layer = layerOn(c.artboardWidth, c.enabled);
    if (!c.baseFrame.isNull()) TPHostAccess::setZeltoModelProperty("frameAsArray", c.baseFrame, layer);
    if (!c.breakpoints.isNull()) setTp_viewBreakpoints(layer, c.breakpoints);
    tp_viewStoreFrameIfRequired(layer);
    EXPECT_EQ(stored(layer, "frameAsArray"), c.expectedBase);
    V breakpoints = stored(layer, "breakpoints");
    // An empty dictionary is read as nothing, so cases that write no overrides compare against
    // null.
    EXPECT_EQ(breakpoints.size() ? breakpoints : V(), c.expectedBreakpoints);
  }
  auto screen = screenOf(800, k768);
  // The artboard itself never has its frame stored.
  tp_viewStoreFrameIfRequired(screen);
  EXPECT_TRUE(stored(screen, "frameAsArray").isNull());
}

TEST_F(LayerBreakpointsTest, StoringConstraintsAtABreakpointFirstTakesTheBaseFrame) {
  auto layer = layerOn(800, k768);
  auto set = pinnedLeft();
  // Constraints stored at 768 make the current frame the base first, so later resolution has a
  // base to fall back to.
  setTp_constraints(layer, set);
  EXPECT_EQ(stored(layer, "frameAsArray"), frameArray(10, 20, 30, 40));
  EXPECT_EQ(tp_viewBreakpoints(layer), V::dictOf({{"768", V::dictOf({{"constraints", set->toDictionary()}})}}));

  // At the base layout nothing else is stored.
  auto plain = layerOn(700, k768);
  setTp_constraints(plain, set);
  EXPECT_TRUE(stored(plain, "frameAsArray").isNull());
  EXPECT_EQ(stored(plain, "constraints"), set->toDictionary());
}

TEST_F(LayerBreakpointsTest, AFrameIsDerivedWhereTheConstraintsComputeIt) {
  // The layer's base frame is (10, 20, 30, 40); its width changes at 768.
  struct Case {
    const char* name;
    std::vector<int> setsAt;  // widths with a stored constraint set, 0 the base
    int setOfLeftAndRightAt;  // the one computing the width; -1: none
    V lowerOverride;          // a frame stored at 320
    gfx::Rect frame;
    bool derived;
  };
  for (const auto& c : {
           // A left-and-right set at 768 or below lets a width change count as derived; a height
           // change does not.
           Case{"width computed at the breakpoint", {768}, 768, V(), {10, 20, 99, 40}, true},
           Case{"width computed at a lower width", {320}, 320, V(), {10, 20, 99, 40}, true},
           Case{"height not computed", {768}, 768, V(), {10, 20, 99, 41}, false},
           Case{"origin computed too", {768}, 768, V(), {0, 0, 99, 40}, true},
           Case{"only a base set: whole rectangles", {0}, 0, V(), {10, 20, 99, 40}, false},
           Case{"only a base set, the frame unchanged", {0}, 0, V(), {10, 20, 30, 40}, true},
           Case{"a set that computes nothing of the size", {768}, -1, V(), {10, 20, 99, 40}, false},
           Case{"the lower override is compared", {}, -1, frameArray(10, 20, 99, 40), {10, 20, 99, 40}, true},
           Case{"not the base when a lower override exists", {}, -1, frameArray(1, 1, 1, 1), {10, 20, 30, 40}, false},
       }) {
    SCOPED_TRACE(c.name);
    auto layer = layerOn(800, V::arrayOf({"768", "320"}));
    TPHostAccess::setZeltoModelProperty("frameAsArray", frameArray(10, 20, 30, 40), layer);
    V breakpoints = V::dictOf();
    for (int width : c.setsAt) {
      V set = (width == c.setOfLeftAndRightAt ? pinnedLeftAndRight() : pinnedLeft())->toDictionary();
      if (width == 0)
        TPHostAccess::setZeltoModelProperty("constraints", set, layer);
      else
        breakpoints.slot(std::to_string(width)).set("constraints", set);
    }
    if (!c.lowerOverride.isNull()) breakpoints.slot("320").set("frameAsArray", c.lowerOverride);
    setTp_viewBreakpoints(layer, breakpoints);
    tp_constraintsIfExist(layer);  // the cache is built by reading
    layer->setFrame(c.frame);
    EXPECT_EQ(tp_viewIsFrameDerivedForBreakpoint(layer, 768), c.derived);
    // The default layout, 0, is never derived.
    EXPECT_FALSE(tp_viewIsFrameDerivedForBreakpoint(layer, 0));
  }
}

TEST_F(LayerBreakpointsTest, ADerivedFrameRemovesItsOverride) {
  for (bool computesWidth : {true, false}) {
    SCOPED_TRACE(computesWidth ? "a set computing the width" : "only a base set");
    auto layer = layerOn(800, k768);
    TPHostAccess::setZeltoModelProperty("frameAsArray", frameArray(10, 20, 30, 40), layer);
    if (computesWidth)
      setTp_viewBreakpoints(layer, V::dictOf({{"768", V::dictOf({{"constraints", pinnedLeftAndRight()->toDictionary()}})}}));
    else
      TPHostAccess::setZeltoModelProperty("constraints", pinnedLeftAndRight()->toDictionary(), layer);
    tp_constraintsIfExist(layer);
    layer->setWidth(99);
    tp_viewStoreFrameIfRequired(layer);
    // A set computing the width at 768 leaves no frame override; with only a base set, the new
    // width is stored at 768.
    EXPECT_EQ(tp_viewBreakpoints(layer)["768"].contains("frameAsArray"), !computesWidth);
  }
}

TEST_F(LayerBreakpointsTest, StoringVisibilityWhenRequired) {
  struct Case {
    const char* name;
    double artboardWidth;
    V enabled;
    V baseHidden;
    V expectedBase;
    V expectedAt768;
  };
  for (const auto& c : {
           // At a breakpoint with a base value the change is stored at 768; without one it becomes
           // the base.
           Case{"at a breakpoint with a base value", 800, k768, V(0), V(0), V(1)},
           Case{"at a breakpoint without one: the base", 800, k768, V(), V(1), V()},
           Case{"at the default layout with a base value", 700, k768, V(0), V(1), V()},
           Case{"at the default layout without one: nothing", 700, k768, V(), V(), V()},
           Case{"without breakpoints: nothing", 800, V(), V(0), V(0), V()},
       }) {
    SCOPED_TRACE(c.name);
    auto layer = layerOn(c.artboardWidth, c.enabled);
    if (!c.baseHidden.isNull()) TPHostAccess::setZeltoModelProperty("hidden", c.baseHidden, layer);
    layer->setIsVisible(false);
    tp_viewStoreHiddenIfRequired(layer);
    EXPECT_EQ(stored(layer, "hidden"), c.expectedBase);
    EXPECT_EQ(tp_viewBreakpoints(layer)["768"]["hidden"], c.expectedAt768);
  }
  // Visible again at the breakpoint: equal to the base, so pruned.
  auto layer = layerOn(800, k768);
  TPHostAccess::setZeltoModelProperty("hidden", 0, layer);
  // The stored 1 at 768 is what visibility is compared against when the layer is shown again.
  tp_viewStoreBpPropertyIfRequired(layer, "hidden", 1);
  layer->setIsVisible(true);
  tp_viewStoreHiddenIfRequired(layer);
  // Visible again, hidden matches the base 0 and the entry is pruned, leaving an empty dictionary.
  EXPECT_EQ(stored(layer, "breakpoints"), V::dictOf());
}

}  // namespace
}  // namespace zelto::test
