#pragma once
// A value the plug-in derived from a layer's stored data (a decoded list,
// a converted kind), kept on the layer object so that repeated reads skip
// the host and the decoding.
//
// Coherence: the kept value is answered only while the layer's
// stored-values stamp is the one it was kept at. The stamp moves with every
// write of the layer's stored data, whoever makes it (the plug-in, the
// host's undo and redo, another plug-in, a document load) and with a new
// plug-in context, so no writer has to remember to clear anything.
//
// A writer that keeps what it wrote passes the stamp it saw before
// writing: when the stamp did not move, the host skipped or lost the
// write, and the value is kept unstamped, so the next read asks the host
// once.
#include <any>
#include <memory>
#include <optional>
#include <string>

#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_access.h"

namespace zelto {

template <class T>
struct StampedLayerValue {
  std::optional<TPHostAccess::StoredValuesStamp> stamp;
  T value;
};

// The value kept on the layer under `key` (the address of a constant of
// the caller's own) when it is still current; null otherwise.
template <class T>
const T* tpCurrentLayerValue(const std::shared_ptr<sketch::MSLayer>& layer, const void* key) {
  if (!layer) return nullptr;
  const auto* kept = layer->associatedObject(key);
  const auto* value = kept ? std::any_cast<StampedLayerValue<T>>(kept) : nullptr;
  if (!value || !value->stamp || *value->stamp != TPHostAccess::storedValuesStamp(layer)) return nullptr;
  return &value->value;
}

// Keeps `value` as current at `stamp` (unstamped: asked again next time).
template <class T>
void tpKeepLayerValue(const std::shared_ptr<sketch::MSLayer>& layer, const void* key, T value,
                      std::optional<TPHostAccess::StoredValuesStamp> stamp) {
  if (layer) layer->setAssociatedObject(key, StampedLayerValue<T>{stamp, std::move(value)});
}

// Keeps what a writer just stored; `before` is the stamp seen before the
// write.
template <class T>
void tpKeepWrittenLayerValue(const std::shared_ptr<sketch::MSLayer>& layer, const void* key, T value,
                             TPHostAccess::StoredValuesStamp before) {
  if (!layer) return;
  const auto after = TPHostAccess::storedValuesStamp(layer);
  tpKeepLayerValue(layer, key, std::move(value),
                   after == before ? std::nullopt : std::optional<TPHostAccess::StoredValuesStamp>(after));
}

// One entry of the layer's property dictionary for a reader that keeps
// what it derives: nullopt when the host failed the read (logged under
// `method`), so that a failure is never kept as "nothing stored".
inline std::optional<rt::Value> tpReadModelPropertyToKeep(const char* method, const std::string& key,
                                                          const std::shared_ptr<sketch::MSLayer>& layer) {
  return tpProtect(method, [&] {
    return std::optional<rt::Value>(TPHostAccess::valueForKeyUnprotected(kModelPropertiesKey, layer)[key]);
  });
}

}  // namespace zelto
