/*
 * Works out the sizes layers take from their constraint rules. tp_layerSize resolves one layer's
 * size from its rules, an offered size, the proportion lock and its parent's limits, and rounds
 * the result to whole lengths. calcSizesByWeight builds on it to share a stack's main-axis length
 * among its flexible children by weight, and its results are looked up by child position or by
 * object ID. tp_stackSublayerUpdateMultiplierByWeight uses the same division to learn which
 * children are flexible, then turns one child's length back into a weight. The wanted-width and
 * wanted-height functions measure layers recursively, summing a stack's children plus its spacing
 * along its axis.
 */
#include "plugin/layout/stack_sizes.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/appkit/event.h"
#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/layer_tree.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/scope_guards.h"
#include "plugin/layout/stack_settings.h"
#include "plugin/layout/view_type.h"
#include "plugin/model/view_constraints.h"
#include "plugin/layout/frame_overlay.h"

namespace zelto {
namespace {

using Rules = ConstraintRules;
using Member = ConstraintRule;

// One member as the size rules read it: an absent set's are disabled with
// zeros.
Member member(const ConstraintRules* set, Rules::Slot slot) { return set ? set->*slot : Member{}; }

// The three rule slots of one axis (length, minimum, maximum), so the weighting code can run
// unchanged for either direction.
struct Axis {
  Rules::Slot size, min, max;
};
// Horizontal picks the width slots, vertical the height slots.
Axis mainAxis(bool horizontal) {
  return horizontal ? Axis{&Rules::width, &Rules::minWidth, &Rules::maxWidth}
                    : Axis{&Rules::height, &Rules::minHeight, &Rules::maxHeight};
}

TDModelViewConstraints::Slot mainSlot(bool horizontal) {
  return horizontal ? &TDModelViewConstraints::width : &TDModelViewConstraints::height;
}

float lengthOf(const gfx::Rect& frame, bool horizontal) {
  return static_cast<float>(horizontal ? frame.width : frame.height);
}
// Returns a reference so callers can add to one axis of a size in place, as the leftover step
// does.
double& lengthOf(gfx::Size& size, bool horizontal) { return horizontal ? size.width : size.height; }

std::shared_ptr<sketch::MSTextLayer> textLayer(const std::shared_ptr<sketch::MSLayer>& layer) {
  // Null for anything tp_isTextLayer rejects, so callers test the result before text-only steps.
  return tp_isTextLayer(layer) ? std::dynamic_pointer_cast<sketch::MSTextLayer>(layer) : nullptr;
}

// A bound clamps only with a positive constant; the maximum wins over the
// minimum. Answers whether it clamped.
bool clamp(float& length, const Member& min, const Member& max) {
  // Example: with max 200 a length of 250 becomes 200; with min 300 and max 200 a length of 100
  // becomes 300, because the maximum is only checked against lengths above it.
  if (max.enabled && max.constant > 0 && length > max.constant) {
    length = max.constant;
    return true;
  }
  if (min.enabled && min.constant > 0 && length < min.constant) {
    length = min.constant;
    return true;
  }
  return false;
}

// Keeps the stored ratio in line with the host's proportion lock: recorded
// from the current size when the lock is on and no usable ratio is held,
// dropped when the lock is off.
void keepRatioWithLock(const std::shared_ptr<sketch::MSLayer>& layer, const ConstraintRules* rules, bool lock, float w0,
                       float h0) {
  Member ratio = member(rules, &Rules::aspectRatio);
  if (lock) {
    // A ratio counts as held when it is enabled, or when there is no set or an empty one, and both
    // of its numbers are non-zero; a disabled ratio in a non-empty set is recorded again.
    bool held = (ratio.enabled || !rules || rules->isEmpty()) && ratio.constant != 0 && ratio.multiplier != 0;
    if (held) return;
    // A set whose rules were just read but that cannot be made now is left
    // alone rather than replaced by an empty one.
    auto set = rules ? tp_constraintsIfExist(layer) : tp_constraints(layer);
    if (!set) return;
    if (!set->aspectRatio) set->aspectRatio = TDModel::create<TDModelConstraint>();
    // Height goes into the constant and width into the multiplier, so multiplier / constant is
    // width / height, as tp_layerSize reads it.
    set->aspectRatio->constant = h0;
    set->aspectRatio->multiplier = w0;
    set->aspectRatio->enabled = !set->isEmpty();
    setTp_constraints(layer, set);
  } else if (ratio.enabled) {
    auto set = tp_constraintsIfExist(layer);
    if (!set || !set->aspectRatio) return;
    set->aspectRatio->enabled = false;
    setTp_constraints(layer, set);
  }
}

}  // namespace

// Non-finite lengths give 1. Others round with std::nearbyint under the current rounding mode and
// never go below 1: 0.4 gives 1, 2.5 gives 2 under the default mode.
double tpWholeLength(float length) {
  if (!std::isfinite(length)) return 1;
  return std::max(1.0, static_cast<double>(std::nearbyint(length)));
}

gfx::Size tp_layerSize(const std::shared_ptr<sketch::MSLayer>& layer, const OfferedSize& offered) {
  // A null layer measures 1 by 1.
  if (!layer) return {1, 1};
  const float cw = offered.width, ch = offered.height;
  // A copy: keeping the ratio may store the set.
  std::optional<ConstraintRules> own;
  if (const ConstraintRules* read = tpConstraintRulesIfExist(layer)) own = *read;
  const ConstraintRules* c = own ? &*own : nullptr;
  // Read before the text fit below, so w0 and h0 are the frame as it was before the fit.
  const float w0 = static_cast<float>(tpFrame(layer).width);
  const float h0 = static_cast<float>(tpFrame(layer).height);
  auto text = textLayer(layer);
  if (text) {
    tpFlushFrame(*text);
    text->adjustFrameToFit();
  }

  auto parent = layer->parentGroup();
  bool inStack = parent && tpIsStack(parent);
  // Only type 1 counts as horizontal; any other type of a stack parent is treated as vertical.
  bool inH = inStack && tp_stackGroupType(parent) == 1;
  bool inV = inStack && !inH;

  // Along a stack's main axis an enabled size without a constant is a
  // weight, not a length.
  const Member width = member(c, &Rules::width), height = member(c, &Rules::height);
  // Off the main axis the size is constant plus multiplier times the offered length: constant 10,
  // multiplier 0.5 and cw 200 give 110.
  float W = !width.enabled ? w0 : inH ? (width.constant > 0 ? width.constant : w0) : width.constant + width.multiplier * cw;
  float H = !height.enabled ? h0
            : inV           ? (height.constant > 0 ? height.constant : h0)
                            : height.constant + height.multiplier * ch;

  const bool lock = layer->shouldConstrainProportions();
  const Member ratioMember = member(c, &Rules::aspectRatio);
  // Stored ratio as width / height: constant 50 and multiplier 100 give 2. A zero constant leaves
  // the multiplier as it stands.
  float r0 = ratioMember.constant > 0 ? ratioMember.multiplier / ratioMember.constant : ratioMember.multiplier;
  // Called after r0 is read, so a ratio recorded here is not used this time; R then falls back to
  // W / H.
  keepRatioWithLock(layer, c, lock, w0, h0);

  const bool autoText = text && tp_isAutoWidth(layer) && !offered.spreadW;
  const float R = r0 != 0 ? r0 : W / H;

  // In a vertical stack any enabled width fixes it, since width is the cross axis there; otherwise
  // only a positive constant does.
  bool widthFixed = (inV && width.enabled) || (width.enabled && width.constant > 0);
  if (!widthFixed && offered.spreadW && cw > 0) {
    widthFixed = true;
    W = cw;
  } else if (!widthFixed) {
    W = w0;
    if (autoText) {
      tpFlushFrame(*text);
      text->setTextBehaviour(static_cast<int>(sketch::TextBehaviour::AutoWidth));
      W = static_cast<float>(tpFrame(text).width);
    }
  }
  // A text layer given a spread width is set to fixed behaviour so it keeps the width it is given.
  if (offered.spreadW && text) {
    tpFlushFrame(*text);
    text->setTextBehaviour(static_cast<int>(sketch::TextBehaviour::Fixed));
  }

  bool heightFixed = (inH && height.enabled) || (height.enabled && height.constant > 0);
  if (!heightFixed && offered.spreadH && ch > 0) {
    heightFixed = true;
    H = ch;
  } else if (!heightFixed) {
    H = h0;
  }
  // A clamped height counts as fixed, so the proportion lock below derives the width from it.
  if (clamp(H, member(c, &Rules::minHeight), member(c, &Rules::maxHeight))) heightFixed = true;

  // Decides which side the lock derives. Example: R 2 with width 100 fixed and height not fixed
  // gives H 50; with height fixed and cw 0 the width follows instead.
  if (lock) {
    if (widthFixed && !(heightFixed && cw == 0))
      H = W / R;
    else if (cw == 0 || heightFixed)
      W = R * H;
    else
      H = W / R;
  }

  // Parent limits cap each length at the offered one, rescaling the other length when proportions
  // are locked.
  if (offered.containerLimitsH && ch > 0 && H > ch) {
    H = ch;
    if (lock) W = R * ch;
  }
  if (offered.containerLimitsW && cw > 0 && W > cw) {
    W = cw;
    if (lock) H = cw / R;
  }
  // After the proportions, so a width bound may break them.
  clamp(W, member(c, &Rules::minWidth), member(c, &Rules::maxWidth));

  // Both lengths become whole and at least 1 here, so callers never see fractions.
  return {tpWholeLength(W), tpWholeLength(H)};
}

// Without any child whose main-axis size is enabled with a positive multiplier, the children's
// current lengths act as their weights; a stack without a child list also answers true.
bool tp_stackGroupUseSizeAsWeight(const std::shared_ptr<sketch::MSLayer>& stack) {
  Axis axis = mainAxis(tp_stackGroupType(stack) == 1);
  const LayerList* children = tpLayersRef(stack.get());
  if (!children) return true;
  for (const auto& child : *children) {
    Member size = member(tpConstraintRulesIfExist(child), axis.size);
    if (size.enabled && size.multiplier > 0) return false;
  }
  return true;
}

namespace {

// The division by weight, the sizes kept by child position.
StackSizesByPosition calcSizesByWeight(const std::shared_ptr<sketch::MSLayer>& stack, float targetSize,
                                       bool horizontal, LayerList* dynamicLayers, bool minMaxHitAreDynamic) {
  const bool useSize = tp_stackGroupUseSizeAsWeight(stack);
  const Axis axis = mainAxis(horizontal);
  // Sizing children changes frames and stored values, never the list.
  const LayerList& layers = tpLayersOrEmpty(stack.get());
  // Entries line up with the children by index; an entry stays empty until that child is sized.
  StackSizesByPosition sizes;
  sizes.layers.reserve(layers.size());
  for (const auto& child : layers) sizes.layers.push_back(child.get());
  sizes.sizes.resize(layers.size());
  float fixedTotal = 0, totalWeight = 0, maxWeight = 0;
  // Index of the first child with the largest weight; ties keep the earlier child.
  std::size_t heaviest = 0;
  bool anyHeaviest = false;
  struct Flexible {
    std::size_t index;
    float weight;
  };
  std::vector<Flexible> flexible;

  for (std::size_t index = 0; index < layers.size(); ++index) {
    const auto& child = layers[index];
    const ConstraintRules* c = tpConstraintRulesIfExist(child);
    const Member size = member(c, axis.size), min = member(c, axis.min), max = member(c, axis.max);
    const float current = lengthOf(tpFrame(child), horizontal);
    auto text = textLayer(child);
    const bool autoText = text && tp_isAutoWidth(child);
    // Exact equality only: a length one point inside a bound is not at it.
    const bool atBound = (min.enabled && current == min.constant) || (max.enabled && current == max.constant);
    // When weights are declared, a child without a multiplier is fixed. A length outside its
    // bounds also fixes a child, and so does one sitting at a bound unless minMaxHitAreDynamic is
    // set.
    const bool fixed = (size.enabled && size.constant > 0) || (useSize && autoText) ||
                       (!useSize && (autoText || size.multiplier == 0)) || (max.enabled && current > max.constant) ||
                       (min.enabled && current < min.constant) || (!minMaxHitAreDynamic && atBound);
    if (autoText)
      tpProtect("-[NSObject(MSLayerZelto) tp_stackGroupCalcSublayersSizeByWeightWithTargetSize:horizontal:"
                "dynamicLayersPtr:minMaxHitAreDynamic:]",
                [&] {
                  tpFlushFrame(*text);
                  text->setTextBehaviour(static_cast<int>(sketch::TextBehaviour::AutoWidth));
                });

    // Fixed children get only their own current main length offered, without spreading; their
    // measured lengths are taken off the free length.
    if (fixed) {
      OfferedSize own;
      (horizontal ? own.width : own.height) = current;
      gfx::Size childSize = tp_layerSize(child, own);
      sizes.sizes[index] = childSize;
      fixedTotal += static_cast<float>(lengthOf(childSize, horizontal));
      continue;
    }
    // Example: with lengths as weights, children of 100 and 200 points weigh 1 : 2.
    const float weight = useSize ? current : size.multiplier;
    totalWeight += weight;
    if (!anyHeaviest || weight > maxWeight) {
      heaviest = index;
      anyHeaviest = true;
      maxWeight = weight;
    }
    flexible.push_back({index, weight});
  }

  // Weights that add up to nothing (all 0, or cancelled by negative ones)
  // share nothing out: the flexible children keep their lengths.
  if (flexible.empty() || maxWeight == 0 || !(totalWeight > 0)) return sizes;

  const float spacing = tp_stackGroupSpacing(stack);
  // Example: target 300, spacing 10, three children and 80 fixed gives 300 - 20 - 80 = 200.
  // Flexible children exist here, so the list is not empty.
  const float freeLength = targetSize - spacing * static_cast<float>(layers.size() - 1) - fixedTotal;
  float shared = 0;
  for (const auto& [index, weight] : flexible) {
    // Example: weights 1 and 2 of 200 give floors 66 and 133; 199 is shared and 1 is left for the
    // heaviest.
    const float share = std::floor(weight / totalWeight * freeLength);
    OfferedSize offered;
    (horizontal ? offered.width : offered.height) = share;
    // Spreading on the main axis makes tp_layerSize take the share as that length rather than the
    // child's own.
    offered.spreadW = horizontal;
    offered.spreadH = !horizontal;
    sizes.sizes[index] = tp_layerSize(layers[index], offered);
    shared += share;
  }

  // Flooring leaves less than a point per child; the heaviest takes it, so
  // whole free lengths come out exactly. Not while a drag resizes children
  // weighted by their own lengths, where it would make them creep.
  const float leftover = freeLength - shared;
  const bool dragging = useSize && appkit::NSEvent::pressedMouseButtons() != 0;
  // The leftover is added to the measured size, which may already be clamped; a negative leftover
  // is never taken away.
  if (leftover > 0 && !dragging) lengthOf(*sizes.sizes[heaviest], horizontal) += leftover;

  // Filled only when weights were shared out, with the flexible children in stack order; the early
  // return leaves the caller's list as it was.
  if (dynamicLayers) {
    dynamicLayers->clear();
    for (const auto& entry : flexible) dynamicLayers->push_back(layers[entry.index]);
  }
  return sizes;
}

// Empty entries are left out, so children that were never sized have no key.
StackSizes byID(const StackSizesByPosition& sizes) {
  StackSizes out;
  for (std::size_t i = 0; i < sizes.layers.size(); ++i)
    if (sizes.sizes[i]) out[sizes.layers[i]->objectID()] = *sizes.sizes[i];
  return out;
}

}  // namespace

// Searches outward from the last hit, alternating ahead and behind: with five layers and last_ 2
// it checks 2, 2, 3, 1, 4, 0. Lookups made in stack order therefore hit on the first step. A found
// layer without a size answers null.
const gfx::Size* StackSizesByPosition::find(const sketch::MSLayer* layer) const {
  const std::size_t n = layers.size();
  for (std::size_t d = 0; d <= n / 2; ++d)
    for (std::size_t i : {(last_ + d) % n, (last_ + n - d) % n})
      if (layers[i] == layer) {
        last_ = i;
        return sizes[i] ? &*sizes[i] : nullptr;
      }
  return nullptr;
}

StackSizes tp_stackGroupCalcSublayersSizeByWeight(const std::shared_ptr<sketch::MSLayer>& stack, float targetSize,
                                                  bool horizontal, LayerList* dynamicLayers,
                                                  bool minMaxHitAreDynamic) {
  return byID(calcSizesByWeight(stack, targetSize, horizontal, dynamicLayers, minMaxHitAreDynamic));
}

std::optional<StackSizesByPosition> tpStackGroupSizesByPosition(const std::shared_ptr<sketch::MSLayer>& stack) {
  return tpProtect("-[NSObject(MSLayerZelto) tp_stackGroupLayersSizeByWeights]",
                   [&]() -> std::optional<StackSizesByPosition> {
                     // A stack already being measured answers nothing, so measuring that reaches
                     // back into it stops rather than recursing.
                     if (!stack || tp_stackGroupIsCalculatingSize(stack)) return std::nullopt;
                     LayerFlagScope calculating(stack, &setTp_stackGroupIsCalculatingSize);
                     const bool horizontal = tp_stackGroupType(stack) == 1;
                     // The stack's own current main length is the length shared out.
                     return calcSizesByWeight(stack, lengthOf(tpFrame(stack), horizontal), horizontal, nullptr, false);
                   });
}

std::optional<StackSizes> tp_stackGroupLayersSizeByWeights(const std::shared_ptr<sketch::MSLayer>& stack) {
  auto sizes = tpStackGroupSizesByPosition(stack);
  return sizes ? std::optional(byID(*sizes)) : std::nullopt;
}

// Rewrites the main-axis multiplier in constraints that are being edited, so this child's weight
// matches its current length against its flexible siblings. The stored rules are not read for this
// child.
void tp_stackSublayerUpdateMultiplierByWeight(const std::shared_ptr<sketch::MSLayer>& layer,
                                              TDModelViewConstraints& constraints, bool horizontal) {
  auto parent = layer ? layer->parentGroup() : nullptr;
  if (!parent) return;
  const Axis axis = mainAxis(horizontal);
  const float parentLength = lengthOf(tpFrame(parent), horizontal);
  const float own = lengthOf(tpFrame(layer), horizontal);
  const ConstraintRules rules = ConstraintRules::of(constraints);
  const float weight = (rules.*axis.size).multiplier;
  const float maxConstant = (rules.*axis.max).constant;
  const float minConstant = (rules.*axis.min).constant;

  LayerList flexible;
  // Run only for its list of flexible children; the sizes it returns are dropped.
  calcSizesByWeight(parent, parentLength, horizontal, &flexible, false);
  std::erase_if(flexible, [&](const auto& other) { return other.get() == layer.get(); });
  if (flexible.empty()) return;

  float othersLength = 0, othersWeight = 0;
  for (const auto& other : flexible) {
    othersLength += lengthOf(tpFrame(other), horizontal);
    othersWeight += member(tpConstraintRulesIfExist(other), axis.size).multiplier;
  }

  // At a bound the size says nothing about the weight.
  if (own == maxConstant || own == minConstant) return;
  // Keeps the weight when it already predicts the length within 3 points: weight 1 against others'
  // 2, with others 200 and own 100, predicts 1/3 of 300, which is 100.
  if (std::fabs(weight / (weight + othersWeight) * (othersLength + own) - own) < 3) return;
  // Example: own 150 against siblings of 200 points weighing 2 gives 1.5.
  const float multiplier = own / othersLength * othersWeight;
  // Siblings without length give no scale to weigh against.
  if (!std::isfinite(multiplier)) return;
  // The constant is zeroed so the size reads as a weight, not a length.
  auto& size = constraints.*mainSlot(horizontal);
  if (!size) size = TDModel::create<TDModelConstraint>();
  size->multiplier = multiplier;
  size->constant = 0;
}

// A child of a stack whose width is constrained counts as constrained, checked up through each
// stack ancestor. Otherwise a width rule, both edges, or one edge with horizontal centring is
// needed.
bool tp_layerHasWidthConstraints(const std::shared_ptr<sketch::MSLayer>& layer) {
  if (!layer) return false;
  auto parent = layer->parentGroup();
  if (parent && tpIsStack(parent) && tp_layerHasWidthConstraints(parent)) return true;
  const ConstraintRules* c = tpConstraintRulesIfExist(layer);
  bool left = member(c, &Rules::left).enabled, right = member(c, &Rules::right).enabled;
  bool centre = member(c, &Rules::centerHorizontally).enabled;
  return (left && right) || member(c, &Rules::width).enabled || (left && centre) || (right && centre);
}

// Same test as for width, on the vertical edges, height and vertical centring.
bool tp_layerHasHeightConstraints(const std::shared_ptr<sketch::MSLayer>& layer) {
  if (!layer) return false;
  auto parent = layer->parentGroup();
  if (parent && tpIsStack(parent) && tp_layerHasHeightConstraints(parent)) return true;
  const ConstraintRules* c = tpConstraintRulesIfExist(layer);
  bool top = member(c, &Rules::top).enabled, bottom = member(c, &Rules::bottom).enabled;
  bool centre = member(c, &Rules::centerVertically).enabled;
  return (top && bottom) || member(c, &Rules::height).enabled || (top && centre) || (bottom && centre);
}

bool tp_heightDerivedFromWidth(const std::shared_ptr<sketch::MSLayer>& layer) {
  // A vertical stack without height constraints gets its height from its children.
  return layer && tpIsStack(layer) && tp_stackGroupType(layer) == 0 && !tp_layerHasHeightConstraints(layer);
}

bool tp_widthDerivedFromHeight(const std::shared_ptr<sketch::MSLayer>& layer) {
  // A horizontal stack without width constraints gets its width from its children.
  return layer && tpIsStack(layer) && tp_stackGroupType(layer) == 1 && !tp_layerHasWidthConstraints(layer);
}

namespace {

// Whether a parent's constraints fix its height / width, so it limits what
// its layers may take.
struct ParentLimits {
  bool height = false;
  bool width = false;
};
ParentLimits limitsOf(const std::shared_ptr<sketch::MSLayer>& parent) {
  // A null parent reports no limits, since both tests answer false for null.
  return {tp_layerHasHeightConstraints(parent), tp_layerHasWidthConstraints(parent)};
}

// The size a layer takes for an offered length, within its parent's limits.
// `known`: where a caller measuring all of a stack's layers keeps the
// limits, read at the first layer that needs them.
gfx::Size sizeWithinParent(const std::shared_ptr<sketch::MSLayer>& layer, float width, float height,
                           std::optional<ParentLimits>* known = nullptr) {
  std::optional<ParentLimits> own;
  // Limits are read once per slot: a caller's slot carries them across siblings, a local one
  // serves a single call.
  std::optional<ParentLimits>& kept = known ? *known : own;
  if (!kept) kept = limitsOf(layer->parentGroup());
  const ParentLimits limits = *kept;
  OfferedSize offered;
  offered.width = width;
  offered.height = height;
  offered.containerLimitsH = limits.height;
  offered.containerLimitsW = limits.width;
  return tp_layerSize(layer, offered);
}

float spacingTotal(const std::shared_ptr<sketch::MSLayer>& stack, std::size_t count) {
  // Gaps between neighbours only: 4 children with spacing 8 give 24, no children give 0.
  return count == 0 ? 0 : tp_stackGroupSpacing(stack) * static_cast<float>(count - 1);
}

}  // namespace

// A null layer wants 1. A horizontal stack wants its children's widths plus its spacing; any other
// layer is measured within its parent's limits at its current width and the given height.
float tp_wantedWidthForHeight(const std::shared_ptr<sketch::MSLayer>& layer, float height) {
  if (!layer) return 1;
  if (tpIsStack(layer) && tp_stackGroupType(layer) == 1) {
    const LayerList& layers = tpLayersOrEmpty(layer.get());
    tpPrefetchLayoutData(layers);
    // Widths fixed by constraints are the solver's; weights only matter
    // while the user is resizing the stack itself.
    std::optional<StackSizesByPosition> sizes;
    // Without weighted sizes, because the stack is constrained and unselected or is already being
    // measured, each child is measured recursively instead.
    if (!(tp_layerHasWidthConstraints(layer) && !layer->isSelected())) sizes = tpStackGroupSizesByPosition(layer);
    float wanted = spacingTotal(layer, layers.size());
    for (const auto& child : layers) {
      if (!sizes) {
        wanted += tp_wantedWidthForHeight(child, height);
      } else if (const gfx::Size* entry = sizes->find(child.get())) {
        wanted += static_cast<float>(entry->width);
      }
    }
    return wanted;
  }
  return static_cast<float>(sizeWithinParent(layer, static_cast<float>(tpFrame(layer).width), height).width);
}

namespace {

// `parentLimits`: the limits of the layer's parent, kept for its siblings.
// Measuring changes no stack's constraints, so limits read for one layer
// hold for the rest.
float wantedHeightForWidth(const std::shared_ptr<sketch::MSLayer>& layer, float width,
                           std::optional<ParentLimits>* parentLimits) {
  // A vertical stack sums its children's heights for the width plus its spacing, and the children
  // share one read of their parent's limits.
  if (!layer) return 1;
  if (tpIsStack(layer) && tp_stackGroupType(layer) == 0) {
    const LayerList& layers = tpLayersOrEmpty(layer.get());
    tpPrefetchLayoutData(layers);
    float wanted = spacingTotal(layer, layers.size());
    std::optional<ParentLimits> limits;
    // Each child's parent is this stack, so one limits slot serves all of them.
    for (const auto& child : layers) wanted += wantedHeightForWidth(child, width, &limits);
    return wanted;
  }
  return static_cast<float>(
      sizeWithinParent(layer, width, static_cast<float>(tpFrame(layer).height), parentLimits).height);
}

}  // namespace

float tp_wantedHeightForWidth(const std::shared_ptr<sketch::MSLayer>& layer, float width) {
  // No limits slot is given, so the parent's limits are read afresh for this layer.
  return wantedHeightForWidth(layer, width, nullptr);
}

}  // namespace zelto
