#pragma once
// The dynamic value: null, bool, integer, double, string, data, array,
// dictionary or object. Stored layer values, model dictionaries, JSON,
// user defaults, notification user info and hook arguments are all Values.
//
// Values have value semantics: copying an array or dictionary copies it.
// Integers and doubles compare as numbers; a bool is its own kind, never
// equal to a number. Objects compare with `Object::isEqual`.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace rt {

class Object;
using ObjectPtr = std::shared_ptr<Object>;
class Value;

// A value's dictionary: its entries in one vector sorted by key, so a small
// dictionary (most are) costs one allocation instead of one per entry.
// Reads as an ordered map does: iteration in key order, `first` and
// `second`, the usual look-ups and insertions. Unlike a node map, an
// insertion or erasure moves the entries after it, so it invalidates
// iterators and references into the dictionary.
class ValueDictionary {
 public:
  using key_type = std::string;
  using mapped_type = Value;
  using value_type = std::pair<std::string, Value>;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using key_compare = std::less<>;
  using Items = std::vector<value_type>;
  using iterator = Items::iterator;
  using const_iterator = Items::const_iterator;
  using reverse_iterator = Items::reverse_iterator;
  using const_reverse_iterator = Items::const_reverse_iterator;

  ValueDictionary() = default;
  // The first of equal keys wins, as in a map built from the same list.
  ValueDictionary(std::initializer_list<value_type> items);
  template <class It>
  ValueDictionary(It first, It last);

  iterator begin();
  iterator end();
  const_iterator begin() const;
  const_iterator end() const;
  const_iterator cbegin() const;
  const_iterator cend() const;
  reverse_iterator rbegin();
  reverse_iterator rend();
  const_reverse_iterator rbegin() const;
  const_reverse_iterator rend() const;

  bool empty() const;
  size_type size() const;
  void clear();
  void reserve(size_type n);
  void shrink_to_fit();

  iterator lower_bound(std::string_view key);
  const_iterator lower_bound(std::string_view key) const;
  iterator upper_bound(std::string_view key);
  const_iterator upper_bound(std::string_view key) const;
  iterator find(std::string_view key);
  const_iterator find(std::string_view key) const;
  bool contains(std::string_view key) const;
  size_type count(std::string_view key) const;

  // Throws std::out_of_range for a missing key, as a map does.
  Value& at(std::string_view key);
  const Value& at(std::string_view key) const;
  Value& operator[](std::string_view key);

  template <class... Args>
  std::pair<iterator, bool> try_emplace(std::string_view key, Args&&... args);
  template <class K, class... Args>
  std::pair<iterator, bool> emplace(K&& key, Args&&... args);
  std::pair<iterator, bool> insert(const value_type& item);
  std::pair<iterator, bool> insert(value_type&& item);
  template <class It>
  void insert(It first, It last);
  template <class V>
  std::pair<iterator, bool> insert_or_assign(std::string_view key, V&& value);

  iterator erase(const_iterator at);
  iterator erase(iterator at);
  iterator erase(const_iterator first, const_iterator last);
  size_type erase(std::string_view key);

  void swap(ValueDictionary& other) noexcept;
  bool operator==(const ValueDictionary& other) const;

 private:
  Items items_;
};

class Value {
 public:
  enum class Kind { Null, Bool, Int, Double, String, Data, Array, Dictionary, Object };
  using Bytes = std::vector<std::uint8_t>;
  using Array = std::vector<Value>;
  using Dictionary = ValueDictionary;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
  Value(T i) : v_(static_cast<std::int64_t>(i)) {}
  Value(double d) : v_(d) {}
  Value(float f) : v_(static_cast<double>(f)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(Bytes d) : v_(std::move(d)) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Dictionary d) : v_(std::move(d)) {}
  template <class T>
    requires std::is_base_of_v<Object, T>
  Value(std::shared_ptr<T> o) {
    if (o) v_ = ObjectPtr(std::move(o));
  }

