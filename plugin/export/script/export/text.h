#pragma once
// Text layers as labels (or text inputs): font, size, colour, decorations,
// letter spacing, line height, text, alignment, a frame corrected for how
// the text draws, and styled spans holding only what differs.
#include <memory>

#include "plugin/export/script/send_to_zelto.h"

namespace sketch {
class MSLayer;
}

namespace zelto::script {

// The label over the layer's common keys (`dict`, changed in place and
// returned); null when the layer is not exactly a text layer.
Dict processTextLayer(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& layer, const Dict& dict);

}  // namespace zelto::script
