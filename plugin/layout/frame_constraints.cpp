#include "plugin/layout/frame_constraints.h"

#include <cmath>

#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/layout/apply.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/stack_settings.h"
#include "plugin/layout/stack_sizes.h"
#include "plugin/layout/view_type.h"
#include "plugin/model/view_constraints.h"
#include "plugin/layout/frame_overlay.h"

namespace zelto {
namespace {

using Set = TDModelViewConstraints;
using Member = std::shared_ptr<TDModelConstraint>;

const char stashedConstraintsAssociationKey = 0;

// What a table cell kept aside on entering the table; a null set records
// that it had none, so leaving the table removes the cell's constraints.
struct StashedConstraints {
  std::shared_ptr<Set> constraints;
};

// Points when the constant is non-zero or the multiplier 0; else a share.
bool inPixels(const TDModelConstraint& member) { return member.constant != 0 || member.multiplier == 0; }

float share(double value, double parent) { return parent != 0 ? static_cast<float>(value / parent) : 0.0f; }

// Points: the whole-point constant takes the value, the multiplier keeps the
// fraction the rounding lost.
void refreshInPixels(TDModelConstraint& member, double value, double parent) {
  member.constant = std::nearbyintf(static_cast<float>(value - static_cast<double>(member.multiplier) * parent));
  member.multiplier = share(value - static_cast<double>(member.constant), parent);
}

// An edge pin. A share turning to 0 (or, for top and bottom, below it) would
// turn the member into points, so it is left as it was.
void refreshEdge(TDModelConstraint& member, double value, double parent, bool positiveOnly) {
  if (inPixels(member)) return refreshInPixels(member, value, parent);
  float multiplier = share(value, parent);
  if (positiveOnly ? multiplier > 0 : multiplier != 0) member.multiplier = multiplier;
}

}  // namespace

std::shared_ptr<TDModelViewConstraints> tp_updateConstraintsFromFrame(const std::shared_ptr<sketch::MSLayer>& layer,
                                                                      bool onlyDisabled) {
  return tpProtect("-[NSObject(MSLayerZelto) tp_updateConstraintsFromFrame:]", [&]() -> std::shared_ptr<Set> {
    if (!layer) return nullptr;
    ConstraintsLookup lookup = tp_constraintsIfExistAndIsCurrentBp(layer);
    const bool found = lookup.constraints != nullptr;
    std::shared_ptr<Set> set = found ? lookup.constraints : tp_constraints(layer);
    // The set of another breakpoint stays as it is; this one gets its own.
    if (found && !lookup.isCurrentBreakpoint) set = set->copyAs<Set>();
    if (!set) return nullptr;

    const gfx::Rect frame = tpFrame(layer);
    const gfx::Size parentSize = tpParentSize(layer);
    const double x = frame.x, y = frame.y, w = frame.width, h = frame.height;
    const double pw = parentSize.width, ph = parentSize.height;

    // When the enabled members already give this frame they keep their
    // values; only the disabled ones follow the frame.
    const bool keepEnabled = onlyDisabled || (!set->isEmpty() && tp_frameForConstraints(layer, *set, frame) == frame);
    auto refreshed = [&](const Member& member) { return member && !(keepEnabled && member->enabled); };

    if (refreshed(set->top)) refreshEdge(*set->top, y, ph, true);
    if (refreshed(set->bottom)) refreshEdge(*set->bottom, ph - y - h, ph, true);
    if (refreshed(set->left)) refreshEdge(*set->left, x, pw, false);
    if (refreshed(set->right)) refreshEdge(*set->right, pw - x - w, pw, false);

    auto parent = layer->parentGroup();
    const bool inStack = parent && tpIsStack(parent);
    const bool horizontalStack = inStack && tp_stackGroupType(parent) == 1;
    auto refreshSize = [&](const Member& member, double value, double parentLength, bool horizontal) {
      if (!refreshed(member)) return;
      if (inPixels(*member))
        refreshInPixels(*member, value, parentLength);
      else if (inStack && horizontalStack == horizontal)
        // A share of a stack's length along its axis is a weight.
        tp_stackSublayerUpdateMultiplierByWeight(layer, *set, horizontal);
      else
        member->multiplier = share(value, parentLength);
    };
    refreshSize(set->width, w, pw, true);
    refreshSize(set->height, h, ph, false);

    // A bound the frame breaks follows the frame.
    auto follow = [&](const Member& bound, double value, bool broken) {
      if (refreshed(bound) && bound->constant > 0 && broken) bound->constant = std::nearbyintf(static_cast<float>(value));
    };
    if (set->maxWidth) follow(set->maxWidth, w, w > set->maxWidth->constant);
    if (set->maxHeight) follow(set->maxHeight, h, h > set->maxHeight->constant);
    if (set->minWidth) follow(set->minWidth, w, w < set->minWidth->constant);
    if (set->minHeight) follow(set->minHeight, h, h < set->minHeight->constant);

    if (!set->aspectRatio) set->aspectRatio = TDModel::create<TDModelConstraint>();
    set->aspectRatio->enabled = layer->shouldConstrainProportions() && !set->isEmpty();
    if (!(keepEnabled && set->aspectRatio->enabled) && w > 0 && h > 0) {
      set->aspectRatio->multiplier = static_cast<float>(w);
      set->aspectRatio->constant = static_cast<float>(h);
    }

    if (!keepEnabled) {
      if (tpIsEnabled(set->centerHorizontally))
        set->centerHorizontally->constant = static_cast<float>(x - (pw - w) / 2);
      if (tpIsEnabled(set->centerVertically)) set->centerVertically->constant = static_cast<float>(y - (ph - h) / 2);
    }

    // A layer that never had constraints, in a document with nothing to
    // save, is not given any just because it was looked at.
    if (!found && set->isEmptyIgnoringRatio() && !TPHostAccess::isCurrentDocumentEdited()) return nullptr;
    if (!set->isEmpty() || inStack) tp_storeTextAutoWidth(layer);
    setTp_constraints(layer, set);
    return set;
  });
}

void tp_stashConstraints(const std::shared_ptr<sketch::MSLayer>& layer) {
  if (!layer) return;
  layer->setAssociatedObject(&stashedConstraintsAssociationKey, StashedConstraints{tp_constraintsIfExist(layer)});
}

void tp_unstashConstraints(const std::shared_ptr<sketch::MSLayer>& layer) {
  if (!layer) return;
  // The stash lives in memory only: after the document was closed and
  // opened again there is none, and the constraints the layer holds are the
  // only ones left, so they stay.
  const std::any* kept = layer->associatedObject(&stashedConstraintsAssociationKey);
  const auto* stash = kept ? std::any_cast<StashedConstraints>(kept) : nullptr;
  if (!stash) return;
  // A copy: storing the set changes the layer's associations, the stash's
  // home among them.
  const auto constraints = stash->constraints;
  setTp_constraints(layer, constraints);
}

void tp_stashConstraintsAndSetCellConstraints(const std::shared_ptr<sketch::MSLayer>& layer) {
  if (!layer) return;
  tp_stashConstraints(layer);
  auto cell = TDModel::create<Set>();
  for (const auto& member : {cell->top, cell->left, cell->right, cell->height}) member->enabled = true;
  setTp_constraints(layer, cell);
  tp_updateConstraintsFromFrame(layer, false);
}

}  // namespace zelto
