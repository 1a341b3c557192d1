#pragma once
// The preview's constraint solver as a pure step: a view's frame from its
// constraint set, its parent's size and a start frame, in unflipped
// coordinates (y up). Its one side effect, capturing a missing aspect
// ratio, is returned for the caller to write.
#include <optional>

#include "platform/graphics/geometry.h"
#include "plugin/model/view_constraints.h"

namespace zelto {

struct PreviewSolveResult {
  gfx::Rect frame;
  bool didCalcWidth = false;
  bool didCalcHeight = false;
  // The ratio to store: multiplier (the width) and constant (the height).
  struct Ratio {
    float multiplier;
    float constant;
  };
  std::optional<Ratio> capturedRatio;
};

// `constraints` may be null: every constraint off.
PreviewSolveResult solvePreviewFrame(const TDModelViewConstraints* constraints, gfx::Size parent,
                                     const gfx::Rect& start);

// Whether solving with this set captures the aspect ratio from the start
// frame (the ratio is on but its width or height is 0).
bool capturesRatio(const TDModelViewConstraints* constraints);

// The value of one side or size constraint rewritten for `value` against a
// parent length, keeping the unit it uses (points or a fraction).
void rewriteConstraintForValue(TDModelConstraint& constraint, double value, double parentLength);

}  // namespace zelto
