#pragma once
// A string as an object, where the host passes a string in an object slot
// (a notification's object). Two are equal when their strings are.
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/object.h"

namespace ns {

class StringObject : public rt::Object {
  RT_CLASS(StringObject)
 public:
  explicit StringObject(std::string value) : value_(std::move(value)) {}
  static std::shared_ptr<StringObject> make(std::string value) { return std::make_shared<StringObject>(std::move(value)); }
  const std::string& value() const { return value_; }
  bool isEqual(const rt::Object& other) const override;

 private:
  std::string value_;
};

// The string an object slot holds; none for a null or other object.
std::optional<std::string> stringOfObject(const rt::ObjectPtr& object);

}  // namespace ns
