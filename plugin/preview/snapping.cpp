// Snapping a moved draggable view's edges to its neighbours' edges. The
// sticky lists are fetched once at the press (in the superview's space of
// that moment) and sorted by whoever answers them; each step costs four
// binary searches. The pointer's own position is carried from step to step
// in `ignoredDragAroundStickyPoint_`, so a snapped view lets go as soon as
// the pointer alone would take its edge out of reach.
#include <algorithm>
#include <cmath>

#include "plugin/preview/draggable_view.h"

namespace zelto {

namespace {

// 0, 0, the extent twice, then each other draggable subview's two edges on
// that axis, sorted. Hidden or transparent siblings count like any other.
std::vector<double> stickyEdges(TDDraggableView& container, const TDDraggableView& dragged, bool horizontal) {
  gfx::Rect own = container.unrotatedFrame();
  double extent = horizontal ? own.width : own.height;
  std::vector<double> edges{0, 0, extent, extent};
  for (const auto& sub : std::vector(container.subviews())) {
    auto* sibling = dynamic_cast<TDDraggableView*>(sub.get());
    if (!sibling || sibling == &dragged) continue;
    gfx::Rect f = sibling->unrotatedFrame();
    edges.push_back(horizontal ? f.x : f.y);
    edges.push_back(horizontal ? f.x + f.width : f.y + f.height);
  }
  std::sort(edges.begin(), edges.end());
  return edges;
}

struct AxisSnap {
  double origin;   // where the view's low edge goes
  double ignored;  // unsnapped minus snapped
};

// Snaps the low edge (left or bottom) or the high edge (right or top) of
// [low, low + extent]. `lowWins`: which edge takes a tie.
std::optional<AxisSnap> snapAxis(double low, double extent, const std::vector<double>& sticky, bool lowWins) {
  double high = low + extent;
  auto sLow = TDDraggableView::stickyValueForCoord(low, sticky);
  auto sHigh = TDDraggableView::stickyValueForCoord(high, sticky);
  double dLow = sLow ? std::abs(*sLow - low) : HUGE_VAL;
  double dHigh = sHigh ? std::abs(*sHigh - high) : HUGE_VAL;
  double m = std::min(dLow, dHigh);
  if (m > TDDraggableView::kStickyReach) return std::nullopt;
  bool takeLow = lowWins ? dLow == m : dHigh != m;
  if (takeLow) return AxisSnap{*sLow, low - *sLow};
  return AxisSnap{*sHigh - extent, high - *sHigh};
}

}  // namespace

std::vector<double> TDDraggableView::stickyXsForDraggableView(TDDraggableView& view) {
  return stickyEdges(*this, view, true);
}

std::vector<double> TDDraggableView::stickyYsForDraggableView(TDDraggableView& view) {
  return stickyEdges(*this, view, false);
}

std::optional<double> TDDraggableView::stickyValueForCoord(double coord, const std::vector<double>& sorted) {
  auto at = std::lower_bound(sorted.begin(), sorted.end(), coord);
  std::optional<double> candidate;
  if (at != sorted.begin()) candidate = *(at - 1);
  if (at != sorted.end() && (!candidate || std::abs(*at - coord) < std::abs(coord - *candidate))) candidate = *at;
  if (!candidate) return std::nullopt;
  double value = static_cast<float>(*candidate);
  if (std::abs(value - coord) > kStickyReach) return std::nullopt;
  return value;
}

void TDDraggableView::considerStickyPointsAndUpdateSize(gfx::Size size, gfx::Point origin, gfx::Point) {
  ignoredDragAroundStickyPoint_ = {0, 0};
  gfx::Point result = origin;
  if (!isResizeDrag_ && frameCenterRotation() == 0 && !shouldIgnoreStickyPoints_) {
    gfx::Rect f = unrotatedFrame();
    if (auto x = snapAxis(f.x, f.width, stickyXsForDrag_, true)) {
      result.x = x->origin;
      ignoredDragAroundStickyPoint_.x = x->ignored;
    }
    // The top wins a tie: the high edge, y growing upwards.
    if (auto y = snapAxis(f.y, f.height, stickyYsForDrag_, false)) {
      result.y = y->origin;
      ignoredDragAroundStickyPoint_.y = y->ignored;
    }
  }
  if (draggingOnlyX_)
    result.y = origin.y;
  else if (draggingOnlyY_)
    result.x = origin.x;
  updateConstraintsIfRequiredAndSetOrigin(result, size);
}

}  // namespace zelto
