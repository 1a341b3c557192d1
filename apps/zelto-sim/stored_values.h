#pragma once
// Stored model values as the traces show them.
#include <initializer_list>

#include "platform/runtime/value.h"

namespace zelto::sim {

// Only those keys of a stored model dictionary, the ones it has: the
// generated identifiers stay out, so traces compare across runs.
inline rt::Value storedKeys(const rt::Value& stored, std::initializer_list<const char*> keys) {
  rt::Value::Dictionary out;
  for (const char* key : keys)
    if (const rt::Value* value = stored.find(key)) out[key] = *value;
  return rt::Value(out);
}

}  // namespace zelto::sim
