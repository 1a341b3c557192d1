#pragma once
// A layer's stored actions (its "actions" property: action dictionaries),
// read back as model actions.
//
// The decoded list is kept on the layer object and answered while the
// layer's stored data is unchanged (stamped_layer_value.h), so a write by
// any path, the plain property setter and the host's undo included, is
// seen by the next read. The objects answered are the kept ones: copy an
// action before changing it, then store the list with setTp_actions.
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "plugin/model/model.h"

namespace sketch {
class MSLayer;
}

namespace zelto {

// The stored actions in stored order, entries that decode to nothing left
// out; nullopt when the layer stores none (or an empty list).
std::optional<std::vector<ModelPtr>> tp_actions(const std::shared_ptr<sketch::MSLayer>& layer);
// Stores the list as "actions" (each action's dictionary, in order); an
// empty list removes "actions". Reads answer this list afterwards.
void setTp_actions(const std::shared_ptr<sketch::MSLayer>& layer, const std::vector<ModelPtr>& actions);

// The stored actions of `cls` or a subclass, in stored order; nullopt when
// the layer stores no actions.
std::optional<std::vector<ModelPtr>> tp_actionsOfClass(const std::shared_ptr<sketch::MSLayer>& layer,
                                                       const ModelClass& cls);

// The model class the model's mapping resolves for `name`; null while no
// such class is registered (the callers name action classes this way).
const ModelClass* modelClassNamed(std::string_view name);

}  // namespace zelto
