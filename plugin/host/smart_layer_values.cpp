#include "plugin/host/smart_layer_values.h"

#include "platform/sketch/layer.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_predicates.h"

namespace zelto {
namespace {

constexpr const char* kFixedPositionKey = "isFixedPosition";

std::vector<std::string>& refreshed() {
  static std::vector<std::string> names;
  return names;
}
void resetRefreshed() { refreshed().clear(); }
[[maybe_unused]] const bool kReset = registerTestReset(&resetRefreshed);

bool isTrue(const rt::Value& value) { return (value.isBool() || value.isNumber()) && value.boolValue(); }

}  // namespace

bool tp_isFixedPosition(const std::shared_ptr<sketch::MSLayer>& layer) {
  return isTrue(TPHostAccess::getZeltoModelProperty(kFixedPositionKey, layer));
}

void setTp_isFixedPosition(const std::shared_ptr<sketch::MSLayer>& layer, bool fixed) {
  TPHostAccess::setZeltoModelProperty(kFixedPositionKey, fixed ? rt::Value(true) : rt::Value(), layer);
}

void tp_widgetRefreshImage(const std::shared_ptr<sketch::MSLayer>& layer) {
  if (tp_isWidget(layer)) refreshed().push_back(layer->name());
}

const std::vector<std::string>& refreshedWidgets() { return refreshed(); }

}  // namespace zelto
