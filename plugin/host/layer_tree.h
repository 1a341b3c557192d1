#pragma once
// Where host layers stand in the tree, and fitting a group to its layers.
#include <memory>

#include "plugin/host/layer_predicates.h"

namespace sketch {
class MSLayerGroup;
}  // namespace sketch

namespace zelto {

// True when the group is the layer's parent group or an ancestor further
// up (at most 100 levels); false without a parent.
bool tp_isParent(const std::shared_ptr<sketch::MSLayer>& layer, const std::shared_ptr<sketch::MSLayerGroup>& group);
// The nearest group above `layer`, starting with its own parent, that is an
// ancestor of `other`; null when there is none.
std::shared_ptr<sketch::MSLayerGroup> tp_commonParent(const std::shared_ptr<sketch::MSLayer>& layer,
                                                      const std::shared_ptr<sketch::MSLayer>& other);
// Fits a group to its layers with whichever of the host's two operations it
// answers; does nothing for anything else.
void tpGroupResizeToFitChildren(const std::shared_ptr<sketch::MSLayer>& layer);
// The layer's children; empty for a layer that has none.
LayerList tpChildren(const std::shared_ptr<sketch::MSLayer>& layer);

}  // namespace zelto
