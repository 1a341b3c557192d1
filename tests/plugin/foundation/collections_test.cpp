/*
 * Tests the weak mutable set and the collection helpers: array copies, deep dictionary merges, key
 * removal, path lookup and setNonNil. The weak-set tests add shared_ptr members, then drop their
 * owners, and check three things: a dead entry stays until an enumeration or cleanup removes it,
 * duplicates are judged by isEqual, and enumeration walks a snapshot. The array and dictionary
 * tests are tables. Each case runs on a copy of its input and then checks that the input is
 * unchanged, so the helpers must return new values instead of editing their receiver. In the path
 * cases, std::nullopt means "not found" and Value() means a JSON null that was found.
 */
#include "plugin/foundation/collections.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "plugin/foundation/weak_mutable_set.h"

namespace {

using rt::Value;
using zelto::TDWeakMutableSet;
using zelto::TDWeakMutableSetItem;

// A member equal to any other with the same key, like a model object.
class Keyed : public rt::Object {
 public:
  // key is public and mutable so a test can change a member's equality after it has been added.
  explicit Keyed(int key) : key(key) {}
  // Equality looks only at key and is false for anything that is not Keyed. For example, Keyed(1)
  // equals another Keyed(1) but not a plain rt::Object.
  bool isEqual(const rt::Object& other) const override {
    const auto* k = dynamic_cast<const Keyed*>(&other);
    return k && k->key == key;
  }
  int key;
};

// Gathers the live members in enumeration order. Enumeration also drops dead entries, so calling
// this can shrink set().
std::vector<rt::ObjectPtr> members(TDWeakMutableSet& set) {
  std::vector<rt::ObjectPtr> out;
  set.enumerateValidObjects([&](const rt::ObjectPtr& o) { out.push_back(o); });
  return out;
}

// ---- weak set ----

TEST(WeakMutableSetTest, FreedOnlyMemberIsNeverEnumeratedAndIsCleanedUp) {
  TDWeakMutableSet set;
  auto member = std::make_shared<rt::Object>();
  set.addObject(member);
  // The set does not own its members, so this frees the object and leaves its entry pointing at
  // nothing.
  member.reset();
  ASSERT_EQ(set.set().size(), 1u);  // stays until a clean-up

  int calls = 0;
  // The freed member is skipped and its entry is removed during the walk, so the callback never
  // runs and set() ends empty.
  set.enumerateValidObjects([&](const rt::ObjectPtr&) { ++calls; });
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(set.set().empty());
}

TEST(WeakMutableSetTest, MembersAreDistinctByEquality) {
  TDWeakMutableSet set;
  auto a = std::make_shared<Keyed>(1);
  auto sameKey = std::make_shared<Keyed>(1);
  auto b = std::make_shared<Keyed>(2);

  // Adding a twice, then the equal sameKey, then nullptr leaves a single entry. Equal objects and
  // null are ignored, and the object added first stays the member.
  set.addObject(a);
  set.addObject(a);
  set.addObject(sameKey);
  set.addObject(nullptr);
  EXPECT_EQ(members(set), std::vector<rt::ObjectPtr>{a});

  set.addObject(b);
  // Removing null, or an object equal to no member, changes nothing, so both entries remain.
  set.removeObject(nullptr);
  set.removeObject(std::make_shared<Keyed>(3));
  EXPECT_EQ(set.set().size(), 2u);

  set.removeObject(sameKey);  // an equal object removes the entry
  EXPECT_EQ(members(set), std::vector<rt::ObjectPtr>{b});
  set.removeObject(b);
  EXPECT_TRUE(set.set().empty());
}

// A member whose equality changed while in the set is still found by
// itself, so removing it does not depend on the state it had when added.
TEST(WeakMutableSetTest, MemberChangedAfterAddingCanStillBeRemoved) {
  TDWeakMutableSet set;
  auto a = std::make_shared<Keyed>(1);
  set.addObject(a);
  // set() exposes the entries themselves. This hash is read right after adding, before the member
  // changes.
  const std::uint64_t hash = set.set()[0]->hash();
  a->key = 7;
  // The entry keeps the hash it took when added; it does not recompute it from the changed member.
  EXPECT_EQ(set.set()[0]->hash(), hash);
  set.removeObject(a);
  EXPECT_TRUE(set.set().empty());
}

TEST(WeakMutableSetTest, DeadEntriesKeepTheirHashAndEqualOnlyThemselves) {
  auto a = std::make_shared<Keyed>(1);
  auto b = std::make_shared<Keyed>(1);
  // Each item refers to its object without owning it. Items whose objects are equal (both key 1)
  // are equal.
  auto itemA = TDWeakMutableSetItem::itemWithNonretainedObject(a);
  auto itemB = TDWeakMutableSetItem::itemWithNonretainedObject(b);
  // objHash is the hash taken from the object, and the item's own hash() reports the same number.
  const std::uint64_t hash = itemA->objHash();
  EXPECT_EQ(itemA->hash(), hash);
  EXPECT_TRUE(itemA->isEqual(*itemB));
  EXPECT_FALSE(itemA->isEqual(*a));  // a member is not an entry

  // Once a is freed, its item reads null and keeps its hash. Its equality falls back to identity,
  // so in both directions it equals only itself.
  a.reset();
  EXPECT_EQ(itemA->nonretainedObjectValue(), nullptr);
  EXPECT_EQ(itemA->hash(), hash);
  EXPECT_FALSE(itemA->isEqual(*itemB));
  EXPECT_FALSE(itemB->isEqual(*itemA));
  EXPECT_TRUE(itemA->isEqual(*itemA));

  // A dead entry blocks nothing: an equal live member is added beside it.
  TDWeakMutableSet set;
  auto c = std::make_shared<Keyed>(5);
  set.addObject(c);
  c.reset();
  auto d = std::make_shared<Keyed>(5);
  // d is equal to what c was, but the dead entry matches nothing, so d gets a second entry.
  set.addObject(d);
  EXPECT_EQ(set.set().size(), 2u);
  // removeObject takes only the live equal entry. Dead entries are left for cleanup.
  set.removeObject(d);
  EXPECT_EQ(set.set().size(), 1u);  // only a clean-up takes the dead one
  set.cleanup();
  EXPECT_TRUE(set.set().empty());
}

TEST(WeakMutableSetTest, EnumerationWorksOnASnapshotAndSkipsMembersFreedMeanwhile) {
  TDWeakMutableSet set;
  // owners holds the only strong references, so clearing it inside the callback frees both
  // members.
  std::vector<rt::ObjectPtr> owners{std::make_shared<rt::Object>(), std::make_shared<rt::Object>()};
  for (const auto& o : owners) set.addObject(o);

  auto added = std::make_shared<rt::Object>();
  int calls = 0;
  // In the first call, the callback frees the member not yet visited, adds `added`, and removes
  // the member in hand. The walk uses the snapshot taken before the call, so `added` is not
  // visited and the freed member is skipped. That gives exactly one call.
  set.enumerateValidObjects([&](const rt::ObjectPtr& member) {
    ++calls;
    // Frees the other member before its turn and changes the set; the
    // member in hand stays alive for the call.
    owners.clear();
    set.addObject(added);
    set.removeObject(member);
    EXPECT_NE(member, nullptr);
  });
  EXPECT_EQ(calls, 1);
  // The member in hand was removed and the freed one was cleaned away, so only `added` is left.
  EXPECT_EQ(members(set), std::vector<rt::ObjectPtr>{added});
}

TEST(WeakMutableSetTest, AllValidObjectsAnswersLiveEntries) {
  TDWeakMutableSet set;
  auto kept = std::make_shared<rt::Object>();
  auto freed = std::make_shared<rt::Object>();
  set.addObject(kept);
  set.addObject(freed);
  freed.reset();
  // The result holds entries, not members, and only those whose object is still alive.
  auto entries = set.allValidObjects();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->nonretainedObjectValue(), kept);
  // The dead entry has also been dropped from the set itself, not just left out of the result.
  EXPECT_EQ(set.set().size(), 1u);
}

