#include "plugin/layout/stack_pass.h"

#include <algorithm>
#include <cmath>

#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/flags.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/host/layer_tree.h"
#include "plugin/layout/apply.h"
#include "plugin/layout/frame_overlay.h"
#include "plugin/layout/layer_breakpoints.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/padding.h"
#include "plugin/layout/scope_guards.h"
#include "plugin/layout/stack_settings.h"
#include "plugin/layout/view_type.h"

namespace zelto {
namespace {

bool renderingSymbol() { return tp_isRenderingSymbol > 0; }

// `largest` grown to hold `size` along both axes.
void growTo(gfx::Size& largest, const gfx::Size& size) {
  largest = {std::max(largest.width, size.width), std::max(largest.height, size.height)};
}

// What a pass fixes before it places anything.
struct StackPass {
  std::int32_t type = 0;
  bool horizontal = false;
  bool crossFixed = false;
  bool mainFixed = false;
  bool mainLengthChanged = false;
  std::int32_t align = 0;
  bool spread = false;
  float spacing = 0;
  bool collapsing = false;
  bool resizesMaster = false;
  bool hasBreakpoints = false;
  std::optional<StackSizesByPosition> sizes;
  float crossLength = 0;  // CW of a vertical stack, CH of a horizontal one
};

StackPass startPass(const std::shared_ptr<sketch::MSLayer>& stack) {
  StackPass pass;
  pass.type = tp_stackGroupType(stack);
  pass.horizontal = pass.type == 1;
  const bool widthSet = tp_layerHasWidthConstraints(stack), heightSet = tp_layerHasHeightConstraints(stack);
  pass.crossFixed = pass.type == 0 ? widthSet : pass.horizontal ? heightSet : true;
  pass.mainFixed = (pass.horizontal && widthSet) || (pass.type == 0 && heightSet);
  const gfx::Rect frame = tpFrame(stack);
  const gfx::Rect last = tp_stackGroupLastCalculatedFrame(stack);
  // The user is resizing the stack along its main axis.
  pass.mainLengthChanged = last.width > 0 && tp_isSelectedOrParentSelected(stack) &&
                           (pass.horizontal ? frame.width != last.width : frame.height != last.height);
  pass.align = tp_stackGroupAlign(stack);
  pass.spread = pass.align == 1;
  pass.spacing = tp_stackGroupSpacing(stack);
  pass.collapsing = tp_stackGroupIsCollapsing(stack);
  pass.resizesMaster = tp_stackGroupMayResizeArtboard(stack) && tp_stackGroupResizesContainer(stack);
  auto artboard = stack->parentArtboard();
  pass.hasBreakpoints = artboard && tp_screenHasBreakpoints(artboard);
  return pass;
}

// Front-most first, then along the axis; a stack whose direction is
// flipping is ordered along its old axis so its children keep their order.
// Entries point into the stack's own list, which placing its children
// leaves as it is.
using StackOrder = std::vector<const std::shared_ptr<sketch::MSLayer>*>;
StackOrder stackOrder(const std::shared_ptr<sketch::MSLayer>& stack, bool horizontal) {
  StackOrder order;
  if (const LayerList* children = tpLayersRef(stack.get())) {
    order.reserve(children->size());
    for (auto child = children->rbegin(); child != children->rend(); ++child) order.push_back(&*child);
  }
  const bool byX = horizontal != tp_stackGroupIsFlippingDirection(stack);
  std::stable_sort(order.begin(), order.end(), [byX](const auto* a, const auto* b) {
    return byX ? tpFrame(**a).x < tpFrame(**b).x : tpFrame(**a).y < tpFrame(**b).y;
  });
  return order;
}

// Weights are divided again only when something may have changed them;
// plain re-flows keep the children's current lengths.
void computeSizes(const std::shared_ptr<sketch::MSLayer>& stack, StackPass& pass) {
  if (tp_stackGroupForceToFlowOnDirection(stack)) return;
  if (!(pass.mainFixed || pass.mainLengthChanged || tp_stackGroupWeightDirtyFlag(stack))) return;
  pass.sizes = tpStackGroupSizesByPosition(stack);
  setTp_stackGroupWeightDirtyFlag(stack, false);
}

// The cross axis shrinks to the largest child once the stack is more than
// 2 points larger, grows to it when smaller, keeps its length while the
// user resizes the main axis and never grows past a length constraints fix.
float crossLength(const std::shared_ptr<sketch::MSLayer>& stack, const StackPass& pass) {
  gfx::Size largest;
  if (pass.sizes) {
    for (const auto& size : pass.sizes->sizes)
      if (size) growTo(largest, *size);
  } else {
    largest = tp_stackGroupMaxSublayerSize(stack, nullptr);
  }
  const gfx::Rect frame = tpFrame(stack);
  const float current = static_cast<float>(pass.horizontal ? frame.height : frame.width);
  const float child = static_cast<float>(pass.horizontal ? largest.height : largest.width);
  float length = current - child <= 2 || pass.mainLengthChanged ? std::max(current, child) : std::ceil(child);
  if (pass.crossFixed) length = std::max(1.0f, std::min(current, length));
  return length;
}

OfferedSize offeredTo(const std::shared_ptr<sketch::MSLayer>& stack, const std::shared_ptr<sketch::MSLayer>& child,
                      const StackPass& pass) {
  // A child without an entry is offered 0, which keeps its current length.
  auto entry = [&](bool width) -> float {
    const gfx::Size* found = pass.sizes->find(child.get());
    if (!found) return 0;
    return static_cast<float>(width ? found->width : found->height);
  };
  OfferedSize offered;
  if (pass.horizontal) {
    offered.width = pass.sizes ? entry(true) : static_cast<float>(tpFrame(stack).width);
    offered.height = pass.crossLength;
    offered.spreadH = pass.spread;
    offered.spreadW = pass.sizes.has_value();
    offered.containerLimitsH = pass.crossFixed;
  } else {
    offered.width = pass.crossLength;
    offered.height = pass.sizes ? entry(false) : static_cast<float>(tpFrame(stack).height);
    offered.spreadH = pass.sizes.has_value();
    offered.spreadW = pass.spread;
    offered.containerLimitsW = pass.crossFixed;
  }
  return offered;
}

bool takesNoRoom(const std::shared_ptr<sketch::MSLayer>& layer) {
  return !layer->isVisible() || tp_isHiddenSymbolInstance(layer);
}

void placeChild(const std::shared_ptr<sketch::MSLayer>& stack, const StackOrder& order, std::size_t index,
                const StackPass& pass) {
  const auto& child = *order[index];
  tp_removeBadModelConstraints(child, nullptr, pass.type);
  if (pass.hasBreakpoints) tp_loadDataForBreakPoint(child, false);
  if (pass.resizesMaster && !tp_isTextLayer(child)) {
    child->setHasFixedHeight(true);
    child->setHasFixedWidth(true);
  }

  // The child this one follows; hidden ones are skipped when collapsing.
  const sketch::MSLayer* previous = nullptr;
  for (std::size_t i = index; i > 0; --i) {
    previous = order[i - 1]->get();
    if (!pass.collapsing || !takesNoRoom(*order[i - 1])) break;
    previous = nullptr;
  }

  if (renderingSymbol()) {
    tpFitGroupToLayers(child);
    if (renderingSymbol() && tp_padding(child)) tp_applyPadding(child);
  }

  const gfx::Size size = tp_layerSize(child, offeredTo(stack, child, pass));

  // A child never starts before the point after its predecessor's start,
  // whatever the spacing.
  float main = 0;
  if (previous) {
    const gfx::Rect p = tpFrame(*previous);
    const double start = pass.horizontal ? p.x : p.y;
    const double end = start + (pass.horizontal ? p.width : p.height) + pass.spacing;
    main = std::ceil(static_cast<float>(end));
    if (main < start + 1) main = static_cast<float>(start + 1);
  }
  const float cross = tp_layerPositionWithSize(static_cast<float>(pass.horizontal ? size.height : size.width),
                                               pass.crossLength, pass.align);

  const float x = pass.horizontal ? main : cross, y = pass.horizontal ? cross : main;
  const gfx::Rect rect(std::nearbyint(x), std::nearbyint(y), tpWholeLength(static_cast<float>(size.width)),
                       tpWholeLength(static_cast<float>(size.height)));
  if (rect == tpFrame(child) && !renderingSymbol()) return;

  ProportionLockOff(child).setFrame(rect);
  tp_applyModelConstraintsForSublayers(child);
}

// While a symbol renders outside any page, instances set to no symbol are
// dropped from the rendered copy.
void dropHiddenInstances(const std::shared_ptr<sketch::MSLayer>& stack) {
  for (const auto& child : tpChildren(stack)) {
    if (!tp_isHiddenSymbolInstance(child)) continue;
    tpSetFrame(child, gfx::Rect());
    tpFlushFrame(*child);
    child->removeFromParent();
  }
}

void resizeMaster(const std::shared_ptr<sketch::MSLayer>& stack) {
  auto master = stack->parentGroup();
  if (!master) return;
  tp_prepareMasterForInstanceResize(master);
  const gfx::Rect before = tpFrame(master);
  tpFitGroupToLayers(master, true);
  tpSetFrame(master, {before.origin(), tpFrame(master).size()});
}

}  // namespace

namespace {

std::uint64_t stackPasses = 0;  // main thread only
std::function<void(const sketch::MSLayer&)> passWatcher;

void resetPassWatcher() { passWatcher = nullptr; }
[[maybe_unused]] const bool kResetPassWatcher = registerTestReset(&resetPassWatcher);

}  // namespace

std::uint64_t tp_stackPassCount() { return stackPasses; }

void setTpStackPassWatcher(std::function<void(const sketch::MSLayer&)> watcher) { passWatcher = std::move(watcher); }

void tp_stackGroupApplyModelConstraintsForSublayers(const std::shared_ptr<sketch::MSLayer>& stack) {
  tpProtect("-[NSObject(MSLayerZelto) tp_stackGroupApplyModelConstraintsForSublayers]", [&] {
    if (!stack || tp_isExporting || tp_isDetachingOrCreatingSymbol) return;
    LayoutFrames frames;
    ++stackPasses;
    if (passWatcher) passWatcher(*stack);
    if (const LayerList* children = tpLayersRef(stack.get())) tpPrefetchLayoutData(*children);
    StackPass pass = startPass(stack);
    const StackOrder order = stackOrder(stack, pass.horizontal);
    computeSizes(stack, pass);
    pass.crossLength = crossLength(stack, pass);

    for (std::size_t i = 0; i < order.size(); ++i) placeChild(stack, order, i, pass);

    if (renderingSymbol() && !stack->parentPage()) dropHiddenInstances(stack);
    tpFitGroupToLayers(stack);
    if (const LayerList* children = tpLayersRef(stack.get()))
      for (std::size_t i = 0; i < children->size(); ++i) {
        const std::shared_ptr<sketch::MSLayer> child = (*children)[i];
        tp_fixBadModelConstraints(child, nullptr, pass.type);
      }
    // While the user works on the stack or around it, its frame stays as
    // the pass made it.
    if (!tp_isSelectedOrParentSelected(stack)) tp_applyModelConstraints(stack);
    tp_stackGroupUpdateContainersAndPins(stack);
    setTp_stackGroupLastCalculatedFrame(stack, tpAbsoluteRect(*stack));
    if (pass.resizesMaster) resizeMaster(stack);
  });
}

float tp_layerPositionWithSize(float size, float containerSize, int alignment) {
  switch (alignment) {
    case 1:
    case 2:
    case 5: return 0;
    case 3:
    case 4: return containerSize - size;
    default: return (containerSize - size) * 0.5f;
  }
}

gfx::Size tp_stackGroupMaxSublayerSize(const std::shared_ptr<sketch::MSLayer>& stack, const StackSizes* sizes) {
  gfx::Size largest;
  if (sizes) {
    for (const auto& [id, size] : *sizes) growTo(largest, size);
  } else {
    for (const auto& child : tpLayersOrEmpty(stack.get())) growTo(largest, tpAbsoluteRect(*child).size());
  }
  return largest;
}

bool tp_stackGroupMayResizeArtboard(const std::shared_ptr<sketch::MSLayer>& stack) {
  if (!stack || !stack->parentPage()) return false;
  auto master = stack->parentGroup();
  if (!master || !tp_isSymbolMaster(master)) return false;
  const LayerList* children = tpLayersRef(master.get());
  return children && children->size() == 1;
}

bool tp_isSelectedOrParentSelected(const std::shared_ptr<sketch::MSLayer>& layer) {
  // The layer and its ancestors share one document: its selection is read
  // once for all of them.
  auto document = layer ? layer->document() : nullptr;
  if (!document) return false;
  const LayerList selected = document->selectedLayers();
  if (selected.empty()) return false;
  for (const sketch::MSLayer* at = layer.get(); at; at = at->parentGroupPointer())
    if (std::any_of(selected.begin(), selected.end(), [at](const auto& s) { return s.get() == at; })) return true;
  return false;
}

void tp_stackGroupUpdateContainersAndPins(const std::shared_ptr<sketch::MSLayer>& stack) {
  if (!stack) return;
  LayoutFrames frames;
  // Each ancestor is fitted to its layers; the walk ends at the first one
  // that does not change, or at a symbol master.
  for (std::shared_ptr<sketch::MSLayer> ancestor = stack->parentGroup(); ancestor; ancestor = ancestor->parentGroup()) {
    if (tp_isArtboard(ancestor) && tp_isSymbolMaster(ancestor)) return;
    const gfx::Rect before = tpFrame(ancestor);
    tpFitGroupToLayers(ancestor);
    if (tpFrame(ancestor) == before) return;
    tp_applyModelConstraints(ancestor);
  }
}

void zeltoUpdateFrameRecursive(const std::shared_ptr<sketch::MSLayer>& layer) {
  LayerList visited;
  zeltoUpdateFrameRecursive(layer, visited);
}

void zeltoUpdateFrameRecursive(const std::shared_ptr<sketch::MSLayer>& layer, LayerList& visited) {
  if (!layer) return;
  LayoutFrames frames;
  auto seen = [&](const std::shared_ptr<sketch::MSLayer>& candidate) {
    return std::any_of(visited.begin(), visited.end(), [&](const auto& v) { return v.get() == candidate.get(); });
  };
  // Directly nested stacks are refreshed from the outermost one down.
  if (auto parent = layer->parentGroup(); parent && tpIsStack(parent) && !seen(parent)) {
    zeltoUpdateFrameRecursive(parent, visited);
    return;
  }
  if (tpIsStack(layer)) tp_applyModelConstraintsForSublayers(layer);
  if (tp_isGroup(layer)) tpFitGroupToLayers(layer);
  if (tp_isTextLayer(layer))
    if (auto text = std::dynamic_pointer_cast<sketch::MSTextLayer>(layer)) {
      tpFlushFrame(*text);
      text->adjustFrameToFit();
    }
  visited.push_back(layer);
  for (const auto& child : tpChildren(layer)) zeltoUpdateFrameRecursive(child, visited);
}

}  // namespace zelto
