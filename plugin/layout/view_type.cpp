#include "plugin/layout/view_type.h"

#include <algorithm>
#include <optional>

#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/layout/apply.h"
#include "plugin/layout/frame_constraints.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/model/view_constraints.h"
#include "plugin/layout/frame_overlay.h"

namespace zelto {
namespace {

using Rules = ConstraintRules;
using Member = ConstraintRule;

constexpr const char* kTableViewType = "TDModelTableView";

bool isTable(const std::optional<std::string>& viewType) { return viewType == kTableViewType; }

// The members that lay a stack item out along one axis.
struct StackAxis {
  Rules::Slot size, minimum, maximum;
};
constexpr StackAxis kAlongWidth{&Rules::width, &Rules::minWidth, &Rules::maxWidth};
constexpr StackAxis kAlongHeight{&Rules::height, &Rules::minHeight, &Rules::maxHeight};

bool isHorizontalStack(int stackType) { return stackType == 1; }

bool isShare(const Member& member) { return member.multiplier > 0; }

// An item spanning its stack across the axis with a share of the stack's
// size is meant to fill it, unless a bound is what holds it there.
void fillAcross(Rules& set, const StackAxis& axis, double position, double length, double parentLength) {
  Member& size = set.*axis.size;
  if (!(position <= 0 && position + length >= parentLength) || !size.enabled || !isShare(size)) return;
  auto boundIs = [&](const Member& bound) { return static_cast<float>(length) == bound.constant; };
  if (boundIs(set.*axis.minimum) || boundIs(set.*axis.maximum)) return;
  size.multiplier = 1;
  size.constant = 0;
}

// An enabled size with neither a share nor points takes the item's size.
void sizeFromFrame(Member& size, double length) {
  if (size.enabled && size.constant == 0 && size.multiplier == 0) size.constant = static_cast<float>(length);
}

// A copy of the rules to fix: the caller's set's, or those of the layer's
// set in force (held under `width`).
std::optional<Rules> rulesToFix(const std::shared_ptr<sketch::MSLayer>& layer,
                                const std::shared_ptr<TDModelViewConstraints>& constraints, int* width = nullptr) {
  if (constraints) return Rules::of(*constraints);
  const Rules* own = tpConstraintRulesIfExist(layer, width);
  return own ? std::optional(*own) : std::nullopt;
}

}  // namespace

std::optional<std::string> tp_viewType(const std::shared_ptr<sketch::MSLayer>& layer) {
  rt::Value viewType = TPHostAccess::valueForKey(kViewTypeKey, layer);
  if (!viewType.isString() || viewType.string().empty()) return std::nullopt;
  return viewType.string();
}

void setTp_viewType(const std::shared_ptr<sketch::MSLayer>& layer, const std::optional<std::string>& viewType) {
  if (!layer) return;
  std::optional<std::string> old = tp_viewType(layer);
  TPHostAccess::setValue(rt::Value(viewType.value_or("")), kViewTypeKey, layer);
  tp_viewTypeUpdatedFrom(layer, old, viewType);
}

void tp_viewTypeUpdatedFrom(const std::shared_ptr<sketch::MSLayer>& layer, const std::optional<std::string>& from,
                            const std::optional<std::string>& to) {
  tpProtect("-[NSObject(MSLayerZelto) tp_viewTypeUpdatedFrom:to:]", [&] {
    auto layers = tp_layers(layer);
    if (!layers) return;
    if (isTable(to) && !isTable(from)) {
      for (const auto& cell : *layers) tp_stashConstraintsAndSetCellConstraints(cell);
    } else if (isTable(from) && !isTable(to)) {
      for (const auto& cell : *layers) tp_unstashConstraints(cell);
    }
  });
}

void tp_arrangeLayersWithPadding(const std::shared_ptr<sketch::MSLayer>& container, float gap, int itemsPerRow) {
  tpProtect("-[NSObject(MSLayerZelto) tp_arrangeLayersWithPadding:itemsPerRow:]", [&] {
    auto layers = tp_layers(container);
    if (!layers || layers->empty()) return;
    LayerList ordered = *layers;
    // Reading order: top to bottom, then left to right.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
      const gfx::Rect &fa = tpFrame(a), &fb = tpFrame(b);
      return fa.y != fb.y ? fa.y < fb.y : fa.x < fb.x;
    });

    const gfx::Rect first = tpFrame(ordered.front());
    const double rowX = first.x;
    gfx::Point position = first.origin();
    double previousTop = first.y;
    double rowHeight = first.height;
    int inRow = 0;
    for (const auto& layer : ordered) {
      const double top = tpFrame(layer).y;
      bool newRow = itemsPerRow > 0    ? inRow >= itemsPerRow
                    : itemsPerRow == 0 ? top >= previousTop + rowHeight * 0.5
                                       : false;
      if (newRow) {
        position = {rowX, position.y + gap + rowHeight};
        inRow = 0;
        rowHeight = 1;
      }
      previousTop = top;
      tpSetFrame(layer, {position, tpFrame(layer).size()});
      position.x += tpFrame(layer).width + gap;
      rowHeight = std::max(rowHeight, tpFrame(layer).height);
      ++inRow;
    }
  });
}