  static Value arrayOf(std::initializer_list<Value> items = {}) { return Value(Array(items)); }
  static Value dictOf(std::initializer_list<std::pair<const std::string, Value>> items = {}) {
    return Value(Dictionary(items.begin(), items.end()));
  }

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool isNull() const { return kind() == Kind::Null; }
  bool isBool() const { return kind() == Kind::Bool; }
  bool isInt() const { return kind() == Kind::Int; }
  bool isDouble() const { return kind() == Kind::Double; }
  bool isNumber() const { return isInt() || isDouble() || isBool(); }
  bool isString() const { return kind() == Kind::String; }
  bool isData() const { return kind() == Kind::Data; }
  bool isArray() const { return kind() == Kind::Array; }
  bool isDictionary() const { return kind() == Kind::Dictionary; }
  bool isObject() const { return kind() == Kind::Object; }

  // Conversions in the host's lenient manner: numbers and bools convert to
  // each other, a string is read as a number, anything else gives 0 / NO.
  bool boolValue() const;
  std::int64_t intValue() const;
  double doubleValue() const;
  float floatValue() const { return static_cast<float>(doubleValue()); }

  // Typed access. The const forms answer an empty value for another kind.
  const std::string& string() const;
  const Bytes& data() const;
  const Array& array() const;
  const Dictionary& dict() const;
  // Mutable access turns a null value into an empty one of that kind; any
  // other kind is a programming error and throws.
  Array& mutableArray();
  Dictionary& mutableDict();

  const ObjectPtr& object() const;
  template <class T>
  std::shared_ptr<T> as() const {
    return std::dynamic_pointer_cast<T>(object());
  }

  // Dictionary helpers: a missing key, or a receiver that is no dictionary,
  // reads as null. Reading never inserts; `slot` does (a null receiver
  // becomes a dictionary) and `set` stores.
  const Value& operator[](std::string_view key) const;
  Value& slot(std::string_view key);
  void set(std::string_view key, Value value) { slot(key) = std::move(value); }
  bool contains(std::string_view key) const;
  const Value* find(std::string_view key) const;
  bool erase(std::string_view key);
  // Array element, null when out of range or not an array.
  const Value& at(std::size_t index) const;
  std::size_t size() const;  // elements of an array or dictionary, else 0

  bool operator==(const Value& other) const;

  // A readable form for log lines ("%@"), close to the host's descriptions.
  std::string description() const;

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes, Array, Dictionary, ObjectPtr> v_;
};

const Value& nullValue();

// Prints `description()`, so test failures show values readably.
std::ostream& operator<<(std::ostream& out, const Value& value);

// ---- ValueDictionary, inline now that Value is complete ----

inline ValueDictionary::ValueDictionary(std::initializer_list<value_type> items)
    : ValueDictionary(items.begin(), items.end()) {}
template <class It>
ValueDictionary::ValueDictionary(It first, It last) {
  insert(first, last);
}
template <class K, class... Args>
std::pair<ValueDictionary::iterator, bool> ValueDictionary::emplace(K&& key, Args&&... args) {
  return try_emplace(std::string_view(key), std::forward<Args>(args)...);
}
inline std::pair<ValueDictionary::iterator, bool> ValueDictionary::insert(const value_type& item) {
  return try_emplace(item.first, item.second);
}
template <class It>
void ValueDictionary::insert(It first, It last) {
  for (; first != last; ++first) emplace(first->first, first->second);
}
inline ValueDictionary::iterator ValueDictionary::erase(const_iterator at) { return items_.erase(at); }
inline ValueDictionary::iterator ValueDictionary::erase(iterator at) { return items_.erase(at); }
inline ValueDictionary::iterator ValueDictionary::erase(const_iterator first, const_iterator last) {
  return items_.erase(first, last);
}
inline ValueDictionary::iterator ValueDictionary::begin() { return items_.begin(); }
inline ValueDictionary::iterator ValueDictionary::end() { return items_.end(); }
inline ValueDictionary::const_iterator ValueDictionary::begin() const { return items_.begin(); }
inline ValueDictionary::const_iterator ValueDictionary::end() const { return items_.end(); }
inline ValueDictionary::const_iterator ValueDictionary::cbegin() const { return items_.cbegin(); }
inline ValueDictionary::const_iterator ValueDictionary::cend() const { return items_.cend(); }
inline ValueDictionary::reverse_iterator ValueDictionary::rbegin() { return items_.rbegin(); }
inline ValueDictionary::reverse_iterator ValueDictionary::rend() { return items_.rend(); }
inline ValueDictionary::const_reverse_iterator ValueDictionary::rbegin() const { return items_.rbegin(); }
inline ValueDictionary::const_reverse_iterator ValueDictionary::rend() const { return items_.rend(); }
inline bool ValueDictionary::empty() const { return items_.empty(); }
inline ValueDictionary::size_type ValueDictionary::size() const { return items_.size(); }
inline void ValueDictionary::swap(ValueDictionary& other) noexcept { items_.swap(other.items_); }
inline void ValueDictionary::clear() { items_.clear(); }
inline void ValueDictionary::reserve(size_type n) { items_.reserve(n); }
inline void ValueDictionary::shrink_to_fit() { items_.shrink_to_fit(); }
inline bool ValueDictionary::contains(std::string_view key) const { return find(key) != end(); }
inline ValueDictionary::size_type ValueDictionary::count(std::string_view key) const { return contains(key) ? 1 : 0; }

