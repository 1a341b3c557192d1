#include "plugin/layout/apply.h"

#include <algorithm>

#include "platform/appkit/event.h"
#include "platform/foundation/notification_center.h"
#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/flags.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/host/layer_tree.h"
#include "plugin/layout/frame_constraints.h"
#include "plugin/layout/frame_overlay.h"
#include "plugin/layout/layer_breakpoints.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/layer_properties.h"
#include "plugin/layout/layout_shortcuts.h"
#include "plugin/layout/notifications.h"
#include "plugin/layout/padding.h"
#include "plugin/layout/scope_guards.h"
#include "plugin/layout/solver.h"
#include "plugin/layout/stack_pass.h"
#include "plugin/layout/stack_sizes.h"
#include "plugin/layout/stack_settings.h"
#include "plugin/layout/view_type.h"
#include "plugin/model/view_constraints.h"

namespace zelto {
namespace {

using LayerPtr = std::shared_ptr<sketch::MSLayer>;
using Set = TDModelViewConstraints;

// The host's change events dropped for the life of the scope; an outer
// setting comes back afterwards, so nested loads keep it.
class IgnoringUpdates {
 public:
  IgnoringUpdates() : saved_(tp_ignoreUpdates) { tp_ignoreUpdates = true; }
  ~IgnoringUpdates() { tp_ignoreUpdates = saved_; }
  IgnoringUpdates(const IgnoringUpdates&) = delete;
  IgnoringUpdates& operator=(const IgnoringUpdates&) = delete;

 private:
  bool saved_;
};

bool hasPadding(const LayerPtr& layer) { return layer && tp_padding(layer) != nullptr; }

bool hasBaseFrame(const LayerPtr& layer) { return !TPHostAccess::getZeltoModelProperty("frameAsArray", layer).isNull(); }

// The layer is laid out as part of a layout of its whole artboard, which
// has breakpoints: its stored frame and visibility for the artboard's width
// apply. Never while a symbol master renders.
bool loadsBreakpointData(const LayerPtr& layer) {
  if (tp_isRenderingSymbol) return false;
  auto artboard = layer->parentArtboard();
  return artboard && tp_screenHasBreakpoints(artboard) && tp_isApplyingSublayersConstraints(artboard);
}

// A layer with a stack or padded parent is placed by that parent: it gets
// its own content ready and hands the request up.
void applyUnderStack(const LayerPtr& layer, const LayerPtr& parent) {
  if (hasPadding(layer)) tp_applyPadding(layer);
  if (tpIsStack(layer)) {
    LayerFlagScope busy(layer, setTp_isApplyingConstraints);
    tp_stackGroupApplyModelConstraintsForSublayers(layer);
  }
  tp_applyModelConstraints(parent);
}

void applyUnderPadding(const LayerPtr& layer, const LayerPtr& parent) {
  if (tpIsStack(layer) && !tpMouseHoldsLayout()) tp_applyModelConstraintsForSublayers(layer);
  if (hasPadding(layer) && !tpMouseHoldsLayout()) {
    LayerFlagScope busy(layer, setTp_isApplyingConstraints);
    tp_applyPadding(layer);
  }
  tp_applyModelConstraints(parent);
}

// The solver on the layer, with the proportion lock as given: while its
// frame is written the lock counts as off, whether or not it had to be
// switched yet. The content lengths hold the layer by reference, small
// enough for the function objects to need no allocation.
SolvedFrame solveOn(const LayerPtr& layer, const ConstraintRules& rules, const gfx::Rect& start, bool locked) {
  SolverInput input;
  input.parent = tpParentSize(layer);
  input.start = start;
  input.constrainProportions = locked;
  if (tp_heightDerivedFromWidth(layer))
    input.heightForWidth = [&layer](double width) { return tp_wantedHeightForWidth(layer, static_cast<float>(width)); };
  if (tp_widthDerivedFromHeight(layer))
    input.widthForHeight = [&layer](double height) { return tp_wantedWidthForHeight(layer, static_cast<float>(height)); };
  return solveConstraints(rules, input);
}

// The solved frame, with which dimensions the constraints decided.
gfx::Rect frameOf(const SolvedFrame& solved, bool* didCalcWidth, bool* didCalcHeight) {
  if (didCalcWidth) *didCalcWidth = solved.widthComputed;
  if (didCalcHeight) *didCalcHeight = solved.heightComputed;
  return solved.frame;
}

// What a layer is laid out with: the caller's set, or the rules of the
// layer's own (none: an empty set). The solver's bookkeeping goes back
// where the rules came from, so the next store persists it.
struct Solving {
  const LayerPtr& layer;
  std::shared_ptr<Set> given;
  bool hasOwn = false;
  int ownWidth = 0;  // the breakpoint width the layer's own rules are held under
  ConstraintRules rules;

