/*
 * Wraps OpenSSL for the server's random ids and hex strings, salted password hashes, token
 * digests, streaming MD5, HMAC and constant-time comparison. Passwords are stored as
 * "pbkdf2-sha256$iterations$salt$digest", which hashPassword writes and verifyPassword parses
 * back. loadOrCreateSecret keeps one server secret in a file that several processes may race to
 * create. RateLimit is a per-key token bucket, and FailureThrottle delays a key more with each
 * failure past a free allowance. Both take their mutex on every call, so one instance can be
 * shared across threads.
 */
#include "apps/zelto-cloud/security.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace zelto::cloud {
namespace {

// Two lower-case hex digits per byte, high nibble first.
std::string hex(const unsigned char* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    s.push_back(kDigits[data[i] >> 4]);
    s.push_back(kDigits[data[i] & 0xF]);
  }
  return s;
}

std::vector<unsigned char> randomBytes(std::size_t size) {
  std::vector<unsigned char> out(size);
  // A size of 0 returns an empty vector without calling RAND_bytes. A failed draw throws instead
  // of returning weak bytes.
  if (size && RAND_bytes(out.data(), static_cast<int>(size)) != 1) throw std::runtime_error("RAND_bytes failed");
  return out;
}

// Derives 32 bytes with HMAC-SHA-256. The salt used is the hex text itself, not the bytes it
// encodes, and verifyPassword relies on the same.
std::vector<unsigned char> pbkdf2(std::string_view password, const std::string& salt, int iterations) {
  std::vector<unsigned char> out(32);
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), iterations,
                        EVP_sha256(), static_cast<int>(out.size()), out.data()) != 1)
    throw std::runtime_error("PBKDF2 failed");
  return out;
}

constexpr std::string_view kScheme = "pbkdf2-sha256";

}  // namespace

std::string randomHex(std::size_t bytes) {
  auto b = randomBytes(bytes);
  return hex(b.data(), b.size());
}

// 16 random bytes shown in the 8-4-4-4-12 grouping of a UUID. No version bits are set.
std::string randomId() {
  std::string h = randomHex(16);
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

// Rejection sampling. Bytes of 252 and above are dropped, so a round can fall short, and the outer
// loop draws again until the string is full.
std::string randomShortId(std::size_t length) {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  while (out.size() < length) {
    for (unsigned char b : randomBytes(length)) {
      // 252 is the largest multiple of 36 below 256: no letter is favoured.
      if (b < 252 && out.size() < length) out.push_back(kAlphabet[b % 36]);
    }
  }
  return out;
}

// The salt is 32 hex characters from 16 random bytes.
std::string hashPassword(std::string_view password, int iterations) {
  std::string salt = randomHex(16);
  auto digest = pbkdf2(password, salt, iterations);
  return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + salt + "$" + hex(digest.data(), digest.size());
}

bool verifyPassword(std::string_view password, std::string_view stored) {
  // scheme$iterations$salt$digest
  auto first = stored.find('$');
  // When a '$' is missing, npos carries through to `third`, and the check below returns false.
  auto second = first == std::string_view::npos ? first : stored.find('$', first + 1);
  auto third = second == std::string_view::npos ? second : stored.find('$', second + 1);
  if (third == std::string_view::npos || stored.substr(0, first) != kScheme) return false;
  int iterations = 0;
  for (char c : stored.substr(first + 1, second - first - 1)) {
    // A value is checked before each digit is added, so it never passes about 1,000,000,009, which
    // an int holds. An empty field gives 0, which is refused below.
    if (c < '0' || c > '9' || iterations > 100'000'000) return false;
    iterations = iterations * 10 + (c - '0');
  }
  if (iterations <= 0) return false;
  std::string salt(stored.substr(second + 1, third - second - 1));
  auto digest = pbkdf2(password, salt, iterations);
  // Compares hex text, so the stored digest must be lower-case and 64 characters long to match.
  return constantTimeEquals(hex(digest.data(), digest.size()), stored.substr(third + 1));
}

std::string tokenDigest(std::string_view token) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(token.data(), token.size(), out, &length, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  // 64 lower-case hex characters.
  return hex(out, length);
}

// The object owns the context and frees it in its destructor.
StreamingMD5::StreamingMD5() : context_(EVP_MD_CTX_new()) {
  if (!context_ || EVP_DigestInit_ex(context_, EVP_md5(), nullptr) != 1) throw std::runtime_error("MD5 failed");
}

StreamingMD5::~StreamingMD5() { EVP_MD_CTX_free(context_); }

void StreamingMD5::add(std::string_view bytes) {
  if (EVP_DigestUpdate(context_, bytes.data(), bytes.size()) != 1) throw std::runtime_error("MD5 failed");
}

// Finalises the digest, so it is called once, after every add.
std::string StreamingMD5::hex() {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context_, out, &length) != 1) throw std::runtime_error("MD5 failed");
  return zelto::cloud::hex(out, length);
}

