#include "plugin/layout/stack_sizes.h"

#include "plugin/model/view_constraints.h"

namespace zelto {

gfx::Size tp_layerSize(const std::shared_ptr<sketch::MSLayer>& layer, const OfferedSize& offered) { return {}; }
bool tp_stackGroupUseSizeAsWeight(const std::shared_ptr<sketch::MSLayer>& stack) { return {}; }
StackSizes tp_stackGroupCalcSublayersSizeByWeight(const std::shared_ptr<sketch::MSLayer>& stack, float targetSize, bool horizontal, LayerList* dynamicLayers, bool minMaxHitAreDynamic) { return {}; }
std::optional<StackSizes> tp_stackGroupLayersSizeByWeights(const std::shared_ptr<sketch::MSLayer>& stack) { return {}; }
void tp_stackSublayerUpdateMultiplierByWeight(const std::shared_ptr<sketch::MSLayer>& layer, TDModelViewConstraints& constraints, bool horizontal) {}
bool tp_layerHasWidthConstraints(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
bool tp_layerHasHeightConstraints(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
bool tp_heightDerivedFromWidth(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
bool tp_widthDerivedFromHeight(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
float tp_wantedWidthForHeight(const std::shared_ptr<sketch::MSLayer>& layer, float height) { return {}; }
float tp_wantedHeightForWidth(const std::shared_ptr<sketch::MSLayer>& layer, float width) { return {}; }

}  // namespace zelto
