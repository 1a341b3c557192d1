#include "platform/foundation/uuid.h"

#include <openssl/rand.h>
#include <pthread.h>

#include <array>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace ns {

namespace {

// Random bytes are drawn a few hundred at a time: each draw from the
// generator costs far more than the bytes it gives. A forked child starts
// with none, so it never repeats its parent's UUIDs.
struct RandomPool {
  std::array<unsigned char, 512> bytes;
  std::size_t used = bytes.size();
};

thread_local RandomPool uuidRandomPool;

void emptyPoolAfterFork() { uuidRandomPool.used = uuidRandomPool.bytes.size(); }

void randomBytes(unsigned char* out, std::size_t count) {
  static std::once_flag registered;
  std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, emptyPoolAfterFork); });
  if (uuidRandomPool.bytes.size() - uuidRandomPool.used < count) {
    if (RAND_bytes(uuidRandomPool.bytes.data(), static_cast<int>(uuidRandomPool.bytes.size())) != 1)
      throw std::runtime_error("RAND_bytes failed");
    uuidRandomPool.used = 0;
  }
  std::memcpy(out, uuidRandomPool.bytes.data() + uuidRandomPool.used, count);
  // Bytes handed out are not kept.
  std::memset(uuidRandomPool.bytes.data() + uuidRandomPool.used, 0, count);
  uuidRandomPool.used += count;
}

}  // namespace

std::string uuidString() {
  unsigned char b[16];
  randomBytes(b, sizeof b);
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back('-');
    s.push_back(kDigits[b[i] >> 4]);
    s.push_back(kDigits[b[i] & 0xF]);
  }
  return s;
}

}  // namespace ns
