#include "plugin/layout/apply.h"

#include "platform/sketch/layer.h"
#include "plugin/model/view_constraints.h"

namespace zelto {

bool tpMouseHoldsLayout() { return {}; }
gfx::Rect tp_frameForConstraints(const std::shared_ptr<sketch::MSLayer>& layer, TDModelViewConstraints& constraints, const gfx::Rect& start, bool* didCalcWidth, bool* didCalcHeight) { return {}; }
void tp_applyModelConstraints(const std::shared_ptr<sketch::MSLayer>& layer, const std::shared_ptr<TDModelViewConstraints>& constraints) {}
void tp_applyModelConstraintsForSublayers(const std::shared_ptr<sketch::MSLayer>& layer) {}
void tp_loadDataForBreakPoint(const std::shared_ptr<sketch::MSLayer>& layer, bool applyFrame) {}
void tp_storeGroupBreakpointFramesAfterLayout(const std::shared_ptr<sketch::MSLayer>& layer, bool resize) {}
bool tp_fixInvalidConstraints(const std::shared_ptr<sketch::MSLayer>& layer, const std::shared_ptr<TDModelViewConstraints>& constraints) { return {}; }
void tp_removeModelConstraints(const std::shared_ptr<sketch::MSLayer>& layer) {}
void tp_removeModelConstraintsForSublayers(const std::shared_ptr<sketch::MSLayer>& layer) {}
bool tp_allowsConstraints(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
bool tp_groupHasStaticSize(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
double tp_wrappingContentHeight(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }

}  // namespace zelto
