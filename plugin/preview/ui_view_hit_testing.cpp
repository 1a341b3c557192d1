// Picking while editing, interaction routing while running, the editing
// permissions and the drag and drop hooks of live views.
#include <algorithm>

#include "platform/appkit/cursor.h"
#include "platform/appkit/event.h"
#include "plugin/foundation/logging.h"
#include "plugin/preview/ui_view.h"

namespace zelto {

namespace {

// `point` (in the superview's space) in the view's own space.
gfx::Point toOwnSpace(appkit::NSView& view, gfx::Point point) {
  // With a superview the platform converts; otherwise the offset from the unrotated frame origin
  // is applied by hand: frame origin (10,20), bounds origin (0,0) and point (15,25) give (5,5).
  if (auto parent = view.superview()) return view.convertPoint(point, parent.get());
  gfx::Rect f = view.unrotatedFrame(), b = view.bounds();
  return {b.x + point.x - f.x, b.y + point.y - f.y};
}

bool isLive(const std::shared_ptr<appkit::NSView>& view) { return dynamic_cast<TDUIView*>(view.get()) != nullptr; }

// Events for a view whose interactions delegate is gone are dropped.
void report(const std::shared_ptr<TDUIViewInteractionsDelegate>& to, const TDUIViewPtr& view,
            std::uint64_t interaction) {
  if (to) to->viewDidReceiveEventForInteraction(view, interaction);
}

}  // namespace

bool TDUIView::isCommandKeyIsDown() { return appkit::NSEvent::modifierFlagsNow() & appkit::NSEventModifierFlagCommand; }

// While editing, a locked model hides the view and everything under it from picking; while running
// the lock is ignored.
std::shared_ptr<appkit::NSView> TDUIView::hitTest(gfx::Point point) {
  if (isHidden() || alphaValue() == 0) return nullptr;
  const bool running = isInteractive_;
  if (!running && representedModel_ && representedModel_->locked) return nullptr;
  auto self = uiSelf();
  gfx::Point local = toOwnSpace(*this, point);
  std::shared_ptr<appkit::NSView> candidate;
  // Children are still asked when the point lies outside this view's bounds.
  if (bounds().contains(local)) candidate = self;
  const auto subs = subviews();  // walks iterate over a copy of the list
  // Reverse order asks the topmost subview first; while running, only live subviews are asked.
  for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
    const auto& sub = *it;
    if (running && !isLive(sub)) continue;
    auto hit = sub->hitTest(local);
    if (!hit) continue;
    candidate = hit;
    if (hit != self) break;  // a child answering with this view lets the ones behind it be asked
  }
  auto container = uiContainer();
  // While running, a view inside a container with no interactions returns null when it would
  // answer with itself, so it does not take the point.
  if (running && candidate == self && container && interactionsMask == 0) return nullptr;
  // A non-live hit directly inside this view, or one level deeper, is answered as this view;
  // deeper non-live hits stay as they are.
  if (candidate && !isLive(candidate)) {
    auto up = candidate->superview();
    if (up.get() == this || (up && up->superview().get() == this)) candidate = self;
  }
  if (running || !candidate) return candidate;
  // Editing inside a container that itself has a container, the click goes to the container unless
  // this view is selected, the container's nestedViewSelected is set, this view itself was hit
  // after a recent click on the container, or Command is held.
  if (container && container->uiContainer()) {
    bool stays = selected() || container->nestedViewSelected || (candidate == self && container->clickedRecently()) ||
                 isCommandKeyIsDown();
    if (!stays) return container;
  }
  auto component = self->containingComponent();
  // When the view's containing component itself has a container, the component is answered
  // instead.
  if (component->uiContainer()) return component;
  return candidate;
}

TDUIViewPtr TDUIView::interactiveViewForMouseEvent(const appkit::NSEvent& event) {
  // Anything that is not a live view comes back null.
  return std::dynamic_pointer_cast<TDUIView>(hitTest(locationInSuperview(event)));
}


void TDUIView::mouseDown(appkit::NSEvent& event) {
  if (isInteractive_) return;  // running: no selection, no move
  TDDraggableView::mouseDown(event);
}

void TDUIView::mouseUp(appkit::NSEvent& event) {
  if (!isInteractive_) {
    TDDraggableView::mouseUp(event);
    return;
  }
  auto container = uiContainer();
  // A view that handles taps, or one with no container, reports the tap to its own delegate; any
  // other forwards the event up, where the same test runs again.
  if ((interactionsMask & kTDInteractionTap) || !container)
    report(interactionsDelegate.lock(), uiSelf(), kTDInteractionTap);
  else
    container->mouseUp(event);  // a tap climbs to the nearest view that handles taps
}

void TDUIView::mouseMoved(appkit::NSEvent& event) {
  if (!isInteractive_) {
    TDDraggableView::mouseMoved(event);
    return;
  }
  // The view under the pointer reports to its own delegate, not to this view's.
  if (auto v = interactiveViewForMouseEvent(event))
    report(v->interactionsDelegate.lock(), v, kTDInteractionPointerMoved);
}

