/*
 * Covers JSON parsing and writing, the persisted user defaults and notification delivery. The JSON
 * tests fix the writer's exact text: keys sorted, doubles written with a fraction or exponent so
 * they read back as doubles, integers kept as integers, and values JSON cannot carry (bytes, NaN,
 * infinities, invalid UTF-8) making toJSON return nothing. The defaults test points the shared
 * store at a temporary file, writes and synchronizes, then sets the same path again to read the
 * values back. The notification test registers three observers on the shared center and removes
 * them at the end so later tests see none.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/json.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "tests/support/test_env.h"

using rt::Value;

TEST(JSONTest, KeepsKindsAndAllowsFragments) {
  auto v = ns::parseJSON(R"({"i": 1, "d": 1.0, "b": true, "n": null, "a": [1, null]})");
  ASSERT_TRUE(v);
  // 1 and 1.0 parse to different kinds, so the parser keeps the kind the text shows.
  EXPECT_TRUE((*v)["i"].isInt());
  EXPECT_TRUE((*v)["d"].isDouble());
  EXPECT_TRUE((*v)["b"].isBool());
  EXPECT_TRUE((*v)["n"].isNull());
  EXPECT_EQ((*v)["a"].size(), 2u);
  // A bare string at the top level is accepted as a fragment.
  EXPECT_EQ(*ns::parseJSON("\"x\""), Value("x"));
  // Compact output sorts the keys and writes the double 1.0 with its fraction.
  EXPECT_EQ(*ns::toJSON(*v), R"({"a":[1,null],"b":true,"d":1.0,"i":1,"n":null})");
  EXPECT_FALSE(ns::parseJSON("{"));
  // Exactly kMaxJSONDepth nested arrays parse; 200000 are refused instead of overrunning the
  // nesting limit.
  EXPECT_TRUE(ns::parseJSON(std::string(ns::kMaxJSONDepth, '[') + std::string(ns::kMaxJSONDepth, ']')));
  EXPECT_FALSE(ns::parseJSON(std::string(200000, '[') + std::string(200000, ']')));
  ns::JSONError err;
  // Bytes have no JSON form; the write fails and err carries a message.
  EXPECT_FALSE(ns::toJSON(Value::dictOf({{"x", Value(Value::Bytes{1})}}), false, &err));
  EXPECT_FALSE(err.message.empty());
}

TEST(UserDefaultsTest, WritesThroughAndSurvivesReopening) {
  std::string path = zelto::test::makeTempDir("defaults") + "/d.json";
  ns::UserDefaults::setStandardPath(path);
  auto& d = ns::UserDefaults::standard();
  d.setObject("com.zeltoapp.flag", true);
  d.setObject("com.zeltoapp.name", "v1");
  EXPECT_TRUE(d.synchronize());
  // Setting the path again reopens the store from the file, so the reads below see what
  // synchronize wrote.
  ns::UserDefaults::setStandardPath(path);
  auto& again = ns::UserDefaults::standard();
  EXPECT_TRUE(again.boolForKey("com.zeltoapp.flag"));
  EXPECT_EQ(again.stringForKey("com.zeltoapp.name"), "v1");
  again.removeObject("com.zeltoapp.flag");
  // A removed key reads as a null value, and a missing string key gives an empty result.
  EXPECT_TRUE(again.objectForKey("com.zeltoapp.flag").isNull());
  EXPECT_FALSE(again.stringForKey("missing"));
}

TEST(NotificationCenterTest, MatchesNameAndObject) {
  auto& c = ns::NotificationCenter::defaultCenter();
  auto obj = std::make_shared<rt::Object>();
  std::vector<std::string> got;
  // A null object matches any sender; t3's empty name matches every name.
  auto t1 = c.addObserver("A", nullptr, [&](const ns::Notification& n) { got.push_back("any:" + n.name); });
  auto t2 = c.addObserver("A", obj, [&](const ns::Notification&) { got.push_back("obj"); });
  auto t3 = c.addObserver("", nullptr, [&](const ns::Notification& n) { got.push_back("all:" + n.name); });
  c.post("A");
  c.post("A", obj);
  c.post("B");
  // Trace: post A with no object reaches t1 and t3 but not t2, which wants obj; post A with obj
  // reaches all three in registration order; post B reaches only t3.
  EXPECT_EQ(got, (std::vector<std::string>{"any:A", "all:A", "any:A", "obj", "all:A", "all:B"}));
  for (auto t : {t1, t2, t3}) c.removeObserver(t);
}

TEST(JSONTest, WritesTheLibrarysFormsAndRefusesWhatJSONCannotCarry) {
  struct Case {
    rt::Value value;
    const char* compact;
  };
  for (const auto& c : std::vector<Case>{
           {Value(1.0), "1.0"},
           {Value(0.1), "0.1"},
           {Value(-2.5e-8), "-2.5e-08"},
           {Value(1e20), "1e+20"},
           {Value(std::int64_t{-9007199254740993}), "-9007199254740993"},
           {Value("q\"\\\n\t\x01 é"), "\"q\\\"\\\\\\n\\t\\u0001 é\""},
           {Value::dictOf({{"b", Value::arrayOf({})}, {"a", Value::dictOf()}}), "{\"a\":{},\"b\":[]}"},
       }) {
    EXPECT_EQ(ns::toJSON(c.value), c.compact) << c.value;
    // Each compact text parses back to an equal value, so kinds survive the round trip.
    EXPECT_EQ(*ns::parseJSON(c.compact), c.value) << c.compact;
  }
  // Pretty form: two-space indent per level, ": " after each key, one element per line.
  EXPECT_EQ(*ns::toJSON(Value::dictOf({{"a", Value::arrayOf({1, true})}}), true), "{\n  \"a\": [\n    1,\n    true\n  ]\n}");
  // NaN, invalid UTF-8 and bytes each make the whole array fail to write.
  for (const Value& bad : std::vector<Value>{Value(std::nan("")), Value("\xC3"), Value("\xED\xA0\x80"), Value(Value::Bytes{1})})
    EXPECT_FALSE(ns::toJSON(Value::arrayOf({bad}))) << bad.description();
  // A trailing comma is a parse error.
  EXPECT_FALSE(ns::parseJSON("[1,]"));
  // 2^64 - 1 does not fit a signed 64-bit integer, so it is read as a double.
  EXPECT_EQ(*ns::parseJSON("18446744073709551615"), Value(18446744073709551615.0));
}

// The writer's exact text for values whose form is easy to get wrong: the
// model file must come out byte for byte the same.
TEST(JSONTest, WritesTrickyValuesInTheirExactForms) {
  struct Case {
    rt::Value value;
    std::string compact;
    std::string pretty;
  };
  // Two 70000-character runs check that long strings are written whole.
  const std::string longRun(70000, 'a');
  for (const auto& c : std::vector<Case>{
           {Value(-0.0), "-0.0", "-0.0"},
           {Value(1.0 / 3), "0.3333333333333333", "0.3333333333333333"},
           {Value(1e21), "1e+21", "1e+21"},
           {Value(1e15), "1e+15", "1e+15"},
           {Value(123456.0), "123456.0", "123456.0"},
           {Value(100.0), "100.0", "100.0"},
           {Value(1e-7), "1e-07", "1e-07"},
           {Value(5e-324), "5e-324", "5e-324"},
           {Value(1.7976931348623157e308), "1.7976931348623157e+308", "1.7976931348623157e+308"},
           {Value(12345678901234567890.0), "12345678901234567168.0", "12345678901234567168.0"},
           {Value(-19608.25), "-19608.25", "-19608.25"},
           {Value(std::int64_t{INT64_MIN}), "-9223372036854775808", "-9223372036854775808"},
           {Value(std::int64_t{INT64_MAX}), "9223372036854775807", "9223372036854775807"},
           {Value(0), "0", "0"},
           {Value(false), "false", "false"},
           {Value(), "null", "null"},
           {Value(std::string("a\0b\x1f\x7f/\b\f\r", 9)), "\"a\\u0000b\\u001f\x7f/\\b\\f\\r\"",
            "\"a\\u0000b\\u001f\x7f/\\b\\f\\r\""},
           {Value("\u00e9\u20ac\U0001F600 plain \"quoted\" end"), "\"\u00e9\u20ac\U0001F600 plain \\\"quoted\\\" end\"",
            "\"\u00e9\u20ac\U0001F600 plain \\\"quoted\\\" end\""},
           {Value(longRun + "\n" + longRun), "\"" + longRun + "\\n" + longRun + "\"",
            "\"" + longRun + "\\n" + longRun + "\""},
           {Value::dictOf({{"k\"", Value::arrayOf({Value::arrayOf({}), Value::dictOf(), 1.5, "x"})}, {"e", Value::dictOf()}}),
            "{\"e\":{},\"k\\\"\":[[],{},1.5,\"x\"]}",
            "{\n  \"e\": {},\n  \"k\\\"\": [\n    [],\n    {},\n    1.5,\n    \"x\"\n  ]\n}"},
           {Value::arrayOf({Value::arrayOf({Value::dictOf({{"a", Value::arrayOf({true})}})})}),
            "[[{\"a\":[true]}]]",
            "[\n  [\n    {\n      \"a\": [\n        true\n      ]\n    }\n  ]\n]"},
       }) {
    EXPECT_EQ(ns::toJSON(c.value), c.compact) << c.value;
    EXPECT_EQ(ns::toJSON(c.value, true), c.pretty) << c.value;
  }
  // Each bad value, and a bad key, sits nested inside a larger dictionary; in both compact and
  // pretty mode any one of them fails the whole write.
  for (const Value& bad : std::vector<Value>{Value(INFINITY), Value(-INFINITY), Value("\x80"), Value("\xC0\x80"),
                                             Value("\xE0\x80\x80"), Value("\xF4\x90\x80\x80"), Value("ok \xE2\x82"),
                                             Value::dictOf({{"\xFF", 1}})})
    for (bool pretty : {false, true})
      EXPECT_FALSE(ns::toJSON(Value::dictOf({{"a", 1}, {"b", Value::arrayOf({2, bad})}}), pretty)) << bad.description();
}
