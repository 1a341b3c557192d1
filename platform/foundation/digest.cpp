#include "platform/foundation/digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace ns {
namespace {

rt::Value::Bytes digest(const EVP_MD* md, const void* data, std::size_t size) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data, size, out, &length, md, nullptr) != 1) throw std::runtime_error("EVP_Digest failed");
  return rt::Value::Bytes(out, out + length);
}

std::string hex(const rt::Value::Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    s.push_back(kDigits[b >> 4]);
    s.push_back(kDigits[b & 0xF]);
  }
  return s;
}

bool isBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

std::string md5Hex(const rt::Value::Bytes& data) { return hex(digest(EVP_md5(), data.data(), data.size())); }
std::string md5Hex(std::string_view text) { return hex(digest(EVP_md5(), text.data(), text.size())); }
std::string sha256Hex(const rt::Value::Bytes& data) { return hex(sha256(data)); }

rt::Value::Bytes sha256(const rt::Value::Bytes& data) { return digest(EVP_sha256(), data.data(), data.size()); }

std::string base64Encode(const rt::Value::Bytes& data) {
  if (data.empty()) return {};
  std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');  // EVP_EncodeBlock writes a NUL
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(), static_cast<int>(data.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::optional<rt::Value::Bytes> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  if (text.empty()) return rt::Value::Bytes{};
  // EVP_DecodeBlock is lenient about whitespace and keeps the padding's zero
  // bytes, so check the shape here and trim afterwards.
  std::size_t padding = 0;
  if (text.back() == '=') ++padding;
  if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
  for (std::size_t i = 0; i < text.size() - padding; ++i)
    if (!isBase64Char(text[i])) return std::nullopt;
  rt::Value::Bytes out(text.size() / 4 * 3);
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  out.resize(static_cast<std::size_t>(n) - padding);
  return out;
}

}  // namespace ns
