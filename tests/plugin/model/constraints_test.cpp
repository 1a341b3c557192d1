// TDModelConstraint and TDModelViewConstraints: light encoding of enabled
// constraints only, equality, similarity and hashes, emptiness, negative
// values, disabling, scaling and what a set affects.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plugin/model/constraint_rules.h"
#include "plugin/model/decoder.h"
#include "plugin/model/view_constraints.h"

namespace zelto {
namespace {

using Slot = TDModelViewConstraints::Slot;
using VC = TDModelViewConstraints;

// C holds the three values a test case sets on one constraint.
struct C {
  bool enabled;
  float multiplier, constant;
};

// Creates a model constraint through TDModel::create and copies the three values of c into it.
std::shared_ptr<TDModelConstraint> constraint(C c) {
  auto out = TDModel::create<TDModelConstraint>();
  out->enabled = c.enabled;
  out->multiplier = c.multiplier;
  out->constant = c.constant;
  return out;
}

// Each Slot is a member pointer into VC, and every listed slot gets a fresh constraint in place of
// the one create made. Slots that are not listed keep what create gave them. automatic is true
// unless a test asks otherwise.
std::shared_ptr<VC> setWith(std::initializer_list<std::pair<Slot, C>> slots, bool automatic = true) {
  auto set = TDModel::create<VC>();
  set->automatic = automatic;
  for (const auto& [slot, c] : slots) (*set).*slot = constraint(c);
  return set;
}

// Walks checkOrder and keeps the names the dictionary contains. The result shows both which
// constraint keys are present and their order, and it ignores bookkeeping keys.
std::vector<std::string> constraintKeys(const rt::Value& d) {
  std::vector<std::string> out;
  for (const auto& [name, slot] : VC::checkOrder())
    if (d.contains(name)) out.push_back(name);
  return out;
}

class ConstraintsTest : public ::testing::Test {
 protected:
  void SetUp() override { TDModel::setMapping(TDModelDecoder::sharedInstance()); }
};

// ---- one constraint ----

TEST_F(ConstraintsTest, ConstraintEqualityHashAndSimilarity) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    C a, b;
    bool equal, similar;
  };
  // Disabled constraints ignore their numbers. Sets count as similar when the multipliers differ
  // by less than 0.05 and the constants by less than 10: 0.04 and 9.9 pass, 0.05 and 10 fail, and
  // -9.5 passes. 0 equals -0. An enabled constraint never matches a disabled one, and NaN never
  // matches NaN.
  const Case cases[] = {
      {{false, 0, 0}, {false, 0.5f, 12}, true, true},  // disabled: numbers do not count
      {{false, -3, -40}, {false, nan, 7}, true, true},
      {{true, 0.5f, 10}, {true, 0.5f, 10}, true, true},
      {{true, 0, 0}, {true, 0, -0.0f}, true, true},
      {{true, -0.5f, -20}, {true, -0.5f, -20}, true, true},
      {{true, 0, 0}, {true, 0.04f, 9.9f}, false, true},
      {{true, 0, 0}, {true, 0.05f, 0}, false, false},
      {{true, 0, 0}, {true, 0, 10}, false, false},
      {{true, 0, 0}, {true, 0, -9.5f}, false, true},
      {{true, 1, 1}, {false, 1, 1}, false, false},
      {{true, nan, 0}, {true, nan, 0}, false, false},
  };
  for (const auto& c : cases) {
    auto a = constraint(c.a), b = constraint(c.b);
    // On failure, the trace prints both constraints' full dictionaries.
    SCOPED_TRACE(testing::Message() << a->toDictionaryWithAllFields() << b->toDictionaryWithAllFields());
    EXPECT_EQ(a->isEqual(*b), c.equal);
    // Each comparison is checked both ways, so the result must be symmetric.
    EXPECT_EQ(b->isEqual(*a), c.equal);
    if (c.equal) {
      // Constraints that compare equal must also hash equal.
      EXPECT_EQ(a->hash(), b->hash());
    }
    EXPECT_EQ(a->isSimilar(*b), c.similar);
    EXPECT_EQ(b->isSimilar(*a), c.similar);
    // A constraint equals itself even in the NaN case, where comparing the numbers would fail.
    EXPECT_TRUE(a->isEqual(*a));
  }
  // A plain model that is not a constraint is never equal to a constraint.
  EXPECT_FALSE(constraint({false, 0, 0})->isEqual(*TDModel::create()));
}

