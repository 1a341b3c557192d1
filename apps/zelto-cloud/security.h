#pragma once
// Secrets of the cloud server: random values from the system's CSPRNG,
// salted password hashes, digests of tokens for storage, and the HMAC that
// signs storage addresses.
#include <string>
#include <string_view>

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

}  // namespace zelto::cloud
