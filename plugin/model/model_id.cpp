#include "plugin/model/model_id.h"

#include <mutex>
#include <ostream>

#include "platform/foundation/uuid.h"
#include "plugin/foundation/string_utils.h"

namespace zelto {
namespace {

std::mutex gMakeMutex;

}  // namespace

ModelID::~ModelID() { release(); }

void ModelID::release() {
  const std::uintptr_t bits = bits_.load(std::memory_order_relaxed);
  if (bits && !(bits & kPending)) delete reinterpret_cast<std::string*>(bits);
  bits_.store(0, std::memory_order_relaxed);
}

ModelID& ModelID::operator=(const ModelID& other) {
  if (this != &other) *this = other.str();
  return *this;
}

ModelID& ModelID::operator=(std::string id) {
  // Made before the old one goes: `id` may be a copy of it.
  std::string* made = id.empty() ? nullptr : new std::string(std::move(id));
  release();
  bits_.store(reinterpret_cast<std::uintptr_t>(made), std::memory_order_release);
  return *this;
}

void ModelID::makeOnFirstRead(const std::string& prefix) {
  release();
  bits_.store(reinterpret_cast<std::uintptr_t>(&prefix) | kPending, std::memory_order_release);
}

const std::string& ModelID::str() const {
  static const std::string empty;
  std::uintptr_t bits = bits_.load(std::memory_order_acquire);
  if (bits & kPending) {
    std::lock_guard lock(gMakeMutex);
    bits = bits_.load(std::memory_order_acquire);
    if (bits & kPending) {
      const auto* prefix = reinterpret_cast<const std::string*>(bits & ~kPending);
      bits = reinterpret_cast<std::uintptr_t>(new std::string(*prefix + "_" + asciiLowercase(ns::uuidString())));
      bits_.store(bits, std::memory_order_release);
    }
  }
  return bits ? *reinterpret_cast<const std::string*>(bits) : empty;
}

std::ostream& operator<<(std::ostream& out, const ModelID& id) { return out << id.str(); }

}  // namespace zelto
