#pragma once
// String encodings beyond UTF-8.
#include <string>
#include <string_view>

namespace ns {

// The non-lossy ASCII form of UTF-8 text: ASCII stays, a backslash becomes
// "\\" and every other character "\uXXXX" (lower-case hex, UTF-16 units,
// so characters beyond the basic plane take two). Bytes that are no valid
// UTF-8 stand for the Latin-1 character of their value.
std::string nonLossyASCII(std::string_view utf8);

}  // namespace ns
