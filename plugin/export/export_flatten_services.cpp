/*
 * Decides whether a group may be flattened into one image, whether a shape can become a plain
 * view, and how Sketch resizing flags become view constraints. The walk helpers follow symbol
 * instances into their masters. They keep the masters on the current branch in a MasterPath, so a
 * master that holds itself ends that branch. shouldFlattenShapeGroup first runs countUpTo, a cheap
 * bounded count. Only past 100 layers does it run the fuller layout-or-text walk, which adds to a
 * caller's counter each layer it looks at. translateSketchResizing reads the frame numbers from
 * the two metadata dictionaries, and any non-numeric value reads as 0.
 */
#include <algorithm>
#include <vector>

#include "platform/sketch/export_host.h"
#include "platform/sketch/layer_style.h"
#include "platform/sketch/symbol.h"
#include "plugin/export/export_walk_services.h"
#include "plugin/export/script/export/predicates.h"
#include "plugin/export/tp_export.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/host/layer_timeline.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/view_type.h"
#include "plugin/model/view_constraints.h"

namespace zelto {

using sketch::MSLayer;

namespace {

// Masters being looked into, so a master that (through its instances)
// holds itself ends the search instead of recursing for ever.
using MasterPath = std::vector<const MSLayer*>;

// Declared ahead because it and anySublayerHasLayoutOrText call each other.
bool hasLayoutOrText(const std::shared_ptr<MSLayer>& layer, int& count, MasterPath& masters);

// Stops at the first child that answers true, so `count` then holds only the layers looked at so
// far, not the whole subtree; a layer without children gives false.
bool anySublayerHasLayoutOrText(const std::shared_ptr<MSLayer>& layer, int& count, MasterPath& masters) {
  if (auto children = tp_layers(layer))
    for (const auto& child : *children)
      if (hasLayoutOrText(child, count, masters)) return true;
  return false;
}

bool hasLayoutOrText(const std::shared_ptr<MSLayer>& layer, int& count, MasterPath& masters) {
  // Counted before any check, so a layer that answers true is still included in `count`.
  ++count;
  if (tp_viewType(layer) || tp_isTextLayer(layer)) return true;
  if (auto rules = tpConstraintRulesIfExist(layer); rules && !rules->isEmptyIgnoringRatio()) return true;
  // An instance is judged through its master, not through its own sublayers.
  if (auto instance = std::dynamic_pointer_cast<sketch::MSSymbolInstance>(layer); instance && tp_isSymbolInstance(layer)) {
    auto master = instance->symbolMaster();
    // A master already on the path gives false, so a cycle adds nothing and ends.
    if (!master || std::find(masters.begin(), masters.end(), master.get()) != masters.end()) return false;
    masters.push_back(master.get());
    bool found = hasLayoutOrText(master, count, masters);
    // Popped after the walk, so the path holds only the current branch; a master reached through
    // two sibling instances is walked, and counted, twice.
    masters.pop_back();
    return found;
  }
  return anySublayerHasLayoutOrText(layer, count, masters);
}

// The layers that walk would visit below `layer` (into masters as it goes),
// counted without asking any of them about layout or text, up to `limit`.
int countUpTo(const MSLayer* layer, int limit, MasterPath& masters) {
  int count = 0;
  for (const auto& child : tpLayersOrEmpty(layer)) {
    // Stops taking children once the budget is spent, so a huge tree costs little more than the
    // limit.
    if (count >= limit) break;
    ++count;
    if (auto instance = dynamic_cast<const sketch::MSSymbolInstance*>(child.get()); instance && tp_isSymbolInstance(child)) {
      auto master = instance->symbolMaster();
      if (!master || std::find(masters.begin(), masters.end(), master.get()) != masters.end()) continue;
      masters.push_back(master.get());
      // The instance counts 1, its master 1 more, then the master's contents with what is left of
      // the budget; with limit 101 and the instance as the first child, the master may add up to
      // 99 more.
      count += 1 + countUpTo(master.get(), limit - count - 1, masters);
      masters.pop_back();
    } else {
      // A plain child spends the same remaining budget on its own subtree.
      count += countUpTo(child.get(), limit - count, masters);
    }
  }
  return count;
}

bool isSolid(int fillType) { return fillType == sketch::MSStyleFill::Solid; }

}  // namespace

bool TPExport::shouldFlattenShapeGroup(const std::shared_ptr<MSLayer>& layer) {
  return tpProtect("+[TPExport shouldFlattenShapeGroup:]", [&] {
    if (!tp_isGroup(layer)) return false;
    // At most 100 layers below: never flattened, whatever they hold.
    MasterPath masters;
    // A limit of 101 is enough to tell "more than 100" from "at most 100" without counting the
    // rest.
    if (countUpTo(layer.get(), 101, masters) <= 100) return false;
    int count = 0;
    // The full walk runs only for large groups, and it finds no layout or text only after visiting
    // every layer, so `count` is then the complete count.
    return !cantFlattenDueToLayoutOrText(layer, count) && count > 100;
  });
}

// A view-typed group or an artboard can never be flattened, whatever it holds; the group itself is
// neither checked nor counted, only its descendants.
bool TPExport::cantFlattenDueToLayoutOrText(const std::shared_ptr<MSLayer>& group, int& nestedLayerCount) {
  if (tp_viewType(group) || tp_isArtboard(group)) return true;
  MasterPath masters;
  return anySublayerHasLayoutOrText(group, nestedLayerCount, masters);
}

// Unlike cantFlattenDueToLayoutOrText, this checks and counts the layer itself as well.
bool TPExport::hasPinsOrStackOrText(const std::shared_ptr<MSLayer>& layer, int& nestedLayerCount) {
  MasterPath masters;
  return hasLayoutOrText(layer, nestedLayerCount, masters);
}

bool TPExport::shapeWhichCanExportAsView(const std::shared_ptr<MSLayer>& layer, bool allowImageFill) {
  return tpProtect("+[TPExport shapeWhichCanExportAsView:allowImageFill:]", [&] {
    // Only shape groups and rectangle shapes qualify; a null layer gives false.
    if (!layer || !(layer->isKindOfClass("MSShapeGroup") || layer->isKindOfClass("MSRectangleShape"))) return false;
    auto style = tpStyle(layer);
    if (!style) return false;
    auto borders = sketch::enabledBorders(*layer);
    auto fills = style->enabledFills();
    // Any enabled shadow, or more than one enabled border or fill, rules the shape out.
    if (!sketch::enabledShadows(*layer).empty() || borders.size() > 1 || fills.size() > 1) return false;
    auto shape = script::shapeOf(layer);
    // The inner shape must be a rectangle whose corner-radius string holds no ';'.
    if (!shape || !shape->isKindOfClass("MSRectangleShape") ||
        sketch::cornerRadiusString(*shape).find(';') != std::string::npos)
      return false;
    if (!fills.empty()) {
      const auto& fill = *fills.front();
      // An image fill passes only when allowed and the fill really carries an image.
      bool image = allowImageFill && fill.fillType() == sketch::MSStyleFill::Image && fill.image();
      if (!isSolid(fill.fillType()) && !image) return false;
    }
    // No border at all, or a single solid one.
    return borders.empty() || isSolid(borders.front().fillType);
  });
}

bool TPExport::isImageCover(const std::shared_ptr<MSLayer>& layer) {
  return tpProtect("+[TPExport isImageCover:]", [&] {
    if (!shapeWhichCanExportAsView(layer, true)) return false;
    // The style is there, because shapeWhichCanExportAsView returned true only after finding it.
    auto fills = tpStyle(layer)->enabledFills();
    return !fills.empty() && fills.front()->fillType() == sketch::MSStyleFill::Image && fills.front()->image() &&
           fills.front()->patternFillType() == sketch::MSStyleFill::Fill;
  });
}

bool TPExport::needsToTranslateSketchResizing(const std::shared_ptr<MSLayer>& layer, bool isExportForAnimation) {
  return tpProtect("+[TPExport needsToTranslateSketchResizing:isExportForAnimation:]", [&] {
    // Outside an animation export, only layers inside a component are translated.
    if (!isExportForAnimation && !tpIsInsideComponent(layer)) return false;
    auto parent = layer->parentGroup();
    // A detached symbol's component keeps the layout its master gave it.
    if (parent && !TPHostAccess::valueForKey("zeltoDetachedSymbolID", parent).isNull() && tp_timelineType(parent))
      return false;
    // A layer that already has constraint rules keeps them and is not translated.
    if (tpConstraintRulesIfExist(layer)) return false;
    // A layer not directly in an artboard is always translated; inside an artboard, only when the
    // artboard resizes its content.
    if (!parent || !tp_isArtboard(parent)) return true;
    return sketch::resizesContent(*parent);
  });
}

rt::Value TPExport::translateSketchResizing(const std::shared_ptr<MSLayer>& layer, const rt::Value& metadata,
                                            const rt::Value& parentMeta) {
  return tpProtect("+[TPExport translateSketchResizing:metadata:parentMeta:]", [&]() -> rt::Value {
    auto number = [](const rt::Value& v) { return v.isNumber() ? float(v.doubleValue()) : 0.0f; };
    float W = number(metadata["width"]), H = number(metadata["height"]);
    float X = number(metadata["x"]), Y = number(metadata["y"]);
    float PW = number(parentMeta["width"]), PH = number(parentMeta["height"]);

    auto c = TDModel::create<TDModelViewConstraints>();
    c->translated = true;
    auto fixed = [](const std::shared_ptr<TDModelConstraint>& k, float constant) {
      k->enabled = true;
      k->constant = constant;
    };
    auto relative = [](const std::shared_ptr<TDModelConstraint>& k, float multiplier) {
      k->enabled = true;
      k->multiplier = multiplier;
    };
    // Each pinned side becomes a fixed distance from the matching parent edge: with parent width
    // 375, x 20 and width 100, a pinned right side gets 375 - 20 - 100 = 255.
    if (layer->hasFixedHeight()) fixed(c->height, H);
    if (layer->hasFixedWidth()) fixed(c->width, W);
    if (layer->hasFixed(MSLayer::FixedBottom)) fixed(c->bottom, PH - Y - H);
    if (layer->hasFixed(MSLayer::FixedTop)) fixed(c->top, Y);
    if (layer->hasFixed(MSLayer::FixedRight)) fixed(c->right, PW - X - W);
    if (layer->hasFixed(MSLayer::FixedLeft)) fixed(c->left, X);

    // Per axis: a size not fixed (nor set by two pinned sides) keeps its
    // share of the parent; without a pinned side the nearer edge keeps its
    // share, and equal gaps (within a point) centre the layer.
    auto axis = [&](const std::shared_ptr<TDModelConstraint>& lead, const std::shared_ptr<TDModelConstraint>& trail,
                    const std::shared_ptr<TDModelConstraint>& size, const std::shared_ptr<TDModelConstraint>& centre,
                    float position, float extent, float parent) {
      // Floored at 1, so a parent of zero size cannot cause a division by zero.
      float share = std::max(parent, 1.0f);
      // With width 100 in a parent of 375, the width multiplier is 100 / 375 ≈ 0.267.
      if (!size->enabled && !(lead->enabled && trail->enabled)) relative(size, extent / share);
      // Any pinned side already fixes the position on this axis.
      if (lead->enabled || trail->enabled) return;
      float gap = parent - extent - position;
      // With x 20, width 100 and parent 375, the gap is 255, so the leading edge keeps 20 / 375;
      // with x 137.5 the gaps are equal and the layer is centred.
      if (gap - position > 1)
        relative(lead, position / share);
      else if (position - gap > 1)
        relative(trail, gap / share);
      else
        centre->enabled = true;
    };
    axis(c->left, c->right, c->width, c->centerHorizontally, X, W, PW);
    axis(c->top, c->bottom, c->height, c->centerVertically, Y, H, PH);
    return c->toDictionary();
  });
}

}  // namespace zelto