// ---- arrays ----

struct ArrayCase {
  // The name is printed beside a failure so you can tell which case broke.
  std::string name;
  // op receives the array by const reference and returns a new array.
  std::function<Value(const Value&)> op;
  // expected is compared with op's result using Value equality.
  Value expected;
};

TEST(CollectionsTest, ArrayCopies) {
  // abc is the shared input for every table case. Index 3 equals its count, which is the boundary
  // the out-of-range cases test.
  const Value abc = Value::arrayOf({"a", "b", "c"});
  // Mixes the int 1, the double 1.0, the nested array [1] and 2, to show which elements count as
  // equal to 1.
  const Value withRepeats = Value::arrayOf({1, "x", 1.0, Value::arrayOf({1}), 2});
  // At or past the count, the helpers act as follows: remove, replace and swap return the array
  // unchanged, and insert appends, even at 99.
  const ArrayCase cases[] = {
      {"remove at 1", [](const Value& a) { return zelto::arrayByRemovingObjectAtIndex(a, 1); }, Value::arrayOf({"a", "c"})},
      {"remove at count", [](const Value& a) { return zelto::arrayByRemovingObjectAtIndex(a, 3); }, abc},
      {"remove object", [](const Value& a) { return zelto::arrayByRemovingObject(a, "b"); }, Value::arrayOf({"a", "c"})},
      {"remove absent object", [](const Value& a) { return zelto::arrayByRemovingObject(a, "z"); }, abc},
      {"insert at 0", [](const Value& a) { return zelto::arrayByInsertingObject(a, "z", 0); }, Value::arrayOf({"z", "a", "b", "c"})},
      {"insert at count", [](const Value& a) { return zelto::arrayByInsertingObject(a, "z", 3); }, Value::arrayOf({"a", "b", "c", "z"})},
      {"insert at 99 appends", [](const Value& a) { return zelto::arrayByInsertingObject(a, "z", 99); }, Value::arrayOf({"a", "b", "c", "z"})},
      {"replace at 2", [](const Value& a) { return zelto::arrayByReplacingObjectAtIndexWith(a, 2, 5); }, Value::arrayOf({"a", "b", 5})},
      {"replace at count", [](const Value& a) { return zelto::arrayByReplacingObjectAtIndexWith(a, 3, 5); }, abc},
      {"swap 0 and 2", [](const Value& a) { return zelto::arrayByReplacingObjectAtIndexWithIndex(a, 0, 2); }, Value::arrayOf({"c", "b", "a"})},
      {"swap 2 and 1", [](const Value& a) { return zelto::arrayByReplacingObjectAtIndexWithIndex(a, 2, 1); }, Value::arrayOf({"a", "c", "b"})},
      {"swap with itself", [](const Value& a) { return zelto::arrayByReplacingObjectAtIndexWithIndex(a, 1, 1); }, abc},
      {"swap first out of range", [](const Value& a) { return zelto::arrayByReplacingObjectAtIndexWithIndex(a, 3, 0); }, abc},
      {"swap second out of range", [](const Value& a) { return zelto::arrayByReplacingObjectAtIndexWithIndex(a, 0, 3); }, abc},
      {"reversed", [](const Value& a) { return zelto::reversedArray(a); }, Value::arrayOf({"c", "b", "a"})},
  };
  for (const auto& c : cases) {
    // Passing a copy lets the second check catch any helper that edited its argument.
    Value receiver = abc;
    EXPECT_EQ(c.op(receiver), c.expected) << c.name;
    EXPECT_EQ(receiver, abc) << c.name << " changed its receiver";
  }

  // Every equal element goes, numbers compared as numbers.
  EXPECT_EQ(zelto::arrayByRemovingObject(withRepeats, 1), Value::arrayOf({"x", Value::arrayOf({1}), 2}));

  // On an empty array, inserting at 5 appends the one element, and removing at 0 is a no-op.
  const Value empty = Value::arrayOf();
  EXPECT_EQ(zelto::arrayByInsertingObject(empty, "z", 5), Value::arrayOf({"z"}));
  EXPECT_EQ(zelto::arrayByRemovingObjectAtIndex(empty, 0), empty);
  EXPECT_EQ(zelto::reversedArray(empty), empty);
}