inline ValueDictionary::iterator ValueDictionary::lower_bound(std::string_view key) {
  return std::lower_bound(items_.begin(), items_.end(), key,
                          [](const value_type& item, std::string_view k) { return std::string_view(item.first) < k; });
}
inline ValueDictionary::const_iterator ValueDictionary::lower_bound(std::string_view key) const {
  return std::lower_bound(items_.begin(), items_.end(), key,
                          [](const value_type& item, std::string_view k) { return std::string_view(item.first) < k; });
}
inline ValueDictionary::iterator ValueDictionary::upper_bound(std::string_view key) {
  return std::upper_bound(items_.begin(), items_.end(), key,
                          [](std::string_view k, const value_type& item) { return k < std::string_view(item.first); });
}
inline ValueDictionary::const_iterator ValueDictionary::upper_bound(std::string_view key) const {
  return std::upper_bound(items_.begin(), items_.end(), key,
                          [](std::string_view k, const value_type& item) { return k < std::string_view(item.first); });
}
inline ValueDictionary::iterator ValueDictionary::find(std::string_view key) {
  auto at = lower_bound(key);
  return at != items_.end() && at->first == key ? at : items_.end();
}
inline ValueDictionary::const_iterator ValueDictionary::find(std::string_view key) const {
  auto at = lower_bound(key);
  return at != items_.end() && at->first == key ? at : items_.end();
}
inline Value& ValueDictionary::operator[](std::string_view key) { return try_emplace(key).first->second; }

template <class... Args>
std::pair<ValueDictionary::iterator, bool> ValueDictionary::try_emplace(std::string_view key, Args&&... args) {
  auto at = lower_bound(key);
  if (at != items_.end() && at->first == key) return {at, false};
  return {items_.emplace(at, std::piecewise_construct, std::forward_as_tuple(key),
                         std::forward_as_tuple(std::forward<Args>(args)...)),
          true};
}

inline std::pair<ValueDictionary::iterator, bool> ValueDictionary::insert(value_type&& item) {
  auto at = lower_bound(item.first);
  if (at != items_.end() && at->first == item.first) return {at, false};
  return {items_.insert(at, std::move(item)), true};
}

template <class V>
std::pair<ValueDictionary::iterator, bool> ValueDictionary::insert_or_assign(std::string_view key, V&& value) {
  auto [at, inserted] = try_emplace(key);
  at->second = std::forward<V>(value);
  return {at, inserted};
}

inline ValueDictionary::size_type ValueDictionary::erase(std::string_view key) {
  auto at = find(key);
  if (at == items_.end()) return 0;
  items_.erase(at);
  return 1;
}

inline bool ValueDictionary::operator==(const ValueDictionary& other) const { return items_ == other.items_; }

}  // namespace rt
