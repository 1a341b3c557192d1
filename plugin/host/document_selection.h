#pragma once
// Selection helpers of the plug-in's document category.
#include <memory>
#include <vector>

#include "platform/runtime/value.h"

namespace sketch {
class MSArtboardGroup;
class MSDocument;
class MSLayer;
class MSLayerGroup;
}  // namespace sketch

namespace zelto {

// The selection as an array of layer objects, whichever form the host
// answers it in; null without a document or selection, and (logged) for a
// form it does not know.
rt::Value tp_selectedLayers(const std::shared_ptr<sketch::MSDocument>& document);
// The same as a list of layers; empty without a selection.
std::vector<std::shared_ptr<sketch::MSLayer>> tp_selectedLayerList(const std::shared_ptr<sketch::MSDocument>& document);
// The artboards holding the selected layers, each once, in no set order;
// layers outside artboards add none.
std::vector<std::shared_ptr<sketch::MSArtboardGroup>> tp_selectedArtboards(
    const std::shared_ptr<sketch::MSDocument>& document);
// Moves the selected layers, in selection order and keeping their place on
// the canvas, into a new group under their common parent, fitted to them.
// Null, changing nothing, when nothing is selected.
std::shared_ptr<sketch::MSLayerGroup> tp_groupSelection(const std::shared_ptr<sketch::MSDocument>& document);
// The deepest group that is an ancestor of every layer; null for none.
std::shared_ptr<sketch::MSLayerGroup> tp_commonParent(const std::shared_ptr<sketch::MSDocument>& document,
                                                      const std::vector<std::shared_ptr<sketch::MSLayer>>& layers);

}  // namespace zelto
