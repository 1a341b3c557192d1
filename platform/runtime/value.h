#pragma once
// The dynamic value: null, bool, integer, double, string, data, array,
// dictionary or object. Stored layer values, model dictionaries, JSON,
// user defaults, notification user info and hook arguments are all Values.
//
// Values have value semantics: copying an array or dictionary copies it.
// Integers and doubles compare as numbers; a bool is its own kind, never
// equal to a number. Objects compare with `Object::isEqual`.
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace rt {

class Object;
using ObjectPtr = std::shared_ptr<Object>;

class Value {
 public:
  enum class Kind { Null, Bool, Int, Double, String, Data, Array, Dictionary, Object };
  using Bytes = std::vector<std::uint8_t>;
  using Array = std::vector<Value>;
  using Dictionary = std::map<std::string, Value, std::less<>>;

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
    return Value(Dictionary(items));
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

}  // namespace rt
