#include "platform/foundation/string_encoding.h"

#include <gtest/gtest.h>

namespace {

TEST(StringEncoding, NonLossyASCIIEscapesAllButASCII) {
  struct Case {
    const char* text;
    const char* expected;
  };
  for (const Case& c : {Case{"Plain name 1", "Plain name 1"}, Case{"Caf\xc3\xa9", "Caf\\u00e9"},
                        Case{"a\\b", "a\\\\b"}, Case{"\xe2\x80\xa2 dot", "\\u2022 dot"},
                        Case{"\xf0\x9f\x98\x80", "\\ud83d\\ude00"}, Case{"\xff", "\\u00ff"}})
    EXPECT_EQ(ns::nonLossyASCII(c.text), c.expected) << c.text;
}

}  // namespace
