#pragma once
// Ed25519 signatures (OpenSSL's libcrypto underneath): 32-byte public
// keys, 64-byte signatures over the whole message.
#include <optional>
#include <string_view>

#include "platform/runtime/value.h"

namespace ns {

struct Ed25519KeyPair {
  rt::Value::Bytes privateKey;  // the 32-byte seed
  rt::Value::Bytes publicKey;
};

// False for a key or signature of the wrong size and for any mismatch.
bool ed25519Verify(const rt::Value::Bytes& publicKey, std::string_view message, const rt::Value::Bytes& signature);
// A new key pair, or nothing when the library cannot make one.
std::optional<Ed25519KeyPair> ed25519Generate();
std::optional<rt::Value::Bytes> ed25519PublicKey(const rt::Value::Bytes& privateKey);
std::optional<rt::Value::Bytes> ed25519Sign(const rt::Value::Bytes& privateKey, std::string_view message);

}  // namespace ns
