#pragma once
// Copy-and-change operations on arrays and dictionaries, a deep merge, and
// reading a value out of nested JSON data by a path. Each takes its
// receiver first and leaves it unchanged; where an operation "answers the
// receiver" it answers an equal, unchanged copy. A receiver of another kind
// than expected reads as an empty array or dictionary.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime/value.h"

namespace zelto {

// ---- arrays ----

// The receiver when `index` is not below the count; else without that element.
rt::Value arrayByRemovingObjectAtIndex(const rt::Value& array, std::size_t index);
// Without every element equal to `object`.
rt::Value arrayByRemovingObject(const rt::Value& array, const rt::Value& object);
// With `object` inserted at `index`; an index above the count appends.
rt::Value arrayByInsertingObject(const rt::Value& array, const rt::Value& object, std::size_t index);
// The receiver when `index` is not below the count; else with that element
// replaced. (Named in full: an integer object would otherwise pick the
// index-swapping overload.)
rt::Value arrayByReplacingObjectAtIndexWith(const rt::Value& array, std::size_t index, const rt::Value& object);
// The receiver when either index is not below the count; else with the two
// elements exchanged. Moves a row up or down in the timeline's list.
rt::Value arrayByReplacingObjectAtIndexWithIndex(const rt::Value& array, std::size_t index, std::size_t otherIndex);
// The same for a typed list.
template <class T>
std::vector<T> arrayByReplacingObjectAtIndexWithIndex(const std::vector<T>& array, std::size_t index,
                                                      std::size_t otherIndex) {
  std::vector<T> copy = array;
  if (index < copy.size() && otherIndex < copy.size()) std::swap(copy[index], copy[otherIndex]);
  return copy;
}
rt::Value reversedArray(const rt::Value& array);

// ---- dictionaries ----

// The deep merge: the base's entries, then each of the extension's; where
// both hold a dictionary under a key the two are merged the same way, any
// other value of the extension (arrays included) replaces the base's whole.
rt::Value dictionaryByExtending(const rt::Value& base, const rt::Value& extension);
rt::Value dictionaryByExtendingWithDictionary(const rt::Value& dictionary, const rt::Value& extension);
// Without `key` (an equal copy when it is absent).
rt::Value dictionaryByRemovingKey(const rt::Value& dictionary, std::string_view key);

// The value at a path such as "items[1].name" (see jsonPathComponents):
// keys walk dictionaries, integers index arrays. Nothing when the walk
// misses: a missing key, an index out of range, an integer on a dictionary,
// a key on an array, or a path going on past a value that is neither. The
// empty path answers the receiver. A JSON null found at the end is a value.
std::optional<rt::Value> objectForPath(const rt::Value& dictionary, std::string_view path);

// Sets the value only when it is not null; a null value leaves the key as
// it was. A null receiver becomes a dictionary.
void setNonNil(rt::Value& dictionary, const rt::Value& value, std::string_view key);

// ---- lists ----

// Whether the list holds an element equal to `item`.
template <class List, class T>
bool listContains(const List& list, const T& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The objects of a list of weak references that are still alive, in order.
template <class T>
std::vector<std::shared_ptr<T>> livingObjects(const std::vector<std::weak_ptr<T>>& list) {
  std::vector<std::shared_ptr<T>> alive;
  for (const auto& weak : list)
    if (auto object = weak.lock()) alive.push_back(std::move(object));
  return alive;
}

}  // namespace zelto
