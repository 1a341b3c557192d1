/*
 * Holds its string behind a unique_ptr, null meaning absent, so an absent value costs one pointer;
 * copying duplicates the string and moving leaves the source absent. Assignment, comparison and
 * access mirror std::optional<std::string>, and conversion back to one copies the text.
 */
#pragma once
// An optional string one pointer wide, read and written as a
// std::optional<std::string>: every model object has fields of this kind
// that are nearly always absent, and a layer holds a dozen model objects.
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zelto {

class OptionalString {
 public:
  using value_type = std::string;

  OptionalString() = default;
  OptionalString(std::nullopt_t) {}
  OptionalString(const OptionalString& other) { *this = other; }
  OptionalString(OptionalString&&) noexcept = default;
  OptionalString& operator=(const OptionalString& other) {
    // A deep copy: the two objects never share a string.
    if (this != &other) text_ = other.text_ ? std::make_unique<std::string>(*other.text_) : nullptr;
    return *this;
  }
  OptionalString& operator=(OptionalString&&) noexcept = default;
  OptionalString& operator=(std::nullopt_t) {
    text_.reset();
    return *this;
  }
  OptionalString& operator=(std::string text) {
    // Always allocates, so assigning an empty string gives a present, empty value rather than an
    // absent one.
    text_ = std::make_unique<std::string>(std::move(text));
    return *this;
  }
  OptionalString& operator=(const char* text) { return *this = std::string(text); }
  OptionalString& operator=(const std::optional<std::string>& other) {
    return other ? *this = *other : *this = std::nullopt;
  }
  operator std::optional<std::string>() const {
    return text_ ? std::optional<std::string>(*text_) : std::nullopt;
  }

  bool has_value() const { return text_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const std::string& operator*() const { return *text_; }
  std::string& operator*() { return *text_; }
  const std::string* operator->() const { return text_.get(); }
  std::string* operator->() { return text_.get(); }
  const std::string& value() const {
    // As with std::optional, reading an absent value through value() throws
    // std::bad_optional_access.
    if (!text_) throw std::bad_optional_access();
    return *text_;
  }
  std::string value_or(std::string_view fallback) const { return text_ ? *text_ : std::string(fallback); }
  void reset() { text_.reset(); }

  friend bool operator==(const OptionalString& a, const OptionalString& b) {
    // Two absent values are equal; an absent and a present one never are.
    return a.has_value() == b.has_value() && (!a || *a == *b);
  }
  friend bool operator==(const OptionalString& a, std::nullopt_t) { return !a; }
  friend bool operator==(const OptionalString& a, const std::optional<std::string>& b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
  }
  // Against a plain string an absent value is always unequal, even to an empty string.
  friend bool operator==(const OptionalString& a, const std::string& b) { return a && *a == b; }
  friend bool operator==(const OptionalString& a, std::string_view b) { return a && *a == b; }
  friend bool operator==(const OptionalString& a, const char* b) { return a && *a == b; }
  friend std::ostream& operator<<(std::ostream& out, const OptionalString& s) {
    // Present text prints in double quotes and absence as (nullopt), so an empty value and an
    // absent one look different.
    return s ? out << '"' << *s << '"' : out << "(nullopt)";
  }

 private:
  std::unique_ptr<std::string> text_;
};

}  // namespace zelto