void TDUIView::mouseExited(appkit::NSEvent& event) {
  if (!isInteractive_) {
    TDDraggableView::mouseExited(event);
    return;
  }
  auto v = interactiveViewForMouseEvent(event);
  // When no live view is under the pointer, the root container's delegate is told, with a null
  // view and the pointer-moved interaction.
  auto owner = v ? v : std::dynamic_pointer_cast<TDUIView>(rootContainerView());
  if (owner) report(owner->interactionsDelegate.lock(), v, kTDInteractionPointerMoved);
}

void TDUIView::resetCursorRects() {
  TDDraggableView::resetCursorRects();
  if (!isInteractive_) return;
  // While running, the base class's rects are replaced: only views that handle taps get a pointing
  // hand.
  discardCursorRects();
  if (interactionsMask & kTDInteractionTap) addCursorRect(bounds(), appkit::NSCursor::pointingHandCursor());
}

// ---- permissions ----

namespace {
bool editable(const TDUIView& view) {
  auto& self = const_cast<TDUIView&>(view);
  // Editing is off while the animator is in use, or when the view's own model or its root's model
  // is selectable but not editable.
  if (self.shouldUseAnimator()) return false;
  if (view.representedModel() && view.representedModel()->selectableNotEditable) return false;
  auto root = std::dynamic_pointer_cast<TDUIView>(view.rootContainerView());
  return !(root && root->representedModel() && root->representedModel()->selectableNotEditable);
}
}  // namespace

bool TDUIView::draggable() const { return editable(*this) && TDDraggableView::draggable(); }
bool TDUIView::isResizable() const { return editable(*this) && TDDraggableView::isResizable(); }

// ---- drag and drop hooks ----

void TDUIView::viewDidBeginDragging() {
  TDDraggableView::viewDidBeginDragging();
  auto d = uiDelegate();
  // Decided once when the drag starts, and put back to true when it ends, whether or not anything
  // was dragged.
  allowDragToChangeSuperview = d && d->hierarchyChangeAllowedForView(*this);
}

void TDUIView::viewDidEndDragging(bool dragged) {
  TDDraggableView::viewDidEndDragging(dragged);
  if (dragged) {
    // Only a real drag writes the frame back into the model and posts its update.
    updateModelFrameAndPostNotification(false);
    if (representedModel_) representedModel_->postUpdateNotification();
  }
  allowDragToChangeSuperview = true;
}

void TDUIView::viewDidChangeSuperview(const std::shared_ptr<TDDraggableView>& from,
                                      const std::shared_ptr<TDDraggableView>& to) {
  tpProtect("-[TDUIView viewDidChangeSuperviewFrom:to:]", [&] {
    // Renaming comes first, against the new parent, while the model is still listed under the old
    // one.
    updateVarNameForNewSuperview(to);
    auto oldModel = from ? std::dynamic_pointer_cast<TDUIView>(from) : nullptr;
    auto newModel = to ? std::dynamic_pointer_cast<TDUIView>(to) : nullptr;
    auto m = representedModel_;
    // std::erase drops every entry that is this model from the old parent's list.
    if (oldModel && oldModel->representedModel() && m) std::erase(oldModel->representedModel()->subviews, m);
    if (newModel && newModel->representedModel() && m) newModel->representedModel()->subviews.push_back(m);
    updateModelAndPostNotification();
    if (oldModel && oldModel->representedModel()) oldModel->representedModel()->postUpdateNotification();
    if (newModel && newModel->representedModel()) newModel->representedModel()->postUpdateNotification();
    if (auto d = uiDelegate()) d->viewDidChangeSuperview(*this);
  });
}

void TDUIView::viewDidCancelSuperviewChange() {
  // Puts the container's subviews back in the model's z-order.
  if (auto container = uiContainer()) container->applySubviewsModelZOrder();
}

void TDUIView::updateVarNameForNewSuperview(const std::shared_ptr<appkit::NSView>& superview) {
  tpProtect("-[TDUIView updateVarNameForNewSuperview:]", [&] {
    TDUIViewPtr container = std::dynamic_pointer_cast<TDUIView>(superview);
    if (!container) {
      auto* adopts = asUIViewContainer(superview.get());
      if (!adopts) return;
      container = std::dynamic_pointer_cast<TDUIView>(adopts->containerView());
    }
    auto m = representedModel_;
    if (!container || !container->representedModel() || !m) return;
    const auto& parent = *container->representedModel();
    // A name already legal in the new parent is kept; a missing or illegal one is replaced by a
    // unique name, with the old one passed along.
    if (m->variableID && parent.isLegalVariableOrActionName(*m->variableID)) return;
    m->variableID = parent.uniqueNameForVariable(*m, m->variableID);
  });
}

}  // namespace zelto
