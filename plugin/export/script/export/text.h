#pragma once
// Text layers as text views.
#include <memory>

#include "plugin/export/script/send_to_zelto.h"

namespace sketch {
class MSLayer;
}

namespace zelto::script {

// The layer's text view over its common keys; null when it must be an image.
Dict processTextLayer(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& layer, const Dict& dict);

}  // namespace zelto::script
