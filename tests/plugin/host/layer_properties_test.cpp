/*
 * Checks how a layer's values depend on the width of its artboard. The artboard's enabled widths
 * pick one effective breakpoint. Reads fall from the layer's per-width entries down to its base
 * values, and writes land in that breakpoint's entry or in the base. Each case builds a fresh
 * artboard, and results are read both through the breakpoint accessors and through the raw model
 * properties, which shows the stored key each call touches.
 */
#include "plugin/entry/tp_sketch.h"
#include "plugin/layout/layer_breakpoints.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/layer_properties.h"
#include "plugin/model/view_constraints.h"
#include "tests/plugin/host/stored_values_fixture.h"

namespace zelto::test {
namespace {

// Relies on StoredValuesTest for artboardOfWidth, add, page, artboard and the recorded writes used
// below.
class LayerPropertiesTest : public StoredValuesTest {
 protected:
  // A layer on a new artboard of `width` with breakpoints 1024 and 768
  // enabled, holding these per-width entries and base values.
  std::shared_ptr<sketch::MSLayer> layerWith(double width, const rt::Value& breakpoints, const rt::Value& base) {
    auto screen = artboardOfWidth(width);
    // Enabled widths are stored on the artboard, not the layer, so the layer reaches them only
    // through the artboard it is added to.
    TPSketch::setZeltoModelProperty("enabledBreakpoints", rt::Value::arrayOf({"1024", "768"}), screen);
    auto layer = add(screen, "Layer");
    // Base values go straight into the layer's model properties. The breakpoints key stays unset
    // when null, so that case checks a layer with no entries at all.
    for (const auto& [key, value] : base.dict()) TPSketch::setZeltoModelProperty(key, value, layer);
    if (!breakpoints.isNull()) TPSketch::setZeltoModelProperty("breakpoints", breakpoints, layer);
    return layer;
  }
};

TEST_F(LayerPropertiesTest, TheAffectedFieldsInOrder) {
  // Compared as a vector, so the order of the fields is part of what is checked.
  EXPECT_EQ(tp_breakpointAffectedFields(), (std::vector<std::string>{"frameAsArray", "hidden", "constraints"}));
}

TEST_F(LayerPropertiesTest, EffectiveBreakpointIsTheFirstEnabledWidthNotWiderThanTheArtboard) {
  struct Case {
    double width;
    rt::Value enabled;
    int expected;
  };
  rt::Value two = rt::Value::arrayOf({"1024", "768"});
  // Traced: width 1023 with 1024 and 768 enabled skips 1024 as wider and gives 768. Width 767 fits
  // neither and gives 0, as do a lone "0", no enabled list and an empty list.
  for (const auto& c : {Case{1024, two, 1024}, Case{1023, two, 768}, Case{768, two, 768}, Case{767, two, 0},
                        Case{2000, rt::Value::arrayOf({"0"}), 0}, Case{2000, rt::Value(), 0},
                        Case{2000, rt::Value::arrayOf({}), 0}}) {
    auto screen = artboardOfWidth(c.width);
    if (!c.enabled.isNull()) TPSketch::setZeltoModelProperty("enabledBreakpoints", c.enabled, screen);
    auto inner = add<sketch::MSLayerGroup>(screen, "Group");
    // Deep sits two levels below the artboard, so a nested layer must resolve through its artboard
    // too.
    auto deep = add(inner, "Deep");
    EXPECT_EQ(tp_screenEffectiveBreakpoint(screen), c.expected) << c.width << " " << c.enabled;
    EXPECT_EQ(tp_screenEffectiveBreakpoint(deep), c.expected) << c.width << " " << c.enabled;
  }
  // A layer on the page itself has no artboard, and like a null layer it yields 0.
  auto outside = add(page, "On the page");
  EXPECT_EQ(tp_screenEffectiveBreakpoint(outside), 0);
  EXPECT_EQ(tp_screenEffectiveBreakpoint(nullptr), 0);
}

TEST_F(LayerPropertiesTest, ReadsCascadeFromTheWidestEntryThatFitsDownToTheBase) {
  rt::Value hiddenAtBoth = rt::Value::dictOf({{"1024", rt::Value::dictOf({{"hidden", "at 1024"}})},
                                              {"768", rt::Value::dictOf({{"hidden", "at 768"}})}});
  rt::Value noHiddenAt768 = rt::Value::dictOf({{"1024", rt::Value::dictOf({{"hidden", "at 1024"}})},
                                               {"768", rt::Value::dictOf({{"frameAsArray", "frame at 768"}})}});
  rt::Value base = rt::Value::dictOf({{"hidden", "base"}, {"variableID", "base"}});
  struct Case {
    double width;
    rt::Value breakpoints;
    const char* key;
    rt::Value expected;
  };
  // At width 800 the breakpoint in force is 768, so the 1024 entry never applies. At 1024, a key
  // missing from the 1024 entry is read from the 768 entry. Below 768, every read comes from the
  // base. The last case shows that a 768 entry for variableID, which is not an affected field, is
  // passed over for the base.
  for (const auto& c : {
           Case{800, hiddenAtBoth, "hidden", "at 768"},
           Case{800, noHiddenAt768, "hidden", "base"},  // never the entry of 1024
           Case{800, noHiddenAt768, "frameAsArray", "frame at 768"},
           Case{1024, hiddenAtBoth, "hidden", "at 1024"},
           Case{1024, noHiddenAt768, "frameAsArray", "frame at 768"},
           Case{768, hiddenAtBoth, "hidden", "at 768"},
           Case{767, hiddenAtBoth, "hidden", "base"},
           Case{800, rt::Value::dictOf(), "hidden", "base"},
           Case{800, rt::Value(), "hidden", "base"},
           Case{800, rt::Value::dictOf({{"768", rt::Value::dictOf({{"variableID", "at 768"}})}}), "variableID", "base"},
       }) {
    auto layer = layerWith(c.width, c.breakpoints, base);
    EXPECT_EQ(tp_getProperty(layer, c.key), c.expected) << c.width << " " << c.key << " " << c.breakpoints;
  }
}

TEST_F(LayerPropertiesTest, WritesAtABreakpointChangeOnlyThatEntry) {
  rt::Value at1024 = rt::Value::dictOf({{"hidden", 1}});
  // Width 800 makes 768 the breakpoint in force, while the layer so far holds only a 1024 entry
  // and a base hidden of 0.
  auto layer = layerWith(800, rt::Value::dictOf({{"1024", at1024}}), rt::Value::dictOf({{"hidden", 0}}));

  EXPECT_TRUE(tp_setProperty(layer, "hidden", 1));
  EXPECT_EQ(tp_viewBreakpoints(layer),
            rt::Value::dictOf({{"1024", at1024}, {"768", rt::Value::dictOf({{"hidden", 1}})}}));
  // Follows the entries: both widths here, and only 1024 once the 768 entry is dropped.
  EXPECT_EQ(tp_viewEnabledBreakpointsSorted(layer), (std::vector<int>{1024, 768}));
  EXPECT_EQ(tp_getProperty(layer, "hidden"), rt::Value(1));
  // The base value stays 0 even though the read above answers 1.
  EXPECT_EQ(TPSketch::getZeltoModelProperty("hidden", layer), rt::Value(0));

  // A property with one value per layer goes to the base even at a breakpoint.
  EXPECT_TRUE(tp_setProperty(layer, "variableID", "hero"));
  EXPECT_EQ(TPSketch::getZeltoModelProperty("variableID", layer), rt::Value("hero"));

  // Removing the entry's last value drops the entry.
  EXPECT_FALSE(tp_setProperty(layer, "hidden", rt::Value()));
  // Clearing the only value in the 768 entry returns false here, unlike the writes that stored a
  // value.
  EXPECT_EQ(tp_viewBreakpoints(layer), rt::Value::dictOf({{"1024", at1024}}));
  EXPECT_EQ(tp_viewEnabledBreakpointsSorted(layer), std::vector<int>{1024});
  // With no 768 entry left, the read falls back to the base 0 and not to the 1024 entry.
  EXPECT_EQ(tp_getProperty(layer, "hidden"), rt::Value(0));
}

TEST_F(LayerPropertiesTest, AnArtboardKeepsItsOwnValuesForItsBreakpoint) {
  auto screen = artboardOfWidth(800);
  TPSketch::setZeltoModelProperty("enabledBreakpoints", rt::Value::arrayOf({"768"}), screen);
  rt::Value frame = rt::Value::arrayOf({0.0, 1000.0, 800.0, 600.0});
  EXPECT_TRUE(tp_setProperty(screen, "frameAsArray", frame));
  EXPECT_EQ(tp_getProperty(screen, "frameAsArray"), frame);
  // The frame went into the artboard's own 768 entry, so its base frame stays unset.
  EXPECT_TRUE(TPSketch::getZeltoModelProperty("frameAsArray", screen).isNull());
}

TEST_F(LayerPropertiesTest, WritesWithoutAnEffectiveBreakpointChangeTheBase) {
  // Width 700 is below both enabled widths, so the effective breakpoint is 0 and writes go to the
  // base without creating an entry.
  auto layer = layerWith(700, rt::Value(), rt::Value::dictOf({{"hidden", 0}}));
  EXPECT_TRUE(tp_setProperty(layer, "hidden", 1));
  EXPECT_EQ(TPSketch::getZeltoModelProperty("hidden", layer), rt::Value(1));
  EXPECT_TRUE(tp_viewBreakpoints(layer).isNull());
  // Writing null removes the base value and still returns true.
  EXPECT_TRUE(tp_setProperty(layer, "hidden", rt::Value()));
  EXPECT_TRUE(TPSketch::getZeltoModelProperty("hidden", layer).isNull());
}

TEST_F(LayerPropertiesTest, ConstraintsAreReadForTheBreakpointInForce) {
  auto base = TDModel::create<TDModelViewConstraints>();
  base->left->enabled = true;
  auto at768 = TDModel::create<TDModelViewConstraints>();
  at768->right->enabled = true;
  // The base constraints enable left and the 768 entry enables right. At width 800 the entry is
  // the one read.
  auto layer = layerWith(800, rt::Value::dictOf({{"768", rt::Value::dictOf({{"constraints", at768->toDictionary()}})}}),
                         rt::Value::dictOf({{"constraints", base->toDictionary()}}));
  auto constraints = tp_constraintsIfExist(layer);
  ASSERT_TRUE(constraints);
  EXPECT_TRUE(constraints->isEqual(*at768));

  auto plain = add(artboard, "Plain");
  // Clears recorded writes so the check below sees only writes made by the two constraint reads.
  writes.clear();
  EXPECT_FALSE(tp_constraintsIfExist(plain));
  ASSERT_TRUE(tp_constraints(plain));
  // A layer without stored constraints still gets an empty object from the plain accessor, and
  // nothing is written for it.
  EXPECT_TRUE(tp_constraints(plain)->isEmpty());
  EXPECT_TRUE(writes.empty());
  // With an unknown model class stored, the optional accessor still returns nothing.
  TPSketch::setZeltoModelProperty("constraints", rt::Value::dictOf({{"model_class", "NoSuchClass"}}), plain);
  EXPECT_FALSE(tp_constraintsIfExist(plain));
}

}  // namespace
}  // namespace zelto::test
