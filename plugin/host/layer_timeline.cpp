#include "plugin/host/layer_timeline.h"

#include "plugin/host/host_access.h"
#include "plugin/host/layer_actions.h"

namespace zelto {

std::optional<std::string> tp_timelineType(const std::shared_ptr<sketch::MSLayer>& layer) {
  rt::Value stored = TPHostAccess::getZeltoModelProperty("timelineType", layer);
  if (stored.isString()) return stored.string();
  if (stored.isInt() || stored.isDouble()) {
    if (stored == rt::Value(2)) return "component";
    if (stored == rt::Value(1)) return "animation";
    return std::nullopt;
  }
  if (!stored.isNull()) return std::nullopt;
  const ModelClass* transition = modelClassNamed("TDModelActionScriptAnimation");
  auto transitions = transition ? tp_actionsOfClass(layer, *transition) : std::nullopt;
  if (transitions && !transitions->empty()) return "animation";
  return std::nullopt;
}

void tp_removeTimelineData(const std::shared_ptr<sketch::MSLayer>& layer) {
  TPHostAccess::setZeltoModelProperty("timelineType", rt::Value(), layer);
}

void tp_fixVarIdsIfComponentDuplicated(const std::shared_ptr<sketch::MSLayer>&) {}

}  // namespace zelto
