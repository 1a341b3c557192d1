// Preparing a view tree for the web: marking forms from the submit buttons
// they hold, and moving exported borders inside the views. The
// per-breakpoint values (`breakpoints`) are carried through unchanged.
#include <algorithm>

#include "plugin/model/view.h"

namespace zelto {
namespace {

// A view counts as a submit button when at least one of its actions is a TDModelSubmitAction; null
// actions fail the cast and count as nothing.
bool isSubmitButton(const TDModelView& view) {
  return std::any_of(view.actions.begin(), view.actions.end(),
                     [](const TDModelActionPtr& a) { return std::dynamic_pointer_cast<TDModelSubmitAction>(a); });
}

// Only a present, enabled constraint is shifted, so a border never brings back a constraint that
// was switched off.
void moveBy(const std::shared_ptr<TDModelConstraint>& constraint, float delta) {
  if (constraint && constraint->enabled) constraint->constant += delta;
}

}  // namespace

// For each button, the form starts as its nearest ancestor and climbs outward while each ancestor
// holds at most one submit button. Example: R > C > button, with R holding two buttons: C passes,
// R stops the climb, and C is marked. The nearest ancestor is marked even when it holds several
// buttons, and a button with no ancestors marks nothing.
void TDModelView::markFormsAccordingToSubmitButtons() {
  std::vector<SubmitButton> found;
  clearFormFlagsAndCollectSubmitButtons(found, {});
  for (const auto& [button, ancestors] : found) {
    TDModelViewPtr form = ancestors.empty() ? nullptr : ancestors.back();
    for (auto ancestor = ancestors.rbegin(); ancestor != ancestors.rend(); ++ancestor) {
      if ((*ancestor)->hasMoreThanOneSubmitButton()) break;
      form = *ancestor;
    }
    if (form) form->isForm = true;
  }
}

void TDModelView::clearFormFlagsAndCollectSubmitButtons(std::vector<SubmitButton>& result,
                                                        const std::vector<TDModelViewPtr>& viewHierarchy) {
  // Every flag in the subtree is cleared before any is set, so marks from an earlier pass do not
  // survive.
  isForm = false;
  if (isSubmitButton(*this)) result.push_back({self(), viewHierarchy});
  // Children receive the root-to-here chain with the nearest ancestor last, which the form search
  // relies on when it reads back().
  std::vector<TDModelViewPtr> below = viewHierarchy;
  below.push_back(self());
  for (const auto& child : currentSubviews())
    if (child) child->clearFormFlagsAndCollectSubmitButtons(result, below);
}

bool TDModelView::hasMoreThanOneSubmitButton() {
  std::vector<TDModelViewPtr> seen;
  return hasMoreThanOneSubmitButton(seen);
}

// `seen` is shared across the whole walk. The second button found returns true, and any_of stops
// descending at that point.
bool TDModelView::hasMoreThanOneSubmitButton(std::vector<TDModelViewPtr>& seen) {
  if (isSubmitButton(*this)) {
    if (!seen.empty()) return true;
    seen.push_back(self());
  }
  const std::vector<TDModelViewPtr> children = currentSubviews();
  return std::any_of(children.begin(), children.end(),
                     [&](const TDModelViewPtr& child) { return child && child->hasMoreThanOneSubmitButton(seen); });
}

void TDModelView::fixBordersAfterSketchExport() {
  if (borderWidth > 0 && borderPosition != "inside" && constraints && !constraints->isEmpty()) {
    // Example: a center border of width 2 gives d = 1, so width and height grow by 2 and each edge
    // constant moves by -1. An outside border moves by the full width.
    const float d = borderPosition == "center" ? borderWidth / 2 : borderWidth;
    moveBy(constraints->width, 2 * d);
    moveBy(constraints->height, 2 * d);
    for (const auto& edge : {constraints->top, constraints->left, constraints->right, constraints->bottom})
      moveBy(edge, -d);
  }
  // The position is set even when nothing moved, so calling this again shifts nothing.
  borderPosition = "inside";
  for (const auto& child : currentSubviews())
    if (child) child->fixBordersAfterSketchExport();
}

}  // namespace zelto
