/*
 * Checks that tpValueDigest follows Value equality. Values that compare equal must produce the
 * same digest. A list of values differing in kind, content, nesting, key or order must all produce
 * distinct digests.
 */
#include "plugin/foundation/value_digest.h"

#include <gtest/gtest.h>

namespace zelto {
namespace {

using rt::Value;

// Integer 1 and double 1.0 compare equal, as do 0.0 and -0.0 and dictionaries built in different
// key order. The ASSERT confirms each pair is equal before their digests are compared.
TEST(ValueDigestTest, ValuesThatCompareEqualDigestAlike) {
  const std::pair<Value, Value> equal[] = {
      {Value(1), Value(1.0)},
      {Value(0.0), Value(-0.0)},
      {Value::dictOf({{"a", 1}, {"b", Value::arrayOf({2.5, "x"})}}),
       Value::dictOf({{"b", Value::arrayOf({2.5, "x"})}, {"a", 1.0}})},
  };
  for (const auto& [a, b] : equal) {
    ASSERT_EQ(a, b);
    EXPECT_EQ(tpValueDigest(a), tpValueDigest(b)) << a.description();
  }
}

TEST(ValueDigestTest, ValuesThatDifferDigestApart) {
  // Kinds, nesting, keys and order each matter.
  const Value values[] = {
      Value(),
      Value(true),
      Value(1),
      Value(2),
      Value("1"),
      Value(""),
      Value::arrayOf(),
      Value::dictOf(),
      Value::arrayOf({1, 2}),
      Value::arrayOf({2, 1}),
      Value::arrayOf({Value::arrayOf({1}), 2}),
      Value::arrayOf({1, Value::arrayOf({2})}),
      Value::dictOf({{"a", 1}}),
      Value::dictOf({{"b", 1}}),
      Value::dictOf({{"a", "b"}}),
      Value::dictOf({{"ab", ""}}),
  };
  // Every pair i < j is compared, 120 pairs for the 16 values. {"a":"b"} against {"ab":""} and the
  // two nested arrays check that boundaries between parts are kept in the digest.
  for (std::size_t i = 0; i < std::size(values); ++i)
    for (std::size_t j = i + 1; j < std::size(values); ++j)
      EXPECT_NE(tpValueDigest(values[i]), tpValueDigest(values[j])) << i << " " << j;
}

}  // namespace
}  // namespace zelto
