/*
 * Exercises the model base: prefixed IDs made on first read, field lists built from each class's
 * registration, encoding, lenient decoding, deep copies, overrides, walking, update notifications
 * and date strings. Three small classes are registered with the model macros. A test mapping
 * resolves them by name and hands every other name to the shared decoder. The mapping is
 * process-wide state read by decoding and copying, so the fixture installs the test mapping in
 * SetUp and puts the shared decoder back in TearDown. The decoder tests without the fixture clear
 * or replace that global themselves and restore the decoder at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <thread>

#include "platform/foundation/json.h"
#include "platform/foundation/notification_center.h"
#include "plugin/model/decoder.h"
#include "plugin/model/model.h"
#include "plugin/model/screen.h"

namespace zelto {
namespace {

// Small model classes of the test's own, resolved by a mapping that also
// knows every registered class.
class TestPart : public TDModel {
  ZELTO_MODEL(TestPart)
 public:
  // Both fields are registered and both are listed as state-affected, so overrides may name them.
  std::string title;
  double size = 0;
  // These defaults are what decoding falls back to when a value is missing or unusable; the
  // lenient test expects the title "part" from here.
  void fillDefaultValues() override {
    TDModel::fillDefaultValues();
    title = "part";
    size = 1;
  }
  std::vector<std::string> stateAffectedFields() const override { return {"title", "size"}; }
};
// Registered with default options, so its ID prefix is the class name with a lower-case first
// letter, testPart, as the first test checks.
ZELTO_DEFINE_MODEL(TestPart, TDModel, (ModelOptions{}), field("title", &TestPart::title), field("size", &TestPart::size))

class TestWhole : public TDModel {
  ZELTO_MODEL(TestWhole)
 public:
  bool flag = false;
  int count = 0;
  std::optional<double> width;
  std::shared_ptr<TestPart> main;
  std::vector<std::shared_ptr<TestPart>> parts;
  rt::Value extra;
  float spin = 0;  // reachable by name, never persisted
  // Every field is reset, so a default object holds a fresh TestPart in main and empty parts and
  // extra; clearing overrides later returns to exactly these values.
  void fillDefaultValues() override {
    TDModel::fillDefaultValues();
    spin = 0;
    flag = true;
    count = 3;
    width.reset();
    main = TDModel::create<TestPart>();
    parts.clear();
    extra = {};
  }
  // Every name the override test passes to applyOverrides comes from this list; spin is here even
  // though it is never persisted.
  std::vector<std::string> stateAffectedFields() const override { return {"count", "main", "spin"}; }
};
// The prefix option makes IDs start with Whole_, and transientField keeps spin reachable by name
// while leaving it out of fieldNames and of the encoded dictionary.
ZELTO_DEFINE_MODEL(TestWhole, TDModel, (ModelOptions{.prefix = "Whole"}), field("flag", &TestWhole::flag),
                   field("count", &TestWhole::count), field("width", &TestWhole::width), field("main", &TestWhole::main),
                   field("parts", &TestWhole::parts), field("extra", &TestWhole::extra),
                   transientField("spin", &TestWhole::spin))

class TestUnnamed : public TestPart {
  ZELTO_MODEL(TestUnnamed)
};
// withoutVariableID drops variableID from the inherited list, leaving modelID, md5, title and
// size.
ZELTO_DEFINE_MODEL(TestUnnamed, TestPart, (ModelOptions{.withoutVariableID = true}))

class TestMapping : public TDModelMapping {
 public:
  // Tries the three test classes by exact name first, then defers to the shared decoder, so
  // built-in classes still resolve while this mapping is installed.
  const ModelClass* classForModelClassName(std::string_view name) const override {
    for (const ModelClass* c : {&TestPart::modelClass(), &TestWhole::modelClass(), &TestUnnamed::modelClass()})
      if (c->name() == name) return c;
    return TDModelDecoder::sharedInstance()->classForModelClassName(name);
  }
};

class ModelBaseTest : public ::testing::Test {
 protected:
  // Every fixture test decodes and copies through the test mapping, so the test classes can be
  // found by name.
  void SetUp() override { TDModel::setMapping(std::make_shared<TestMapping>()); }
  // Puts the shared decoder back so later tests, including those without the fixture, start from
  // the usual mapping.
  void TearDown() override { TDModel::setMapping(TDModelDecoder::sharedInstance()); }
};

// Builds an encoded TestPart whose ID is part_ plus the title; for example, part("a") gives
// modelID part_a and title a.
rt::Value part(const std::string& title) {
  return rt::Value::dictOf({{"model_class", "TestPart"}, {"modelID", "part_" + title}, {"title", title}});
}

TEST_F(ModelBaseTest, NewObjectsHaveTheirPrefixedIDsAndFieldLists) {
  // Lower-case hex in 8-4-4-4-12 groups, 36 characters with the dashes.
  std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  auto whole = TDModel::create<TestWhole>();
  ASSERT_EQ(whole->modelID.rfind("Whole_", 0), 0u);
  // substr(6) skips the six characters of Whole_, leaving only the UUID to match.
  EXPECT_TRUE(std::regex_match(whole->modelID.substr(6), uuid));
  EXPECT_EQ(TDModel::create<TestPart>()->modelID.rfind("testPart_", 0), 0u);
  // Base fields come first, then the class's own in registration order; the transient spin is
  // absent.
  EXPECT_EQ(TestWhole::modelClass().fieldNames(),
            (std::vector<std::string>{"modelID", "variableID", "md5", "flag", "count", "width", "main", "parts", "extra"}));
  // The subclass inherits title and size but not variableID, which its option removed.
  EXPECT_EQ(TestUnnamed::modelClass().fieldNames(), (std::vector<std::string>{"modelID", "md5", "title", "size"}));
}

TEST_F(ModelBaseTest, ANewObjectKeepsOneIDWhenFirstReadAnywhere) {
  auto a = TDModel::create<TestPart>(), b = TDModel::create<TestPart>();
  // First read from several threads at once: every reader sees one ID.
  std::vector<std::string> seen(4);
  std::vector<std::thread> readers;
  // Each thread writes only its own slot of seen, so the only contended state is the ID's first
  // read.
  for (auto& s : seen) readers.emplace_back([&] { s = a->modelID; });
  for (auto& r : readers) r.join();
  // All four readers must agree, so the ID is made once even under concurrent first reads.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), seen[0]), 4);
  EXPECT_EQ(a->modelID, seen[0]);
  // Encoding writes the ID already made rather than making another.
  EXPECT_EQ(a->toDictionary()["modelID"], rt::Value(seen[0]));
  EXPECT_NE(a->modelID, b->modelID);
  // The two default TestParts match in every other field, so their distinct IDs are what make them
  // unequal.
  EXPECT_FALSE(a->isEqual(*b));
  // A copy of an ID not read yet is the same ID, not a second one to make.
  ModelID copied = b->modelID;
  EXPECT_EQ(copied, b->modelID);
  auto c = TDModel::create<TestPart>();
  // Assigning before any read replaces the pending ID, and the encoded value is the assigned text.
  c->modelID = "part_given";
  EXPECT_EQ(c->toDictionary()["modelID"], rt::Value("part_given"));
}

TEST(ModelIDTest, IsOneWordAndKeepsItsTextThroughAssignments) {
  // ModelID must stay one pointer wide, so the 300-character text below cannot be held inline.
  static_assert(sizeof(ModelID) == sizeof(void*));
  ModelID id;
  EXPECT_TRUE(id.empty());
  EXPECT_EQ(id.str(), "");
  id = "view_given";
  EXPECT_EQ(id, "view_given");
  ModelID& same = id;
  id = same;  // assigning itself keeps the text
  EXPECT_EQ(id.str(), "view_given");
  // The view points into id's own storage, so the assignment has to read it before the old text is
  // released.
  id = id.view().substr(5);  // so does a part of its own text
  EXPECT_EQ(id, "given");
  EXPECT_STREQ(id.c_str(), "given");
  const std::string longer(300, 'x');
  id = longer;
  EXPECT_EQ(id.view(), longer);
  // c_str must be terminated at the full length, not cut short.
  EXPECT_EQ(std::strlen(id.c_str()), longer.size());
  id = "view_given";
  ModelID copy = id;
  // Clearing the original leaves the earlier copy with its own text.
  id.clear();
  EXPECT_TRUE(id.empty());
  EXPECT_EQ(copy, "view_given");
  // An ID still to be made that is given a text never makes one.
  const std::string prefix = "part";
  ModelID pending;
  pending.makeOnFirstRead(prefix);
  pending = "part_given";
  EXPECT_EQ(pending.str(), "part_given");
  // Calling makeOnFirstRead again after a text was given schedules a fresh ID: the next read
  // yields part_ plus a 36-character UUID, 4 + 1 + 36 = 41 characters, and part_given is gone.
  pending.makeOnFirstRead(prefix);
  EXPECT_EQ(pending.rfind("part_", 0), 0u);
  EXPECT_EQ(pending.size(), prefix.size() + 1 + 36);
}

TEST(OptionalStringTest, BehavesAsAnOptionalStringWhoseCopiesAreIndependent) {
  OptionalString absent, hero;
  hero = "hero";
  // Copies are separate, so writing through copy leaves hero's text as it was.
  OptionalString copy = hero;
  *copy = "other";
  EXPECT_EQ(*hero, "hero");
  EXPECT_TRUE(absent == std::nullopt);
  // Absent is distinct from the empty string, both in equality and below in value_or.
  EXPECT_FALSE(absent == std::string());
  EXPECT_FALSE(absent == hero);
  EXPECT_TRUE(hero == std::optional<std::string>("hero"));
  EXPECT_EQ(std::optional<std::string>(copy), std::optional<std::string>("other"));
  EXPECT_EQ(absent.value_or("-"), "-");
  // value() on an absent string throws as std::optional does.
  EXPECT_THROW(absent.value(), std::bad_optional_access);
  // Assigning an empty std::optional makes the value absent again.
  hero = std::optional<std::string>();
  EXPECT_FALSE(hero.has_value());
}

TEST_F(ModelBaseTest, PlainModelEncodesOnlyItsIdentity) {
  // With no type argument, create gives a plain TDModel.
  auto plain = TDModel::create();
  rt::Value d = plain->toDictionary();
  // A plain model adds no fields of its own; variableID and md5 are unset and left out, and
  // model_version is written as the double 0.1.
  EXPECT_EQ(d, rt::Value::dictOf({{"model_version", 0.1}, {"model_class", "TDModel"}, {"modelID", plain->modelID.str()}}));
  EXPECT_TRUE(d["model_version"].isDouble());
}

TEST_F(ModelBaseTest, DecodingIsLenient) {
  // Every entry below is unusable in a different way: an unknown key, a string for an int, a null
  // bool, an unknown nested class and unknown classes inside an array and inside a dictionary.
  rt::Value d = rt::Value::dictOf({
      {"model_class", "TestWhole"},
      {"model_version", 7},
      {"modelID", "Whole_1"},
      {"sketch_id", "ignored"},
      {"count", "not a number"},
      {"flag", nullptr},
      {"width", 12.5},
      {"main", rt::Value::dictOf({{"model_class", "NoSuchClass"}})},
      {"parts", rt::Value::arrayOf({part("a"), rt::Value::dictOf({{"model_class", "Nope"}}), part("c")})},
      {"extra", rt::Value::arrayOf({1, nullptr, rt::Value::dictOf({{"k", part("x")}, {"gone", rt::Value::dictOf({{"model_class", "Nope"}})}})})},
  });
  // Decoding must still succeed and keep every usable value.
  auto whole = std::dynamic_pointer_cast<TestWhole>(TDModel::decodeModelFromDictionary(d));
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->modelID, "Whole_1");
  EXPECT_EQ(whole->count, 3);     // unsettable: default
  EXPECT_TRUE(whole->flag);       // null: default
  EXPECT_EQ(whole->width, 12.5);
  ASSERT_TRUE(whole->main);       // unknown class: default
  EXPECT_EQ(whole->main->title, "part");
  // The entry with the unknown class Nope is dropped rather than kept as null, so c moves to index
  // 1.
  ASSERT_EQ(whole->parts.size(), 2u);
  EXPECT_EQ(whole->parts[1]->title, "c");
  ASSERT_EQ(whole->extra.size(), 3u);
  // A plain null inside extra survives, unlike an undecodable model.
  EXPECT_TRUE(whole->extra.at(1).isNull());
  EXPECT_TRUE(whole->extra.at(2)["k"].as<TestPart>());
  // An undecodable model inside a nested dictionary removes its key, while the decodable one under
  // k stays a TestPart.
  EXPECT_FALSE(whole->extra.at(2).contains("gone"));
  // Unknown keys such as sketch_id are not carried into the object or back out when it is encoded.
  EXPECT_FALSE(whole->toDictionary().contains("sketch_id"));

  // Given the same input with a decodable main under version 7 and under 0.1, the stored version
  // must not change the decoded result.
  rt::Value v7 = d;
  v7.set("main", part("m"));
  rt::Value v01 = v7;
  v01.set("model_version", 0.1);
  EXPECT_EQ(TDModel::decodeModelFromDictionary(v7)->toDictionary(), TDModel::decodeModelFromDictionary(v01)->toDictionary());
}

TEST_F(ModelBaseTest, RoundTripThroughJSONAndCopiesAreDeepWithTheSameIDs) {
  auto whole = TDModel::create<TestWhole>();
  whole->variableID = "hero";
  whole->width = 3;
  // A null element is kept in the list and must survive the round trip.
  whole->parts = {TDModel::create<TestPart>(), nullptr};
  // A model nested in an array inside a dictionary checks that rt::Value contents encode and
  // decode models as well.
  whole->extra = rt::Value::dictOf({{"list", rt::Value::arrayOf({TDModel::create<TestPart>(), "s"})}});
  auto text = whole->toJson();
  ASSERT_TRUE(text);
  // Goes through JSON text and back, not only through the dictionary.
  auto back = std::dynamic_pointer_cast<TestWhole>(TDModel::decodeModelFromDictionary(*ns::parseJSON(*text)));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->isEqual(*whole));
  EXPECT_EQ(back->toDictionary(), whole->toDictionary());
  EXPECT_EQ(back->parts.size(), 2u);
  EXPECT_FALSE(back->parts[1]);

  // copyAs gives a deep copy: a new object, a new main object, but the same IDs throughout.
  auto copy = whole->copyAs<TestWhole>();
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, whole);
  EXPECT_NE(copy->main, whole->main);
  EXPECT_EQ(copy->main->modelID, whole->main->modelID);
  EXPECT_TRUE(copy->isEqual(*whole));

  auto sub = TDModel::create<TestUnnamed>();
  auto base = TDModel::create<TestPart>();
  // Sharing an ID is not enough to be equal when the classes differ, checked in both directions.
  sub->modelID = base->modelID;
  EXPECT_FALSE(sub->isEqual(*base));
  EXPECT_FALSE(base->isEqual(*sub));
}

TEST_F(ModelBaseTest, CopyNeedsAMapping) {
  // TearDown restores the shared decoder afterwards.
  TDModel::setMapping(nullptr);
  EXPECT_FALSE(TDModel::create<TestPart>()->copy());
}

TEST_F(ModelBaseTest, OverridesAreTakenOffForEncodingAndRestored) {
  auto whole = TDModel::create<TestWhole>();
  auto original = whole->main;
  int posted = 0;
  // The observer is tied to whole, so only notifications about this object are counted.
  auto token = ns::NotificationCenter::defaultCenter().addObserver(kModelStateUpdatedNotification, whole,
                                                                  [&](const ns::Notification&) { ++posted; });
  auto replacement = TDModel::create<TestPart>();
  replacement->title = "state 1";
  // The first apply overrides count, main and spin; the second changes only count, leaving the
  // earlier main and spin in place.
  whole->applyOverrides(rt::Value::dictOf({{"count", 10}, {"main", replacement}, {"spin", 45}}));
  whole->applyOverrides(rt::Value::dictOf({{"count", 20}}));
  EXPECT_EQ(whole->count, 20);
  EXPECT_NE(whole->main, replacement);  // values are copied in
  EXPECT_EQ(whole->main->title, "state 1");

  // Encoding takes the overrides off, so the dictionary shows the saved defaults, count 3 and
  // title "part", and afterwards puts the overrides back.
  rt::Value encoded = whole->toDictionary();
  EXPECT_EQ(whole->spin, 45);
  // spin is transient, so it stays out of the dictionary even while overridden to 45.
  EXPECT_FALSE(encoded.contains("spin"));
  EXPECT_EQ(encoded["count"], rt::Value(3));
  EXPECT_EQ(encoded["main"]["title"], rt::Value("part"));
  EXPECT_EQ(whole->count, 20);
  EXPECT_TRUE(whole->hasOverrides());

  // Restores every saved value, including the transient spin.
  whole->clearOverrides();
  EXPECT_EQ(whole->spin, 0);
  EXPECT_EQ(whole->count, 3);
  EXPECT_EQ(whole->main->title, "part");
  // The restored main matches the object that was in place before the first apply.
  EXPECT_TRUE(whole->main->isEqual(*original));
  EXPECT_FALSE(whole->hasOverrides());
  whole->clearOverrides();  // nothing saved: nothing happens
  EXPECT_EQ(posted, 5);     // two applies, encoding's take-off and re-apply, the clear
  ns::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(ModelBaseTest, WalkVisitsEachObjectBeforeItsContentsInFieldOrder) {
  auto whole = TDModel::create<TestWhole>();
  auto a = TDModel::create<TestPart>();
  auto b = TDModel::create<TestPart>();
  whole->parts = {a, b};
  // a is reachable both through parts and through extra.
  whole->extra = rt::Value::dictOf({{"again", a}});
  std::vector<ModelPtr> seen;
  whole->enumerateModelsWithBlock([&](const ModelPtr& m) { seen.push_back(m); });
  // Each object comes before its contents, fields in order main, parts, extra; a appears twice
  // because the walk does not skip objects already visited.
  EXPECT_EQ(seen, (std::vector<ModelPtr>{whole, whole->main, a, b, a}));
}

TEST_F(ModelBaseTest, UpdateNotificationsCarryTheirType) {
  auto part = TDModel::create<TestPart>();
  std::vector<rt::Value> infos;
  auto token = ns::NotificationCenter::defaultCenter().addObserver(kModelUpdatedNotification, part,
                                                                  [&](const ns::Notification& n) { infos.push_back(n.userInfo); });
  // The plain call posts type 5.
  part->postUpdateNotification();
  // The given type is merged into the extra user info rather than replacing it.
  part->postUpdateNotificationType(8, rt::Value::dictOf({{"extra", 1}}));
  EXPECT_EQ(infos, (std::vector<rt::Value>{rt::Value::dictOf({{"type", 5}}), rt::Value::dictOf({{"type", 8}, {"extra", 1}})}));
  ns::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(ModelDecoderTest, ResolvesOnlyRegisteredClassesByExactName) {
  // Names must match a registered class exactly; the lower-case, unregistered and empty names
  // below all fail.
  EXPECT_TRUE(TDModelDecoder::modelObjectFromDictionary(rt::Value::dictOf({{"model_class", "TDModel"}})));
  for (const char* name : {"tdmodel", "TDModelDecoder", "TPSketch", "NSObject", ""})
    EXPECT_FALSE(TDModelDecoder::modelObjectFromDictionary(rt::Value::dictOf({{"model_class", name}}))) << name;
  // A model_class that is not a string is rejected, and so is input that is not a dictionary at
  // all.
  EXPECT_FALSE(TDModelDecoder::modelObjectFromDictionary(rt::Value::dictOf({{"model_class", 5}})));
  EXPECT_FALSE(TDModelDecoder::modelObjectFromDictionary("TDModel"));
  // The middle dictionary has no model_class, so it is dropped, and c ends up at index 1.
  auto list = TDModelDecoder::modelArrayFromDictionaryArray(rt::Value::arrayOf(
      {rt::Value::dictOf({{"model_class", "TDModel"}, {"modelID", "a"}}), rt::Value::dictOf({{"modelID", "b"}}),
       rt::Value::dictOf({{"model_class", "TDModel"}, {"modelID", "c"}})}));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1]->modelID, "c");
}

TEST(ModelDecoderTest, RegistersItselfWheneverNoMappingIsRegistered) {
  // Holding this shared pointer lets each case check that the same decoder comes back as the
  // mapping.
  const auto decoder = TDModelDecoder::sharedInstance();  // made before the mapping goes away
  const rt::Value screen = rt::Value::dictOf({{"model_class", "TDModelScreen"}});
  struct Case {
    const char* name;
    std::function<void()> loseMapping;
    std::function<ModelPtr()> decode;
  };
  const auto cleared = [] { TDModel::setMapping(nullptr); };
  // Replacing then clearing checks that the decoder returns even when it was not the last mapping
  // set.
  const auto replacedThenCleared = [] {
    TDModel::setMapping(std::make_shared<TestMapping>());
    TDModel::setMapping(nullptr);
  };
  const auto throughTheDecoder = [&] { return TDModelDecoder::modelObjectFromDictionary(screen); };
  const auto throughTheModelAfterAskingForTheDecoder = [&] {
    // Asking for the shared decoder is what puts it back before the model side decodes.
    TDModelDecoder::sharedInstance();
    return TDModel::decodeModelFromDictionary(screen);
  };
  const Case cases[] = {
      {"cleared, decoder decodes", cleared, throughTheDecoder},
      {"replaced then cleared, decoder decodes", replacedThenCleared, throughTheDecoder},
      {"cleared, model decodes", cleared, throughTheModelAfterAskingForTheDecoder},
      {"replaced then cleared, model decodes", replacedThenCleared, throughTheModelAfterAskingForTheDecoder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case loses the mapping, then decodes a built-in screen class that only the decoder
    // knows.
    c.loseMapping();
    ModelPtr decoded = c.decode();
    ASSERT_TRUE(decoded);
    EXPECT_EQ(&decoded->model(), &TDModelScreen::modelClass());
    // After decoding, the shared decoder is registered again as the mapping.
    EXPECT_EQ(TDModel::mapping(), decoder);
  }

  // A mapping registered in the decoder's place stays in force.
  auto other = std::make_shared<TestMapping>();
  // A mapping set by the caller is not displaced when the decoder is asked for or used.
  TDModel::setMapping(other);
  EXPECT_EQ(TDModelDecoder::sharedInstance(), decoder);
  // TestPart resolves through the test mapping even though the call goes through the decoder.
  EXPECT_TRUE(TDModelDecoder::modelObjectFromDictionary(rt::Value::dictOf({{"model_class", "TestPart"}})));
  EXPECT_EQ(TDModel::mapping(), other);
  // Leaves the shared decoder as the mapping for later tests.
  TDModel::setMapping(decoder);
}

TEST(ModelDateTest, ServerDatesAreUTC) {
  // dateFromString reads the server format as UTC and returns seconds; stringFromDate writes the
  // same format back.
  EXPECT_EQ(TDModel::dateFromString("2026-12-14T05:42:25"), 1797226945.0);
  EXPECT_EQ(TDModel::stringFromDate(1797226945.0), "2026-12-14T05:42:25");
  // Only the exact pattern with a T separator and no zone suffix parses; a space separator or a
  // trailing Z yields no date.
  EXPECT_FALSE(TDModel::dateFromString("2026-12-14 05:42:25"));
  EXPECT_FALSE(TDModel::dateFromString("2026-12-14T05:42:25Z"));
}

}  // namespace
}  // namespace zelto
