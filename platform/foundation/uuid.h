#pragma once
// Random UUIDs in the host's text form.
#include <string>

namespace ns {

// A new random (version 4) UUID: 36 characters, upper-case hexadecimal in
// groups 8-4-4-4-12, e.g. "0F2C1E7A-3B4D-4C5E-9F60-718293A4B5C6".
std::string uuidString();

}  // namespace ns
