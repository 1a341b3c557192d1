#include "plugin/layout/stored_value_mirror.h"

#include <utility>
#include <vector>

namespace zelto {
namespace {

// Filled by static registrations before main, read afterwards only.
std::vector<std::pair<const char*, LayerMirrorMaker>>& topics() {
  static std::vector<std::pair<const char*, LayerMirrorMaker>> registered;
  return registered;
}

}  // namespace

bool tpRegisterLayerMirrorTopic(const char* key, LayerMirrorMaker make) {
  topics().emplace_back(key, make);
  return true;
}

void tpMakeLayerMirrorTopics(sketch::MSLayer& layer) {
  for (const auto& [key, make] : topics()) make(layer, key);
}

}  // namespace zelto