TEST_F(ConstraintsTest, ConstraintHashesAreDefinedForEveryValue) {
  using Z = std::size_t;
  struct Case {
    C c;
    Z hash;
  };
  // The enabled cases fit multiplier times 10000 plus constant, truncated toward zero: 0.5 and 10
  // give 5010, 16.9 gives 16, and -1 gives -10000 wrapped into size_t. Disabled constraints hash
  // to 0. NaN, huge and infinite values still give fixed results.
  const Case cases[] = {
      {{true, 0.5f, 10}, 5010},
      {{true, 0, 16.9f}, 16},
      {{false, 0.5f, 10}, 0},
      {{false, -1, -1}, 0},
      {{true, -1, 0}, static_cast<Z>(std::int64_t{-10000})},
      {{true, 0, -0.5f}, 0},  // truncation toward zero
      {{true, 0, -20}, static_cast<Z>(std::int64_t{-20})},
      {{true, 1e30f, 0}, static_cast<Z>(UINT64_MAX)},
      {{true, -1e30f, 0}, static_cast<Z>(INT64_MIN)},
      {{true, std::numeric_limits<float>::quiet_NaN(), 0}, 0},
      {{true, 0, std::numeric_limits<float>::infinity()}, static_cast<Z>(UINT64_MAX)},
  };
  for (const auto& c : cases) EXPECT_EQ(constraint(c.c)->hash(), c.hash) << c.c.multiplier << " " << c.c.constant;
}

TEST_F(ConstraintsTest, ApplyScaleFactorScalesTheConstantOnly) {
  auto c = constraint({true, 0.5f, 10});
  // 10 × 2 gives 20, and the multiplier is left as it was.
  c->applyScaleFactor(2);
  EXPECT_EQ(c->constant, 20);
  EXPECT_EQ(c->multiplier, 0.5f);
  // Scaling by 0.5 brings the constant back to 10.
  c->applyScaleFactor(0.5);
  EXPECT_EQ(c->constant, 10);
}

// ---- coding ----

TEST_F(ConstraintsTest, ANewSetEncodesNoConstraintAndDecodesThirteenDisabledOnes) {
  auto set = TDModel::create<VC>();
  // In a new set every constraint is disabled, so the light form holds only the bookkeeping keys.
  rt::Value d = set->toDictionary();
  EXPECT_EQ(d, rt::Value::dictOf({{"model_version", 0.1},
                                  {"model_class", "TDModelViewConstraints"},
                                  {"modelID", set->modelID.str()},
                                  {"automatic", true},
                                  {"scaleFactor", 1}}));
  // Decoding fills every slot with a disabled constraint even though the dictionary has none. A
  // missing translated key reads as false.
  auto back = std::dynamic_pointer_cast<VC>(TDModelDecoder::modelObjectFromDictionary(d));
  ASSERT_TRUE(back);
  for (const auto& [name, slot] : VC::checkOrder()) {
    ASSERT_TRUE((*back).*slot) << name;
    EXPECT_FALSE(((*back).*slot)->enabled) << name;
  }
  EXPECT_FALSE(back->translated);
  EXPECT_TRUE(back->isEmpty());
}

