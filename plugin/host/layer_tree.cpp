/*
 * Answers where host layers sit in the group tree by walking parent groups upward, fits a group to
 * its children, and lists children; tp_commonParent calls tp_isParent for each group above the
 * first layer.
 */
#include "plugin/host/layer_tree.h"

#include "platform/sketch/layer.h"

namespace zelto {
namespace {

// tp_isParent stops after 100 parent groups and then answers false.
constexpr int kMaxParentLevels = 100;

}  // namespace

bool tp_isParent(const std::shared_ptr<sketch::MSLayer>& layer, const std::shared_ptr<sketch::MSLayerGroup>& group) {
  if (!layer || !group) return false;
  auto parent = layer->parentGroup();
  for (int level = 0; parent && level < kMaxParentLevels; ++level, parent = parent->parentGroup())
    if (parent->isEqual(*group)) return true;
  return false;
}

std::shared_ptr<sketch::MSLayerGroup> tp_commonParent(const std::shared_ptr<sketch::MSLayer>& layer,
                                                      const std::shared_ptr<sketch::MSLayer>& other) {
  // The search starts at the layer's parent, so the layer itself is never a candidate.
  for (auto group = layer ? layer->parentGroup() : nullptr; group; group = group->parentGroup())
    if (tp_isParent(other, group)) return group;
  return nullptr;
}

void tpGroupResizeToFitChildren(const std::shared_ptr<sketch::MSLayer>& layer) {
  auto group = std::dynamic_pointer_cast<sketch::MSLayerGroup>(layer);
  if (!group) return;
  // When a group answers both selectors, the first operation is the one used.
  if (group->respondsToSelector("resizeToFitChildrenWithOption:"))
    group->resizeToFitChildrenWithOption(0);
  else if (group->respondsToSelector("fixGeometryWithOptions:"))
    group->fixGeometryWithOptions(0);
}

LayerList tpChildren(const std::shared_ptr<sketch::MSLayer>& layer) { return tp_layers(layer).value_or(LayerList{}); }

}  // namespace zelto
