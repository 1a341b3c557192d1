#include "plugin/layout/stack_settings.h"

#include "plugin/model/constraint.h"

namespace zelto {

std::int32_t tp_stackGroupType(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
void setTp_stackGroupType(const std::shared_ptr<sketch::MSLayer>& layer, std::int32_t type) {}
std::int32_t tp_stackGroupAlign(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
void setTp_stackGroupAlign(const std::shared_ptr<sketch::MSLayer>& layer, std::int32_t align) {}
float tp_stackGroupSpacing(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
void setTp_stackGroupSpacing(const std::shared_ptr<sketch::MSLayer>& layer, float spacing) {}
bool tp_stackGroupIsCollapsing(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
void setTp_stackGroupIsCollapsing(const std::shared_ptr<sketch::MSLayer>& layer, bool collapsing) {}
bool tp_stackGroupResizesContainer(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
void setTp_stackGroupResizesContainer(const std::shared_ptr<sketch::MSLayer>& layer, bool resizes) {}
std::vector<std::shared_ptr<TDModelConstraint>> tp_stashedVerticalStackSize(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
void setTp_stashedVerticalStackSize(const std::shared_ptr<sketch::MSLayer>& layer, const std::vector<std::shared_ptr<TDModelConstraint>>& sizes) {}
std::vector<std::shared_ptr<TDModelConstraint>> tp_stashedHorizontalStackSize(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
void setTp_stashedHorizontalStackSize(const std::shared_ptr<sketch::MSLayer>& layer, const std::vector<std::shared_ptr<TDModelConstraint>>& sizes) {}
bool tp_stackGroupIsFlippingDirection(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
void setTp_stackGroupIsFlippingDirection(const std::shared_ptr<sketch::MSLayer>& layer, bool on) {}
bool tp_stackGroupForceToFlowOnDirection(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
void setTp_stackGroupForceToFlowOnDirection(const std::shared_ptr<sketch::MSLayer>& layer, bool on) {}
bool tp_stackGroupWeightDirtyFlag(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
void setTp_stackGroupWeightDirtyFlag(const std::shared_ptr<sketch::MSLayer>& layer, bool on) {}
gfx::Rect tp_stackGroupLastCalculatedFrame(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
void setTp_stackGroupLastCalculatedFrame(const std::shared_ptr<sketch::MSLayer>& layer, const gfx::Rect& frame) {}
bool tp_stackGroupIsCalculatingSize(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
void setTp_stackGroupIsCalculatingSize(const std::shared_ptr<sketch::MSLayer>& layer, bool on) {}
void tp_setAsStackGroup(const std::shared_ptr<sketch::MSLayer>& layer) {}
void tp_unsetAsStackGroup(const std::shared_ptr<sketch::MSLayer>& layer) {}
bool tp_stackGroupGuessIsVertical(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
float tp_stackGroupGuessSpacingForType(const std::shared_ptr<sketch::MSLayer>& layer, std::int32_t type) { return {}; }
std::int32_t tp_stackGroupGuessAlignForType(const std::shared_ptr<sketch::MSLayer>& layer, std::int32_t type) { return {}; }
std::int32_t tp_nestingLevel(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
float tp_stackGroupCurrentSpacing(const std::shared_ptr<sketch::MSLayer>& layer, const LayerList& ordered) { return {}; }
void tp_stackGroupApplySpacing(const std::shared_ptr<sketch::MSLayer>& layer, float spacing, std::int32_t type) {}

}  // namespace zelto
