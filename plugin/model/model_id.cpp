/*
 * Keeps a model ID in one atomic word that is either zero for an empty ID, a tagged pointer to the
 * prefix while the ID is pending, or the address of a heap block holding length, characters and a
 * terminating zero. Every read goes through made(), which turns a pending ID into text once under
 * a shared mutex; assignment and destruction free only text blocks.
 */
#include "plugin/model/model_id.h"

#include <cstring>
#include <mutex>
#include <ostream>

#include "platform/foundation/uuid.h"
#include "plugin/foundation/string_utils.h"

namespace zelto {
namespace {

std::mutex gMakeMutex;

}  // namespace

ModelID::~ModelID() { release(); }

const char* ModelID::makeText(std::string_view text) {
  // A 32-bit length, the characters, then a zero byte, so view() and c_str() read the same block.
  auto* block = new char[sizeof(std::uint32_t) + text.size() + 1];
  const auto size = static_cast<std::uint32_t>(text.size());
  std::memcpy(block, &size, sizeof size);
  std::memcpy(block + sizeof size, text.data(), text.size());
  block[sizeof size + text.size()] = '\0';
  return block;
}

void ModelID::release() {
  const std::uintptr_t bits = bits_.load(std::memory_order_relaxed);
  // A pending word points at a class's prefix, which this object does not own, so only a text
  // block is freed.
  if (bits && !(bits & kPending)) delete[] reinterpret_cast<const char*>(bits);
  bits_.store(0, std::memory_order_relaxed);
}

ModelID& ModelID::operator=(const ModelID& other) {
  if (this != &other) *this = other.view();
  return *this;
}

ModelID& ModelID::operator=(std::string_view id) {
  // Made before the old one goes: `id` may be a view of it.
  const char* text = id.empty() ? nullptr : makeText(id);
  release();
  bits_.store(reinterpret_cast<std::uintptr_t>(text), std::memory_order_release);
  return *this;
}

void ModelID::makeOnFirstRead(const std::string& prefix) {
  release();
  // The low bit tags the prefix's address, which relies on that address having its low bit clear.
  bits_.store(reinterpret_cast<std::uintptr_t>(&prefix) | kPending, std::memory_order_release);
}

// The text block's address, made first if pending; 0 for an empty ID.
std::uintptr_t ModelID::made() const {
  std::uintptr_t bits = bits_.load(std::memory_order_acquire);
  if (bits & kPending) {
    // Checked again under the lock: a thread that lost the race finds the text the winner stored
    // and returns it, so every reader sees one ID.
    std::lock_guard lock(gMakeMutex);
    bits = bits_.load(std::memory_order_acquire);
    if (bits & kPending) {
      const auto* prefix = reinterpret_cast<const std::string*>(bits & ~kPending);
      bits = reinterpret_cast<std::uintptr_t>(makeText(*prefix + "_" + asciiLowercase(ns::uuidString())));
      bits_.store(bits, std::memory_order_release);
    }
  }
  return bits;
}

std::string_view ModelID::view() const {
  const std::uintptr_t bits = made();
  if (!bits) return {};
  const auto* block = reinterpret_cast<const char*>(bits);
  std::uint32_t size;
  std::memcpy(&size, block, sizeof size);
  return {block + sizeof size, size};
}

const char* ModelID::c_str() const {
  const std::uintptr_t bits = made();
  return bits ? reinterpret_cast<const char*>(bits) + sizeof(std::uint32_t) : "";
}

std::ostream& operator<<(std::ostream& out, const ModelID& id) { return out << id.view(); }

}  // namespace zelto
