#pragma once
// Selection helpers of the plug-in's document category.
#include <memory>

#include "platform/runtime/value.h"

namespace sketch {
class MSDocument;
}

namespace zelto {

// The document's selected layers as an array of layer objects.
rt::Value tp_selectedLayers(const std::shared_ptr<sketch::MSDocument>& document);

}  // namespace zelto
