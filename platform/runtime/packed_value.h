#pragma once
// A value kept packed in one block of bytes: for data held on many objects
// and seldom read, such as the stored plug-in data of every layer of a
// large document, where a Value's tree of entries and strings would take
// three times the room. Unpacking gives back an equal value of the same
// kinds. A value holding objects cannot be packed and is kept as it is.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "platform/runtime/value.h"

namespace rt {

class PackedValue {
 public:
  PackedValue() = default;
  explicit PackedValue(const Value& value);
  PackedValue(const PackedValue& other);
  PackedValue(PackedValue&&) noexcept = default;
  PackedValue& operator=(const PackedValue& other);
  PackedValue& operator=(PackedValue&&) noexcept = default;

  Value value() const;
  // The value under nested dictionary keys, unpacked alone: null where a
  // key is missing or a level is no dictionary.
  Value valueAt(std::initializer_list<std::string_view> keys) const;
  // Value equality (an integer equals the same number as a double), without
  // unpacking.
  bool operator==(const Value& other) const;

 private:
  std::size_t byteCount() const;

  std::unique_ptr<std::uint8_t[]> bytes_;  // null for a null value or a loose one
  std::unique_ptr<Value> loose_;           // a value holding objects
};

}  // namespace rt
