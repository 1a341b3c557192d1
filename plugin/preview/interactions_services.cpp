#include "plugin/preview/interactions_services.h"

#include <algorithm>

#include "platform/appkit/layer.h"
#include "plugin/foundation/logging.h"

namespace zelto {

RT_DEFINE_CLASS(TPInteractionsActions, rt::Object, "canAddComponentAction", "addComponentAction")
RT_DEFINE_CLASS(TPInteractionsCanvasController, rt::Object, "pathToAssetsLibraryForView:",
                "pathToAssetWithName:type:", "availableAssetsForView:type:", "viewDidChangeSuperview:",
                "viewDidChangeHierarchy:", "ownerAppForView:", "shouldUseAnimatorForView:",
                "hierarchyChangeAllowedForView:", "view:didSelectAction:", "viewSelected:", "viewForModel:",
                "visibleRectUpdatedForView:", "view:wantsToAddModel:toView:", "view:requiresImageSize:existingImage:",
                "shouldRespondToInteractions:", "uiViewDidRightClick:")
RT_DEFINE_CLASS(TPStateView, appkit::NSView, "state", "rootView")

// ---- actions ----

bool TPInteractionsActions::canAddComponentAction() const {
  auto context = context_.lock();
  if (!context || context->mode != TDWindowContext::kComponentMode) return false;
  auto views = context->multipleSelectedViews();
  if (views.size() == 1) return views.front()->alphaValue() > 0;
  return views.empty() && context->selectedStateView() != nullptr;
}

void TPInteractionsActions::addComponentAction() {
  auto context = context_.lock();
  if (!context) return;
  if (auto view = context->selectedView())
    requests_.push_back(view);
  else if (auto state = context->selectedStateView())
    requests_.push_back(state);
}

// ---- canvas ----

std::optional<std::string> TPInteractionsCanvasController::pathToAssetsLibraryForView(TDUIView&) {
  auto context = context_.lock();
  return context ? context->assetsPath : std::nullopt;
}

const TDAssetsByName& TPInteractionsCanvasController::assetsOfType(TDAssetType type) {
  auto found = assets_.find(type);
  if (found != assets_.end()) return found->second;
  auto& index = assets_[type];
  auto context = context_.lock();
  if (context && context->assetsPath) TDAsset::availableAssetsInLibrary(*context->assetsPath, &index, type);
  return index;
}

void TPInteractionsCanvasController::reloadAssets() { assets_.clear(); }

std::optional<std::string> TPInteractionsCanvasController::pathToAssetWithName(const std::string& name,
                                                                                 TDAssetType type) {
  // The name only selects an entry of the index, so a name such as
  // "../x" can never reach a file outside the library.
  const auto& index = assetsOfType(type);
  auto asset = index.find(name);
  if (asset == index.end()) return std::nullopt;
  return asset->second->bestFilePathForScale(mainScreenBackingScale);
}

std::vector<TDAssetPtr> TPInteractionsCanvasController::availableAssetsForView(TDUIView&, TDAssetType) { return {}; }

bool TPInteractionsCanvasController::shouldUseAnimatorForView(TDUIView&) {
  auto context = context_.lock();
  return context && context->isPlayingAnimation();
}

bool TPInteractionsCanvasController::shouldRespondToInteractions(TDUIView&) {
  auto context = context_.lock();
  return context && context->isRunningComponent;
}

TDUIViewPtr TPInteractionsCanvasController::viewForModel(const TDModelViewPtr& model) {
  return TDUIBuilder::viewForModel(model, std::static_pointer_cast<TPInteractionsCanvasController>(shared_from_this()));
}

bool TPInteractionsCanvasController::viewRequiresImageSize(TDUIView& view, gfx::Size size,
                                                           const std::string& existingImage) {
  auto context = context_.lock();
  auto delegate = context ? context->delegate.lock() : nullptr;
  if (!delegate || !delegate->windowContextRequiresImageSize(*context, size, view.path(), existingImage)) return false;
  reloadAssets();
  return true;
}

// ---- state view ----

std::shared_ptr<TPStateView> TPStateView::make(const TDModelViewPtr& model, const TDModelViewStatePtr& state,
                                               const std::shared_ptr<TDUIViewDelegate>& canvas) {
  auto view = std::make_shared<TPStateView>();
  view->state_ = state;
  view->model_ = model ? model->copyAs<TDModelView>() : nullptr;
  if (!view->model_) return view;
  if (state)
    view->model_->applyModelState(state);
  else
    view->model_->selectableNotEditable = true;
  view->rootView_ = TDUIBuilder::viewForModel(view->model_, canvas);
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
    setFrameSize(rootView_->unrotatedFrame().size());
  });
}

}  // namespace zelto
