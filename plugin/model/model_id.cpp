#include "plugin/model/model_id.h"

#include <mutex>
#include <ostream>

#include "platform/foundation/uuid.h"
#include "plugin/foundation/string_utils.h"

namespace zelto {
namespace {

std::mutex gMakeMutex;

}  // namespace

ModelID& ModelID::operator=(const ModelID& other) {
  if (this != &other) *this = other.str();
  return *this;
}

ModelID& ModelID::operator=(std::string id) {
  id_ = std::move(id);
  pending_.store(nullptr, std::memory_order_release);
  return *this;
}

void ModelID::makeOnFirstRead(const std::string& prefix) {
  id_.clear();
  pending_.store(&prefix, std::memory_order_release);
}

const std::string& ModelID::str() const {
  if (pending_.load(std::memory_order_acquire)) {
    std::lock_guard lock(gMakeMutex);
    if (const std::string* prefix = pending_.load(std::memory_order_relaxed)) {
      id_ = *prefix + "_" + asciiLowercase(ns::uuidString());
      pending_.store(nullptr, std::memory_order_release);
    }
  }
  return id_;
}

std::ostream& operator<<(std::ostream& out, const ModelID& id) { return out << id.str(); }

}  // namespace zelto
