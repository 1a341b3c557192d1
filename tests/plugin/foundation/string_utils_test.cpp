#include "plugin/foundation/string_utils.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using rt::Value;

TEST(StringUtilsTest, LegalVariableNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"My first screen", "myFirstScreen"},
      {"My HTML page", "myHtmlPage"},  // words are re-cased only when there is a space
      {"HTMLPage", "hTMLPage"},
      {"3 columns", "a3Columns"},
      {"_Title", "Title"},  // the lower-cased underscore is then removed
      {"#!? *", ""},
      {"", ""},
      {"   ", ""},
      {"2024", "a2024"},
      {"tab\tonly", "tabonly"},       // a tab alone does not start a word
      {"one\ttwo three", "oneTwoThree"},  // but separates words once a space is there
      {"Café au lait", "cafAuLait"},  // only ASCII letters and digits survive
      {"-9 lives", "a9Lives"},
      // Cased by character: the "Ü" is its word's first letter, so the rest
      // of the word is lower case, and it is then dropped like any other.
      {"Über Cool", "berCool"},
      {"élan VITAL", "lanVital"},
      {"İstanbul", "istanbul"},              // the first character's lower case is ASCII
      {"one\u3000two three", "oneTwoThree"},  // a blank outside ASCII separates words too
      {"\xFF" "abc def", "AbcDef"},           // a malformed byte is a character of its own
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(zelto::toLegalVarName(text), expected) << text;
}

TEST(StringUtilsTest, EmailAddressesMustMatchWhole) {
  const std::pair<std::string, bool> cases[] = {
      {"a@b.co", true},
      {"first.last+tag%x@mail.example-host.com", true},
      {"a@b.abcdefghijklmnop", true},   // 16 letters
      {"a@b.abcdefghijklmnopq", false},  // 17
      {"a@b.c", false},
      {"a@b.com ", false},
      {" a@b.com", false},
      {"a@b.c0m", false},
      {"a@b", false},
      {"@b.com", false},
      {"a b@c.com", false},
      {"", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(zelto::isValidEmail(text), valid) << "'" << text << "'";
}

TEST(StringUtilsTest, DataPathComponents) {
  const std::pair<std::string, Value::Array> cases[] = {
      {"items[1].name", {"items", 1, "name"}},
      {"a.b", {"a", "b"}},
      {"a..b", {"a", "b"}},
      {"a\\.b", {"a.b"}},
      {"\\.a", {".a"}},
      {"a.\\.b", {"a", ".b"}},
      {"a[2][3]", {"a", 2, 3}},
      {"a[2]b", {"a", 2, "b"}},
      {"a]b", {"ab"}},
      {"[1].a", {"1", "a"}},
      {"", {}},
      {"a[-1]", {"a", -1}},
      {"a[+2]", {"a", 2}},
      {"a.", {"a"}},
      // No defined result: both end the parse.
      {"a[x].b", {"a"}},
      {"a\\", {"a"}},
      {"\\", {""}},
  };
  for (const auto& [path, expected] : cases) {
    Value::Array got = zelto::jsonPathComponents(path);
    EXPECT_EQ(Value(got), Value(expected)) << path << " gave " << Value(got).description();
    // Indexes are integers, keys are texts, even when they look alike.
    for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i)
      EXPECT_EQ(got[i].kind(), expected[i].kind()) << path << " component " << i;
  }
}

TEST(StringUtilsTest, Sha256OfUTF8Bytes) {
  EXPECT_EQ(zelto::tnSha256("abc"), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
  EXPECT_EQ(zelto::tnSha256(""), "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
  // An accented letter hashes as its UTF-8 bytes, not as the empty text.
  EXPECT_EQ(zelto::tnSha256("café"), "hQ99xDkQ/4kPiHnA7Sb+aXyToGetk6fVD0ZqcCipv04=");
  EXPECT_NE(zelto::tnSha256("café"), zelto::tnSha256(""));
}

TEST(StringUtilsTest, Md5OfTextAndData) {
  EXPECT_EQ(zelto::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(zelto::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(zelto::md5("café"), "07117fe4a1ebd544965dc19573183da2");
  EXPECT_EQ(zelto::md5(Value::Bytes{'a', 'b', 'c'}), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(StringUtilsTest, ReplaceAllGoesLeftToRightOverTheOriginalOnly) {
  struct Case {
    std::string text, from, to, expected;
  };
  const Case cases[] = {
      {"a-b-c", "-", "+", "a+b+c"},
      {"aaa", "aa", "b", "ba"},              // no overlapping matches
      {"x", "x", "xx", "xx"},                // what was put in is not searched again
      {"%@ and %@", "%@", "%@%@", "%@%@ and %@%@"},
      {"abc", "", "-", "abc"},               // an empty pattern changes nothing
      {"abc", "z", "-", "abc"},
      {"", "a", "b", ""},
      {"\u201Cq\u201D", "\u201C", "", "q\u201D"},  // multi-byte patterns, to nothing
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    zelto::replaceAll(text, c.from, c.to);
    EXPECT_EQ(text, c.expected) << c.text << " / " << c.from;
  }
}

TEST(StringUtilsTest, StraightenedQuotesByKind) {
  using zelto::CurlyQuotes;
  struct Case {
    std::string text;
    CurlyQuotes which;
    std::string expected;
  };
  const Case cases[] = {
      {"\u201Chi\u201D \u2018it\u2019s\u2019", CurlyQuotes::Double, "\"hi\" \u2018it\u2019s\u2019"},
      {"\u201Chi\u201D \u2018it\u2019s\u2019", CurlyQuotes::DoubleAndSingle, "\"hi\" 'it's'"},
      {"plain \"and\" 'straight'", CurlyQuotes::DoubleAndSingle, "plain \"and\" 'straight'"},
      {"\u201E low and \u00AB guillemets \u00BB", CurlyQuotes::DoubleAndSingle,
       "\u201E low and \u00AB guillemets \u00BB"},  // only the four curly quotes
      {"", CurlyQuotes::Double, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(zelto::straightenedQuotes(c.text, c.which), c.expected) << c.text;
}

TEST(StringUtilsTest, UuidStringsAreUpperCaseAndNew) {
  std::string a = zelto::uuidString();
  EXPECT_TRUE(std::regex_match(a, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"))) << a;
  EXPECT_NE(a, zelto::uuidString());
}

}  // namespace
