/*
 * Records path elements (move, line, cubic curve, close) and replays them onto a gfx::Context for
 * filling, stroking and clipping. Factories build rectangles, rounded rectangles and ovals,
 * approximating each quarter arc by one cubic curve. Reversing walks each subpath backwards. A
 * process-wide default line width is kept beside the per-path width.
 */
#include "platform/appkit/bezier_path.h"

#include <algorithm>

#include "platform/graphics/context.h"

namespace appkit {

namespace {
// Main thread only, like every view; each drawing that changes it puts the
// previous value back.
double gDefaultLineWidth = 1;
// Control-point distance of a quarter circle drawn as one cubic curve.
constexpr double kKappa = 0.5522847498307936;
}  // namespace

double NSBezierPath::defaultLineWidth() { return gDefaultLineWidth; }
void NSBezierPath::setDefaultLineWidth(double width) { gDefaultLineWidth = width; }

// A temporary path, stroked with its own line width.
void NSBezierPath::strokeLineFromPoint(gfx::Context& context, gfx::Point from, gfx::Point to) {
  NSBezierPath line;
  line.moveToPoint(from);
  line.lineToPoint(to);
  line.stroke(context);
}

// Zero radii take the plain four-line branch below.
NSBezierPath NSBezierPath::bezierPathWithRect(const gfx::Rect& rect) { return bezierPathWithRoundedRect(rect, 0, 0); }

NSBezierPath NSBezierPath::bezierPathWithRoundedRect(const gfx::Rect& r, double xRadius, double yRadius) {
  // Standardizing makes a rectangle with negative width or height behave like its positive form.
  gfx::Rect rect = r.standardized();
  // Radii are clamped to half the side. Example: a 100×20 rect with radius 15 keeps rx 15 but ry
  // becomes 10.
  double rx = std::clamp(xRadius, 0.0, rect.width / 2), ry = std::clamp(yRadius, 0.0, rect.height / 2);
  NSBezierPath path;
  double x0 = rect.minX(), x1 = rect.maxX(), y0 = rect.minY(), y1 = rect.maxY();
  // If either radius is zero, the rectangle is drawn without corners.
  if (rx <= 0 || ry <= 0) {
    path.moveToPoint({x0, y0});
    path.lineToPoint({x1, y0});
    path.lineToPoint({x1, y1});
    path.lineToPoint({x0, y1});
    path.closePath();
    return path;
  }
  // Each corner's control points sit kappa × radius from the arc ends, along the tangents.
  double kx = rx * kKappa, ky = ry * kKappa;
  // Starts just past the minX/minY corner, runs along the minY edge toward maxX, then up the maxX
  // edge, and so on around.
  path.moveToPoint({x0 + rx, y0});
  path.lineToPoint({x1 - rx, y0});
  path.curveToPoint({x1, y0 + ry}, {x1 - rx + kx, y0}, {x1, y0 + ry - ky});
  path.lineToPoint({x1, y1 - ry});
  path.curveToPoint({x1 - rx, y1}, {x1, y1 - ry + ky}, {x1 - rx + kx, y1});
  path.lineToPoint({x0 + rx, y1});
  path.curveToPoint({x0, y1 - ry}, {x0 + rx - kx, y1}, {x0, y1 - ry + ky});
  path.lineToPoint({x0, y0 + ry});
  path.curveToPoint({x0 + rx, y0}, {x0, y0 + ry - ky}, {x0 + rx - kx, y0});
  path.closePath();
  return path;
}

NSBezierPath NSBezierPath::bezierPathWithOvalInRect(const gfx::Rect& r) {
  gfx::Rect rect = r.standardized();
  double rx = rect.width / 2, ry = rect.height / 2, cx = rect.midX(), cy = rect.midY();
  double kx = rx * kKappa, ky = ry * kKappa;
  NSBezierPath path;
  // Starts at the middle of the minY edge; each curve is one quarter of the ellipse.
  path.moveToPoint({cx, rect.minY()});
  path.curveToPoint({rect.maxX(), cy}, {cx + kx, rect.minY()}, {rect.maxX(), cy - ky});
  path.curveToPoint({cx, rect.maxY()}, {rect.maxX(), cy + ky}, {cx + kx, rect.maxY()});
  path.curveToPoint({rect.minX(), cy}, {cx - kx, rect.maxY()}, {rect.minX(), cy + ky});
  path.curveToPoint({cx, rect.minY()}, {rect.minX(), cy - ky}, {cx - kx, rect.minY()});
  path.closePath();
  return path;
}

void NSBezierPath::moveToPoint(gfx::Point point) { elements_.push_back({ElementKind::Move, {point}}); }
void NSBezierPath::lineToPoint(gfx::Point point) { elements_.push_back({ElementKind::Line, {point}}); }
void NSBezierPath::curveToPoint(gfx::Point end, gfx::Point controlPoint1, gfx::Point controlPoint2) {
  // Stored as control 1, control 2, end; replay passes them in that order, and endOf reads the end
  // at index 2.
  elements_.push_back({ElementKind::Curve, {controlPoint1, controlPoint2, end}});
}
void NSBezierPath::closePath() { elements_.push_back({ElementKind::Close, {}}); }

void NSBezierPath::appendBezierPath(const NSBezierPath& path) {
  // Only elements are appended; the other path's line width is not taken.
  elements_.insert(elements_.end(), path.elements_.begin(), path.elements_.end());
}

NSBezierPath NSBezierPath::bezierPathByReversingPath() const {
  NSBezierPath reversed;
  reversed.lineWidth_ = lineWidth_;
  auto endOf = [](const Element& e) { return e.kind == ElementKind::Curve ? e.points[2] : e.points[0]; };
  std::size_t i = 0;
  while (i < elements_.size()) {
    // A close with no segments before it is dropped.
    if (elements_[i].kind == ElementKind::Close) {  // a close with nothing to close
      ++i;
      continue;
    }
    // One subpath: a move, its segments, perhaps a close.
    gfx::Point start = elements_[i].kind == ElementKind::Move ? elements_[i].points[0] : gfx::Point{};
    std::size_t first = elements_[i].kind == ElementKind::Move ? i + 1 : i;
    std::size_t end = first;
    while (end < elements_.size() && elements_[end].kind != ElementKind::Move &&
           elements_[end].kind != ElementKind::Close)
      ++end;
    bool closed = end < elements_.size() && elements_[end].kind == ElementKind::Close;
    // With no segments, the subpath's last point is its start.
    gfx::Point last = end > first ? endOf(elements_[end - 1]) : start;
    // Example: move A, line B, line C, close reverses to move A, line C, line B, line A, close;
    // the first line stands for the implicit closing edge.
    if (closed) {
      // The loop start → … → last → start, run the other way from start.
      reversed.moveToPoint(start);
      if (last != start) reversed.lineToPoint(last);
    } else {
      // An open subpath simply starts from its old end.
      reversed.moveToPoint(last);
    }
    for (std::size_t k = end; k > first; --k) {
      const Element& segment = elements_[k - 1];
      gfx::Point from = k - 1 > first ? endOf(elements_[k - 2]) : start;
      // A reversed curve swaps its control points and ends where the segment used to start.
      if (segment.kind == ElementKind::Curve)
        reversed.curveToPoint(from, segment.points[1], segment.points[0]);
      else
        reversed.lineToPoint(from);
    }
    if (closed) reversed.closePath();
    // Steps past the close so it is not read as a stray one.
    i = closed ? end + 1 : end;
  }
  return reversed;
}

void NSBezierPath::replay(gfx::Context& context) const {
  for (const Element& e : elements_) {
    switch (e.kind) {
      case ElementKind::Move:
        context.moveTo(e.points[0]);
        break;
      case ElementKind::Line:
        context.lineTo(e.points[0]);
        break;
      case ElementKind::Curve:
        context.curveTo(e.points[0], e.points[1], e.points[2]);
        break;
      case ElementKind::Close:
        context.closePath();
        break;
    }
  }
}

void NSBezierPath::fill(gfx::Context& context) const {
  // An empty path draws nothing and leaves the context untouched.
  if (elements_.empty()) return;
  replay(context);
  context.fillPath();
}

void NSBezierPath::stroke(gfx::Context& context) const {
  if (elements_.empty()) return;
  // The State object scopes the line-width change to this stroke.
  gfx::Context::State state(context);
  context.setLineWidth(lineWidth_);
  replay(context);
  context.strokePath();
}

void NSBezierPath::addClip(gfx::Context& context) const {
  // Unlike fill and stroke, this runs for an empty path as well.
  replay(context);
  context.clipToPath();
}

}  // namespace appkit
