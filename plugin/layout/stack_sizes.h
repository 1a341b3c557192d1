#pragma once
// How big each child of a stack is: the child size function, the division
// of a stack's free main-axis length among its flexible children by
// weight, a child's weight after a manual resize, and the lengths the
// solver asks of stacks whose size follows their content.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/graphics/geometry.h"
#include "plugin/host/layer_predicates.h"

namespace zelto {

class TDModelViewConstraints;

// Child objectID -> size.
using StackSizes = std::unordered_map<std::string, gfx::Size>;

struct OfferedSize {
  float width = 0;
  float height = 0;
  bool spreadH = false;
  bool spreadW = false;
  bool containerLimitsH = false;
  bool containerLimitsW = false;
};

// Whole points, at least 1 each. May store the child's aspect ratio and
// change a text layer's behaviour.
gfx::Size tp_layerSize(const std::shared_ptr<sketch::MSLayer>& layer, const OfferedSize& offered);
bool tp_stackGroupUseSizeAsWeight(const std::shared_ptr<sketch::MSLayer>& stack);
// `dynamicLayers`, when given, receives the flexible children (only when
// there is something to divide).
StackSizes tp_stackGroupCalcSublayersSizeByWeight(const std::shared_ptr<sketch::MSLayer>& stack, float targetSize,
                                                  bool horizontal, LayerList* dynamicLayers = nullptr,
                                                  bool minMaxHitAreDynamic = false);
// Nullopt while a division of this stack runs or when one fails.
std::optional<StackSizes> tp_stackGroupLayersSizeByWeights(const std::shared_ptr<sketch::MSLayer>& stack);
void tp_stackSublayerUpdateMultiplierByWeight(const std::shared_ptr<sketch::MSLayer>& layer,
                                              TDModelViewConstraints& constraints, bool horizontal);
bool tp_layerHasWidthConstraints(const std::shared_ptr<sketch::MSLayer>& layer);
bool tp_layerHasHeightConstraints(const std::shared_ptr<sketch::MSLayer>& layer);
bool tp_heightDerivedFromWidth(const std::shared_ptr<sketch::MSLayer>& layer);
bool tp_widthDerivedFromHeight(const std::shared_ptr<sketch::MSLayer>& layer);
float tp_wantedWidthForHeight(const std::shared_ptr<sketch::MSLayer>& layer, float height);
float tp_wantedHeightForWidth(const std::shared_ptr<sketch::MSLayer>& layer, float width);

}  // namespace zelto
