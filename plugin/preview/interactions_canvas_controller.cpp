/*
 * Connects the editing context to the zoomable canvas: it builds the states container from the
 * model, installs the click gesture and the magnification observation, and owns the indicator
 * controller that draws selection and hover. Live views call back into it as their delegate to
 * resolve assets from a per-type index, to ask whether they may animate or react, and to report
 * clicks, drags and hovers. Clicks and drags become selection changes on the context by walking up
 * container views to the first selectable one. Selection updates from the context pick an active
 * transition touching the selected state. It also pans the canvas on space-drag through a local
 * event monitor and swaps the canvas for a full-screen animation preview and back.
 */
#include "plugin/preview/interactions_canvas_controller.h"

#include <algorithm>

#include "platform/appkit/cursor.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/notification_center.h"
#include "plugin/foundation/collections.h"
#include "plugin/foundation/logging.h"
#include "plugin/preview/indicator_controller.h"
#include "plugin/preview/states_container.h"
#include "plugin/ui/theme.h"

namespace zelto {

// The selector strings list what the runtime may call on this controller by name.
RT_DEFINE_CLASS(TPInteractionsCanvasController, rt::Object, "setCanvasScrollView:", "setContext:", "update",
                "updateFromModel", "updateAssets", "updateCanvas", "handleZoomUpdate",
                "prepareViewForAnimationPreviewOnCanvas", "prepareViewForAnimationPreviewFullScreen",
                "prepareViewForAnimationPreviewComponentsMode", "updateCanvasOnAnimationEnded", "handleSpaceDown",
                "handleLeftMouseDown:", "exitCanvasMoveMode", "isSelectable:", "toggleSelectionForView:",
                "showHoverIfSelectable:", "handleHoverForView:event:", "statesContainerDidUpdate:",
                "stateViewDidUpdateState:", "nonStateModelDidUpdate:", "windowContextSelectedStateViewsUpdated:",
                "windowContextSelectedViewsUpdated:", "gestureRecognizerShouldBegin:", "pathToAssetsLibraryForView:",
                "pathToAssetWithName:type:", "availableAssetsForView:type:", "viewDidChangeSuperview:",
                "viewDidChangeHierarchy:", "ownerAppForView:", "shouldUseAnimatorForView:",
                "hierarchyChangeAllowedForView:", "view:didSelectAction:", "viewSelected:", "viewForModel:",
                "visibleRectUpdatedForView:", "view:wantsToAddModel:toView:", "view:requiresImageSize:existingImage:",
                "shouldRespondToInteractions:", "uiViewDidBeginDragging:", "uiViewDidClick:", "uiViewDidDoubleClick:",
                "uiView:mouseDidBeginHovering:event:", "uiViewMouseDidEndHovering:", "uiViewDidRightClick:",
                "uiViewDidEndDragging:", "uiViewDraggingMoved:")

namespace {
constexpr appkit::NSEventModifierFlags kShift = appkit::NSEventModifierFlagShift;

// Reads the modifier keys at call time, so callbacks that get no event can still test shift.
bool shiftHeld() { return (appkit::NSEvent::modifierFlagsNow() & kShift) != 0; }

// Null when the view is not a live view.
TDUIViewPtr asLive(const std::shared_ptr<appkit::NSView>& view) { return std::dynamic_pointer_cast<TDUIView>(view); }

TDUIViewPtr liveSelf(TDDraggableView& view) {
  return std::dynamic_pointer_cast<TDUIView>(view.shared_from_this());
}

}  // namespace

TPInteractionsCanvasController::~TPInteractionsCanvasController() {
  // Tears down each registration: the magnification observation, the notification observers and
  // the pan monitor.
  if (magnificationObservation_) appkit::removeObserverForKeyPath(magnificationObservation_);
  stopObservingNotifications();
  if (mouseMovedMonitor_) appkit::NSEventMonitor::removeMonitor(mouseMovedMonitor_);
}

void TPInteractionsCanvasController::stopObservingNotifications() {
  for (auto token : observers_) ns::NotificationCenter::defaultCenter().removeObserver(token);
  observers_.clear();
}

// ---- set-up ----

void TPInteractionsCanvasController::setCanvasScrollView(const std::shared_ptr<appkit::NSScrollView>& scrollView) {
  // The old scroll view's observation goes first and the token is zeroed, so the destructor never
  // removes it again; a null scroll view leaves nothing observed.
  if (magnificationObservation_) appkit::removeObserverForKeyPath(magnificationObservation_);
  magnificationObservation_ = 0;
  canvasScrollView_ = scrollView;
  if (!scrollView) return;
  std::weak_ptr<TPInteractionsCanvasController> weak = self();
  // Every zoom change reaches the context's subscribers through handleZoomUpdate.
  magnificationObservation_ = appkit::addObserverForKeyPath(scrollView, "magnification", weak,
                                                            [weak](const rt::ObjectPtr&, const std::string&) {
                                                              if (auto self = weak.lock()) self->handleZoomUpdate();
                                                            });
}

void TPInteractionsCanvasController::setContext(const std::shared_ptr<TDWindowContext>& context) {
  tpProtect("-[TPInteractionsCanvasController setContext:]", [&] {
    context_ = context;
    // A new context starts from scratch: the old container leaves the canvas and the hover
    // notifications stop.
    if (statesContainer_) statesContainer_->removeFromSuperview();
    statesContainer_.reset();
    stopObservingNotifications();
    // With a null context the controller stays detached.
    if (!context) return;
    context->addSubscriber(self());
    update();
    context->uiViewDelegate = self();
    // The indicator controller is made once and kept across contexts.
    if (!selectionIndicatorController_) selectionIndicatorController_ = std::make_shared<TDSelectionIndicatorController>();
    // The scroll view is passed only here, so setCanvasScrollView must come first for the
    // indicators to get it.
    selectionIndicatorController_->setContainerScrollView(canvasScrollView());
    selectionIndicatorController_->setContext(context);
    std::weak_ptr<TPInteractionsCanvasController> weak = self();
    auto& center = ns::NotificationCenter::defaultCenter();
    // One observer for each of the two notifications, both routed to handleHoverNotification with
    // a flag.
    for (bool show : {true, false})
      observers_.push_back(center.addObserver(show ? kNotificationShowHoverIndicator : kNotificationHideHoverIndicator,
                                              nullptr, [weak, show](const ns::Notification& n) {
                                                if (auto self = weak.lock()) self->handleHoverNotification(n.object, show);
                                              }));
    if (auto scroll = context->canvasScrollView.lock())
      scroll->contentView()->setBackgroundColor(TPUITheme::sharedInstance()->canvasBackground());
  });
}

void TPInteractionsCanvasController::update() {
  // Assets are indexed before the container is rebuilt from the model.
  updateAssets();
  updateFromModel();
}

void TPInteractionsCanvasController::updateFromModel() {
  tpProtect("-[TPInteractionsCanvasController updateFromModel]", [&] {
    // The container is made lazily and reused; setContext drops it.
    if (!statesContainer_) statesContainer_ = TPStatesContainer::createWithDelegate(self());
    statesContainer_->setContext(context());
    statesContainer_->updateFromModel(false);
  });
}

void TPInteractionsCanvasController::updateAssets() {
  // Both indexes are built in locals and swapped in, so without a context or an assets path they
  // end up empty; otherwise each of the four types gets a list and a by-name index.
  std::map<TDAssetType, TDAssetsByName> byName;
  std::map<TDAssetType, std::vector<TDAssetPtr>> lists;
  auto context = context_.lock();
  if (context && context->assetsPath)
    for (auto type : {TDAssetType::Image, TDAssetType::Video, TDAssetType::Data, TDAssetType::Web}) {
      TDAssetsByName index;
      lists[type] = TDAsset::availableAssetsInLibrary(*context->assetsPath, &index, type);
      byName[type] = std::move(index);
    }
  assetsByTypeAndName_ = std::move(byName);
  availableAssetsByType_ = std::move(lists);
}

double TPInteractionsCanvasController::magnification() const {
  auto scroll = canvasScrollView();
  // Zoom 1 without a scroll view.
  return scroll ? scroll->magnification() : 1.0;
}

void TPInteractionsCanvasController::updateCanvas() {
  tpProtect("-[TPInteractionsCanvasController updateCanvas]", [&] {
    // The zoom is read before the document view is replaced and set again after it.
    double zoom = magnification();
    auto scroll = canvasScrollView();
    if (!scroll) return;
    auto clip = scroll->contentView();
    clip->automaticallyAdjustsContentInsets = false;
    clip->setTranslatesAutoresizingMaskIntoConstraints(false);
    clip->drawsBackground = false;
    // Replaces the click gesture, so repeated updates leave a single one.
    addClickGestureToCanvas();
    if (statesContainer_) scroll->setDocumentView(statesContainer_);
    scroll->allowsMagnification = true;
    scroll->setMagnification(zoom);
    // Announcing the zoom lets subscribers rescale before the indicator controller re-places its
    // overlays.
    handleZoomUpdate();
    if (selectionIndicatorController_) selectionIndicatorController_->canvasUpdated();
    clip->postsBoundsChangedNotifications = true;
    clip->setBackgroundColor(TPUITheme::sharedInstance()->canvasBackground());
  });
}

void TPInteractionsCanvasController::addClickGestureToCanvas() {
  auto scroll = canvasScrollView();
  if (!scroll) return;
  auto clip = scroll->contentView();
  // Every click recognizer on the clip view is removed before the new one is added.
  for (const auto& recognizer : appkit::gestureRecognizers(*clip))
    if (std::dynamic_pointer_cast<appkit::NSClickGestureRecognizer>(recognizer))
      appkit::removeGestureRecognizer(*clip, recognizer);
  std::weak_ptr<TPInteractionsCanvasController> weak = self();
  auto click = std::make_shared<appkit::NSClickGestureRecognizer>([weak](appkit::NSGestureRecognizer&) {
    if (auto self = weak.lock()) self->canvasClicked();
  });
  // As delegate, gestureRecognizerShouldBegin decides whether a click reaches canvasClicked.
  click->setDelegate(self());
  appkit::addGestureRecognizer(*clip, click);
}

void TPInteractionsCanvasController::handleZoomUpdate() {
  if (auto context = context_.lock()) context->notifyZoomUpdated();
}

// A rebuilt container is set as the document view again through updateCanvas.
void TPInteractionsCanvasController::statesContainerDidUpdate(TPStatesContainer&) { updateCanvas(); }

// ---- live views' questions ----

std::optional<std::string> TPInteractionsCanvasController::pathToAssetsLibraryForView(TDUIView&) {
  auto context = context_.lock();
  return context ? context->assetsPath : std::nullopt;
}

std::optional<std::string> TPInteractionsCanvasController::pathToAssetWithName(const std::string& name,
                                                                                 TDAssetType type) {
  // The name only selects an entry of the index, so a name such as
  // "../x" can never reach a file outside the library.
  if (!assetsByTypeAndName_.count(type)) updateAssets();
  auto index = assetsByTypeAndName_.find(type);
  if (index == assetsByTypeAndName_.end()) return std::nullopt;
  auto asset = index->second.find(name);
  if (asset == index->second.end()) return std::nullopt;
  // Picks the asset's file best suited to the main screen's backing scale.
  return asset->second->bestFilePathForScale(mainScreenBackingScale);
}

// Views always get an empty asset list from here.
std::vector<TDAssetPtr> TPInteractionsCanvasController::availableAssetsForView(TDUIView&, TDAssetType) { return {}; }

bool TPInteractionsCanvasController::shouldUseAnimatorForView(TDUIView&) {
  auto context = context_.lock();
  return context && context->isPlayingAnimation();
}

bool TPInteractionsCanvasController::shouldRespondToInteractions(TDUIView&) {
  auto context = context_.lock();
  // Views react to interactions only while a component is running.
  return context && context->isRunningComponent;
}

TDUIViewPtr TPInteractionsCanvasController::viewForModel(const TDModelViewPtr& model) {
  return TDUIBuilder::viewForModel(model, self());
}

bool TPInteractionsCanvasController::viewRequiresImageSize(TDUIView& view, gfx::Size size,
                                                           const std::string& existingImage) {
  auto context = context_.lock();
  auto delegate = context ? context->delegate.lock() : nullptr;
  auto model = view.representedModel();
  // The delegate finds the layer by the model path, not by the state-qualified one.
  if (!delegate || !model || !delegate->windowContextRequiresImageSize(*context, size, model->viewPath(), existingImage))
    return false;
  // After the delegate has handled the request the asset index is rebuilt; false tells the view it
  // was not handled.
  updateAssets();
  return true;
}

// ---- selection ----

bool TPInteractionsCanvasController::isSelectable(const std::shared_ptr<appkit::NSView>& view) {
  auto d = selectionDelegate_.lock();
  // Without a selection delegate nothing is selectable.
  return d && view && d->canvasControllerShouldAllowSelectionOf(*this, view);
}

void TPInteractionsCanvasController::uiViewDidBeginDragging(TDDraggableView& pressed) {
  tpProtect("-[TPInteractionsCanvasController uiViewDidBeginDragging:]", [&] {
    auto context = context_.lock();
    if (!context) return;
    auto view = liveSelf(pressed);
    // Shift-dragging a view outside the selection leaves the selection alone; otherwise the
    // nearest selectable view from the pressed one upward is selected, or none.
    if (shiftHeld() && !listContains(context->multipleSelectedViews(), view)) return;
    for (std::shared_ptr<TDDraggableView> v = view; v; v = v->containerView())
      if (isSelectable(v)) {
        context->setSelectedView(asLive(v));
        return;
      }
    context->setSelectedView(nullptr);
  });
}

void TPInteractionsCanvasController::uiViewDidClick(TDDraggableView& clicked) {
  tpProtect("-[TPInteractionsCanvasController uiViewDidClick:]", [&] {
    auto context = context_.lock();
    if (!context) return;
    std::shared_ptr<appkit::NSView> v = clicked.shared_from_this() ? std::static_pointer_cast<appkit::NSView>(
                                                                          clicked.shared_from_this())
                                                                    : nullptr;
    // Walks up container views: the first selectable one is toggled; a view directly inside a
    // state view selects that state instead; a non-live view or the top of the chain clears the
    // selection.
    while (true) {
      if (!v) return context->setSelectedView(nullptr);
      if (isSelectable(v)) return toggleSelectionForView(asLive(v));
      if (auto state = std::dynamic_pointer_cast<TPStateView>(v->superview()))
        return context->setSelectedStateViews({state});
      auto live = asLive(v);
      if (!live) return context->setSelectedView(nullptr);
      v = live->containerView();
    }
  });
}

void TPInteractionsCanvasController::toggleSelectionForView(const TDUIViewPtr& view) {
  auto context = context_.lock();
  if (!context || !view) return;
  // Without shift, a click replaces the selection unless the view is already in it, which changes
  // nothing; with shift, it adds or removes the view.
  bool shift = shiftHeld();
  if (!listContains(context->multipleSelectedViews(), view)) {
    if (shift)
      context->addSelectedView(view);
    else
      context->setSelectedView(view);
  } else if (shift) {
    context->removeSelectedView(view);
  }
}

void TPInteractionsCanvasController::uiViewDidDoubleClick(TDDraggableView& clicked) {
  tpProtect("-[TPInteractionsCanvasController uiViewDidDoubleClick:]", [&] {
    auto v = liveSelf(clicked);
    auto context = context_.lock();
    if (!v || !context) return;
    auto root = v->rootContainerView();
    auto post = [&] { ns::NotificationCenter::defaultCenter().post(kNotificationDoubleClickedView, v); };
    // A double-click on the root, or on a non-component view whose component is the root, is
    // posted as a notification.
    if (!v->isComponent() && v->containingComponent() == root) return post();
    if (v == root) return post();
    // Otherwise the outermost component below the root that is or contains the view is found, and
    // the delegate is asked to edit it by its path relative to the root model.
    auto c = v->isComponent() ? v : v->containingComponent();
    while (c && c->containingComponent() != root) c = c->containingComponent();
    auto rootLive = std::dynamic_pointer_cast<TDUIView>(root);
    if (!c || !rootLive) return;
    std::string path = rootLive->representedModel()->relativePathToModel(c->representedModel());
    // Without a model the delegate still gets the path, with a null component.
    auto component = context->model() ? context->model()->modelWithRelativePath(path) : nullptr;
    if (auto d = delegate_.lock()) d->canvasControllerDidSelectToEditComponent(*this, component, path);
  });
}

bool TPInteractionsCanvasController::gestureRecognizerShouldBegin(appkit::NSGestureRecognizer& recognizer) {
  return tpProtect("-[TPInteractionsCanvasController gestureRecognizerShouldBegin:]", [&]() -> bool {
    auto context = context_.lock();
    auto scroll = canvasScrollView();
    if (!context || !scroll) return false;
    auto outside = [&](const std::shared_ptr<appkit::NSView>& view) {
      // A missing view, or one that does not contain the click, counts as outside.
      return !view || !view->bounds().contains(recognizer.locationInView(view));
    };
    // While a component runs, a click begins only outside the document view; otherwise only when
    // something is selected and the click misses the states container, so clicks on content stay
    // with the views.
    if (context->isRunningComponent) return outside(scroll->documentView());
    bool somethingSelected = context->selectedView() || context->selectedStateView() || context->activeAnimation();
    return somethingSelected && outside(statesContainer_);
  });
}

void TPInteractionsCanvasController::canvasClicked() {
  tpProtect("-[TPInteractionsCanvasController canvasClicked:]", [&] {
    auto context = context_.lock();
    // An open action overlay takes canvas clicks itself.
    if (!context || context->componentActionOverlay.lock()) return;
    if (context->isRunningComponent) {
      // While a component runs, a click on the canvas shows the preview root's heat map instead of
      // clearing the selection.
      if (animationPreviewContainer_ && animationPreviewContainer_->rootView())
        animationPreviewContainer_->rootView()->showComponentHeatMap();
      return;
    }
    tpLogAction("Selected none");
    // Clears the selected view, the selected states and the active transition.
    context->setSelectedView(nullptr);
    context->setSelectedStateViews({});
    context->setActiveAnimation(nullptr, nullptr);
  });
}

// ---- the active transition follows the selection ----

void TPInteractionsCanvasController::keepActiveAnimation(const TDModelView::Transitions& candidates,
                                                         bool noneWhenEmpty) {
  auto context = context_.lock();
  if (!context) return;
  auto active = context->activeAnimation();
  // An active transition among the candidates stays; otherwise the first candidate becomes active,
  // and with no candidates it is cleared only when noneWhenEmpty is set.
  if (active && std::find(candidates.begin(), candidates.end(), active) != candidates.end()) return;
  if (!candidates.empty())
    context->setActiveAnimation(candidates.front(), context->model());
  else if (noneWhenEmpty)
    context->setActiveAnimation(nullptr, context->model());
}

namespace {
TDModelView::Transitions candidatesOf(const TDModelView& model, const TDModelViewStatePtr& state) {
  auto result = model.animationsToState(state);
  auto from = model.animationsFromState(state);
  // Transitions into the state come before those out of it, so keepActiveAnimation prefers them.
  result.insert(result.end(), from.begin(), from.end());
  return result;
}
}  // namespace

void TPInteractionsCanvasController::windowContextSelectedStateViewsUpdated(TDWindowContext& context) {
  tpProtect("-[TPInteractionsCanvasController windowContextSelectedStateViewsUpdated:]", [&] {
    auto selected = context.selectedStateViews();
    auto model = context.model();
    // Only a single selected state picks a transition.
    if (selected.size() != 1 || !model) return;
    auto candidates = candidatesOf(*model, selected.front()->state());
    // A state with no transitions falls back to the model's first transition, or none.
    if (candidates.empty()) {
      auto all = model->animations();
      context.setActiveAnimation(all.empty() ? nullptr : all.front(), model);
      return;
    }
    keepActiveAnimation(candidates, false);
  });
}

void TPInteractionsCanvasController::windowContextSelectedViewsUpdated(TDWindowContext& context) {
  tpProtect("-[TPInteractionsCanvasController windowContextSelectedViewsUpdated:]", [&] {
    auto stateView = context.selectedViewStateView();
    // The state view holding the selected view is preferred over the selected state view.
    if (!stateView) stateView = context.selectedStateView();
    auto model = context.model();
    if (!stateView || !model) return;
    auto candidates = candidatesOf(*model, stateView->state());
    // The backward-compatibility transition is never chosen here.
    std::erase(candidates, model->backwardCompatibilityAnimation());
    keepActiveAnimation(candidates, true);
  });
}

void TPInteractionsCanvasController::stateViewDidUpdateState(TPStateView& stateView) {
  tpProtect("-[TPInteractionsCanvasController stateViewDidUpdateState:]", [&] {
    auto context = context_.lock();
    auto model = context ? context->model() : nullptr;
    if (model && stateView.state()) {
      auto state = stateView.state();
      auto candidates = candidatesOf(*model, state);
      if (!candidates.empty()) {
        // The state's transitions are updated first; the active one stays if this state is its
        // origin or target, otherwise the first candidate takes over.
        model->updateAllAnimationsForState(state);
        auto active = context->activeAnimation();
        bool touches = active && state->name &&
                       (active->targetStateName == state->name || active->originStateName == state->name);
        if (!touches) context->setActiveAnimation(candidates.front(), model);
      }
    }
    // The delegate is asked to save whether or not a transition changed.
    if (auto d = delegate_.lock()) d->canvasControllerShouldSave(*this);
  });
}

void TPInteractionsCanvasController::nonStateModelDidUpdate(const rt::ObjectPtr&) {
  if (auto d = delegate_.lock()) d->canvasControllerShouldSave(*this);
}

// ---- hover ----

void TPInteractionsCanvasController::uiViewMouseDidBeginHovering(TDDraggableView&, const TDDraggableViewPtr& hovered,
                                                                 appkit::NSEvent& event) {
  handleHoverForView(hovered, event);
}

void TPInteractionsCanvasController::handleHoverForView(const TDDraggableViewPtr& view, const appkit::NSEvent& event) {
  tpProtect("-[TPInteractionsCanvasController handleHoverForView:event:]", [&] {
    auto context = context_.lock();
    auto indicator = selectionIndicatorController_;
    if (!context || !indicator) return;
    // While a canvas overlay is shown no hover is drawn, and any current one is cleared.
    if (context->canvasOverlay.lock()) return indicator->setHoverView(nullptr);
    // Null, dragged and already hovered views are ignored, so moving within a hovered view costs
    // nothing.
    if (!view || view == indicator->hoverView() || view->isDragging()) return;
    auto scroll = canvasScrollView();
    if (!scroll) return;
    // The window location is converted into the scroll view and must fall inside its bounds.
    gfx::Point at = scroll->convertPoint(event.locationInWindow(), nullptr);
    if (scroll->bounds().contains(at)) showHoverIfSelectable(view);
  });
}

void TPInteractionsCanvasController::showHoverIfSelectable(const std::shared_ptr<appkit::NSView>& start) {
  tpProtect("-[TPInteractionsCanvasController showHoverIfSelectable:]", [&] {
    auto d = selectionDelegate_.lock();
    auto indicator = selectionIndicatorController_;
    auto show = [&](const std::shared_ptr<appkit::NSView>& view) {
      if (indicator) {
        indicator->setHoverView(view);
        indicator->fillHover(false);
      }
      // Cursor rects are rebuilt for the newly hovered view.
      view->resetCursorRects();
      if (d) d->canvasControllerShowHoverSelectionIndicatorForView(*this, view);
    };
    // Same walk as uiViewDidClick: the first selectable view or the enclosing state view gets the
    // hover; a non-live view or the top of the chain hides it.
    for (auto v = start; true;) {
      if (!v) break;
      if (isSelectable(v)) return show(v);
      if (auto state = std::dynamic_pointer_cast<TPStateView>(v->superview())) return show(state);
      auto live = asLive(v);
      if (!live) break;
      v = live->containerView();
    }
    if (d) d->canvasControllerHideHoverSelectionIndicator(*this);
  });
}

void TPInteractionsCanvasController::uiViewMouseDidEndHovering(TDDraggableView& view) {
  auto indicator = selectionIndicatorController_;
  // An exit from a view other than the hovered one leaves the current hover in place.
  if (!indicator || indicator->hoverView().get() != &view) return;
  indicator->setHoverView(nullptr);
  if (auto d = selectionDelegate_.lock()) d->canvasControllerHideHoverSelectionIndicator(*this);
}

void TPInteractionsCanvasController::handleHoverNotification(const rt::ObjectPtr& object, bool show) {
  tpProtect("-[TPInteractionsCanvasController handleHoverIndicatorNotification:]", [&] {
    auto view = std::dynamic_pointer_cast<appkit::NSView>(object);
    auto context = context_.lock();
    auto indicator = selectionIndicatorController_;
    // Every editor window has its own list; only ours may move our hover.
    if (!view || !context || !indicator || !view->window() || view->window() != context->relatedWindow.lock()) return;
    if (show) {
      indicator->setHoverView(view);
      indicator->fillHover(false);
      view->resetCursorRects();
    } else if (indicator->hoverView() == view) {
      indicator->setHoverView(nullptr);
    }
  });
}

// ---- panning ----

void TPInteractionsCanvasController::handleSpaceDown() {
  // Repeated space-downs while the key is held are ignored.
  if (isSpaceKeyPressed_) return;
  // With the left button already down, panning starts at once; otherwise the open hand waits for
  // the next press.
  if ((appkit::NSEvent::pressedMouseButtons() & 1) && !isMovingCanvasMode_) return enterCanvasMoveMode();
  isSpaceKeyPressed_ = true;
  appkit::NSCursor::openHandCursor()->set();
}

void TPInteractionsCanvasController::handleLeftMouseDown(const appkit::NSEvent& event) {
  // Every left press records its window point as the pan anchor, even when no pan follows.
  startDraggingPoint_ = event.locationInWindow();
  if (isSpaceKeyPressed_ && !isMovingCanvasMode_) enterCanvasMoveMode();
}

void TPInteractionsCanvasController::enterCanvasMoveMode() {
  tpProtect("-[TPInteractionsCanvasController enterCanvasMoveMode]", [&] {
    auto scroll = canvasScrollView();
    if (!scroll) return;
    // The clip view's origin at the start is the base the drag offset is added to.
    startDraggingOrigin_ = scroll->contentView()->bounds().origin();
    // Cursor rects are disabled so views' cursors do not replace the closed hand during the pan.
    if (auto window = scroll->window()) window->disableCursorRects();
    appkit::NSCursor::closedHandCursor()->set();
    isSpaceKeyPressed_ = isMovingCanvasMode_ = true;
    // An earlier monitor is removed, so at most one pan monitor is installed.
    if (mouseMovedMonitor_) appkit::NSEventMonitor::removeMonitor(mouseMovedMonitor_);
    std::weak_ptr<TPInteractionsCanvasController> weak = self();
    mouseMovedMonitor_ = appkit::NSEventMonitor::addLocalMonitorForEventsMatchingMask(
        appkit::eventMaskFor(appkit::NSEventType::LeftMouseDragged),
        [weak](const std::shared_ptr<appkit::NSEvent>& event) -> std::shared_ptr<appkit::NSEvent> {
          auto self = weak.lock();
          auto scroll = self ? self->canvasScrollView() : nullptr;
          if (!scroll) return event;
          gfx::Point start = self->startDraggingPoint_;
          // A zero coordinate means no anchor, as exitCanvasMoveMode resets it to (0, 0); the
          // event then passes on unchanged.
          if (start.x == 0 || start.y == 0) return event;
          gfx::Point at = event->locationInWindow();
          double zoom = scroll->magnification();
          // The window drag is divided by the zoom to get document points, and the origin moves
          // against the pointer. Example: zoom 2, start x 300, pointer at 260 moves the origin 20
          // points right.
          scroll->contentView()->setBoundsOrigin({self->startDraggingOrigin_.x + (start.x - at.x) / zoom,
                                                  self->startDraggingOrigin_.y + (start.y - at.y) / zoom});
          // Returning null consumes the drag, so no view under the pointer sees it.
          return nullptr;
        });
  });
}

void TPInteractionsCanvasController::exitCanvasMoveMode() {
  // Clears the anchor and both flags and removes the monitor.
  startDraggingPoint_ = {0, 0};
  isSpaceKeyPressed_ = isMovingCanvasMode_ = false;
  if (mouseMovedMonitor_) appkit::NSEventMonitor::removeMonitor(mouseMovedMonitor_);
  mouseMovedMonitor_ = 0;
  auto scroll = canvasScrollView();
  auto window = scroll ? scroll->window() : nullptr;
  if (window) window->enableCursorRects();
  appkit::NSCursor::arrowCursor()->set();
  // Cursor rects are reset after the arrow is set, so views can show their own cursors again.
  if (window) window->resetCursorRects();
}

// ---- previews and runs ----

TDUIViewPtr TPInteractionsCanvasController::prepareViewForAnimationPreviewOnCanvas() {
  // Overlays stay hidden while the container prepares its preview view.
  if (selectionIndicatorController_) selectionIndicatorController_->hide();
  return statesContainer_ ? statesContainer_->prepareViewForAnimationPreview() : nullptr;
}

TDUIViewPtr TPInteractionsCanvasController::prepareViewForAnimationPreviewFullScreen() {
  return tpProtect("-[TPInteractionsCanvasController prepareViewForAnimationPreviewFullScreen]", [&]() -> TDUIViewPtr {
    auto context = context_.lock();
    auto model = context ? context->model() : nullptr;
    if (!model) return nullptr;
    if (selectionIndicatorController_) selectionIndicatorController_->hide();
    if (statesContainer_) statesContainer_->removeFromSuperview();
    // The preview plays on a copy of the model, in a new state view at the copy's default state.
    auto copy = model->copyAs<TDModelView>();
    animationPreviewContainer_ = TPStateView::stateViewForModel(copy, copy->defaultState(), self());
    auto root = animationPreviewContainer_->rootView();
    if (auto scroll = canvasScrollView()) {
      scroll->setDocumentView(root);
      // Zoom is off during the full-screen preview; updateCanvas turns it back on.
      scroll->allowsMagnification = false;
    }
    if (context->mode == 0) animationPreviewContainer_->setAnimationPreviewStyle();
    // Canvas clicks reach canvasClicked, which shows this preview root's heat map while a
    // component runs.
    addClickGestureToCanvas();
    if (auto actions = context->actions()) actions->zoomFitToScreenOr1(true);
    return root;
  });
}

void TPInteractionsCanvasController::updateCanvasOnAnimationEnded() {
  tpProtect("-[TPInteractionsCanvasController updateCanvasOnAnimationEnded]", [&] {
    auto root = animationPreviewContainer_ ? animationPreviewContainer_->rootView() : nullptr;
    // A full-screen root still in the tree is removed, the copy dropped and the canvas rebuilt
    // from the states container; otherwise the container hides its on-canvas preview.
    if (root && root->superview()) {
      root->removeFromSuperview();
      animationPreviewContainer_.reset();
      updateCanvas();
      if (auto context = context_.lock(); context && context->actions()) context->actions()->zoomFitToScreenOr1(true);
    } else if (statesContainer_) {
      statesContainer_->hideAnimationPreview();
    }
    // Overlays come back in either case.
    if (selectionIndicatorController_) selectionIndicatorController_->show();
  });
}

}  // namespace zelto
