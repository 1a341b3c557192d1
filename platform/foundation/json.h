#pragma once
// JSON reading and writing of Values. Integers, doubles and booleans stay
// distinct kinds; a top-level fragment (a bare string or number) is allowed.
// Data and objects have no JSON form: writing them fails.
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace ns {

struct JSONError {
  std::string message;
};

// The deepest nesting of arrays and objects that parsing accepts.
inline constexpr int kMaxJSONDepth = 1024;

// Parses JSON text; nullopt (with the reason in `error`) when it is not JSON.
std::optional<rt::Value> parseJSON(std::string_view text, JSONError* error = nullptr);
std::optional<rt::Value> parseJSON(const rt::Value::Bytes& bytes, JSONError* error = nullptr);

// Serialises; nullopt when the value holds something JSON cannot carry
// (data, objects, a non-finite number).
std::optional<std::string> toJSON(const rt::Value& value, bool pretty = false, JSONError* error = nullptr);

}  // namespace ns
