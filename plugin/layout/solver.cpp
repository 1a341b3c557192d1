#include "plugin/layout/solver.h"

#include <cmath>

#include "plugin/model/view_constraints.h"

namespace zelto {
namespace {

using Rules = ConstraintRules;
using Member = ConstraintRule;

// The members that decide one axis; the two axes follow the same rules.
struct Axis {
  Rules::Slot lead, trail, size, center, minimum, maximum;
};
constexpr Axis kHorizontal{&Rules::left, &Rules::right, &Rules::width, &Rules::centerHorizontally, &Rules::minWidth, &Rules::maxWidth};
constexpr Axis kVertical{&Rules::top, &Rules::bottom, &Rules::height, &Rules::centerVertically, &Rules::minHeight, &Rules::maxHeight};

bool on(const Member& member) { return member.enabled; }

// multiplier × parent size + constant, in double precision from the
// single-precision members; 0 for a disabled member.
double value(const Member& member, double parent) {
  return on(member) ? static_cast<double>(member.multiplier) * parent + static_cast<double>(member.constant) : 0;
}

struct Extent {
  float size = 0;
  bool computed = false;
};

// Pins on both sides, else a size, else a pin mirrored by centring, else
// the start; then a bound overrides whatever decided it, the maximum first.
// Bounds use their constant only.
Extent solveExtent(const Rules& set, const Axis& axis, double parent, double start) {
  const Member& lead = set.*axis.lead;
  const Member& trail = set.*axis.trail;
  const Member& center = set.*axis.center;
  Extent extent{0, true};
  if (on(lead) && on(trail))
    extent.size = static_cast<float>(parent - value(trail, parent) - value(lead, parent));
  else if (on(set.*axis.size))
    extent.size = static_cast<float>(value(set.*axis.size, parent));
  else if (on(lead) && on(center))
    extent.size = static_cast<float>(parent - 2 * value(lead, parent));
  else if (on(trail) && on(center))
    extent.size = static_cast<float>(parent - 2 * value(trail, parent));
  else
    extent = {static_cast<float>(start), false};

  const Member& maximum = set.*axis.maximum;
  const Member& minimum = set.*axis.minimum;
  if (on(maximum) && maximum.constant > 0 && extent.size > maximum.constant)
    extent = {maximum.constant, true};
  else if (on(minimum) && minimum.constant > 0 && extent.size < minimum.constant)
    extent = {minimum.constant, true};
  return extent;
}

// The trailing pin wins over the leading one, so a bounded or derived size
// keeps the trailing margin; pins win over centring. The centring shift is
// its constant alone.
float place(const Rules& set, const Axis& axis, double parent, float size, double start) {
  const Member& lead = set.*axis.lead;
  const Member& trail = set.*axis.trail;
  const Member& center = set.*axis.center;
  if (on(trail)) return static_cast<float>(parent - value(trail, parent) - size);
  if (on(lead)) return static_cast<float>(value(lead, parent));
  if (on(center)) return static_cast<float>((parent - size) * 0.5 + static_cast<double>(center.constant));
  return static_cast<float>(start);
}

// Whole points with ties to even (nearbyintf in the default rounding mode);
// a size below 1, or not a number, becomes 1.
float wholeSize(float size) {
  float rounded = std::nearbyintf(size);
  return rounded >= 1 ? rounded : 1;
}

}  // namespace

SolvedFrame solveConstraints(const ConstraintRules& set, const SolverInput& input) {
  SolvedFrame solved;
  const Member& aspect = set.aspectRatio;
  std::optional<double> ratio;
  if (!input.constrainProportions) {
    if (on(aspect)) solved.aspectRatio = AspectRatio{false, aspect.multiplier, aspect.constant};
  } else if (on(aspect) && aspect.constant != 0 && aspect.multiplier != 0) {
    ratio = aspect.constant > 0 ? static_cast<double>(aspect.multiplier) / aspect.constant : aspect.multiplier;
  } else {
    // The first solve under the lock only records the shape to keep.
    solved.aspectRatio =
        AspectRatio{true, static_cast<float>(input.start.width), static_cast<float>(input.start.height)};
  }

  const gfx::Size& parent = input.parent;
  Extent w = solveExtent(set, kHorizontal, parent.width, input.start.width);
  Extent h = solveExtent(set, kVertical, parent.height, input.start.height);
  solved.widthComputed = w.computed;
  solved.heightComputed = h.computed;

  if (ratio) {
    if (w.computed || !h.computed)
      h.size = static_cast<float>(w.size / *ratio);
    else
      w.size = static_cast<float>(*ratio * h.size);
  }

  if (input.heightForWidth && !(h.computed && !w.computed))
    h.size = static_cast<float>(input.heightForWidth(std::nearbyintf(w.size)));
  else if (input.widthForHeight && (!w.computed || h.computed))
    w.size = static_cast<float>(input.widthForHeight(std::nearbyintf(h.size)));

  float x = place(set, kHorizontal, parent.width, w.size, input.start.x);
  float y = place(set, kVertical, parent.height, h.size, input.start.y);
  solved.frame = {std::nearbyintf(x), std::nearbyintf(y), wholeSize(w.size), wholeSize(h.size)};
  return solved;
}

void keepAspectRatio(ConstraintRules& rules, const SolvedFrame& solved) {
  if (solved.aspectRatio)
    rules.aspectRatio = {solved.aspectRatio->enabled, solved.aspectRatio->multiplier, solved.aspectRatio->constant};
}

void keepAspectRatio(TDModelViewConstraints& constraints, const SolvedFrame& solved) {
  ConstraintRules rules = ConstraintRules::of(constraints);
  const ConstraintRules before = rules;
  keepAspectRatio(rules, solved);
  rules.writeChangesTo(constraints, before);
}

}  // namespace zelto
