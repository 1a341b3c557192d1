/*
 * Decodes a layer's stored action dictionaries into model objects. The decoded list is kept on the
 * layer, stamped with the layer's stored-values stamp, so a repeat read skips the host and the
 * decoder while nothing has been written.
 */
#include "plugin/host/layer_actions.h"

#include "plugin/foundation/logging.h"
#include "plugin/host/host_access.h"
#include "plugin/host/stamped_layer_value.h"
#include "plugin/model/decoder.h"

namespace zelto {
namespace {

using Actions = std::optional<std::vector<ModelPtr>>;
// Only its address is used, as the key of the kept list.
const char kDecodedActions = 0;

}  // namespace

Actions tp_actions(const std::shared_ptr<sketch::MSLayer>& layer) {
  if (!layer) return std::nullopt;
  if (const Actions* kept = tpCurrentLayerValue<Actions>(layer, &kDecodedActions)) return *kept;
  // Taken before the read, so a write that lands after it leaves the kept list with a stale stamp.
  const auto stamp = TPHostAccess::storedValuesStamp(layer);
  auto stored = tpReadModelPropertyToKeep("-[NSObject(MSLayerZelto) tp_actions]", "actions", layer);
  if (!stored) return std::nullopt;
  Actions decoded;
  // A stored value that is not an array, or is an empty one, is kept as nullopt too, so it is not
  // read again.
  if (stored->isArray() && stored->size() > 0) decoded = TDModelDecoder::modelArrayFromDictionaryArray(*stored);
  tpKeepLayerValue(layer, &kDecodedActions, decoded, stamp);
  return decoded;
}

void setTp_actions(const std::shared_ptr<sketch::MSLayer>& layer, const std::vector<ModelPtr>& actions) {
  tpProtect("-[NSObject(MSLayerZelto) setTp_actions:]", [&] {
    if (!layer) return;
    rt::Value::Array stored;
    for (const auto& action : actions)
      if (action) stored.push_back(action->toDictionary());
    const auto before = TPHostAccess::storedValuesStamp(layer);
    // Null actions are skipped. An empty result stores null, which removes the property.
    TPHostAccess::setZeltoModelProperty("actions", stored.empty() ? rt::Value() : rt::Value(std::move(stored)), layer);
    tpKeepWrittenLayerValue<Actions>(layer, &kDecodedActions, actions.empty() ? Actions() : Actions(actions), before);
  });
}

std::optional<std::vector<ModelPtr>> tp_actionsOfClass(const std::shared_ptr<sketch::MSLayer>& layer,
                                                       const ModelClass& cls) {
  auto all = tp_actions(layer);
  if (!all) return std::nullopt;
  std::vector<ModelPtr> actions;
  for (const auto& action : *all)
    if (action->model().isSubclassOf(cls)) actions.push_back(action);
  return actions;
}

const ModelClass* modelClassNamed(std::string_view name) {
  auto mapping = TDModel::mapping();
  // Falls back to the decoder's shared mapping when no model mapping is set.
  if (!mapping) mapping = TDModelDecoder::sharedInstance();
  return mapping->classForModelClassName(name);
}

}  // namespace zelto
