/*
 * Implements the services behind the interactions canvas: the component-action check and request
 * queue, the window context's selection, active-animation and subscriber bookkeeping, the canvas
 * controller's answers to live views, and the view that shows one state of a model. Selections are
 * stored as weak references and read back through `alive`, so released views simply drop out.
 * Every setter on the context ends in `notify`, which calls the matching subscriber method on a
 * snapshot of live subscribers. The controller loads the asset index for a type on first request
 * and keeps it until `reloadAssets`. State views build their tree from a copy of the model, with
 * the controller given as the delegate.
 */
#include "plugin/preview/interactions_services.h"

#include <algorithm>

#include "platform/appkit/layer.h"
#include "platform/appkit/scroll_view.h"
#include "plugin/foundation/logging.h"
#include "plugin/model/timeline.h"

namespace zelto {

RT_DEFINE_CLASS(TPInteractionsActions, rt::Object, "canAddComponentAction", "addComponentAction")
RT_DEFINE_CLASS(TDWindowContext, rt::Object, "selectedView", "multipleSelectedViews", "selectedStateViews",
                "selectedStateView", "isApplyingUndo", "actions", "addSubscriber:", "removeSubscriber:", "setActiveAnimation:owner:",
                "clearSelection", "clearUndoActions", "defaultStateName")
RT_DEFINE_CLASS(TPInteractionsCanvasController, rt::Object, "pathToAssetsLibraryForView:",
                "pathToAssetWithName:type:", "availableAssetsForView:type:", "viewDidChangeSuperview:",
                "viewDidChangeHierarchy:", "ownerAppForView:", "shouldUseAnimatorForView:",
                "hierarchyChangeAllowedForView:", "view:didSelectAction:", "viewSelected:", "viewForModel:",
                "visibleRectUpdatedForView:", "view:wantsToAddModel:toView:", "view:requiresImageSize:existingImage:",
                "shouldRespondToInteractions:", "uiViewDidRightClick:")
RT_DEFINE_CLASS(TPStateView, appkit::NSView, "state", "rootView")

namespace {
// Returns strong references to the entries that are still alive, in list order, without pruning
// the list itself; for example, [a, expired, b] gives [a, b].
template <class T>
std::vector<std::shared_ptr<T>> alive(const std::vector<std::weak_ptr<T>>& list) {
  std::vector<std::shared_ptr<T>> result;
  for (const auto& w : list)
    if (auto s = w.lock()) result.push_back(s);
  return result;
}
}  // namespace

// ---- actions ----

bool TPInteractionsActions::canAddComponentAction() const {
  // Allowed only in component mode. A single selected view must be visible (alpha above 0); with
  // no views selected, a selected state view is enough; two or more views always give false.
  auto context = context_.lock();
  if (!context || context->mode != TDWindowContext::kComponentMode) return false;
  auto views = context->multipleSelectedViews();
  if (views.size() == 1) return views.front()->alphaValue() > 0;
  return views.empty() && context->selectedStateView() != nullptr;
}

void TPInteractionsActions::addComponentAction() {
  // Prefers the selected view over the selected state view and queues at most one request; nothing
  // is queued when neither is set.
  auto context = context_.lock();
  if (!context) return;
  if (auto view = context->selectedView())
    requests_.push_back(view);
  else if (auto state = context->selectedStateView())
    requests_.push_back(state);
}

// ---- context ----

std::shared_ptr<TDWindowContext> TDWindowContext::make() {
  auto context = std::make_shared<TDWindowContext>();
  // The actions object is created only after the context's shared_ptr exists, so it can be handed
  // that context.
  context->actions_ = std::make_shared<TPInteractionsActions>(context);
  return context;
}

TDUIViewPtr TDWindowContext::selectedView() const {
  // The last entry in the list counts as the selected view, while `selectedStateView` uses the
  // first entry.
  auto views = multipleSelectedViews();
  return views.empty() ? nullptr : views.back();
}

std::vector<TDUIViewPtr> TDWindowContext::multipleSelectedViews() const { return alive(selectedViews_); }

void TDWindowContext::setSelectedViews(const std::vector<TDUIViewPtr>& views) {
  // Only weak references are kept, so a view released elsewhere disappears from later reads
  // without any notification. Subscribers are notified even if the list is unchanged.
  selectedViews_.assign(views.begin(), views.end());
  notify("windowContextSelectedViewsUpdated:", &TDWindowContextSubscriber::windowContextSelectedViewsUpdated);
}

std::vector<std::shared_ptr<TPStateView>> TDWindowContext::selectedStateViews() const {
  return alive(selectedStateViews_);
}

std::shared_ptr<TPStateView> TDWindowContext::selectedStateView() const {
  auto views = selectedStateViews();
  return views.empty() ? nullptr : views.front();
}

void TDWindowContext::setSelectedStateViews(const std::vector<std::shared_ptr<TPStateView>>& views) {
  selectedStateViews_.assign(views.begin(), views.end());
  notify("windowContextSelectedStateViewsUpdated:",
         &TDWindowContextSubscriber::windowContextSelectedStateViewsUpdated);
}

void TDWindowContext::setZoom(double zoom) {
  zoom_ = zoom;
  notify("windowContextZoomUpdated:", &TDWindowContextSubscriber::windowContextZoomUpdated);
}

void TDWindowContext::actionOverlayDismissed() {
  notify("windowContextActionOverlayDismissed:", &TDWindowContextSubscriber::windowContextActionOverlayDismissed);
}

void TDWindowContext::setActiveAnimation(const TDModelActionScriptAnimationPtr& animation,
                                         const TDModelViewPtr& owner) {
  // An animation without a non-empty origin state name is stored as none. The owner is updated on
  // every call, but subscribers hear only when the stored pointer itself changes.
  auto stored = animation && animation->originStateName && !animation->originStateName->empty() ? animation : nullptr;
  activeAnimationOwner_ = owner;
  if (stored == activeAnimation_) return;
  activeAnimation_ = stored;
  notify("windowContextActiveAnimationUpdated:", &TDWindowContextSubscriber::windowContextActiveAnimationUpdated);
}

void TDWindowContext::clearSelection() {
  setSelectedViews({});
  // In component mode, or without a model, the active animation is simply cleared.
  if (mode == kComponentMode || !model) {
    setActiveAnimation(nullptr, nullptr);
    return;
  }
  auto animations = model->animations();
  // Keeps the model's own instance of the animation equal to the active one, otherwise falls back
  // to the first. With animations [A, B] and an active animation equal to B, B stays; with none
  // active, A is chosen; with an empty list, animation and owner both become none.
  TDModelActionScriptAnimationPtr active = animations.empty() ? nullptr : animations.front();
  for (const auto& a : animations)
    if (activeAnimation_ && a->isEqual(*activeAnimation_)) active = a;
  setActiveAnimation(active, active ? model : nullptr);
}

void TDWindowContext::removeSubscriber(const TDWindowContextSubscriber* subscriber) {
  // Matches by raw address, so the caller does not need to hold a shared_ptr to itself.
  std::erase_if(subscribers_, [&](const auto& w) { return w.lock().get() == subscriber; });
}

void TDWindowContext::addSubscriber(const std::shared_ptr<TDWindowContextSubscriber>& subscriber) {
  // Null is ignored, expired entries are pruned, and a subscriber already present is not added
  // twice; notification order follows insertion order.
  if (!subscriber) return;
  std::erase_if(subscribers_, [](const auto& w) { return w.expired(); });
  for (const auto& w : subscribers_)
    if (w.lock() == subscriber) return;
  subscribers_.push_back(subscriber);
}

void TDWindowContext::notify(const char* selector, void (TDWindowContextSubscriber::*operation)(TDWindowContext&)) {
  // Iterates over a copy, so subscribers added or removed during a callback do not change the
  // current round.
  for (const auto& subscriber : alive(subscribers_)) {
    auto* object = dynamic_cast<rt::Object*>(subscriber.get());
    // Subscribers that are not rt::Object are always called; rt::Objects are called only if they
    // answer the selector.
    if (object && !object->respondsToSelector(selector)) continue;
    ((*subscriber).*operation)(*this);
  }
}

// ---- canvas ----

std::optional<std::string> TPInteractionsCanvasController::pathToAssetsLibraryForView(TDUIView&) {
  // Without a context there is no library path.
  auto context = context_.lock();
  return context ? context->assetsPath : std::nullopt;
}

const TDAssetsByName& TPInteractionsCanvasController::assetsOfType(TDAssetType type) {
  // The entry is inserted before loading, so a missing context or assets path caches an empty
  // index for that type until `reloadAssets`.
  auto found = assets_.find(type);
  if (found != assets_.end()) return found->second;
  auto& index = assets_[type];
  auto context = context_.lock();
  if (context && context->assetsPath) TDAsset::availableAssetsInLibrary(*context->assetsPath, &index, type);
  return index;
}

// Clearing the cache makes the next look-up of each type read the library again.
void TPInteractionsCanvasController::reloadAssets() { assets_.clear(); }

std::shared_ptr<appkit::NSView> TPInteractionsCanvasController::prepareViewForAnimationPreviewComponentsMode() {
  // All three preview preparers return the document view of the context's scroll view, or none if
  // either is gone.
  auto context = context_.lock();
  auto scroll = context ? context->canvasScrollView.lock() : nullptr;
  return scroll ? scroll->documentView() : nullptr;
}

std::shared_ptr<appkit::NSView> TPInteractionsCanvasController::prepareViewForAnimationPreviewOnCanvas() {
  return prepareViewForAnimationPreviewComponentsMode();
}

std::shared_ptr<appkit::NSView> TPInteractionsCanvasController::prepareViewForAnimationPreviewFullScreen() {
  return prepareViewForAnimationPreviewComponentsMode();
}

std::optional<std::string> TPInteractionsCanvasController::pathToAssetWithName(const std::string& name,
                                                                                 TDAssetType type) {
  // The name only selects an entry of the index, so a name such as
  // "../x" can never reach a file outside the library.
  const auto& index = assetsOfType(type);
  auto asset = index.find(name);
  if (asset == index.end()) return std::nullopt;
  // Chooses the file for `mainScreenBackingScale`, which defaults to 2.
  return asset->second->bestFilePathForScale(mainScreenBackingScale);
}

// Always answers with an empty list.
std::vector<TDAssetPtr> TPInteractionsCanvasController::availableAssetsForView(TDUIView&, TDAssetType) { return {}; }

bool TPInteractionsCanvasController::shouldUseAnimatorForView(TDUIView&) {
  auto context = context_.lock();
  // Views animate only while the context plays an animation and respond only while it runs a
  // component; without a context, both answers are false.
  return context && context->isPlayingAnimation;
}

bool TPInteractionsCanvasController::shouldRespondToInteractions(TDUIView&) {
  auto context = context_.lock();
  return context && context->isRunningComponent;
}

TDUIViewPtr TPInteractionsCanvasController::viewForModel(const TDModelViewPtr& model) {
  // Views built here get this controller as their delegate, so its answers apply to the whole new
  // tree.
  return TDUIBuilder::viewForModel(model, std::static_pointer_cast<TPInteractionsCanvasController>(shared_from_this()));
}

bool TPInteractionsCanvasController::viewRequiresImageSize(TDUIView& view, gfx::Size size,
                                                           const std::string& existingImage) {
  auto context = context_.lock();
  auto delegate = context ? context->delegate.lock() : nullptr;
  const auto& model = view.representedModel();
  // The context's delegate is asked to supply an image of `size` for the model's view path. On
  // success the asset cache is cleared so the new image is found; with no delegate or model, or if
  // the delegate declines, nothing changes.
  if (!delegate || !model || !delegate->windowContext(*context, size, model->viewPath(), existingImage)) return false;
  reloadAssets();
  return true;
}

// ---- state view ----

std::shared_ptr<TPStateView> TPStateView::make(const TDModelViewPtr& model, const TDModelViewStatePtr& state,
                                               const std::shared_ptr<TDUIViewDelegate>& canvas) {
  auto view = std::make_shared<TPStateView>();
  view->state_ = state;
  // The model is copied so that applying the state does not alter the shared model; with no model
  // the view is returned empty, and `update` then does nothing.
  view->model_ = model ? model->copyAs<TDModelView>() : nullptr;
  if (!view->model_) return view;
  if (state)
    view->model_->applyModelState(state);
  else
    view->model_->selectableNotEditable = true;
  view->rootView_ = TDUIBuilder::viewForModel(view->model_, canvas);
  // The root is fixed in place and unresizable, tracks the mouse, and masks to its bounds.
  view->rootView_->setDraggable(false);
  view->rootView_->resizable = false;
  view->rootView_->setShouldTrackMouse(true);
  view->rootView_->layer()->masksToBounds = true;
  view->addSubview(view->rootView_);
  view->update();
  return view;
}

void TPStateView::update() {
  tpProtect("-[TPStateView update]", [&] {
    if (!rootView_) return;
    rootView_->updateFromModelRecursive();
    rootView_->setFrameOrigin({0, 0});
    // The state view is sized to the root's unrotated frame, with the root placed at the origin.
    setFrameSize(rootView_->unrotatedFrame().size());
  });
}

}  // namespace zelto
