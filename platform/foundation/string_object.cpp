/*
 * Registers the string object under the platform's string class name and reads strings back out of
 * object slots.
 */
#include "platform/foundation/string_object.h"

namespace ns {

RT_DEFINE_CLASS_NAMED(StringObject, "NSString", rt::Object)

bool StringObject::isEqual(const rt::Object& other) const {
  // Any other kind of object yields null here, so it never equals a string.
  auto* string = dynamic_cast<const StringObject*>(&other);
  return string && string->value_ == value_;
}

std::optional<std::string> stringOfObject(const rt::ObjectPtr& object) {
  auto string = std::dynamic_pointer_cast<StringObject>(object);
  return string ? std::optional<std::string>(string->value()) : std::nullopt;
}

}  // namespace ns
