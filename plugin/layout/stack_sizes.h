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
#include <vector>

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

// A length made whole points (halves to even), at least 1; a length that is
// not a finite number gives 1.
double tpWholeLength(float length);

// The size a child takes for the lengths offered (0: none offered), in
// whole points, at least 1 each. May store the child's aspect ratio and
// change a text layer's behaviour.
gfx::Size tp_layerSize(const std::shared_ptr<sketch::MSLayer>& layer, const OfferedSize& offered);
// No child has an enabled main-axis size with a positive multiplier: the
// flexible children are then weighted by their current lengths.
bool tp_stackGroupUseSizeAsWeight(const std::shared_ptr<sketch::MSLayer>& stack);
// Divides `targetSize` less the spacing and the fixed children among the
// flexible children by weight. Without flexible children, or when their
// weights add up to nothing (not above 0), only the fixed children get
// sizes. `dynamicLayers`, when given, receives the flexible children only
// when there was something to divide.
StackSizes tp_stackGroupCalcSublayersSizeByWeight(const std::shared_ptr<sketch::MSLayer>& stack, float targetSize,
                                                  bool horizontal, LayerList* dynamicLayers = nullptr,
                                                  bool minMaxHitAreDynamic = false);
// Nullopt while a division of this stack runs or when one fails.
std::optional<StackSizes> tp_stackGroupLayersSizeByWeights(const std::shared_ptr<sketch::MSLayer>& stack);

// The same division for the engine's own passes: the sizes by the child's
// position among the stack's layers (as tpChildren gives them), none for a
// child the division gives no size; no IDs made or hashed.
struct StackSizesByPosition {
  std::vector<const sketch::MSLayer*> layers;
  std::vector<std::optional<gfx::Size>> sizes;
  // The size given to `layer`, if any. A pass asks for the children in
  // order, forwards or backwards, so the search starts beside the last one
  // found: a whole pass costs linear time.
  const gfx::Size* find(const sketch::MSLayer* layer) const;

 private:
  mutable std::size_t last_ = 0;
};
std::optional<StackSizesByPosition> tpStackGroupSizesByPosition(const std::shared_ptr<sketch::MSLayer>& stack);
// After a manual resize of a stack child: turns its new length into a
// weight among its flexible siblings, in `constraints` (the caller stores
// them); left alone at a bound or within 3 points of what the weight gives.
void tp_stackSublayerUpdateMultiplierByWeight(const std::shared_ptr<sketch::MSLayer>& layer,
                                              TDModelViewConstraints& constraints, bool horizontal);
// Set by its own constraints, or by those of a stack it sits in.
bool tp_layerHasWidthConstraints(const std::shared_ptr<sketch::MSLayer>& layer);
bool tp_layerHasHeightConstraints(const std::shared_ptr<sketch::MSLayer>& layer);
// A vertical (horizontal) stack whose height (width) no constraint sets:
// it follows from its children.
bool tp_heightDerivedFromWidth(const std::shared_ptr<sketch::MSLayer>& layer);
bool tp_widthDerivedFromHeight(const std::shared_ptr<sketch::MSLayer>& layer);
// The length a layer wants for the other one; 1 for no layer.
float tp_wantedWidthForHeight(const std::shared_ptr<sketch::MSLayer>& layer, float height);
float tp_wantedHeightForWidth(const std::shared_ptr<sketch::MSLayer>& layer, float width);

}  // namespace zelto
