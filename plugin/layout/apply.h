#pragma once
// Laying layers out: constraint sets turned into host frames down the
// tree, with stack and padded parents in charge of their children; the
// breakpoint frame and visibility loaded during a layout of a whole
// artboard; pins repaired when the parent's size contradicts them.
//
// Re-entrancy: a layer being laid out ignores further requests and a group
// laying out its children does not start again (the apply flags of
// layer_constraints.h, restored by scope guards even when a step throws).
#include <memory>

#include "platform/graphics/geometry.h"

namespace sketch {
class MSLayer;
}

namespace zelto {

class TDModelViewConstraints;

// The parent group's frame size; zero for a layer without a parent group.
gfx::Size tpParentSize(const std::shared_ptr<sketch::MSLayer>& layer);

// A mouse button is down and no numeric label of the panels is being
// dragged: stack and padding layout wait for the release.
bool tpMouseHoldsLayout();

// The solver on a host layer: the parent's size, the frame's proportion
// lock and the content-derived lengths of stacks come from the layer; the
// aspect-ratio bookkeeping is written into `constraints`.
gfx::Rect tp_frameForConstraints(const std::shared_ptr<sketch::MSLayer>& layer, TDModelViewConstraints& constraints,
                                 const gfx::Rect& start, bool* didCalcWidth = nullptr, bool* didCalcHeight = nullptr);

// Lays the layer out with `constraints` (null: its own), then its children.
void tp_applyModelConstraints(const std::shared_ptr<sketch::MSLayer>& layer,
                              const std::shared_ptr<TDModelViewConstraints>& constraints = nullptr);
void tp_applyModelConstraintsForSublayers(const std::shared_ptr<sketch::MSLayer>& layer);
// Applies the stored visibility, and the stored frame when asked, of the
// artboard's effective breakpoint.
void tp_loadDataForBreakPoint(const std::shared_ptr<sketch::MSLayer>& layer, bool applyFrame);
void tp_storeGroupBreakpointFramesAfterLayout(const std::shared_ptr<sketch::MSLayer>& layer, bool resize);
// Repairs pins that the parent's size makes contradictory; stores the set
// and posts kTDConstraintsPinsUpdatedNotification when it changed it.
bool tp_fixInvalidConstraints(const std::shared_ptr<sketch::MSLayer>& layer,
                              const std::shared_ptr<TDModelViewConstraints>& constraints);
void tp_removeModelConstraints(const std::shared_ptr<sketch::MSLayer>& layer);
void tp_removeModelConstraintsForSublayers(const std::shared_ptr<sketch::MSLayer>& layer);
bool tp_allowsConstraints(const std::shared_ptr<sketch::MSLayer>& layer);
bool tp_groupHasStaticSize(const std::shared_ptr<sketch::MSLayer>& layer);
double tp_wrappingContentHeight(const std::shared_ptr<sketch::MSLayer>& layer);

}  // namespace zelto
