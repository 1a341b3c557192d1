/*
 * Checks the foundation helpers against fixed expectations: MD5 and SHA-256 digests of known
 * inputs, Base64 encoding and strict decoding, the shape and uniqueness of random UUID strings
 * (including across a fork), UTC date text in two formats, and the text an Error gives. The local
 * bytes and hex helpers turn strings into byte vectors and digests into lowercase hex, so every
 * expected value can be written as text. The only state shared between tests is the UUID source,
 * which the fork test uses once before forking.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/foundation/date.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/error.h"
#include "platform/foundation/uuid.h"

namespace {

using Bytes = rt::Value::Bytes;

// Copies each character of s into a byte vector so the string cases can also feed the byte
// overloads; an empty view yields an empty vector.
Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Writes each byte as two lowercase hex digits, so a 32-byte SHA-256 result becomes the
// 64-character strings in the table.
std::string hex(const Bytes& b) {
  std::string s;
  // Two digits plus the terminator that snprintf always writes.
  char buf[3];
  for (auto c : b) {
    std::snprintf(buf, sizeof buf, "%02x", c);
    s += buf;
  }
  return s;
}

TEST(DigestTest, KnownVectors) {
  struct Case {
    std::string input, md5, sha256;
  };
  const std::vector<Case> cases = {
      {"", "d41d8cd98f00b204e9800998ecf8427e", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6",
       "d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ns::md5Hex(c.input), c.md5) << c.input;
    // md5Hex is checked on both the string and the byte input, so the two overloads must agree on
    // every expected digest.
    EXPECT_EQ(ns::md5Hex(bytes(c.input)), c.md5) << c.input;
    EXPECT_EQ(hex(ns::sha256(bytes(c.input))), c.sha256) << c.input;
  }
}

TEST(DigestTest, Base64RoundTripsRFC4648Vectors) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(ns::base64Encode(bytes(plain)), encoded);
    auto decoded = ns::base64Decode(encoded);
    ASSERT_TRUE(decoded) << encoded;
    EXPECT_EQ(*decoded, bytes(plain));
  }
  // 300 bytes of i*7 cut to 8 bits cover many byte values and encode to 400 characters, long
  // enough that an encoder wrapping its lines would insert a newline.
  Bytes binary(300);
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<std::uint8_t>(i * 7);
  std::string long64 = ns::base64Encode(binary);
  EXPECT_EQ(long64.find('\n'), std::string::npos);
  EXPECT_EQ(ns::base64Decode(long64), binary);
  // Each must be refused: a length that is not a multiple of four, a character outside the
  // alphabet, too much padding, an embedded space, padding first and padding in the middle.
  for (const char* bad : {"Zg=", "Zm9v!A==", "Z===", "Zm 9v", "=Zm9", "Zm=v"}) EXPECT_FALSE(ns::base64Decode(bad)) << bad;
}

TEST(UUIDTest, RandomVersion4UpperCase) {
  // Uppercase hex only, with version digit 4 opening the third group and 8, 9, A or B opening the
  // fourth.
  std::regex shape("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string u = ns::uuidString();
    EXPECT_TRUE(std::regex_match(u, shape)) << u;
    seen.insert(u);
  }
  // Fifty draws filling fifty set entries means no string repeated.
  EXPECT_EQ(seen.size(), 50u);
}

// A forked child must not hand out the UUIDs its parent is about to.
TEST(UUIDTest, ForkedChildDrawsItsOwn) {
  // Drawing one UUID before fork gives the generator state that the child then inherits, which is
  // the case the test probes.
  ns::uuidString();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string u = ns::uuidString();
    // The child exits with _exit so the parent's test teardown never runs in it; status 1 marks a
    // short write.
    _exit(write(fds[1], u.data(), u.size()) == static_cast<ssize_t>(u.size()) ? 0 : 1);
  }
  // With the parent's write end closed, a child that dies without writing makes read return 0
  // instead of blocking.
  close(fds[1]);
  std::string parent = ns::uuidString(), fromChild(36, ' ');
  // A UUID string is 36 characters: 32 hex digits and 4 hyphens.
  ASSERT_EQ(read(fds[0], fromChild.data(), fromChild.size()), 36);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // Two processes carrying on from the same inherited state would produce the same string here.
  EXPECT_NE(parent, fromChild);
}

TEST(DateTest, DescriptionsInUTC) {
  struct Case {
    double t;
    std::string description, iso;
  };
  // 0.5 shows the description dropping the fraction while the ISO form keeps milliseconds; -1 goes
  // back before the epoch; 59.9996 gives 00:00:59 in the description but rounds to 00:01:00.000 in
  // the ISO form, carrying into the minute.
  const std::vector<Case> cases = {
      {0, "1970-01-01 00:00:00 +0000", "1970-01-01T00:00:00.000Z"},
      {0.5, "1970-01-01 00:00:00 +0000", "1970-01-01T00:00:00.500Z"},
      {-1, "1969-12-31 23:59:59 +0000", "1969-12-31T23:59:59.000Z"},
      {951782400, "2000-02-29 00:00:00 +0000", "2000-02-29T00:00:00.000Z"},
      {1800000000.123, "2027-01-15 08:00:00 +0000", "2027-01-15T08:00:00.123Z"},
      {59.9996, "1970-01-01 00:00:59 +0000", "1970-01-01T00:01:00.000Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ns::defaultDateDescription(c.t), c.description) << c.t;
    EXPECT_EQ(ns::isoDate(c.t), c.iso) << c.t;
  }
}

TEST(ErrorTest, LocalizedDescription) {
  // A description given by withDescription is returned as is; a bare domain and code get a generic
  // sentence that embeds both.
  EXPECT_EQ(ns::Error::withDescription("D", 3, "Broken.").localizedDescription(), "Broken.");
  EXPECT_EQ(ns::Error("ZeltoErrorDomain", -7).localizedDescription(),
            "The operation couldn't be completed. (ZeltoErrorDomain error -7.)");
}

}  // namespace
