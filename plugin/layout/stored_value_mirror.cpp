#include "plugin/layout/stored_value_mirror.h"

#include <utility>
#include <vector>

namespace zelto {
namespace {

// The processor's unit of loading: one prefetch per line of a mirror.
constexpr std::size_t kCacheLine = 64;

// Filled by static registrations before main, read afterwards only.
std::vector<LayerMirrorTopic>& topics() {
  static std::vector<LayerMirrorTopic> registered;
  return registered;
}

}  // namespace

bool tpRegisterLayerMirrorTopic(const LayerMirrorTopic& topic) {
  topics().push_back(topic);
  return true;
}

void tpMakeLayerMirrorTopics(sketch::MSLayer& layer) {
  for (const LayerMirrorTopic& topic : topics()) topic.make(layer, topic.key);
}

void tpPrefetchLayerMirrors(const std::shared_ptr<sketch::MSLayer>* layers, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) layers[i]->prefetchAssociations();
  for (std::size_t i = 0; i < count; ++i)
    for (const LayerMirrorTopic& topic : topics())
      if (const auto* mirror = static_cast<const char*>(topic.find(*layers[i], topic.key)))
        for (std::size_t line = 0; line < topic.size; line += kCacheLine) __builtin_prefetch(mirror + line);
}

}  // namespace zelto
