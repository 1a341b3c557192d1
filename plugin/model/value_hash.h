#pragma once
// Hash helpers for the model classes that compare by value. The hashes
// truncate a floating-point sum to an unsigned integer; a direct
// float-to-unsigned conversion is undefined for negative, too large and NaN
// values (decoded documents can hold any of them), so these helpers define
// every case. Equal inputs always give equal hashes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zelto::model_hash {

// Truncates toward zero. Values in [0, 2^64) give that integer; negative
// values down to -2^63 wrap as two's complement (-1 gives the largest word);
// values beyond either end saturate; NaN gives 0.
inline std::size_t truncated(double v) {
  constexpr double two63 = 9223372036854775808.0;
  constexpr double two64 = 18446744073709551616.0;
  if (std::isnan(v)) return 0;
  if (v >= two64) return static_cast<std::size_t>(UINT64_MAX);
  if (v >= two63) return static_cast<std::size_t>(static_cast<std::uint64_t>(v));
  if (v <= -two63) return static_cast<std::size_t>(static_cast<std::uint64_t>(INT64_MIN));
  return static_cast<std::size_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(v)));
}

// A number's hash: 0 and -0 (which compare equal) hash alike; absent is 0.
inline std::size_t number(const std::optional<double>& v) {
  if (!v || *v == 0) return 0;
  return std::hash<double>{}(*v);
}

inline std::size_t text(const std::optional<std::string>& s) { return s ? std::hash<std::string>{}(*s) : 0; }

}  // namespace zelto::model_hash