// ---- dictionaries ----

TEST(CollectionsTest, DeepMerge) {
  // Merge rule shown by the cases: when both values under a key are dictionaries, they merge
  // recursively. Otherwise the extension's value replaces the base's, and that includes arrays,
  // strings and null. An empty extension dictionary leaves the base's dictionary whole, and a null
  // base acts as an empty dictionary.
  const struct {
    std::string name;
    Value base, extension, expected;
  } cases[] = {
      {"nested dictionaries merge, arrays replace",
       Value::dictOf({{"a", Value::dictOf({{"x", 1}, {"y", 2}})}, {"b", Value::arrayOf({1})}}),
       Value::dictOf({{"a", Value::dictOf({{"y", 3}})}, {"b", Value::arrayOf({2})}, {"c", 4}}),
       Value::dictOf({{"a", Value::dictOf({{"x", 1}, {"y", 3}})}, {"b", Value::arrayOf({2})}, {"c", 4}})},
      {"a dictionary replaces a string", Value::dictOf({{"a", "text"}, {"k", 1}}),
       Value::dictOf({{"a", Value::dictOf({{"x", 1}})}}),
       Value::dictOf({{"a", Value::dictOf({{"x", 1}})}, {"k", 1}})},
      {"a string replaces a dictionary", Value::dictOf({{"a", Value::dictOf({{"x", 1}})}}), Value::dictOf({{"a", "text"}}),
       Value::dictOf({{"a", "text"}})},
      {"a null replaces", Value::dictOf({{"a", 1}}), Value::dictOf({{"a", nullptr}}), Value::dictOf({{"a", nullptr}})},
      {"three levels",
       Value::dictOf({{"a", Value::dictOf({{"b", Value::dictOf({{"c", 1}, {"d", 2}})}, {"e", 3}})}}),
       Value::dictOf({{"a", Value::dictOf({{"b", Value::dictOf({{"d", 20}, {"f", 30}})}})}}),
       Value::dictOf({{"a", Value::dictOf({{"b", Value::dictOf({{"c", 1}, {"d", 20}, {"f", 30}})}, {"e", 3}})}})},
      {"an empty dictionary merges into one", Value::dictOf({{"a", Value::dictOf({{"x", 1}})}}),
       Value::dictOf({{"a", Value::dictOf()}}), Value::dictOf({{"a", Value::dictOf({{"x", 1}})}})},
      {"empty extension", Value::dictOf({{"a", 1}}), Value::dictOf(), Value::dictOf({{"a", 1}})},
      {"empty base", Value::dictOf(), Value::dictOf({{"a", Value::dictOf({{"x", 1}})}}),
       Value::dictOf({{"a", Value::dictOf({{"x", 1}})}})},
      {"null base", Value(), Value::dictOf({{"a", 1}}), Value::dictOf({{"a", 1}})},
  };
  // Both entry points must give the same result for every case, and neither may change the base.
  for (const auto& c : cases) {
    Value base = c.base;
    EXPECT_EQ(zelto::dictionaryByExtending(base, c.extension), c.expected) << c.name;
    EXPECT_EQ(zelto::dictionaryByExtendingWithDictionary(base, c.extension), c.expected) << c.name;
    EXPECT_EQ(base, c.base) << c.name << " changed its base";
  }
}

