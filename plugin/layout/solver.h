#pragma once
// The constraint solver: one layer's constraint set, its start frame and its
// parent's size give the frame the layer must have inside its parent.
//
// A pure function. The one value it would otherwise change, the set's
// `aspectRatio` member, comes back in the result instead; the caller
// writes it with `keepAspectRatio`, normally into the layer's own set so
// the next store persists it.
#include <functional>
#include <optional>

#include "platform/graphics/geometry.h"
#include "plugin/model/constraint_rules.h"

namespace zelto {

class TDModelViewConstraints;

struct SolverInput {
  // The parent group's frame size; zero for a layer without a parent group.
  gfx::Size parent = {};
  // The frame a dimension keeps when the constraints do not decide it.
  gfx::Rect start = {};
  // The host's proportion lock on the layer's frame.
  bool constrainProportions = false;
  // Stack groups whose size follows their content: the other dimension for
  // a whole-point one. At most one is set, for a vertical stack without
  // height constraints or a horizontal one without width constraints.
  std::function<double(double width)> heightForWidth = {};
  std::function<double(double height)> widthForHeight = {};
};

// The `aspectRatio` member as a solve leaves it.
struct AspectRatio {
  bool enabled = false;
  float multiplier = 0;  // reference width
  float constant = 0;    // reference height
  bool operator==(const AspectRatio&) const = default;
};

struct SolvedFrame {
  // Whole points; width and height at least 1.
  gfx::Rect frame;
  // Whether the constraints decided the width / height; a dimension they did
  // not decide kept the start frame's value.
  bool widthComputed = false;
  bool heightComputed = false;
  // Set when the solve changes the set's `aspectRatio`: disabled when the
  // lock is off, the start size recorded when the lock is on and no ratio
  // is held yet.
  std::optional<AspectRatio> aspectRatio;
};

SolvedFrame solveConstraints(const ConstraintRules& rules, const SolverInput& input);

// Writes a solve's aspect-ratio change into the rules or the set it was
// solved from.
void keepAspectRatio(ConstraintRules& rules, const SolvedFrame& solved);
void keepAspectRatio(TDModelViewConstraints& constraints, const SolvedFrame& solved);

}  // namespace zelto
