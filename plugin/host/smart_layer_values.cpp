#include "plugin/host/smart_layer_values.h"

#include "platform/sketch/layer.h"
#include "plugin/host/host_access.h"

namespace zelto {
namespace {

constexpr const char* kFixedPositionKey = "isFixedPosition";

bool isTrue(const rt::Value& value) { return (value.isBool() || value.isNumber()) && value.boolValue(); }

}  // namespace

bool tp_isFixedPosition(const std::shared_ptr<sketch::MSLayer>& layer) {
  return isTrue(TPHostAccess::getZeltoModelProperty(kFixedPositionKey, layer));
}

void setTp_isFixedPosition(const std::shared_ptr<sketch::MSLayer>& layer, bool fixed) {
  TPHostAccess::setZeltoModelProperty(kFixedPositionKey, fixed ? rt::Value(true) : rt::Value(), layer);
}

}  // namespace zelto
