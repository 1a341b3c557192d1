#include "plugin/host/layer_actions.h"

#include "plugin/host/host_access.h"
#include "plugin/model/decoder.h"

namespace zelto {

std::optional<std::vector<ModelPtr>> tp_actionsOfClass(const std::shared_ptr<sketch::MSLayer>& layer,
                                                       const ModelClass& cls) {
  rt::Value stored = TPHostAccess::getZeltoModelProperty("actions", layer);
  if (!stored.isArray()) return std::nullopt;
  std::vector<ModelPtr> actions;
  for (auto& action : TDModelDecoder::modelArrayFromDictionaryArray(stored))
    if (action->model().isSubclassOf(cls)) actions.push_back(std::move(action));
  return actions;
}

const ModelClass* modelClassNamed(std::string_view name) {
  auto mapping = TDModel::mapping();
  if (!mapping) mapping = TDModelDecoder::sharedInstance();
  return mapping->classForModelClassName(name);
}

}  // namespace zelto
