// Carrying a moved draggable view into another container. From the first
// drag step on the view lives in its root container, so it draws above
// everything and can travel over other containers; the release inserts it
// into the container under the pointer. Both moves keep the view's place
// on screen.
#include "plugin/foundation/logging.h"
#include "plugin/foundation/scope_guard.h"
#include "plugin/preview/draggable_view.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

namespace {

// Moves `view` under `parent` (on top), keeping its place on screen.
void reparentKeepingPlace(appkit::NSView& view, const std::shared_ptr<appkit::NSView>& parent) {
  auto self = view.shared_from_this();  // alive while between superviews
  auto old = view.superview();
  gfx::Rect f = frameIgnoringRotation(view);
  f.setOrigin(parent->convertPoint(f.origin(), old.get()));
  setFrameIgnoringRotation(view, f);
  parent->addSubview(std::static_pointer_cast<appkit::NSView>(self));
}

}  // namespace

void TDDraggableView::updateSuperviewIfRequiredWhileDragging(bool drop) {
  tpProtect("-[TDDraggableView updateSuperviewIfRequiredWhileDragging:]", [&] {
    if (!allowDragToChangeSuperview || !containerView() || isResizeDrag_ || !didDrag_) return;
    moveToRootIfRequired();
    auto target = optionalNewContainer();
    if (!target) return;
    auto before = containerBeforeDragged_.lock();
    if (!drop) {
      auto d = delegate();
      if (!d) return;
      if (target == before) {
        if (delegateAnswers("uiView:willKeepSuperviewOnDrop:")) d->uiViewWillKeepSuperviewOnDrop(*this, *target);
      } else if (delegateAnswers("uiView:willChangeSuperviewOnDrop:")) {
        d->uiViewWillChangeSuperviewOnDrop(*this, *target);
      }
      return;
    }
    auto self = selfPtr();
    isChangingSuperview_ = true;
    ScopeGuard lower([this] { isChangingSuperview_ = false; });
    reparentKeepingPlace(*this, target);
    if (target == before)
      viewDidCancelSuperviewChange();
    else
      viewDidChangeSuperview(before, target);
  });
}

void TDDraggableView::moveToRootIfRequired() {
  auto container = containerView();
  auto root = rootContainerView();
  auto parent = superview();
  if (!container || !parent || container == root) return;
  lastDragLocation_ = root->convertPoint(lastDragLocation_, parent.get());
  // The sticky lists were taken in the old container's space: carry them
  // over, or every later step would compare edges across two spaces.
  gfx::Point shift = root->convertPoint({0, 0}, parent.get());
  for (double& x : stickyXsForDrag_) x += shift.x;
  for (double& y : stickyYsForDrag_) y += shift.y;
  reparentKeepingPlace(*this, root);
}

std::shared_ptr<TDDraggableView> TDDraggableView::optionalNewContainer() {
  auto root = rootContainerView();
  auto parent = superview();
  auto current = containerView();
  if (!root || !parent) return current;
  gfx::Point at = parent->convertPointToView(lastDragLocation_, root->superview().get());
  std::shared_ptr<TDDraggableView> found;
  {
    hideOnHitTest = true;
    ScopeGuard shown([this] { hideOnHitTest = false; });
    found = root->draggableViewHitTest(at);
  }
  if (!found) return current;
  if (found == containerBeforeDragged_.lock()) return found;
  for (auto view = found; view; view = view->containerView()) {
    if (!view->containerView()) return view;
    bool visible = view->alphaValue() != 0 && !view->isHidden();
    if (visible && view->canContainViews && isLargerAndFullyContainingViewFrame(*view, this)) return view;
  }
  return current;
}

}  // namespace zelto
