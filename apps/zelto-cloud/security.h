#pragma once
// Secrets of the cloud server: random values from the system's CSPRNG,
// salted password hashes, digests of tokens for storage, and the HMAC that
// signs storage addresses.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

struct evp_md_ctx_st;

namespace zelto::cloud {

// `bytes` random bytes as lower-case hexadecimal.
std::string randomHex(std::size_t bytes);
// A random id in the 8-4-4-4-12 form, lower case.
std::string randomId();
// `length` random characters from [a-z0-9].
std::string randomShortId(std::size_t length = 10);

// Salted PBKDF2-HMAC-SHA256; the result records its own salt and rounds.
std::string hashPassword(std::string_view password, int iterations);
bool verifyPassword(std::string_view password, std::string_view stored);

// Tokens are kept as their SHA-256 so a copy of the database grants nothing.
std::string tokenDigest(std::string_view token);

// MD5 of bytes that arrive in pieces (a stored file's ETag and the asset
// registry's digests); 32 lower-case hexadecimal digits.
class StreamingMD5 {
 public:
  StreamingMD5();
  ~StreamingMD5();
  StreamingMD5(const StreamingMD5&) = delete;
  StreamingMD5& operator=(const StreamingMD5&) = delete;
  void add(std::string_view bytes);
  std::string hex();

 private:
  ::evp_md_ctx_st* context_;
};

std::string hmacSHA256Hex(std::string_view key, std::string_view message);
// Comparison whose time does not depend on where the texts differ.
bool constantTimeEquals(std::string_view a, std::string_view b);

// The server's signing key for a data folder: made once, kept readable by
// the owner alone.
std::string loadOrCreateSecret(const std::string& path);

// At most `events` events a key in any `period`, refilled evenly (a token
// bucket per key). Keys that have been quiet for a whole period are
// forgotten, so the table holds only those active lately.
class RateLimit {
 public:
  RateLimit(std::size_t events, std::chrono::seconds period) : events_(events), period_(period) {}
  // Counts one event of `key` when it fits; false when it does not, with
  // `wait` (when given) set to how long until one would.
  bool take(const std::string& key, std::chrono::steady_clock::duration* wait = nullptr);

 private:
  using Clock = std::chrono::steady_clock;
  struct Bucket {
    double left;
    Clock::time_point at;
  };
  std::size_t events_;
  std::chrono::seconds period_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
  Clock::time_point lastPrune_{};
};

// Failures per key (a log-in name, an address): the first `free` ones
// cost nothing; each one after them closes the key for `backoff`, doubled
// with every further failure up to `longest`. A success clears the key.
class FailureThrottle {
 public:
  FailureThrottle(int free, std::chrono::seconds backoff, std::chrono::seconds longest = std::chrono::minutes(15))
      : free_(free), backoff_(backoff), longest_(longest) {}
  // Seconds until `key` may try again; 0: now.
  std::int64_t wait(const std::string& key);
  void failed(const std::string& key);
  void succeeded(const std::string& key);

 private:
  using Clock = std::chrono::steady_clock;
  struct Record {
    int failures = 0;
    Clock::time_point until{};
    Clock::time_point last{};
  };
  int free_;
  std::chrono::seconds backoff_, longest_;
  std::mutex mutex_;
  std::unordered_map<std::string, Record> records_;
};

}  // namespace zelto::cloud
