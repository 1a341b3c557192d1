#include "plugin/foundation/value_digest.h"

#include <bit>
#include <string_view>

namespace zelto {
namespace {

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 29);
}

std::uint64_t bytes(std::uint64_t h, std::string_view s) {
  std::uint64_t f = 0xCBF29CE484222325ull;  // FNV-1a, then mixed with the length
  for (unsigned char c : s) f = (f ^ c) * 0x100000001B3ull;
  return mix(mix(h, f), s.size());
}

}  // namespace

std::uint64_t tpValueDigest(const rt::Value& value) {
  using Kind = rt::Value::Kind;
  switch (value.kind()) {
    case Kind::Int:
    case Kind::Double: {
      // An Int equals a Double of the same value; 0 and -0 are equal too.
      double d = value.doubleValue();
      if (d == 0) d = 0;
      return mix(1, std::bit_cast<std::uint64_t>(d));
    }
    case Kind::Bool: return mix(2, value.boolValue());
    case Kind::String: return bytes(3, value.string());
    case Kind::Data: {
      const auto& d = value.data();
      return bytes(4, {reinterpret_cast<const char*>(d.data()), d.size()});
    }
    case Kind::Array: {
      std::uint64_t h = mix(5, value.size());
      for (const auto& e : value.array()) h = mix(h, tpValueDigest(e));
      return h;
    }
    case Kind::Dictionary: {
      std::uint64_t h = mix(6, value.size());
      for (const auto& [k, v] : value.dict()) h = mix(bytes(h, k), tpValueDigest(v));
      return h;
    }
    // Objects compare by identity here: two equal objects may read as a
    // change, never the other way round.
    case Kind::Object: return mix(7, reinterpret_cast<std::uintptr_t>(value.object().get()));
    case Kind::Null: break;
  }
  return 0;
}

}  // namespace zelto
