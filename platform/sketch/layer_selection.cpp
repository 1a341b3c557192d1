/*
 * Builds the layer's new selection and hands it to the document data's changeSelectionTo:. It
 * starts from the current selection only when expanding.
 */
#include "platform/sketch/layer_selection.h"

#include <algorithm>

#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"

namespace sketch {

void selectLayer(const std::shared_ptr<MSLayer>& layer, bool select, bool expandSelection) {
  auto page = layer ? layer->parentPage() : nullptr;
  auto data = page ? page->documentData() : nullptr;
  if (!data) return;
  auto selection = expandSelection ? data->selectedLayers() : std::vector<std::shared_ptr<MSLayer>>{};
  // Removing the layer first keeps it listed once, and last, when it is selected.
  selection.erase(std::remove(selection.begin(), selection.end(), layer), selection.end());
  if (select) selection.push_back(layer);
  rt::Value layers = rt::Value::Array{};
  for (const auto& l : selection) layers.mutableArray().push_back(rt::Value(l));
  data->changeSelectionTo(layers);
}

}  // namespace sketch
