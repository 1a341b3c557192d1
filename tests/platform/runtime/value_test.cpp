/*
 * Pins down the rt::Value behaviour the other runtime tests rely on. Numbers compare by value
 * across int and double, while bools, null and strings stay distinct kinds. Conversions to bool,
 * int and double are lenient. Dictionaries keep keys in order, keep the first of two equal keys,
 * behave like a std::map, and are copied without sharing nested contents.
 */
#include <gtest/gtest.h>

#include "platform/runtime/object.h"
#include "platform/runtime/value.h"

using rt::Value;

TEST(ValueTest, NumbersCompareAsNumbersButBoolsAreTheirOwnKind) {
  EXPECT_EQ(Value(1), Value(1.0));
  EXPECT_NE(Value(true), Value(1));
  EXPECT_NE(Value(0), Value());
  EXPECT_NE(Value("1"), Value(1));
  // Key order in the initializer does not matter, and 1 equals 1.0 inside a dictionary too.
  EXPECT_EQ(Value::dictOf({{"a", 1}, {"b", Value::arrayOf({1.5, "x", nullptr})}}),
            Value::dictOf({{"b", Value::arrayOf({1.5, "x", nullptr})}, {"a", 1.0}}));
}

TEST(ValueTest, LenientConversions) {
  struct Case {
    Value v;
    bool b;
    long long i;
    double d;
  };
  // "12.5px" reads its leading number, giving 12 and 12.5. "YES" is true but gives 0 as a number.
  // "  0" is false, -2.7 truncates to -2, and an array converts to false and zero.
  for (const auto& c : std::vector<Case>{{Value("12.5px"), true, 12, 12.5},
                                         {Value("YES"), true, 0, 0},
                                         {Value("  0"), false, 0, 0},
                                         {Value(true), true, 1, 1},
                                         {Value(-2.7), true, -2, -2.7},
                                         {Value(), false, 0, 0},
                                         {Value::arrayOf({1}), false, 0, 0}}) {
    EXPECT_EQ(c.v.boolValue(), c.b) << c.v.description();
    EXPECT_EQ(c.v.intValue(), c.i) << c.v.description();
    EXPECT_DOUBLE_EQ(c.v.doubleValue(), c.d) << c.v.description();
  }
}

TEST(ValueTest, DictionaryAccessAndMutation) {
  Value v;
  // slot on a null value turns it into a dictionary and creates the entry "a".
  v.slot("a").set("b", 3);
  EXPECT_TRUE(v.isDictionary());
  EXPECT_EQ(v["a"]["b"], Value(3));
  EXPECT_TRUE(v["missing"].isNull());
  const Value five(5);
  // Indexing a non-dictionary gives null, but asking a string for its mutable array throws.
  EXPECT_TRUE(five["x"].isNull());
  EXPECT_TRUE(v.erase("a"));
  EXPECT_EQ(v.size(), 0u);
  Value s("text");
  EXPECT_THROW(s.mutableArray(), std::exception);
}

TEST(ValueTest, DescriptionsAreShortest) {
  EXPECT_EQ(Value(0.1).description(), "0.1");
  // Whole doubles print without a fraction, and true prints as 1.
  EXPECT_EQ(Value(3.0).description(), "3");
  EXPECT_EQ(Value(true).description(), "1");
}

TEST(ValueTest, DictionaryKeepsKeysInOrderAndTheFirstOfEqualKeys) {
  // Iteration is sorted, "abc", and the first "a", with value 1, wins over the later 9.
  Value::Dictionary d{{"b", 2}, {"a", 1}, {"c", 3}, {"a", 9}};
  std::string keys;
  for (const auto& [key, value] : d) keys += key;
  EXPECT_EQ(keys, "abc");
  EXPECT_EQ(d.at("a"), Value(1));
  EXPECT_THROW(d.at("z"), std::out_of_range);
  EXPECT_EQ(d.rbegin()->first, "c");
  EXPECT_EQ(Value::dictOf({{"x", 1}, {"x", 2}})["x"], Value(1));
}

TEST(ValueTest, DictionaryInsertsFindsAndErasesAsAMap) {
  Value::Dictionary d;
  EXPECT_TRUE(d.emplace("m", 1).second);
  EXPECT_FALSE(d.emplace(std::string("m"), 2).second);
  EXPECT_TRUE(d.try_emplace("b").second);
  EXPECT_FALSE(d.insert_or_assign("m", 5).second);
  d["z"] = "last";
  d.insert({"a", true});
  EXPECT_EQ(d.size(), 4u);
  EXPECT_EQ(d.find("m")->second, Value(5));
  EXPECT_TRUE(d.find("q") == d.end());
  EXPECT_TRUE(d.contains("b"));
  EXPECT_EQ(d.count("nope"), 0u);
  // Keys are now a, b, m and z: the first key not below "c" is "m", and the first key above "m" is
  // "z".
  EXPECT_EQ(d.lower_bound("c")->first, "m");
  EXPECT_EQ(d.upper_bound("m")->first, "z");
  EXPECT_EQ(d.erase("b"), 1u);
  EXPECT_EQ(d.erase("b"), 0u);
  // Erasing by iterator returns the next entry: with a, m and z left, removing "a" yields "m".
  auto next = d.erase(d.find("a"));
  EXPECT_EQ(next->first, "m");
  Value::Dictionary same{{"z", "last"}, {"m", 5.0}};
  EXPECT_TRUE(d == same);
  same["m"] = 6;
  EXPECT_FALSE(d == same);
}

TEST(ValueTest, CopiedDictionariesAreIndependent) {
  Value original = Value::dictOf({{"inner", Value::dictOf({{"k", 1}})}});
  Value copy = original;
  copy.slot("inner").set("k", 2);
  copy.set("added", true);
  EXPECT_EQ(original["inner"]["k"], Value(1));
  EXPECT_FALSE(original.contains("added"));
  EXPECT_EQ(copy["inner"]["k"], Value(2));
}
