/*
 * Reads and writes the fixed-position mark as one entry of a layer's property dictionary.
 */
#include "plugin/host/smart_layer_values.h"

#include "platform/sketch/layer.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/host/host_access.h"

namespace zelto {
namespace {

constexpr const char* kFixedPositionKey = "isFixedPosition";

}  // namespace

bool tp_isFixedPosition(const std::shared_ptr<sketch::MSLayer>& layer) {
  return valueIsTrue(TPHostAccess::getZeltoModelProperty(kFixedPositionKey, layer));
}

void setTp_isFixedPosition(const std::shared_ptr<sketch::MSLayer>& layer, bool fixed) {
  // Clearing stores a null value instead of false, which removes the entry.
  TPHostAccess::setZeltoModelProperty(kFixedPositionKey, fixed ? rt::Value(true) : rt::Value(), layer);
}

}  // namespace zelto
