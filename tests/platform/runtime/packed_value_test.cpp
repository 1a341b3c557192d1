/*
 * Checks PackedValue, built from an rt::Value. Unpacking must give back an equal value with the
 * same kinds at every level, and == against a plain Value must follow Value's own equality.
 * valueAt must read one entry under a key path, values holding objects must keep the very object,
 * and copies must stay independent. sameKinds is the stricter check, since Value equality alone
 * takes 1 for 1.0. nested builds a deep document mixing a 300-entry array, non-ASCII keys, an
 * empty string, null, bools and bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/runtime/object.h"
#include "platform/runtime/packed_value.h"

using rt::PackedValue;
using rt::Value;

namespace {

// Same kinds all the way down: Value equality alone takes 1 for 1.0.
bool sameKinds(const Value& a, const Value& b) {
  // Equal sizes plus every key of a found in b means the two dictionaries have the same key set.
  if (a.kind() != b.kind() || a.size() != b.size()) return false;
  if (a.isArray()) {
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!sameKinds(a.at(i), b.at(i))) return false;
  } else if (a.isDictionary()) {
    for (const auto& [key, item] : a.dict())
      if (!b.contains(key) || !sameKinds(item, b[key])) return false;
  }
  return true;
}

Value nested() {
  Value big = Value::arrayOf();
  // i % 7 gives strings of length 0 to 6, so empty strings recur among the 300 entries.
  for (int i = 0; i < 300; ++i) big.mutableArray().push_back(Value::dictOf({{"i", i}, {"s", std::string(i % 7, 'x')}}));
  return Value::dictOf({{"com.example.plugin",
                         Value::dictOf({{"kModelPropertiesKey",
                                         Value::dictOf({{"constraints", Value::dictOf({{"left", 24.5}, {"enabled", true}})},
                                                        {"big", big}})},
                                        {"é ключ", ""}})},
                        {"other", Value::arrayOf({nullptr, false, Value::Bytes{0, 255, 7}})}});
}

}  // namespace

TEST(PackedValueTest, UnpacksToTheSameValueOfTheSameKinds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The list covers null, both bools, zero, small negatives, the int64 extremes, negative zero, a
  // huge double, empty and long strings, empty bytes, empty containers and the nested document.
  for (const Value& v :
       {Value(), Value(false), Value(true), Value(0), Value(-1), Value(63), Value(-64), Value(1000000),
        Value(std::numeric_limits<std::int64_t>::min()), Value(std::numeric_limits<std::int64_t>::max()), Value(1.0),
        Value(-0.0), Value(1e300), Value(""), Value(std::string(200, 'a')), Value(Value::Bytes{}), Value::arrayOf(),
        Value::dictOf(), nested()}) {
    const Value back = PackedValue(v).value();
    EXPECT_EQ(back, v) << v.description();
    EXPECT_TRUE(sameKinds(back, v)) << v.description();
    EXPECT_TRUE(PackedValue(v) == v) << v.description();
  }
  // NaN never equals itself and -0.0 equals 0.0, so these two are checked by isnan and signbit
  // rather than by ==.
  EXPECT_TRUE(std::isnan(PackedValue(Value(nan)).value().doubleValue()));
  EXPECT_TRUE(std::signbit(PackedValue(Value(-0.0)).value().doubleValue()));
}

TEST(PackedValueTest, ComparesAsValuesDo) {
  const Value v = nested();
  PackedValue packed(v);
  EXPECT_FALSE(packed == Value::dictOf({{"a", 1}}));
  EXPECT_TRUE(PackedValue(Value::dictOf({{"a", 1}})) == Value::dictOf({{"a", 1.0}})) << "numbers compare as numbers";
  EXPECT_FALSE(PackedValue(Value(true)) == Value(1)) << "a bool is its own kind";
  EXPECT_FALSE(PackedValue(Value::arrayOf({1, 2})) == Value::arrayOf({1}));
  EXPECT_FALSE(PackedValue(Value::arrayOf({1, 2})) == Value::dictOf({{"a", 1}, {"b", 2}}));
  EXPECT_FALSE(PackedValue(Value::dictOf({{"a", 1}})) == Value::dictOf({{"b", 1}}));
  EXPECT_FALSE(PackedValue(Value()) == Value(0));
  EXPECT_FALSE(PackedValue(Value(Value::Bytes{1, 2})) == Value(Value::Bytes{1, 3}));
  EXPECT_FALSE(PackedValue(Value("ab")) == Value(Value::Bytes{'a', 'b'})) << "text is not data";
  EXPECT_FALSE(PackedValue(Value(Value::Bytes{'a', 'b'})) == Value("ab"));
  for (const Value& empty : {Value(), Value::dictOf(), Value(""), Value(0)}) {
    // An empty array must not match null, an empty dictionary, an empty string or zero. The empty
    // dictionary is not compared with itself.
    EXPECT_FALSE(PackedValue(Value::arrayOf()) == empty) << "an empty array is no " << empty.description();
    if (!empty.isDictionary()) EXPECT_FALSE(PackedValue(Value::dictOf()) == empty) << empty.description();
  }
  // A difference deep inside, after a container that must be stepped over.
  Value changed = v;
  // Element 1 of "other" goes from false to true, so comparison must step past the null before it
  // and still find the change.
  changed.slot("other").mutableArray()[1] = true;
  EXPECT_FALSE(packed == changed);
  changed = v;
  changed.slot("com.example.plugin").slot("é ключ") = "x";
  EXPECT_FALSE(packed == changed);
}

TEST(PackedValueTest, ReadsOneValueUnderNestedKeys) {
  const PackedValue packed(nested());
  EXPECT_EQ(packed.valueAt({"com.example.plugin", "kModelPropertiesKey", "constraints"}),
            Value::dictOf({{"left", 24.5}, {"enabled", true}}));
  EXPECT_EQ(packed.valueAt({"com.example.plugin", "é ключ"}), Value(""));
  EXPECT_EQ(packed.valueAt({"other"}).size(), 3u);
  // An empty key path returns the whole value.
  EXPECT_EQ(packed.valueAt({}), nested());
  // A missing key, a key into an array, a missing nested key and a key below a string all give
  // null instead of throwing.
  for (auto keys : {std::initializer_list<std::string_view>{"missing"}, {"other", "x"}, {"com.example.plugin", "zzz"},
                    {"com.example.plugin", "é ключ", "deeper"}})
    EXPECT_TRUE(packed.valueAt(keys).isNull());
  EXPECT_TRUE(PackedValue().valueAt({"a"}).isNull());
}

TEST(PackedValueTest, KeepsAValueHoldingObjectsAsItIs) {
  const auto object = std::make_shared<rt::Object>();
  const Value v = Value::dictOf({{"a", Value::arrayOf({1, Value(object)})}, {"b", "text"}});
  PackedValue packed(v);
  // Comparing the shared pointers proves the unpacked value holds the same object, not a copy of
  // it.
  EXPECT_EQ(packed.value()["a"].at(1).object(), object) << "the very object";
  EXPECT_EQ(packed.valueAt({"b"}), Value("text"));
  EXPECT_TRUE(packed == v);
  const PackedValue copy = packed;
  EXPECT_EQ(copy.value()["a"].at(1).object(), object);
}

TEST(PackedValueTest, CopiesAreIndependent) {
  PackedValue a(nested());
  PackedValue b = a;
  // Reassigning a leaves b's contents untouched.
  a = PackedValue(Value(1));
  EXPECT_EQ(b.value(), nested());
  PackedValue moved = std::move(b);
  EXPECT_EQ(moved.value(), nested());
  EXPECT_TRUE(PackedValue().value().isNull());
}
