#pragma once
// Stack groups: groups whose children the engine places one after the
// other along one axis. Their stored settings (one value for every
// breakpoint), making and unmaking a stack with guessed settings, the
// in-memory flags the layout pass and the stack editor exchange, and the
// per-child size stashes kept when a stack flips direction.
//
// Direction: 0 vertical, 1 horizontal. Alignment on the cross axis:
// 0 centre, 1 spread, 2 left, 3 right, 4 bottom, 5 top.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/geometry.h"
#include "plugin/host/layer_predicates.h"

namespace zelto {

class TDModelConstraint;

// What tp_isStackGroup answers, read through the mirror of the stack's
// settings (the engine asks it of every layer it lays out).
bool tpIsStack(const std::shared_ptr<sketch::MSLayer>& layer);

// "stackType", else the legacy "type", else the guess from the children.
std::int32_t tp_stackGroupType(const std::shared_ptr<sketch::MSLayer>& layer);
void setTp_stackGroupType(const std::shared_ptr<sketch::MSLayer>& layer, std::int32_t type);
std::int32_t tp_stackGroupAlign(const std::shared_ptr<sketch::MSLayer>& layer);
void setTp_stackGroupAlign(const std::shared_ptr<sketch::MSLayer>& layer, std::int32_t align);
float tp_stackGroupSpacing(const std::shared_ptr<sketch::MSLayer>& layer);
void setTp_stackGroupSpacing(const std::shared_ptr<sketch::MSLayer>& layer, float spacing);
bool tp_stackGroupIsCollapsing(const std::shared_ptr<sketch::MSLayer>& layer);
void setTp_stackGroupIsCollapsing(const std::shared_ptr<sketch::MSLayer>& layer, bool collapsing);
bool tp_stackGroupResizesContainer(const std::shared_ptr<sketch::MSLayer>& layer);
void setTp_stackGroupResizesContainer(const std::shared_ptr<sketch::MSLayer>& layer, bool resizes);

// A child's width and height constraints (width first) while its stack was
// vertical / horizontal.
std::vector<std::shared_ptr<TDModelConstraint>> tp_stashedVerticalStackSize(const std::shared_ptr<sketch::MSLayer>& layer);
void setTp_stashedVerticalStackSize(const std::shared_ptr<sketch::MSLayer>& layer,
                                    const std::vector<std::shared_ptr<TDModelConstraint>>& sizes);
std::vector<std::shared_ptr<TDModelConstraint>> tp_stashedHorizontalStackSize(const std::shared_ptr<sketch::MSLayer>& layer);
void setTp_stashedHorizontalStackSize(const std::shared_ptr<sketch::MSLayer>& layer,
                                      const std::vector<std::shared_ptr<TDModelConstraint>>& sizes);

// In-memory flags, never stored; unset reads false / the zero rectangle.
bool tp_stackGroupIsFlippingDirection(const std::shared_ptr<sketch::MSLayer>& layer);
void setTp_stackGroupIsFlippingDirection(const std::shared_ptr<sketch::MSLayer>& layer, bool on);
bool tp_stackGroupForceToFlowOnDirection(const std::shared_ptr<sketch::MSLayer>& layer);
void setTp_stackGroupForceToFlowOnDirection(const std::shared_ptr<sketch::MSLayer>& layer, bool on);
bool tp_stackGroupWeightDirtyFlag(const std::shared_ptr<sketch::MSLayer>& layer);
void setTp_stackGroupWeightDirtyFlag(const std::shared_ptr<sketch::MSLayer>& layer, bool on);
gfx::Rect tp_stackGroupLastCalculatedFrame(const std::shared_ptr<sketch::MSLayer>& layer);
void setTp_stackGroupLastCalculatedFrame(const std::shared_ptr<sketch::MSLayer>& layer, const gfx::Rect& frame);
bool tp_stackGroupIsCalculatingSize(const std::shared_ptr<sketch::MSLayer>& layer);
void setTp_stackGroupIsCalculatingSize(const std::shared_ptr<sketch::MSLayer>& layer, bool on);

// Groups only: the stack view type, collapsing and container resizing on,
// direction, spacing and alignment guessed from the children; then laid out.
void tp_setAsStackGroup(const std::shared_ptr<sketch::MSLayer>& layer);
// Stacks only: the view type goes (the settings stay stored) and the parent
// is laid out again.
void tp_unsetAsStackGroup(const std::shared_ptr<sketch::MSLayer>& layer);
// Guesses from the children's current frames. Vertical unless the gaps
// between neighbours sum larger across than down (ties and fewer than two
// children: vertical).
bool tp_stackGroupGuessIsVertical(const std::shared_ptr<sketch::MSLayer>& layer);
// The free length shared between neighbours, whole (halves to even), not
// below 0; 0 without children.
float tp_stackGroupGuessSpacingForType(const std::shared_ptr<sketch::MSLayer>& layer, std::int32_t type);
// Start or end when every child is there and not every child at both;
// centre otherwise.
std::int32_t tp_stackGroupGuessAlignForType(const std::shared_ptr<sketch::MSLayer>& layer, std::int32_t type);
// Layers from this one up to the top of the tree, itself included.
std::int32_t tp_nestingLevel(const std::shared_ptr<sketch::MSLayer>& layer);
// The one gap between consecutive children (in stack order), -1 when the
// gaps differ, the stored spacing with fewer than two.
float tp_stackGroupCurrentSpacing(const std::shared_ptr<sketch::MSLayer>& layer, const LayerList& ordered);
// Moves the children (sorted along the axis) to follow one another with
// the spacing, each start rounded up, then fits the group to them.
void tp_stackGroupApplySpacing(const std::shared_ptr<sketch::MSLayer>& layer, float spacing, std::int32_t type);

}  // namespace zelto
