// The live view's two directions between its model's pin constraints and
// its frame: solving (constraints to frame) down a tree, and rewriting the
// constraints after the user moved or resized the view.
#include "plugin/foundation/logging.h"
#include "plugin/preview/preview_solver.h"
#include "plugin/preview/ui_view.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

// Solves the set against the superview's bounds size, starting from `start`; the out-flags report
// whether the solver calculated width and height, and each is written only when its pointer is
// non-null.
gfx::Rect TDUIView::frameForConstratins(const std::shared_ptr<TDModelViewConstraints>& constraints,
                                        bool* didCalcWidthPtr, bool* didCalcHeightPtr, const gfx::Rect& start) {
  return tpProtect("-[TDUIView frameForConstratins:didCalcWidthPtr:didCalcHeightPtr:startFromFrame:]", start, [&] {
    auto parent = superview();
    // With no superview there is nothing to solve against: `start` comes back unchanged and the
    // flags keep whatever the caller put in them.
    if (!parent) return start;
    auto result = solvePreviewFrame(constraints.get(), parent->bounds().size(), start);
    // A ratio captured by the solver is copied only into an aspect-ratio slot the set already has,
    // which is then switched on.
    if (result.capturedRatio && constraints && constraints->aspectRatio) {
      // The only write solving makes; no notification.
      auto& ratio = *constraints->aspectRatio;
      ratio.constant = result.capturedRatio->constant;
      ratio.multiplier = result.capturedRatio->multiplier;
      ratio.enabled = true;
    }
    if (didCalcWidthPtr) *didCalcWidthPtr = result.didCalcWidth;
    if (didCalcHeightPtr) *didCalcHeightPtr = result.didCalcHeight;
    return result.frame;
  });
}

void TDUIView::applyModelConstraints() {
  tpProtect("-[TDUIView applyModelConstraints]", [&] {
    if (!appliesModelConstraints()) return;
    auto m = representedModel();
    gfx::Rect old = frameIgnoringRotation(*this);
    gfx::Rect solved = frameForConstratins(m->constraints, nullptr, nullptr, modelStartFrame());
    // Setting only on change keeps an unchanged frame from being set again through the animator.
    if (solved != old) selfOrAnimator().setFrameIgnoringRotation(solved);
    // Children go through their own applyModelConstraints, so each one is gated by
    // appliesModelConstraints again.
    if (solvesSubviews_) applyModelConstraintsForSubviews();
  });
}

// A model with no constraints set at all still passes; only a set that is present and empty stops
// the solve.
bool TDUIView::appliesModelConstraints() const {
  const auto& m = representedModel();
  // A root's frame belongs to its host; an automatic set with nothing on
  // stops the solve, children included.
  return m && superview() && containerView() && !(m->constraints && m->constraints->isEmpty());
}

gfx::Rect TDUIView::modelStartFrame() const {
  const auto& m = *representedModel();
  // Width, height and x come straight from the model; y goes through convertedModelY.
  return {m.x, convertedModelY(), m.width, m.height};
}

void TDUIView::applyModelConstraintsForSubviews() {
  tpProtect("-[TDUIView applyModelConstraintsForSubviews]", [&] {
    for (auto& [view, container] : containerSubviews()) {
      // A keyframe animating this child's constraints owns its frame now.
      if (auto live = std::dynamic_pointer_cast<TDUIView>(view); live && live->isAnimatingConstraints) continue;
      container->applyModelConstraints();
    }
  });
}

// Inverse of solving. Example: parent 300×200 and a 100×50 frame at x 20, top 30 give top 30,
// bottom 200-50-30 = 120, left 20, right 300-100-20 = 180, width 100 against 300 and height 50
// against 200; the centre offsets become 20-(300-100)/2 = -80 and 30-(200-50)/2 = -45.
void TDUIView::updateConstraintsFromFrame() {
  tpProtect("-[TDUIView updateConstraintsFromFrame]", [&] {
    auto m = representedModel();
    if (!m || !containerView() || !m->constraints) return;
    auto& set = *m->constraints;
    double ytop = convertedFrameY();
    gfx::Rect f = frameIgnoringRotation(*this);
    auto parent = superview();
    // Without a superview both parent lengths are 0, so bottom and right come out negative.
    double PW = parent ? parent->frame().width : 0, PH = parent ? parent->frame().height : 0;
    struct Row {
      TDModelViewConstraints::Slot slot;
      double value;
      double parentLength;
    };
    const Row rows[] = {
        {&TDModelViewConstraints::top, ytop, PH},
        {&TDModelViewConstraints::bottom, PH - f.height - ytop, PH},
        {&TDModelViewConstraints::left, f.x, PW},
        {&TDModelViewConstraints::right, PW - f.width - f.x, PW},
        {&TDModelViewConstraints::width, f.width, PW},
        {&TDModelViewConstraints::height, f.height, PH},
    };
    // Only slots the set holds are rewritten, each with the parent length of its own axis.
    for (const auto& row : rows)
      if (auto& c = set.*row.slot) rewriteConstraintForValue(*c, row.value, row.parentLength);
    // The ratio is stored as width in the multiplier and height in the constant; a frame with no
    // area leaves it as it was.
    if (f.width > 0 && f.height > 0 && set.aspectRatio) {
      set.aspectRatio->multiplier = static_cast<float>(f.width);
      set.aspectRatio->constant = static_cast<float>(f.height);
    }
    // Centre offsets are rewritten only while enabled, measured from the position that would
    // centre the frame in the parent.
    if (set.centerHorizontally && set.centerHorizontally->enabled)
      set.centerHorizontally->constant = static_cast<float>(f.x - (PW - f.width) / 2);
    if (set.centerVertically && set.centerVertically->enabled)
      set.centerVertically->constant = static_cast<float>(ytop - (PH - f.height) / 2);
  });
}

}  // namespace zelto