  Solving(const LayerPtr& l, const std::shared_ptr<Set>& set) : layer(l), given(set) {
    if (given) {
      rules = ConstraintRules::of(*given);
    } else if (auto own = tpConstraintRulesIfExist(layer, &ownWidth)) {
      rules = *own;
      hasOwn = true;
    }
  }
  bool hasSet() const { return given || hasOwn; }
  gfx::Rect solve(const gfx::Rect& start, bool locked, bool* didCalcWidth = nullptr, bool* didCalcHeight = nullptr) {
    SolvedFrame solved = solveOn(layer, rules, start, locked);
    if (solved.aspectRatio) {
      const ConstraintRules before = rules;
      keepAspectRatio(rules, solved);
      if (given) rules.writeChangesTo(*given, before);
      else if (hasOwn) tpChangeConstraintRules(layer, ownWidth, before, rules);
    }
    return frameOf(solved, didCalcWidth, didCalcHeight);
  }
};

bool fixInvalidConstraints(const LayerPtr& layer, const Solving& solving);

// Solves the layer and writes the frame; answers whether its children were
// laid out on the way.
bool applyConstrained(const LayerPtr& layer, Solving& solving, bool loadBreakpointData) {
  bool loaded = false;
  if (loadBreakpointData) {
    tp_loadDataForBreakPoint(layer, false);
    loaded = true;
  }
  bool autoWidthText = tp_isTextLayer(layer) && tp_isAutoWidth(layer);

  const gfx::Rect current = tpFrame(layer);
  gfx::Rect start = current;
  if (loaded)
    if (auto stored = tp_viewFrame(layer); stored && stored->width > 0) start = *stored;

  bool calcWidth = false, calcHeight = false;
  gfx::Rect solved = solving.solve(start, layer->shouldConstrainProportions(), &calcWidth, &calcHeight);

  bool childrenDone = false;
  {
    ProportionLockOff lock(layer);
    // Keeps the size the layer has now, takes the origin the constraints give.
    auto placeAtSolvedOrigin = [&] {
      gfx::Rect frame = tpFrame(layer);
      lock.setFrame({solving.solve(frame, false).origin(), frame.size()});
    };
    bool isStack = tpIsStack(layer);
    if (!isStack || (calcWidth && calcHeight)) {
      if (hasPadding(layer) && !calcWidth && !calcHeight) {
        // The size comes from the padding around the content; only the
        // origin from the constraints.
        tp_applyPadding(layer);
        placeAtSolvedOrigin();
        childrenDone = true;
      } else if (solved != current) {
        lock.setFrame(solved);
      }
    }
    if (isStack && (!calcWidth || !calcHeight)) {
      // The stack sizes itself around its items along what the constraints
      // left open.
      gfx::Rect sized = tpFrame(layer);
      if (!lock.wasOn()) {
        if (calcWidth) lock.setFrame(sized = {sized.x, sized.y, solved.width, sized.height});
        if (calcHeight) lock.setFrame({sized.x, sized.y, sized.width, solved.height});
      } else if (calcWidth || calcHeight) {
        lock.setFrame({sized.origin(), solved.size()});
      }
      tp_applyModelConstraintsForSublayers(layer);
      placeAtSolvedOrigin();
      childrenDone = true;
    }
  }

  if (autoWidthText && !calcWidth)
    if (auto text = std::dynamic_pointer_cast<sketch::MSTextLayer>(layer)) {
      tpFlushFrame(*text);
      text->setTextBehaviour(0);
    }
  fixInvalidConstraints(layer, solving);
  return childrenDone;
}

// A group shrinks to its content, so a child touching one of its edges
// defines that edge: a pin away from it, a size other than the whole
// parent's, or a shifted centring cannot hold there.
// With `apply` false nothing changes: the answer says whether it would.
using Slot = ConstraintRules::Slot;
bool repairAxis(ConstraintRules& rules, Slot lead, Slot trail, Slot size, Slot center, double position, double length,
                double parentLength, bool apply = true) {
  bool changed = false;
  bool touchesLead = position <= 0;
  bool touchesTrail = position + length >= parentLength;
  for (auto [slot, touches] : {std::pair{lead, touchesLead}, std::pair{trail, touchesTrail}}) {
    ConstraintRule& rule = rules.*slot;
    if (touches && rule.enabled && (rule.constant != 0 || rule.multiplier != 0)) {
      if (!apply) return true;
      rule.constant = 0;
      rule.multiplier = 0;
      changed = true;
    }
  }
  if (touchesLead && touchesTrail) {
    ConstraintRule& rule = rules.*size;
    if (rule.enabled && rule.multiplier != 0 && rule.multiplier != 1) {
      if (!apply) return true;
      rule.enabled = false;
      changed = true;
    }
  } else if (touchesLead || touchesTrail) {
    ConstraintRule& rule = rules.*center;
    if (rule.enabled && rule.constant != 0) {
      if (!apply) return true;
      rule.enabled = false;
      changed = true;
    }
  }
  return changed;
}

// Repairs both axes (or, with `apply` false, answers whether it would).
bool repair(const LayerPtr& layer, ConstraintRules& rules, bool apply) {
  using R = ConstraintRules;
  const gfx::Rect frame = tpFrame(layer);
  const gfx::Size parent = tpParentSize(layer);
  bool horizontal = repairAxis(rules, &R::left, &R::right, &R::width, &R::centerHorizontally, frame.x, frame.width,
                               parent.width, apply);
  if (horizontal && !apply) return true;
  bool vertical = repairAxis(rules, &R::top, &R::bottom, &R::height, &R::centerVertically, frame.y, frame.height,
                             parent.height, apply);
  return horizontal || vertical;
}

// The layer's own set is made only when it needs a repair (with the
// shortcuts off, always, as the repair then looks first at the parent).
bool fixInvalidConstraints(const LayerPtr& layer, const Solving& solving) {
  if (solving.given) return tp_fixInvalidConstraints(layer, solving.given);
  if (!solving.hasOwn) return false;
  ConstraintRules rules = solving.rules;
  if (tpLayoutShortcuts() && !repair(layer, rules, false)) return false;
  return tp_fixInvalidConstraints(layer, tp_constraintsIfExist(layer));
}

}  // namespace

gfx::Size tpParentSize(const std::shared_ptr<sketch::MSLayer>& layer) {
  const sketch::MSLayerGroup* parent = layer ? layer->parentGroupPointer() : nullptr;
  return parent ? tpFrame(*parent).size() : gfx::Size{};
}

bool tpMouseHoldsLayout() {
  return appkit::NSEvent::pressedMouseButtons() != 0 && !tp_isDraggingPropertyValue;
}

gfx::Rect tp_frameForConstraints(const std::shared_ptr<sketch::MSLayer>& layer, TDModelViewConstraints& constraints,
                                 const gfx::Rect& start, bool* didCalcWidth, bool* didCalcHeight) {
  SolvedFrame solved = solveOn(layer, ConstraintRules::of(constraints), start, layer->shouldConstrainProportions());
  keepAspectRatio(constraints, solved);
  return frameOf(solved, didCalcWidth, didCalcHeight);
}

void tp_applyModelConstraints(const std::shared_ptr<sketch::MSLayer>& layer,
                              const std::shared_ptr<TDModelViewConstraints>& constraints) {
  tpProtect("-[NSObject(MSLayerZelto) tp_applyModelConstraints:]", [&] {
    if (!layer || !layer->isKindOfClass("MSLayer") || tp_isDetachingOrCreatingSymbol || tp_isApplyingConstraints(layer))
      return;
    LayoutFrames frames;
    LayerPtr parent = layer->parentGroup();
    if (parent && tpIsStack(parent)) return applyUnderStack(layer, parent);
    if (hasPadding(parent)) return applyUnderPadding(layer, parent);

    LayerFlagScope busy(layer, setTp_isApplyingConstraints);
    Solving solving(layer, constraints);
    bool loadBreakpointData = loadsBreakpointData(layer);

    if ((!solving.hasSet() || solving.rules.isEmptyIgnoringRatio()) && !hasPadding(layer)) {
      // Nothing to solve: the layer keeps its frame (or takes the stored
      // one of the breakpoint) and only its children are laid out.
      if (loadBreakpointData) tp_loadDataForBreakPoint(layer, true);
      tp_applyModelConstraintsForSublayers(layer);
      if (loadBreakpointData && tp_isGroup(layer)) tp_storeGroupBreakpointFramesAfterLayout(layer, true);
      return;
    }
    if (!applyConstrained(layer, solving, loadBreakpointData)) tp_applyModelConstraintsForSublayers(layer);
  });
}

void tp_applyModelConstraintsForSublayers(const std::shared_ptr<sketch::MSLayer>& layer) {
  tpProtect("-[NSObject(MSLayerZelto) tp_applyModelConstraintsForSublayers]", [&] {
    if (!layer || tp_isDetachingOrCreatingSymbol || tp_isApplyingSublayersConstraints(layer)) return;
    LayerFlagScope busy(layer, setTp_isApplyingSublayersConstraints);
    LayoutFrames frames;
    if (tpIsStack(layer)) {
      tp_stackGroupApplyModelConstraintsForSublayers(layer);
      return;
    }
    // The group's own list, read by position: laying a child out adds or
    // removes no layer of this group, and no copy of the list is made.
    if (const LayerList* layers = tpLayersRef(layer.get())) {
      tpPrefetchLayoutData(*layers);
      for (std::size_t i = 0; i < layers->size(); ++i) {
        const LayerPtr sublayer = (*layers)[i];
        tp_applyModelConstraints(sublayer);
      }
    }
  });
}

void tp_loadDataForBreakPoint(const std::shared_ptr<sketch::MSLayer>& layer, bool applyFrame) {
  tpProtect("-[NSObject(MSLayerZelto) tp_loadDataForBreakPoint:]", [&] {
    if (!layer) return;
    IgnoringUpdates quiet;
    if (applyFrame)
      if (auto stored = tp_viewFrame(layer); stored && *stored != tpFrame(layer)) tpSetFrame(layer, *stored);
    rt::Value hidden = tp_getProperty(layer, "hidden");
    if (!hidden.isNull()) layer->setIsVisible(!hidden.boolValue());
  });
}

void tp_storeGroupBreakpointFramesAfterLayout(const std::shared_ptr<sketch::MSLayer>& layer, bool resize) {
  tpProtect("-[NSObject(MSLayerZelto) tp_storeGroupBreakpointFramesAfterLayout:]", [&] {
    if (!layer || tp_isArtboard(layer) || tp_isSymbolMaster(layer)) return;
    if (resize) {
      tpFitGroupToLayers(layer);
      if (hasBaseFrame(layer)) tp_viewStoreFrameIfRequired(layer);
    }
    if (auto layers = tp_layers(layer))
      for (const auto& sublayer : *layers)
        if (hasBaseFrame(sublayer)) tp_viewStoreFrameIfRequired(sublayer);
  });
}

bool tp_fixInvalidConstraints(const std::shared_ptr<sketch::MSLayer>& layer,
                              const std::shared_ptr<TDModelViewConstraints>& constraints) {
  return tpProtect("-[NSObject(MSLayerZelto) tp_fixInvalidConstraints:]", [&] {
    if (!layer || !constraints) return false;
    ConstraintRules rules = ConstraintRules::of(*constraints);
    // Nearly every layer needs no repair: its parent's kind is looked up
    // only for one that does (with the shortcuts off, first, as always).
    if (tpLayoutShortcuts() && !repair(layer, rules, false)) return false;
    if (tp_groupHasStaticSize(layer->parentGroup())) return false;
    const ConstraintRules before = rules;
    if (!repair(layer, rules, true)) return false;
    rules.writeChangesTo(*constraints, before);
    setTp_constraints(layer, constraints);
    // The panels read the frames they show from the host.
    tpFlushFrames();
    ns::NotificationCenter::defaultCenter().post(kTDConstraintsPinsUpdatedNotification, layer,
                                                 rt::Value::dictOf({{kTDNotificationsSenderKey, rt::Value(layer)}}));
    return true;
  });
}

void tp_removeModelConstraints(const std::shared_ptr<sketch::MSLayer>& layer) {
  tpProtect("-[NSObject(MSLayerZelto) tp_removeModelConstraints]", [&] {
    if (!layer) return;
    if (auto set = tp_constraintsIfExist(layer)) {
      set->disableAll();
      tp_updateConstraintsFromFrame(layer, true);
    }
    tp_removeModelConstraintsForSublayers(layer);
  });
}

void tp_removeModelConstraintsForSublayers(const std::shared_ptr<sketch::MSLayer>& layer) {
  if (auto layers = tp_layers(layer))
    for (const auto& sublayer : *layers) tp_removeModelConstraints(sublayer);
}

bool tp_allowsConstraints(const std::shared_ptr<sketch::MSLayer>& layer) {
  return layer && !tp_isArtboard(layer) && !tp_isTableCell(layer);
}

bool tp_groupHasStaticSize(const std::shared_ptr<sketch::MSLayer>& layer) {
  return tp_isArtboard(layer) || tp_groupHasMask(layer);
}

double tp_wrappingContentHeight(const std::shared_ptr<sketch::MSLayer>& layer) {
  double bottom = 0;
  if (auto layers = tp_layers(layer))
    for (const auto& sublayer : *layers) bottom = std::max(bottom, tpFrame(sublayer).maxY());
  return bottom;
}

}  // namespace zelto
