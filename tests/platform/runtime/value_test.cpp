#include <gtest/gtest.h>

#include "platform/runtime/object.h"
#include "platform/runtime/value.h"

using rt::Value;

TEST(ValueTest, NumbersCompareAsNumbersButBoolsAreTheirOwnKind) {
  EXPECT_EQ(Value(1), Value(1.0));
  EXPECT_NE(Value(true), Value(1));
  EXPECT_NE(Value(0), Value());
  EXPECT_NE(Value("1"), Value(1));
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
  v.slot("a").set("b", 3);
  EXPECT_TRUE(v.isDictionary());
  EXPECT_EQ(v["a"]["b"], Value(3));
  EXPECT_TRUE(v["missing"].isNull());
  const Value five(5);
  EXPECT_TRUE(five["x"].isNull());
  EXPECT_TRUE(v.erase("a"));
  EXPECT_EQ(v.size(), 0u);
  Value s("text");
  EXPECT_THROW(s.mutableArray(), std::exception);
}

TEST(ValueTest, DescriptionsAreShortest) {
  EXPECT_EQ(Value(0.1).description(), "0.1");
  EXPECT_EQ(Value(3.0).description(), "3");
  EXPECT_EQ(Value(true).description(), "1");
}
