#pragma once
// The text forms shared by a label and its spans, so the two compare equal
// when they mean the same.
#include <string>

namespace zelto {

// A point size as the model writes it: no decimals when whole, else two.
std::string textSizeText(double size);

}  // namespace zelto
