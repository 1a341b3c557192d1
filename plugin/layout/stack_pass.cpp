#include "plugin/layout/stack_pass.h"


namespace zelto {

void tp_stackGroupApplyModelConstraintsForSublayers(const std::shared_ptr<sketch::MSLayer>& stack) {}
float tp_layerPositionWithSize(float size, float containerSize, int alignment) { return {}; }
gfx::Size tp_stackGroupMaxSublayerSize(const std::shared_ptr<sketch::MSLayer>& stack, const StackSizes* sizes) { return {}; }
bool tp_stackGroupMayResizeArtboard(const std::shared_ptr<sketch::MSLayer>& stack) { return {}; }
bool tp_isSelectedOrParentSelected(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
void tp_stackGroupUpdateContainersAndPins(const std::shared_ptr<sketch::MSLayer>& stack) {}
void zeltoUpdateFrameRecursive(const std::shared_ptr<sketch::MSLayer>& layer) {}

}  // namespace zelto
