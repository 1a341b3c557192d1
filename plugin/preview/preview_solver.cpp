/*
 * Computes one view's preview frame. Each constraint is read into a plain item. Width is then
 * chosen from the sides, an explicit size or centring and clamped by its limits, and height
 * follows in the same way. The aspect ratio then derives whichever side was not determined, and
 * the origin follows from the anchored side. Sizes are rounded to whole points and are at least 1.
 * Every solve is counted for the benchmarks. A separate helper rewrites a constraint so that it
 * yields a given value.
 */
#include "plugin/preview/preview_solver.h"

#include <cmath>

#include "plugin/preview/preview_shortcuts.h"

namespace zelto {

namespace {

struct Item {
  bool enabled = false;
  float multiplier = 0;
  float constant = 0;
};

Item read(const TDModelViewConstraints* set, TDModelViewConstraints::Slot slot) {
  // A null set or an empty slot reads as a disabled item with zero values, so the constraint
  // counts as off.
  if (!set || !(set->*slot)) return {};
  const auto& c = *(set->*slot);
  return {c.enabled, c.multiplier, c.constant};
}

double valueOf(const Item& item, double parent) {
  return static_cast<double>(item.multiplier) * parent + static_cast<double>(item.constant);
}

// A size with its limits: the maximum wins over the minimum; each counts
// only with a constant above 0.
void limit(double& size, bool& determined, const Item& minimum, const Item& maximum) {
  // A size already within its limits leaves `determined` as it was.
  if (maximum.enabled && maximum.constant > 0 && size > maximum.constant) {
    size = maximum.constant;
    determined = true;
  } else if (minimum.enabled && minimum.constant > 0 && size < minimum.constant) {
    size = minimum.constant;
    determined = true;
  }
}

// Nearest whole point, halves to even, in single precision.
double roundPoint(double v) { return std::nearbyintf(static_cast<float>(v)); }
double roundSize(double v) {
  double r = roundPoint(v);
  // NaN or anything under 1 becomes 1, e.g. 0.4 rounds to 0 and is raised to 1.
  return std::isnan(r) || r < 1 ? 1 : r;
}

}  // namespace

bool capturesRatio(const TDModelViewConstraints* set) {
  Item ratio = read(set, &TDModelViewConstraints::aspectRatio);
  // The ratio is captured when it is enabled but has a zero constant or a zero multiplier.
  return ratio.enabled && (ratio.constant == 0 || ratio.multiplier == 0);
}

PreviewSolveResult solvePreviewFrame(const TDModelViewConstraints* set, gfx::Size parent, const gfx::Rect& start) {
  using C = TDModelViewConstraints;
  countPreviewSolve();
  const double PW = parent.width, PH = parent.height;
  Item left = read(set, &C::left), right = read(set, &C::right), top = read(set, &C::top),
       bottom = read(set, &C::bottom), width = read(set, &C::width), height = read(set, &C::height),
       ratioItem = read(set, &C::aspectRatio), minWidth = read(set, &C::minWidth), maxWidth = read(set, &C::maxWidth),
       minHeight = read(set, &C::minHeight), maxHeight = read(set, &C::maxHeight),
       centerV = read(set, &C::centerVertically), centerH = read(set, &C::centerHorizontally);

  // Side values are kept in single precision.
  const double L = left.enabled ? static_cast<float>(valueOf(left, PW)) : 0.0f;
  const double R = right.enabled ? static_cast<float>(valueOf(right, PW)) : 0.0f;
  const double T = top.enabled ? static_cast<float>(valueOf(top, PH)) : 0.0f;
  const double B = bottom.enabled ? static_cast<float>(valueOf(bottom, PH)) : 0.0f;
  const double Wc = width.enabled ? valueOf(width, PW) : start.width;
  const double Hc = height.enabled ? valueOf(height, PH) : start.height;

  PreviewSolveResult result;
  bool ratioOn = ratioItem.enabled;
  double ratio = ratioItem.multiplier;
  // A ratio of 16 over 9 gives 1.78; a constant of 0 or less leaves the bare multiplier.
  if (ratioItem.constant > 0) ratio /= ratioItem.constant;
  if (capturesRatio(set)) {
    // The start frame's width and height are stored as the new ratio, and the ratio is not applied
    // during this solve.
    result.capturedRatio = PreviewSolveResult::Ratio{static_cast<float>(start.width), static_cast<float>(start.height)};
    ratioOn = false;
  }

  double w = start.width;
  bool dw = true;
  // Both sides take priority, e.g. left 10 and right 20 in a parent 300 wide give a width of 270.
  if (left.enabled && right.enabled)
    w = PW - R - L;
  else if (width.enabled)
    w = Wc;
  else if (left.enabled && centerH.enabled)
    w = PW - 2 * L;
  else if (right.enabled && centerH.enabled)
    w = PW - 2 * R;
  else
    dw = false;
  limit(w, dw, minWidth, maxWidth);

  double h = start.height;
  bool dh = true;
  if (top.enabled && bottom.enabled)
    h = PH - B - T;
  else if (height.enabled)
    h = Hc;
  else if (top.enabled && centerV.enabled)
    h = PH - 2 * T;
  else if (bottom.enabled && centerV.enabled)
    h = PH - 2 * B;
  else
    dh = false;
  limit(h, dh, minHeight, maxHeight);

  // A determined width sets the height; failing that, a determined height sets the width; with
  // neither, the height follows the start width.
  if (ratioOn) {
    if (dw)
      h = w / ratio;
    else if (dh)
      w = ratio * h;
    else
      h = w / ratio;
  }

  double x = start.x;
  if (right.enabled)
    x = PW - R - w;
  else if (left.enabled)
    x = L;
  else if (centerH.enabled)
    x = (PW - w) * 0.5 + centerH.constant;

  // t is the gap from the parent's top edge, and y converts it to y-up: with a parent 400 high, a
  // height of 100 and top 30, t is 30 and y is 270.
  double t;
  if (bottom.enabled)
    t = PH - B - h;
  else if (top.enabled)
    t = T;
  else if (centerV.enabled)
    t = (PH - h) * 0.5 + centerV.constant;
  else
    t = PH - h - start.y;
  double y = PH - h - t;

  result.frame = {roundPoint(x), roundPoint(y), roundSize(w), roundSize(h)};
  result.didCalcWidth = dw;
  result.didCalcHeight = dh;
  return result;
}

void rewriteConstraintForValue(TDModelConstraint& c, double value, double parentLength) {
  const double m = c.multiplier, k = c.constant;
  // A non-zero constant, or a zero multiplier, marks points, so the constant is rewritten: with m
  // 0 and a value of 120 it becomes 120. Otherwise the multiplier is rewritten: a value of 150
  // against a parent of 300 with k 0 gives 0.5, and a parent of 0 gives 0.
  if (std::abs(k) > 1e-7 || m == 0) {
    c.constant = std::nearbyintf(static_cast<float>(value - m * parentLength));
  } else if (std::abs(m) > 1e-7) {
    c.multiplier = parentLength == 0 ? 0.0f : static_cast<float>((value - k) / parentLength);
  }
  // 0 < |m| ≤ 1e-7: too small to say which unit it uses; left alone.
}

}  // namespace zelto