TEST_F(ConstraintsTest, LightEncodingCarriesOnlyEnabledConstraints) {
  struct Case {
    std::vector<Slot> enabled;
    std::vector<std::string> keys;  // in check order
  };
  // Keys come out in check order, not in the order they were enabled: right before left, and top
  // before maxHeight.
  const Case cases[] = {
      {{}, {}},
      {{&VC::left}, {"left"}},
      {{&VC::left, &VC::right, &VC::aspectRatio}, {"right", "left", "aspectRatio"}},
      {{&VC::centerHorizontally, &VC::maxHeight, &VC::top}, {"top", "maxHeight", "centerHorizontally"}},
  };
  for (const auto& c : cases) {
    auto set = TDModel::create<VC>();
    set->top->constant = 7;  // a disabled constraint's numbers are not kept by the light form
    for (Slot s : c.enabled) ((*set).*s)->enabled = true;
    ((*set).*(&VC::left))->constant = 16;
    rt::Value light = set->toDictionary();
    EXPECT_EQ(constraintKeys(light), c.keys);
    // The full form always writes all thirteen constraints.
    EXPECT_EQ(constraintKeys(set->toDictionaryWithAllFields()).size(), 13u);
    auto back = std::dynamic_pointer_cast<VC>(TDModelDecoder::modelObjectFromDictionary(light));
    ASSERT_TRUE(back);
    // Equality ignores the numbers of disabled constraints, so the light form decodes to an equal
    // set with the same hash, and encoding it again gives the same dictionary.
    EXPECT_TRUE(back->isEqual(*set));
    EXPECT_EQ(back->hash(), set->hash());
    EXPECT_EQ(back->toDictionary(), light);
    const bool topOn = set->top->enabled;
    // top's constant of 7 survives only when top was enabled; otherwise it decodes as 0.
    EXPECT_EQ(back->top->constant, topOn ? 7 : 0);
  }
}

TEST_F(ConstraintsTest, TranslatedAndScaleFactorRoundTrip) {
  // Width is enabled at 120 and automatic is off; the translated mark and the scale factor are set
  // below.
  auto set = setWith({{&VC::width, {true, 0, 120}}}, false);
  set->translated = true;
  set->scaleFactor = 2;
  auto back = std::dynamic_pointer_cast<VC>(TDModelDecoder::modelObjectFromDictionary(set->toDictionary()));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->translated, true);
  EXPECT_EQ(back->scaleFactor, 2);
  EXPECT_FALSE(back->automatic);
  EXPECT_EQ(back->width->constant, 120);
}

// ---- comparing sets ----

