#pragma once
// Digests and Base64 (OpenSSL's libcrypto underneath).
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace ns {

// 32 lower-case hexadecimal digits.
std::string md5Hex(const rt::Value::Bytes& data);
std::string md5Hex(std::string_view text);

// The 32 raw bytes of the SHA-256 digest.
rt::Value::Bytes sha256(const rt::Value::Bytes& data);
// The same as 64 lower-case hexadecimal digits.
std::string sha256Hex(const rt::Value::Bytes& data);

// Standard alphabet with padding, on one line (no line breaks).
std::string base64Encode(const rt::Value::Bytes& data);
// Strict: standard alphabet, length a multiple of 4, padding only at the
// end. nullopt for anything else (as the host answers nil).
std::optional<rt::Value::Bytes> base64Decode(std::string_view text);

}  // namespace ns
