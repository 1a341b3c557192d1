#include "plugin/host/smart_layer_values.h"

#include "platform/sketch/layer.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_actions.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/model/decoder.h"

namespace zelto {
namespace {

constexpr const char* kFixedPositionKey = "isFixedPosition";
constexpr const char* kAppRootKey = "isAppRoot";
constexpr const char* kTransitionActionClasses[] = {"TDModelActionPresentScreen", "TDModelActionDismissScreen",
                                                    "TDModelSubmitAction"};

std::vector<std::string>& refreshed() {
  static std::vector<std::string> names;
  return names;
}
void resetRefreshed() { refreshed().clear(); }
[[maybe_unused]] const bool kReset = registerTestReset(&resetRefreshed);

bool isTrue(const rt::Value& value) { return (value.isBool() || value.isNumber()) && value.boolValue(); }

bool isTransitionAction(const rt::Value& stored) {
  auto decoded = TDModelDecoder::modelArrayFromDictionaryArray(rt::Value::arrayOf({stored}));
  if (decoded.empty()) return false;
  for (const char* name : kTransitionActionClasses)
    if (const ModelClass* cls = modelClassNamed(name); cls && decoded.front()->model().isSubclassOf(*cls)) return true;
  return false;
}

}  // namespace

bool tp_isFixedPosition(const std::shared_ptr<sketch::MSLayer>& layer) {
  return isTrue(TPHostAccess::getZeltoModelProperty(kFixedPositionKey, layer));
}

void setTp_isFixedPosition(const std::shared_ptr<sketch::MSLayer>& layer, bool fixed) {
  TPHostAccess::setZeltoModelProperty(kFixedPositionKey, fixed ? rt::Value(true) : rt::Value(), layer);
}

bool tp_isAppRoot(const std::shared_ptr<sketch::MSLayer>& artboard) {
  return isTrue(TPHostAccess::getZeltoModelProperty(kAppRootKey, artboard));
}

void setTp_isAppRoot(const std::shared_ptr<sketch::MSLayer>& artboard, bool isRoot) {
  TPHostAccess::setZeltoModelProperty(kAppRootKey, rt::Value(isRoot), artboard);
}

void tp_removeTransitionActions(const std::shared_ptr<sketch::MSLayer>& layer) {
  const rt::Value stored = TPHostAccess::getZeltoModelProperty("actions", layer);
  if (!stored.isArray()) return;
  std::vector<rt::Value> kept;
  for (const auto& action : stored.array())
    if (!isTransitionAction(action)) kept.push_back(action);
  if (kept.size() != stored.array().size()) TPHostAccess::setZeltoModelProperty("actions", rt::Value(kept), layer);
}

void tp_widgetRefreshImage(const std::shared_ptr<sketch::MSLayer>& layer) {
  if (tp_isWidget(layer)) refreshed().push_back(layer->name());
}

const std::vector<std::string>& refreshedWidgets() { return refreshed(); }

}  // namespace zelto
