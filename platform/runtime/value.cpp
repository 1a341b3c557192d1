/*
 * Implements the dynamic Value's lenient conversions, typed accessors, dictionary helpers,
 * equality and readable description, plus the throwing look-ups of ValueDictionary. Const
 * accessors never fail: a wrong kind or missing key reads as one of the shared empty values below
 * or as the shared null. Mutable accessors turn null into an empty container in place and throw
 * for any other kind. Equality treats integers and doubles as one numeric kind and defers objects
 * to Object::isEqual.
 */
#include "platform/runtime/value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <stdexcept>

#include "platform/runtime/exception.h"
#include "platform/runtime/object.h"

namespace rt {
namespace {

// Shared empties let the const typed accessors answer a reference for a value of another kind;
// they live for the whole program, so those references never dangle.
const std::string kEmptyString;
const Value::Bytes kEmptyBytes;
const Value::Array kEmptyArray;
const Value::Dictionary kEmptyDict;
const ObjectPtr kNullObject;

// The host's reading of a string as a number: leading blanks, then the
// longest numeric prefix; no number reads as 0.
double parseLeadingNumber(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

}  // namespace

// One static null, so operator[] and at can answer a reference for a missing entry.
const Value& nullValue() {
  static const Value v;
  return v;
}

std::ostream& operator<<(std::ostream& out, const Value& value) { return out << value.description(); }

bool Value::boolValue() const {
  switch (kind()) {
    case Kind::Bool: return std::get<bool>(v_);
    case Kind::Int: return std::get<std::int64_t>(v_) != 0;
    case Kind::Double: return std::get<double>(v_) != 0.0;
    // Trace: "  -007" skips blanks, the sign and zeros, reaches '7' and answers true; "0" and "+0"
    // run out of characters and answer false; "no" answers false.
    case Kind::String: {
      // YES for a leading Y, y, T, t or non-zero digit after blanks and zeros.
      const std::string& s = std::get<std::string>(v_);
      std::size_t i = s.find_first_not_of(" \t\n\r");
      if (i == std::string::npos) return false;
      if (s[i] == '+' || s[i] == '-') ++i;
      while (i < s.size() && s[i] == '0') ++i;
      if (i >= s.size()) return false;
      char c = s[i];
      return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    default: return false;
  }
}

std::int64_t Value::intValue() const {
  switch (kind()) {
    case Kind::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Kind::Int: return std::get<std::int64_t>(v_);
    case Kind::Double: {
      double d = std::get<double>(v_);
      if (std::isnan(d)) return 0;
      // The bound is 2^63; casting a double at or beyond it is undefined, so it clamps: 1e19 gives
      // INT64_MAX. Values in range truncate toward zero, so -3.9 gives -3.
      if (d >= 9.2233720368547758e18) return INT64_MAX;
      if (d <= -9.2233720368547758e18) return INT64_MIN;
      return static_cast<std::int64_t>(d);
    }
    // Base 10 only, with strtoll's own clamping on overflow: "12abc" gives 12, "0x10" gives 0.
    case Kind::String: return std::strtoll(std::get<std::string>(v_).c_str(), nullptr, 10);
    default: return 0;
  }
}

double Value::doubleValue() const {
  switch (kind()) {
    case Kind::Bool: return std::get<bool>(v_) ? 1.0 : 0.0;
    case Kind::Int: return static_cast<double>(std::get<std::int64_t>(v_));
    case Kind::Double: return std::get<double>(v_);
    case Kind::String: return parseLeadingNumber(std::get<std::string>(v_));
    default: return 0.0;
  }
}

const std::string& Value::string() const { return isString() ? std::get<std::string>(v_) : kEmptyString; }
const Value::Bytes& Value::data() const { return isData() ? std::get<Bytes>(v_) : kEmptyBytes; }
const Value::Array& Value::array() const { return isArray() ? std::get<Array>(v_) : kEmptyArray; }
const Value::Dictionary& Value::dict() const { return isDictionary() ? std::get<Dictionary>(v_) : kEmptyDict; }
const ObjectPtr& Value::object() const { return isObject() ? std::get<ObjectPtr>(v_) : kNullObject; }

Value::Array& Value::mutableArray() {
  // A null value becomes an empty array first, so appending to an unset entry works without
  // setting it up.
  if (isNull()) v_ = Array{};
  if (!isArray()) throw Exception(kInvalidArgumentException, "value is not an array");
  return std::get<Array>(v_);
}

Value::Dictionary& Value::mutableDict() {
  if (isNull()) v_ = Dictionary{};
  if (!isDictionary()) throw Exception(kInvalidArgumentException, "value is not a dictionary");
  return std::get<Dictionary>(v_);
}

const Value& Value::operator[](std::string_view key) const {
  const Value* v = find(key);
  return v ? *v : nullValue();
}

Value& Value::slot(std::string_view key) {
  auto& d = mutableDict();
  auto it = d.find(key);
  // The new entry is null. The reference goes stale after any later insertion into or erasure from
  // the same dictionary, because its entries sit in one vector.
  if (it == d.end()) it = d.emplace(std::string(key), Value()).first;
  return it->second;
}

bool Value::contains(std::string_view key) const { return find(key) != nullptr; }

const Value* Value::find(std::string_view key) const {
  if (!isDictionary()) return nullptr;
  const auto& d = std::get<Dictionary>(v_);
  auto it = d.find(key);
  return it == d.end() ? nullptr : &it->second;
}

bool Value::erase(std::string_view key) {
  if (!isDictionary()) return false;
  auto& d = std::get<Dictionary>(v_);
  auto it = d.find(key);
  if (it == d.end()) return false;
  d.erase(it);
  return true;
}

const Value& Value::at(std::size_t index) const {
  if (!isArray()) return nullValue();
  const auto& a = std::get<Array>(v_);
  return index < a.size() ? a[index] : nullValue();
}

std::size_t Value::size() const {
  if (isArray()) return std::get<Array>(v_).size();
  if (isDictionary()) return std::get<Dictionary>(v_).size();
  return 0;
}

bool Value::operator==(const Value& other) const {
  // Bools are not numeric here, so true never equals 1; 1 does equal 1.0.
  bool numeric = (isInt() || isDouble()) && (other.isInt() || other.isDouble());
  if (numeric) {
    // Two integers compare exactly rather than as doubles, which would make distinct values above
    // 2^53 equal.
    if (isInt() && other.isInt()) return std::get<std::int64_t>(v_) == std::get<std::int64_t>(other.v_);
    return doubleValue() == other.doubleValue();
  }
  if (kind() != other.kind()) return false;
  if (isObject()) {
    const ObjectPtr& a = object();
    const ObjectPtr& b = other.object();
    return a == b || (a && b && a->isEqual(*b));
  }
  // Same kind only: arrays and dictionary entries compare through this operator recursively, so a
  // nested 1 still equals a nested 1.0.
  return v_ == other.v_;
}

std::string Value::description() const {
  switch (kind()) {
    case Kind::Null: return "<null>";
    case Kind::Bool: return std::get<bool>(v_) ? "1" : "0";
    case Kind::Int: return std::to_string(std::get<std::int64_t>(v_));
    case Kind::Double: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.17g", std::get<double>(v_));
      // Shortest form that reads back the same, like the host prints numbers.
      for (int p = 1; p <= 17; ++p) {
        char b2[32];
        std::snprintf(b2, sizeof b2, "%.*g", p, std::get<double>(v_));
        if (std::strtod(b2, nullptr) == std::get<double>(v_)) return b2;
      }
      return buf;
    }
    case Kind::String: return std::get<std::string>(v_);
    case Kind::Data: return "{length = " + std::to_string(data().size()) + "}";
    case Kind::Array: {
      std::string out = "(\n";
      const auto& a = array();
      for (std::size_t i = 0; i < a.size(); ++i) out += "    " + a[i].description() + (i + 1 < a.size() ? ",\n" : "\n");
      return out + ")";
    }
    case Kind::Dictionary: {
      std::string out = "{\n";
      for (const auto& [k, v] : dict()) out += "    " + k + " = " + v.description() + ";\n";
      return out + "}";
    }
    // Never null here: the object constructor stores only non-null pointers.
    case Kind::Object: return object()->description();
  }
  return {};
}

}  // namespace rt

namespace rt {

// Unlike Value::operator[], which reads null, a missing key here throws, and the message names the
// key.
Value& ValueDictionary::at(std::string_view key) {
  auto found = find(key);
  if (found == end()) throw std::out_of_range("no value for key " + std::string(key));
  return found->second;
}

const Value& ValueDictionary::at(std::string_view key) const {
  auto found = find(key);
  if (found == end()) throw std::out_of_range("no value for key " + std::string(key));
  return found->second;
}

}  // namespace rt
