#pragma once
// A 64-bit digest of a value's content, consistent with `rt::Value ==`:
// equal values digest alike (numbers by value, whatever their kind), so a
// kept digest can stand in for a kept copy when all that is asked is
// "did it change?".
#include <cstdint>

#include "platform/runtime/value.h"

namespace zelto {

std::uint64_t tpValueDigest(const rt::Value& value);

}  // namespace zelto