void tp_arrangeLayersInGridWithPadding(const std::shared_ptr<sketch::MSLayer>& container, float gap, int maxInRow,
                                       int minInRow) {
  auto layers = tp_layers(container);
  if (!layers || layers->empty()) return;
  const int count = static_cast<int>(layers->size());
  // Only row lengths of at least 1 are tried; without one, `maxInRow` goes
  // through as it is (0 arranges by position, below 0 in one row).
  int perRow = maxInRow;
  if (maxInRow >= 1) {
    const int lowest = std::max(minInRow, 1);
    int divisor = 0;
    for (int k = maxInRow; k >= lowest && !divisor; --k)
      if (count % k == 0) divisor = k;
    if (divisor) {
      perRow = divisor;
    } else {
      // No length divides the layers evenly: the longest whose last row
      // still holds at least the minimum.
      int k = maxInRow;
      while (k > lowest && count % k < minInRow && count % k != 0) --k;
      if (count % k >= minInRow) perRow = k;
    }
  }
  tp_arrangeLayersWithPadding(container, gap, perRow);
}

bool tp_isTextLayer(const std::shared_ptr<sketch::MSLayer>& layer) {
  return layer && layer->isKindOfClass("MSTextLayer");
}

void tp_storeTextAutoWidth(const std::shared_ptr<sketch::MSLayer>& layer) {
  auto text = std::dynamic_pointer_cast<sketch::MSTextLayer>(layer);
  if (!text || !tp_isTextLayer(layer)) return;
  TPHostAccess::setZeltoModelProperty("isAutoWidth", rt::Value(text->textBehaviour() == 0), layer);
}

bool tp_isAutoWidth(const std::shared_ptr<sketch::MSLayer>& layer) {
  return TPHostAccess::getZeltoModelProperty("isAutoWidth", layer).boolValue();
}

void tp_removeBadModelConstraints(const std::shared_ptr<sketch::MSLayer>& layer,
                                  std::shared_ptr<TDModelViewConstraints> constraints, int stackType) {
  tpProtect("-[NSObject(MSLayerZelto) tp_removeBadModelConstraints:forLayerOfStack:]", [&] {
    std::optional<Rules> rules = rulesToFix(layer, constraints);
    if (!rules) return;
    // The stack places its items: pins and centring have no say.
    // Looked at in the rules: nearly every pass finds nothing to remove.
    Member* const placing[] = {&rules->top,   &rules->bottom,           &rules->left,
                               &rules->right, &rules->centerVertically, &rules->centerHorizontally};
    if (std::none_of(std::begin(placing), std::end(placing), [](const Member* member) { return member->enabled; }))
      return;
    const Rules before = *rules;
    for (Member* member : placing) member->enabled = false;
    for (Member* edge : {&rules->top, &rules->bottom, &rules->left, &rules->right}) edge->multiplier = 0;

    // Along the stack's axis the stack shares out the length: no bounds,
    // and a share is a weight without points.
    const StackAxis& axis = isHorizontalStack(stackType) ? kAlongWidth : kAlongHeight;
    for (Rules::Slot bound : {axis.minimum, axis.maximum}) ((*rules).*bound).enabled = false;
    if (Member& size = (*rules).*axis.size; isShare(size)) size.constant = 0;
    if (!constraints) constraints = tp_constraintsIfExist(layer);
    if (!constraints) return;
    rules->writeChangesTo(*constraints, before);
    setTp_constraints(layer, constraints);
  });
}

void tp_fixBadModelConstraints(const std::shared_ptr<sketch::MSLayer>& layer,
                               std::shared_ptr<TDModelViewConstraints> constraints, int stackType) {
  tpProtect("-[NSObject(MSLayerZelto) tp_fixBadModelConstraints:forLayerOfStack:]", [&] {
    int width = 0;
    std::optional<Rules> rules = rulesToFix(layer, constraints, &width);
    if (!rules || !layer) return;
    const Rules before = *rules;
    const gfx::Rect frame = tpFrame(layer);
    const gfx::Size parent = tpParentSize(layer);
    const bool horizontal = isHorizontalStack(stackType);
    if (horizontal)
      fillAcross(*rules, kAlongHeight, frame.y, frame.height, parent.height);
    else
      fillAcross(*rules, kAlongWidth, frame.x, frame.width, parent.width);
    sizeFromFrame(rules->height, frame.height);
    sizeFromFrame(rules->width, frame.width);
    if (Member& along = horizontal ? rules->width : rules->height; isShare(along)) along.constant = 0;
    if (constraints) rules->writeChangesTo(*constraints, before);
    else tpChangeConstraintRules(layer, width, before, *rules);
  });
}

}  // namespace zelto
