/*
 * Implements the copy-and-change helpers over rt::Value. Each reads the receiver's array or
 * dictionary, changes a copy and wraps the copy in a new Value. dictionaryByExtending recurses
 * into nested dictionaries. objectForPath walks the parsed path one component at a time, holding a
 * pointer into the receiver and copying only the final value.
 */
#include "plugin/foundation/collections.h"

#include <algorithm>
#include <utility>

#include "plugin/foundation/string_utils.h"

namespace zelto {

using rt::Value;

Value arrayByRemovingObjectAtIndex(const Value& array, std::size_t index) {
  if (index >= array.array().size()) return array;
  Value::Array copy = array.array();
  copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(index));
  return Value(std::move(copy));
}

Value arrayByRemovingObject(const Value& array, const Value& object) {
  Value::Array copy = array.array();
  // Every element equal under Value's == is removed. When none is equal, the result is an equal
  // copy.
  std::erase(copy, object);
  return Value(std::move(copy));
}

Value arrayByInsertingObject(const Value& array, const Value& object, std::size_t index) {
  Value::Array copy = array.array();
  // Clamping turns any larger index into an append, so inserting at 10 into two elements puts the
  // object at index 2.
  index = std::min(index, copy.size());
  copy.insert(copy.begin() + static_cast<std::ptrdiff_t>(index), object);
  return Value(std::move(copy));
}

Value arrayByReplacingObjectAtIndexWith(const Value& array, std::size_t index, const Value& object) {
  if (index >= array.array().size()) return array;
  Value::Array copy = array.array();
  copy[index] = object;
  return Value(std::move(copy));
}

Value arrayByReplacingObjectAtIndexWithIndex(const Value& array, std::size_t index, std::size_t otherIndex) {
  const std::size_t count = array.array().size();
  if (index >= count || otherIndex >= count) return array;
  Value::Array copy = array.array();
  // Equal indices swap an element with itself, giving an equal copy.
  std::swap(copy[index], copy[otherIndex]);
  return Value(std::move(copy));
}

Value reversedArray(const Value& array) {
  Value::Array copy = array.array();
  std::reverse(copy.begin(), copy.end());
  return Value(std::move(copy));
}

Value dictionaryByExtending(const Value& base, const Value& extension) {
  Value::Dictionary result = base.dict();
  for (const auto& [key, value] : extension.dict()) {
    auto it = result.find(key);
    // For example, base {a:{x:1,y:2}} with extension {a:{y:3},b:[1]} gives {a:{x:1,y:3},b:[1]}. An
    // extension dictionary over a base value that is not a dictionary replaces it.
    if (value.isDictionary() && it != result.end() && it->second.isDictionary())
      it->second = dictionaryByExtending(it->second, value);
    else
      result.insert_or_assign(key, value);
  }
  return Value(std::move(result));
}

Value dictionaryByExtendingWithDictionary(const Value& dictionary, const Value& extension) {
  return dictionaryByExtending(dictionary, extension);
}

Value dictionaryByRemovingKey(const Value& dictionary, std::string_view key) {
  Value::Dictionary copy = dictionary.dict();
  if (auto it = copy.find(key); it != copy.end()) copy.erase(it);
  return Value(std::move(copy));
}

std::optional<Value> objectForPath(const Value& dictionary, std::string_view path) {
  const Value* current = &dictionary;
  // With no components the loop is skipped and the receiver itself is copied out.
  for (const Value& component : jsonPathComponents(path)) {
    if (current->isDictionary()) {
      // Dictionary keys are texts, so an index finds nothing here.
      if (!component.isString()) return std::nullopt;
      current = current->find(component.string());
      if (!current) return std::nullopt;
    } else if (current->isArray()) {
      // A key on an array ends the walk; a negative index reads as a huge
      // unsigned one, out of range like any other.
      if (!component.isInt()) return std::nullopt;
      // For example, index 2 on a two-element array fails the range test below, and so does -1
      // after the cast.
      const auto index = static_cast<std::uint64_t>(component.intValue());
      if (index >= current->array().size()) return std::nullopt;
      current = &current->array()[index];
    } else {
      return std::nullopt;
    }
  }
  return *current;
}

void setNonNil(Value& dictionary, const Value& value, std::string_view key) {
  // A null value returns before any change, so even a null receiver is left as it was.
  if (value.isNull()) return;
  dictionary.set(key, value);
}

}  // namespace zelto
