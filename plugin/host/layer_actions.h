#pragma once
// A layer's stored actions (its "actions" property: action dictionaries),
// read back as model actions.
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "plugin/model/model.h"

namespace sketch {
class MSLayer;
}

namespace zelto {

// The stored actions of `cls` or a subclass, in stored order; nullopt when
// the layer stores no actions. Decoded afresh on every call.
std::optional<std::vector<ModelPtr>> tp_actionsOfClass(const std::shared_ptr<sketch::MSLayer>& layer,
                                                       const ModelClass& cls);

// The model class the model's mapping resolves for `name`; null while no
// such class is registered (the callers name action classes this way).
const ModelClass* modelClassNamed(std::string_view name);

}  // namespace zelto
