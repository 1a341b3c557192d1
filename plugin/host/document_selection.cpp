#include "plugin/host/document_selection.h"

#include "platform/sketch/document.h"

namespace zelto {

rt::Value tp_selectedLayers(const std::shared_ptr<sketch::MSDocument>& document) {
  rt::Value::Array layers;
  if (document)
    for (const auto& layer : document->selectedLayers()) layers.emplace_back(layer);
  return layers;
}

}  // namespace zelto
