#pragma once
// Reading and writing one key of a layer's host attributes (layer.h): the
// few helpers every file that adds attributes shares.
#include "platform/sketch/layer.h"

namespace sketch::attributes {

inline rt::Value get(const MSLayer& layer, const char* key) { return layer.attributes()[key]; }

// A null value removes the key; an empty dictionary becomes null, so a
// layer without attributes encodes as it always did.
inline void set(MSLayer& layer, const char* key, rt::Value value) {
  rt::Value all = layer.attributes().isDictionary() ? layer.attributes() : rt::Value(rt::Value::Dictionary{});
  if (value.isNull())
    all.erase(key);
  else
    all.set(key, std::move(value));
  layer.setAttributes(all.size() ? all : rt::Value());
}

inline double number(const rt::Value& value, double fallback = 0) {
  return value.isInt() || value.isDouble() ? value.doubleValue() : fallback;
}
inline bool flag(const rt::Value& value, bool fallback = false) { return value.isBool() ? value.boolValue() : fallback; }

inline rt::Value encodeColor(const gfx::Color& c) {
  return rt::Value::dictOf({{"red", c.red}, {"green", c.green}, {"blue", c.blue}, {"alpha", c.alpha}});
}
inline gfx::Color decodeColor(const rt::Value& c, gfx::Color fallback) {
  if (!c.isDictionary()) return fallback;
  return {number(c["red"]), number(c["green"]), number(c["blue"]), number(c["alpha"], 1)};
}

inline void append(MSLayer& layer, const char* key, rt::Value entry) {
  rt::Value list = get(layer, key);
  if (!list.isArray()) list = rt::Value::Array{};
  list.mutableArray().push_back(std::move(entry));
  set(layer, key, list);
}

}  // namespace sketch::attributes
