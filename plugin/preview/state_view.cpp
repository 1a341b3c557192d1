/*
 * Builds a state view: a non-draggable, non-resizable view that keeps the component model
 * untouched and shows a copy of it with one state applied, through a live view tree. It also feeds
 * edits of that copy back into the state. stateViewForModel wires everything in one pass and
 * subscribes to model updates. modelUpdated accepts only changes whose live view sits in this
 * view's own tree, has the state record them against the untouched model, and then tells a
 * TPStateViewDelegate. The destructor drops the subscription.
 */
#include "plugin/preview/state_view.h"

#include <cstdio>

#include "platform/appkit/color.h"
#include "platform/appkit/layer.h"
#include "platform/foundation/notification_center.h"
#include "plugin/foundation/logging.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPStateView, TDDraggableView, "state", "rootView", "originalModel", "modelWithState",
                "setAnimationPreviewStyle", "updateFromModel", "representedModel")

bool isStateView(const std::shared_ptr<appkit::NSView>& view) {
  return std::dynamic_pointer_cast<TPStateView>(view) != nullptr;
}

std::shared_ptr<TPStateView> TPStateView::stateViewForModel(const TDModelViewPtr& model,
                                                            const TDModelViewStatePtr& state,
                                                            const std::shared_ptr<TDUIViewDelegate>& delegate) {
  auto view = std::make_shared<TPStateView>();
  tpProtect("+[TPStateView stateViewForModel:state:delegate:]", [&] {
    view->setDelegate(delegate);
    view->setDraggable(false);
    view->resizable = false;
    view->originalModel_ = model;
    view->state_ = state;
    // The state is applied to a copy so the original model keeps its own values. A null model or a
    // failed copy returns the view here with no root view, which updateFromModel and modelUpdated
    // then ignore.
    view->modelWithState_ = model ? model->copyAs<TDModelView>() : nullptr;
    if (!view->modelWithState_) return;
    if (state) view->modelWithState_->applyModelState(state);
    view->modelWithState_->selectableNotEditable = !state;
    view->rootView_ = TDUIBuilder::viewForModel(view->modelWithState_, delegate);
    view->rootView_->setDraggable(false);
    view->rootView_->resizable = false;
    view->rootView_->setShouldTrackMouse(true);
    view->addSubview(view->rootView_);
    view->updateFromModel();
    setTdBackgroundColor(*view, appkit::NSColor::colorWithWhite(1, 1));
    auto& layer = *view->layer();
    layer.shadowColor = gfx::Color{0, 0, 0, 0.7};
    layer.shadowOffset = {0, -2};
    layer.shadowRadius = 2.0;
    view->rootView_->setWantsLayer(true);
    // Clipping the root's layer keeps children that lie outside the tree's bounds from drawing
    // past it.
    view->rootView_->layer()->masksToBounds = true;
    // The observer holds the view weakly so the notification centre can't keep it alive; the
    // destructor removes the token.
    std::weak_ptr<TPStateView> weak = view;
    view->observer_ = ns::NotificationCenter::defaultCenter().addObserver(
        kModelUpdatedNotification, nullptr, [weak](const ns::Notification& n) {
          if (auto self = weak.lock()) self->modelUpdated(n.object);
        });
  });
  return view;
}

TPStateView::~TPStateView() {
  if (observer_) ns::NotificationCenter::defaultCenter().removeObserver(observer_);
}

std::string TPStateView::description() const {
  char address[32];
  // Formats the object's address with %p; snprintf never writes past the 32 bytes.
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return "[" + std::string(address) + "] <TPStateView> " + (state_ && state_->name ? *state_->name : "(null)");
}

void TPStateView::setAnimationPreviewStyle() {
  if (layer()) layer()->shadowColor.reset();
  if (modelWithState_) modelWithState_->locked = true;
}

void TPStateView::updateFromModel() {
  tpProtect("-[TPStateView updateFromModel]", [&] {
    if (!rootView_) return;
    rootView_->updateFromModelRecursive();
    rootView_->setFrameOrigin({0, 0});
    setFrameSize(rootView_->unrotatedFrame().size());
  });
}

void TPStateView::modelUpdated(const rt::ObjectPtr& object) {
  tpProtect("-[TPStateView modelUpdated:]", [&] {
    auto changed = std::dynamic_pointer_cast<TDModelView>(object);
    // A view built without a state records nothing, since the plain component has no state to hold
    // overrides.
    if (!changed || !state_ || !rootView_) return;
    auto live = std::dynamic_pointer_cast<TDUIView>(changed->relatedUIElement.lock());
    // Every state view hears the same notification, so each keeps only changes made through a live
    // view of its own tree and ignores edits made in another state.
    if (!live || live->rootContainerView() != rootView_) return;
    // The state works out its overrides by comparing the untouched model with the edited copy, for
    // the model that changed.
    state_->updateWithOriginalModel(originalModel_, modelWithState_, changed);
    if (auto d = std::dynamic_pointer_cast<TPStateViewDelegate>(delegate())) d->stateViewDidUpdateState(*this);
  });
}

}  // namespace zelto