TEST_F(ConstraintsTest, SetsCompareByAutomaticAndTheirThirteenConstraints) {
  struct Case {
    const char* name;
    std::shared_ptr<VC> a, b;
    bool equal, similar;
  };
  // Differs from a plain left-16 set only in scaleFactor and translated, which set comparison
  // ignores.
  auto scaled = setWith({{&VC::left, {true, 0, 16}}});
  scaled->scaleFactor = 3;
  scaled->translated = true;
  const Case cases[] = {
      {"two new sets", TDModel::create<VC>(), TDModel::create<VC>(), true, true},
      {"disabled numbers differ", setWith({{&VC::top, {false, 0.5f, 3}}, {&VC::centerVertically, {false, 0, -4}}}),
       setWith({{&VC::top, {false, 0, -9}}}), true, true},
      {"same enabled", setWith({{&VC::left, {true, 0, 16}}}), setWith({{&VC::left, {true, 0, 16}}}), true, true},
      {"scale and mark ignored", setWith({{&VC::left, {true, 0, 16}}}), scaled, true, true},
      {"negative top", setWith({{&VC::top, {true, -0.25f, -30}}}), setWith({{&VC::top, {true, -0.25f, -30}}}), true,
       true},
      {"near constants", setWith({{&VC::left, {true, 0, 0}}}), setWith({{&VC::left, {true, 0, 9.9f}}}), false, true},
      {"far constants", setWith({{&VC::left, {true, 0, 0}}}), setWith({{&VC::left, {true, 0, 10}}}), false, false},
      {"automatic differs", TDModel::create<VC>(), setWith({}, false), false, false},
      {"enabled differs", setWith({{&VC::maxWidth, {true, 0, 300}}}), TDModel::create<VC>(), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The two sets have different model IDs, so equality can never come from sharing an ID.
    ASSERT_NE(c.a->modelID, c.b->modelID);
    EXPECT_EQ(c.a->isEqual(*c.b), c.equal);
    EXPECT_EQ(c.b->isEqual(*c.a), c.equal);
    if (c.equal) {
      EXPECT_EQ(c.a->hash(), c.b->hash());
    }
    EXPECT_EQ(c.a->isSimilar(*c.b), c.similar);
    EXPECT_EQ(c.b->isSimilar(*c.a), c.similar);
    EXPECT_TRUE(c.a->isEqual(*c.a));
  }
  // A set never equals a single constraint.
  EXPECT_FALSE(TDModel::create<VC>()->isEqual(*constraint({false, 0, 0})));
}

TEST_F(ConstraintsTest, ANullSlotReadsAsADisabledConstraint) {
  auto holed = TDModel::create<VC>();
  // Leaves the aspectRatio slot null.
  holed->aspectRatio.reset();
  EXPECT_TRUE(holed->isEqual(*holed));
  EXPECT_TRUE(holed->isEqual(*TDModel::create<VC>()));
  EXPECT_TRUE(holed->isSimilar(*TDModel::create<VC>()));
  EXPECT_TRUE(holed->isEmpty());
  holed->disableAll();
  // disableAll and cloneWithScaleFactor both accept the null slot, and the clone puts a constraint
  // in it.
  auto clone = holed->cloneWithScaleFactor(2);
  ASSERT_TRUE(clone->aspectRatio);
  // The null slot writes no aspectRatio key in the light form.
  EXPECT_FALSE(holed->toDictionary().contains("aspectRatio"));
}

TEST_F(ConstraintsTest, RulesReadASetAndWriteBackOnlyWhatChanged) {
  // maxWidth is disabled, but its numbers still reach the rules. height is then emptied.
  auto set = setWith({{&VC::left, {true, 0.5f, 8}}, {&VC::maxWidth, {false, 0, 300}}}, false);
  set->height.reset();
  const ConstraintRules rules = ConstraintRules::of(*set);
  EXPECT_FALSE(rules.automatic);
  EXPECT_EQ(rules.left, (ConstraintRule{true, 0.5f, 8}));
  EXPECT_EQ(rules.maxWidth, (ConstraintRule{false, 0, 300}));
  EXPECT_EQ(rules.height, ConstraintRule{}) << "a null slot reads as a disabled rule of zeros";

  auto target = set->copyAs<VC>();
  target->height.reset();
  auto keptLeft = target->left;
  ConstraintRules changed = rules;
  changed.top = {true, 0, 12};
  changed.automatic = true;
  // Only fields that differ from the base rules are written: top gets a new enabled constraint,
  // and automatic turns on.
  changed.writeChangesTo(*target, rules);
  EXPECT_EQ(target->left, keptLeft) << "an unchanged rule leaves its constraint alone";
  EXPECT_TRUE(target->automatic);
  EXPECT_TRUE(target->top->enabled);
  EXPECT_EQ(target->top->constant, 12);
  EXPECT_FALSE(target->height) << "an unchanged null slot stays null";
  // height now differs from the base's zero rule, so the next write creates a constraint in the
  // null slot.
  changed.height = {false, 0, 4};
  changed.writeChangesTo(*target, rules);
  ASSERT_TRUE(target->height);
  EXPECT_EQ(target->height->constant, 4);

  ConstraintRules other = rules;
  // Applying the changes to a copy of the base rules reproduces the changed rules exactly.
  changed.writeChangesTo(other, rules);
  EXPECT_EQ(other, changed);
}

// ---- queries and edits ----

TEST_F(ConstraintsTest, Emptiness) {
  struct Case {
    bool automatic;
    std::vector<Slot> enabled;
    bool empty, emptyIgnoringRatio;
  };
  // A set is empty only when it is automatic and nothing is enabled. The second check also allows
  // an aspect ratio alone. A set with automatic off is never empty.
  const Case cases[] = {
      {true, {}, true, true},
      {false, {}, false, false},
      {true, {&VC::aspectRatio}, false, true},
      {false, {&VC::aspectRatio}, false, false},
      {true, {&VC::minHeight}, false, false},
      {true, {&VC::aspectRatio, &VC::centerVertically}, false, false},
  };
  for (const auto& c : cases) {
    auto set = setWith({}, c.automatic);
    for (Slot s : c.enabled) ((*set).*s)->enabled = true;
    EXPECT_EQ(set->isEmpty(), c.empty) << c.automatic << " " << c.enabled.size();
    EXPECT_EQ(set->isEmptyIgnoringRatio(), c.emptyIgnoringRatio) << c.automatic << " " << c.enabled.size();
  }
}

TEST_F(ConstraintsTest, NegativeValuesOnEnabledEdgesOnly) {
  struct Case {
    Slot slot;
    C c;
    bool negative;
  };
  // Only the four enabled edges count. A zero multiplier with a negative constant is negative, but
  // a positive multiplier with -5 is not. A negative multiplier counts unless the constant is
  // positive. Width, centring and max bounds never count.
  const Case cases[] = {
      {&VC::top, {true, 0, -1}, true},
      {&VC::top, {true, 0, 0}, false},
      {&VC::top, {true, 0.5f, -5}, false},
      {&VC::bottom, {true, -0.1f, 0}, true},
      {&VC::right, {true, -0.1f, -3}, true},
      {&VC::right, {true, -0.1f, 3}, false},
      {&VC::left, {false, 0, -20}, false},
      {&VC::left, {true, 0, -20}, true},
      {&VC::width, {true, 0, -20}, false},
      {&VC::centerHorizontally, {true, 0, -20}, false},
      {&VC::maxWidth, {true, -1, -20}, false},
  };
  for (const auto& c : cases) {
    auto set = setWith({{c.slot, c.c}});
    EXPECT_EQ(set->hasNegativeValues(), c.negative) << set->toDictionary();
  }
}

TEST_F(ConstraintsTest, DisableAllKeepsSomeNumbers) {
  auto set = setWith({{&VC::left, {true, 0.5f, 12}},
                      {&VC::height, {true, 0.25f, 40}},
                      {&VC::minWidth, {true, 0.3f, 50}},
                      {&VC::centerVertically, {true, 0.2f, 7}},
                      {&VC::aspectRatio, {true, 16, 9}}},
                     false);
  // After disableAll, left and height keep their constant but lose the multiplier, minWidth keeps
  // the multiplier but loses the constant, and centerVertically and aspectRatio keep both.
  set->disableAll();
  struct Case {
    Slot slot;
    float multiplier, constant;
  };
  const Case cases[] = {
      {&VC::left, 0, 12},
      {&VC::height, 0, 40},
      {&VC::minWidth, 0.3f, 0},
      {&VC::centerVertically, 0.2f, 7},
      {&VC::aspectRatio, 16, 9},
  };
  for (const auto& c : cases) {
    const auto& k = (*set).*c.slot;
    EXPECT_EQ(k->multiplier, c.multiplier);
    EXPECT_EQ(k->constant, c.constant);
  }
  // Every slot is disabled afterwards, and automatic is off.
  for (const auto& [name, slot] : VC::checkOrder()) EXPECT_FALSE(((*set).*slot)->enabled) << name;
  EXPECT_FALSE(set->automatic);
  EXPECT_FALSE(set->isEmpty());  // automatic NO is never empty
}

TEST_F(ConstraintsTest, CloneWithScaleFactorScalesACopyAndLeavesTheReceiver) {
  auto set = setWith({{&VC::left, {true, 0.5f, 10}},
                      {&VC::maxWidth, {true, 0, 300}},
                      {&VC::aspectRatio, {true, 4, 3}},
                      {&VC::top, {false, 0, 5}}},
                     false);
  set->translated = true;
  const rt::Value before = set->toDictionaryWithAllFields();
  // Every constant is doubled: 10 to 20, 300 to 600, 3 to 6, and the disabled top 5 to 10.
  // Multipliers are kept.
  auto clone = set->cloneWithScaleFactor(2);
  ASSERT_TRUE(clone);
  EXPECT_NE(clone, set);
  EXPECT_EQ(set->toDictionaryWithAllFields(), before);  // receiver unchanged
  EXPECT_EQ(set->left->constant, 10);

  EXPECT_EQ(clone->left->constant, 20);
  EXPECT_EQ(clone->left->multiplier, 0.5f);
  EXPECT_EQ(clone->maxWidth->constant, 600);
  EXPECT_EQ(clone->aspectRatio->constant, 6);  // bounds and the ratio scale too
  EXPECT_EQ(clone->top->constant, 10);         // and disabled ones
  // The clone has a scaleFactor of 1 and carries over automatic, translated and the model ID.
  EXPECT_EQ(clone->scaleFactor, 1);
  EXPECT_FALSE(clone->automatic);
  EXPECT_EQ(clone->translated, true);
  EXPECT_EQ(clone->modelID, set->modelID);
  for (const auto& [name, slot] : VC::checkOrder()) {
    EXPECT_NE((*clone).*slot, (*set).*slot) << name;  // no shared constraint objects
    // Each constraint in the clone is a new object with its source's model ID and enabled flag.
    EXPECT_EQ(((*clone).*slot)->modelID, ((*set).*slot)->modelID) << name;
    EXPECT_EQ(((*clone).*slot)->enabled, ((*set).*slot)->enabled) << name;
  }
  // What the export writes: the clone's light dictionary.
  EXPECT_EQ(constraintKeys(clone->toDictionary()), (std::vector<std::string>{"left", "aspectRatio", "maxWidth"}));
}

TEST_F(ConstraintsTest, WhatASetAffects) {
  struct Case {
    std::vector<Slot> enabled;
    bool origin, width, height;
  };
  // An aspect ratio alone affects nothing. Paired with a width or a height, it affects both
  // dimensions. Left with right moves the origin and sets the width, and top with bottom does the
  // same for height. Centring moves only the origin. Min and max bounds affect their own
  // dimension. An edge pair plus a ratio affects all three.
  const Case cases[] = {
      {{}, false, false, false},
      {{&VC::aspectRatio}, false, false, false},
      {{&VC::width, &VC::aspectRatio}, false, true, true},
      {{&VC::height, &VC::aspectRatio}, false, true, true},
      {{&VC::left, &VC::right}, true, true, false},
      {{&VC::top, &VC::bottom}, true, false, true},
      {{&VC::centerHorizontally}, true, false, false},
      {{&VC::minWidth}, false, true, false},
      {{&VC::maxHeight}, false, false, true},
      {{&VC::left, &VC::right, &VC::aspectRatio}, true, true, true},
      {{&VC::top, &VC::bottom, &VC::aspectRatio}, true, true, true},
  };
  for (const auto& c : cases) {
    auto set = TDModel::create<VC>();
    for (Slot s : c.enabled) ((*set).*s)->enabled = true;
    bool origin = !c.origin, width = !c.width, height = !c.height;  // every out-value is written
    // The three flags are out parameters, written through the references.
    set->affectsOrigin(origin, width, height);
    EXPECT_EQ(origin, c.origin) << set->toDictionary();
    EXPECT_EQ(width, c.width) << set->toDictionary();
    EXPECT_EQ(height, c.height) << set->toDictionary();
  }
}

}  // namespace
}  // namespace zelto
