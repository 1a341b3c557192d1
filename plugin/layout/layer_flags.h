#pragma once
// Marks the engine keeps on a layer while it works (busy, calculating a
// size, flipping direction): associated with the layer object for the
// session and never written to the document. `key` is the address of a
// constant of the caller's own, so marks of different owners never meet.
#include <any>
#include <memory>

#include "platform/sketch/layer.h"

namespace zelto {

inline bool tpLayerFlag(const std::shared_ptr<sketch::MSLayer>& layer, const char* key) {
  return layer && layer->associated<bool>(key);
}

inline void tpSetLayerFlag(const std::shared_ptr<sketch::MSLayer>& layer, const char* key, bool on) {
  if (layer) layer->setAssociatedObject(key, on ? std::any(true) : std::any());
}

}  // namespace zelto
