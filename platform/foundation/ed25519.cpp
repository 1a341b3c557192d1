#include "platform/foundation/ed25519.h"

#include <openssl/evp.h>

#include <memory>

namespace ns {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

const unsigned char* bytesOf(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

std::optional<rt::Value::Bytes> rawKey(EVP_PKEY* key, bool isPrivate) {
  rt::Value::Bytes out(32);
  std::size_t length = out.size();
  int ok = isPrivate ? EVP_PKEY_get_raw_private_key(key, out.data(), &length)
                     : EVP_PKEY_get_raw_public_key(key, out.data(), &length);
  if (ok != 1 || length != 32) return std::nullopt;
  return out;
}

}  // namespace

bool ed25519Verify(const rt::Value::Bytes& publicKey, std::string_view message, const rt::Value::Bytes& signature) {
  if (publicKey.size() != 32 || signature.size() != 64) return false;
  Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()), &EVP_PKEY_free);
  Context context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  return EVP_DigestVerify(context.get(), signature.data(), signature.size(), bytesOf(message), message.size()) == 1;
}

std::optional<Ed25519KeyPair> ed25519Generate() {
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                      &EVP_PKEY_CTX_free);
  EVP_PKEY* made = nullptr;
  if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &made) != 1)
    return std::nullopt;
  Key key(made, &EVP_PKEY_free);
  auto privateKey = rawKey(key.get(), true);
  auto publicKey = rawKey(key.get(), false);
  if (!privateKey || !publicKey) return std::nullopt;
  return Ed25519KeyPair{*privateKey, *publicKey};
}

std::optional<rt::Value::Bytes> ed25519PublicKey(const rt::Value::Bytes& privateKey) {
  if (privateKey.size() != 32) return std::nullopt;
  Key key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, privateKey.data(), privateKey.size()),
          &EVP_PKEY_free);
  if (!key) return std::nullopt;
  return rawKey(key.get(), false);
}

std::optional<rt::Value::Bytes> ed25519Sign(const rt::Value::Bytes& privateKey, std::string_view message) {
  if (privateKey.size() != 32) return std::nullopt;
  Key key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, privateKey.data(), privateKey.size()),
          &EVP_PKEY_free);
  Context context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    return std::nullopt;
  rt::Value::Bytes signature(64);
  std::size_t length = signature.size();
  if (EVP_DigestSign(context.get(), signature.data(), &length, bytesOf(message), message.size()) != 1 || length != 64)
    return std::nullopt;
  return signature;
}

}  // namespace ns