std::string hmacSHA256Hex(std::string_view key, std::string_view message) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(message.data()), message.size(), out, &length))
    throw std::runtime_error("HMAC failed");
  return hex(out, length);
}

// Unequal lengths return at once. Only the contents are compared in constant time.
bool constantTimeEquals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// A new secret is 64 hex characters. O_EXCL lets only one of several starting servers write the
// file, and the others read what it wrote. A file holding fewer than 32 bytes, or a failed read,
// throws. Trailing newlines and spaces are trimmed, so a hand-edited file still works.
std::string loadOrCreateSecret(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    std::string secret = randomHex(32);
    int out = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out >= 0) {
      bool ok = write(out, secret.data(), secret.size()) == static_cast<ssize_t>(secret.size());
      ok = fsync(out) == 0 && ok;
      close(out);
      if (!ok) throw std::runtime_error("cannot write " + path);
      return secret;
    }
    if (errno != EEXIST) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);  // another server made it first
  }
  if (fd < 0) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
  // A key others can read signs nothing safely.
  fchmod(fd, 0600);
  char buffer[256];
  // A single read of at most 256 bytes, so anything past that is ignored.
  ssize_t n = read(fd, buffer, sizeof buffer);
  close(fd);
  if (n < 32) throw std::runtime_error("server secret in " + path + " is too short");
  std::string secret(buffer, static_cast<std::size_t>(n));
  while (!secret.empty() && (secret.back() == '\n' || secret.back() == ' ')) secret.pop_back();
  return secret;
}

// Each key holds up to events_ tokens, refilled in proportion to the time since its last call. For
// example, with 10 events per 60 s, a key idle for 30 s regains 5 tokens. Buckets idle for a whole
// period would be full again anyway, so pruning them loses nothing.
bool RateLimit::take(const std::string& key, Clock::duration* wait) {
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  if (now - lastPrune_ >= period_) {
    lastPrune_ = now;
    for (auto it = buckets_.begin(); it != buckets_.end();)
      it = now - it->second.at >= period_ ? buckets_.erase(it) : std::next(it);
  }
  const double capacity = static_cast<double>(events_);
  auto [it, fresh] = buckets_.try_emplace(key, Bucket{capacity, now});
  Bucket& bucket = it->second;
  if (!fresh) {
    const double refilled = std::chrono::duration<double>(now - bucket.at).count() /
                            std::chrono::duration<double>(period_).count() * capacity;
    bucket.left = std::min(capacity, bucket.left + refilled);
    bucket.at = now;
  }
  // The wait is the time needed to regain a whole token. For example, 0.4 left with 10 per 60 s
  // gives 60 × 0.6 / 10 = 3.6 s.
  if (bucket.left < 1) {
    // A key allowed no event at all waits a whole period each time.
    if (wait)
      *wait = capacity > 0 ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period_) *
                                                                         (1 - bucket.left) / capacity)
                           : Clock::duration(period_);
    return false;
  }
  bucket.left -= 1;
  return true;
}

// The seconds still to wait, rounded up and at least 1, or 0 when the key has no record or its
// wait is over.
std::int64_t FailureThrottle::wait(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = records_.find(key);
  if (it == records_.end()) return 0;
  const auto left = it->second.until - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  return std::max<std::int64_t>(1, std::chrono::ceil<std::chrono::seconds>(left).count());
}

// The first free_ failures cost nothing. After that the wait doubles, from backoff_ up to
// longest_, and the shift stops at 20. For example, with 3 free and a 1 s backoff, the 4th, 5th
// and 6th failures wait 1, 2 and 4 s. A key quiet for longest_ starts its count afresh.
void FailureThrottle::failed(const std::string& key) {
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  // Keys quiet for the longest wait start afresh, and are forgotten.
  if (records_.size() > 10'000)
    for (auto it = records_.begin(); it != records_.end();)
      it = now - it->second.last >= longest_ ? records_.erase(it) : std::next(it);
  Record& record = records_[key];
  if (record.failures > 0 && now - record.last >= longest_) record = Record{};
  record.last = now;
  const int over = ++record.failures - free_;
  if (over <= 0) return;
  const auto wait = std::min<std::chrono::seconds>(longest_, backoff_ * (std::int64_t{1} << std::min(over - 1, 20)));
  record.until = now + wait;
}

// A success forgets the key, so its failures count from zero again.
void FailureThrottle::succeeded(const std::string& key) {
  std::lock_guard lock(mutex_);
  records_.erase(key);
}

}  // namespace zelto::cloud
