/*
 * Keeps a selection indicator and a hover indicator over the canvas of a window context. After
 * setContext subscribes the controller, the context's selection, zoom and overlay callbacks drive
 * updates. canvasUpdated and setHoverView are called from outside. Each update re-adds a shown
 * indicator as the topmost subview of the scroll view's content, hides hover over the selected
 * view, and passes the scroll view's magnification to both indicators.
 */
#include "plugin/preview/indicator_controller.h"

#include "plugin/preview/ui_view.h"

namespace zelto {

RT_DEFINE_CLASS(TDSelectionIndicatorController, rt::Object, "setContext:", "setContainerScrollView:", "setHoverView:",
                "fillHover:", "canvasUpdated", "updateFrames", "show", "hide", "indicatorsSuperview",
                "windowContextSelectedViewsUpdated:", "windowContextSelectedStateViewsUpdated:",
                "windowContextZoomUpdated:", "windowContextActionOverlayDismissed:")

TDSelectionIndicatorController::TDSelectionIndicatorController()
    : selectionIndicator_(TDSelectionIndicator::selectionIndicator()),
      hoverIndicator_(std::make_shared<TDHoverIndicator>()) {}

void TDSelectionIndicatorController::setContext(const std::shared_ptr<TDWindowContext>& context) {
  context_ = context;
  // Both indicators stay hidden until the next selection update.
  if (context) context->addSubscriber(std::static_pointer_cast<TDSelectionIndicatorController>(shared_from_this()));
  selectionIndicator_->setContext(context);
  hide();
}

std::shared_ptr<appkit::NSView> TDSelectionIndicatorController::indicatorsSuperview() const {
  auto scroll = containerScrollView();
  if (!scroll) return nullptr;
  std::shared_ptr<appkit::NSView> content = scroll->contentView();
  const auto& subs = content->subviews();
  // A single clip view under the content view receives the indicators; any other layout uses the
  // content view itself.
  if (subs.size() == 1)
    if (auto clip = std::dynamic_pointer_cast<appkit::NSClipView>(subs.front())) return clip;
  return content;
}

double TDSelectionIndicatorController::magnification() const {
  auto scroll = containerScrollView();
  return scroll ? scroll->magnification() : 1;
}

void TDSelectionIndicatorController::putOnTop(appkit::NSView& indicator) {
  // Held here so that removing it from its superview cannot free it before it is added again;
  // adding it last puts it above every sibling.
  auto self = indicator.shared_from_this();
  auto view = std::static_pointer_cast<appkit::NSView>(self);
  view->removeFromSuperview();
  if (auto parent = indicatorsSuperview()) parent->addSubview(view);
}

void TDSelectionIndicatorController::setHoverView(const std::shared_ptr<appkit::NSView>& view) {
  // The same living view only refreshes the frame; a cleared or expired view falls through, and
  // the indicator hides.
  if (view == hoverView_.lock() && !hoverView_.expired()) {
    hoverIndicator_->updateFrame();
    return;
  }
  hoverView_ = view;
  updateHoverIndicator();
}

void TDSelectionIndicatorController::canvasUpdated() {
  updateSelectionIndicator();
  updateHoverIndicator();
}

void TDSelectionIndicatorController::updateFrames() {
  hoverIndicator_->updateFrame();
  selectionIndicator_->updateFrame();
}

void TDSelectionIndicatorController::show() {
  selectionIndicator_->setHidden(false);
  hoverIndicator_->setHidden(false);
}

void TDSelectionIndicatorController::hide() {
  selectionIndicator_->setHidden(true);
  hoverIndicator_->setHidden(true);
}

void TDSelectionIndicatorController::updateSelectionIndicator() {
  auto c = context();
  auto& indicator = *selectionIndicator_;
  std::shared_ptr<appkit::NSView> root;
  // A selected view takes priority over a selected state view.
  if (auto v = c ? c->selectedView() : nullptr) {
    indicator.setHidden(false);
    putOnTop(indicator);
    indicator.setMultipleSelection(c->multipleSelectedViews());
    indicator.setShowResizingPins(v->isResizable());
    root = v->rootContainerView();
  } else if (auto s = c ? c->selectedStateView() : nullptr) {
    // Any earlier multiple selection is cleared for the state view.
    indicator.setMultipleSelection({});
    indicator.setHidden(false);
    putOnTop(indicator);
    indicator.setViewToFollow(s);
    auto draggable = std::dynamic_pointer_cast<TDDraggableView>(std::static_pointer_cast<appkit::NSView>(s));
    // Pins show only when the state view is also a resizable draggable view.
    indicator.setShowResizingPins(draggable && draggable->isResizable());
    root = s->rootView();
  } else {
    indicator.setHidden(true);
    indicator.setMultipleSelection({});
    return;
  }
  indicator.viewToFollowRoot = root;
  indicator.setMagnification(magnification());
  hoverIndicator_->setMagnification(magnification());
  // Checked last, so the hover indicator hides when the hovered view has just become the selected
  // one.
  updateHoverIndicator();
}

void TDSelectionIndicatorController::updateHoverIndicator() {
  auto hovered = hoverView();
  auto c = context();
  bool isSelected = c && hovered &&
                    (hovered == std::static_pointer_cast<appkit::NSView>(c->selectedView()) ||
                     hovered == std::static_pointer_cast<appkit::NSView>(c->selectedStateView()));
  // Hidden when nothing is hovered or over the selection, which the selection indicator already
  // marks; the followed view is dropped as well.
  if (!hovered || isSelected) {
    hoverIndicator_->setHidden(true);
    hoverIndicator_->setViewToFollow(nullptr);
    return;
  }
  hoverIndicator_->setHidden(false);
  putOnTop(*hoverIndicator_);
  hoverIndicator_->setViewToFollow(hovered);
}

void TDSelectionIndicatorController::handleZoomUpdate() {
  // Only the magnification changes here; frames are not recomputed.
  selectionIndicator_->setMagnification(magnification());
  hoverIndicator_->setMagnification(magnification());
}

void TDSelectionIndicatorController::windowContextSelectedViewsUpdated(TDWindowContext&) { updateSelectionIndicator(); }
void TDSelectionIndicatorController::windowContextSelectedStateViewsUpdated(TDWindowContext&) {
  updateSelectionIndicator();
}
void TDSelectionIndicatorController::windowContextZoomUpdated(TDWindowContext&) { handleZoomUpdate(); }
void TDSelectionIndicatorController::windowContextActionOverlayDismissed(TDWindowContext&) {
  selectionIndicator_->updateAddComponentActionButton();
}

}  // namespace zelto