TEST(CollectionsTest, RemovingAKey) {
  // "a" appears both at the top level and inside "b". This shows that removal touches only the top
  // level.
  const Value dict = Value::dictOf({{"a", 1}, {"b", Value::dictOf({{"a", 2}})}});
  EXPECT_EQ(zelto::dictionaryByRemovingKey(dict, "a"), Value::dictOf({{"b", Value::dictOf({{"a", 2}})}}));
  EXPECT_EQ(zelto::dictionaryByRemovingKey(dict, "z"), dict);
  EXPECT_EQ(zelto::dictionaryByRemovingKey(Value::dictOf(), "a"), Value::dictOf());
  // The source still has both keys, so the helper returned a changed copy.
  EXPECT_EQ(dict.size(), 2u);
}

TEST(CollectionsTest, ObjectForPath) {
  // The key "1" and the dotted key "a.b" test how brackets and escaped dots are parsed.
  const Value data = Value::dictOf({
      {"items", Value::arrayOf({Value::dictOf({{"name", "a"}}), Value::dictOf({{"name", "b"}})})},
      {"grid", Value::arrayOf({Value::arrayOf({1, 2}), Value::arrayOf({3, 4})})},
      {"title", "Hello"},
      {"none", nullptr},
      {"1", "key one"},
      {"a.b", "dotted"},
  });
  // Path rules: a dot separates keys, and [n] indexes an array from 0 up to count-1. A key on an
  // array, or any step past a string or null, gives nullopt. A backslash-escaped dot is part of
  // the key, and an empty path answers the whole value.
  const std::pair<std::string, std::optional<Value>> cases[] = {
      {"items[1].name", Value("b")},
      {"items[0]", Value::dictOf({{"name", "a"}})},
      {"items[5].name", std::nullopt},
      {"items[2]", std::nullopt},    // index equal to the count
      {"items[-1]", std::nullopt},   // a negative index is out of range
      {"items.name", std::nullopt},  // a key on an array
      {"grid[1][0]", Value(3)},
      {"title", Value("Hello")},
      {"title.length", std::nullopt},  // past a text
      {"title[0]", std::nullopt},
      {"missing", std::nullopt},
      {"missing.deeper", std::nullopt},
      {"none", Value()},               // a JSON null is found
      {"none.x", std::nullopt},
      {"[1]", Value("key one")},       // read as a key at the very start
      {"a\\.b", Value("dotted")},
      {"", data},
  };
  // Comparing whole optionals tells a missing value (nullopt) apart from a JSON null that was
  // found (Value()).
  for (const auto& [path, expected] : cases) EXPECT_EQ(zelto::objectForPath(data, path), expected) << "'" << path << "'";

  // An index on a dictionary looks up a number key, which JSON never has.
  EXPECT_EQ(zelto::objectForPath(Value::dictOf({{"d", Value::dictOf({{"0", "zero"}})}}), "d[0]"), std::nullopt);
}

// Each case starts from {k:1, other:2} and sets "k". Only a null value is skipped; false, 0-like
// and empty values are still stored.
TEST(CollectionsTest, SetNonNil) {
  const struct {
    Value value;
    Value expected;
  } cases[] = {
      {Value(), Value::dictOf({{"k", 1}, {"other", 2}})},  // null keeps the old value
      {Value(3), Value::dictOf({{"k", 3}, {"other", 2}})},
      {Value(false), Value::dictOf({{"k", false}, {"other", 2}})},
      {Value(""), Value::dictOf({{"k", ""}, {"other", 2}})},
  };
  for (const auto& c : cases) {
    Value dict = Value::dictOf({{"k", 1}, {"other", 2}});
    zelto::setNonNil(dict, c.value, "k");
    EXPECT_EQ(dict, c.expected) << c.value;
  }
  // A null value does not create the key when it is absent.
  Value absent = Value::dictOf();
  zelto::setNonNil(absent, Value(), "k");
  EXPECT_FALSE(absent.contains("k"));
}

}  // namespace
