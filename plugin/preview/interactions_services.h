#pragma once
// The least of the interactions editor that the live views stand on
// besides the editing context (window_context.h): the action hub, the
// canvas that owns the trees as their delegate, and the state view that
// hosts one state's tree. The editor itself builds on these.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugin/model/assets_library.h"
#include "plugin/model/view.h"
#include "plugin/model/view_state.h"
#include "plugin/preview/ui_view.h"
#include "plugin/preview/window_context.h"

namespace zelto {

class TPStateView;

// The action hub: only the component-action overlay is needed here.
class TPInteractionsActions : public rt::Object {
  RT_CLASS(TPInteractionsActions)
 public:
  explicit TPInteractionsActions(const std::shared_ptr<TDWindowContext>& context) : context_(context) {}
  // In component mode, with exactly one visible live view selected, or
  // none and a state view selected.
  bool canAddComponentAction() const;
  // Opens the overlay for the selected live view, else the selected state
  // view; the overlay is the editor's, so here the request is recorded.
  void addComponentAction();
  const std::vector<rt::ObjectPtr>& componentActionRequests() const { return requests_; }

 private:
  std::weak_ptr<TDWindowContext> context_;
  std::vector<rt::ObjectPtr> requests_;
};

// The canvas as the delegate of its trees.
class TPInteractionsCanvasController : public rt::Object, public TDUIViewDelegate {
  RT_CLASS(TPInteractionsCanvasController)
 public:
  explicit TPInteractionsCanvasController(const std::shared_ptr<TDWindowContext>& context) : context_(context) {}
  // The stand-in has no screens: the scale the asset look-ups ask for.
  int mainScreenBackingScale = 2;

  std::optional<std::string> pathToAssetsLibraryForView(TDUIView& view) override;
  // Only names present in the assets library's index are found.
  std::optional<std::string> pathToAssetWithName(const std::string& name, TDAssetType type) override;
  std::vector<TDAssetPtr> availableAssetsForView(TDUIView& view, TDAssetType type) override;
  void viewDidChangeSuperview(TDUIView&) override {}
  void viewDidChangeHierarchy(TDUIView&) override {}
  std::shared_ptr<TDModelApp> ownerAppForView(TDUIView&) override { return nullptr; }
  bool shouldUseAnimatorForView(TDUIView& view) override;
  bool hierarchyChangeAllowedForView(TDUIView&) override { return false; }
  void viewDidSelectAction(TDUIView&, const TDModelActionPtr&) override {}
  void viewSelected(TDUIView&) override {}
  TDUIViewPtr viewForModel(const TDModelViewPtr& model) override;
  void visibleRectUpdatedForView(TDUIView&) override {}
  void viewWantsToAddModel(TDUIView&, const TDModelViewPtr&, TDUIView&) override {}
  bool viewRequiresImageSize(TDUIView& view, gfx::Size size, const std::string& existingImage) override;
  bool shouldRespondToInteractions(TDUIView& view) override;
  void uiViewDidRightClick(TDDraggableView&) override {}

  // Reads the assets library again.
  void reloadAssets();

 private:
  const TDAssetsByName& assetsOfType(TDAssetType type);
  std::weak_ptr<TDWindowContext> context_;
  std::map<TDAssetType, TDAssetsByName> assets_;
};

// Hosts the tree of one state of a component.
class TPStateView : public appkit::NSView {
  RT_CLASS(TPStateView)
 public:
  // Shows a copy of `model` with `state` applied (none: the model as it is,
  // marked selectable but not editable).
  static std::shared_ptr<TPStateView> make(const TDModelViewPtr& model, const TDModelViewStatePtr& state,
                                           const std::shared_ptr<TDUIViewDelegate>& canvas);
  const TDModelViewStatePtr& state() const { return state_; }
  const TDUIViewPtr& rootView() const { return rootView_; }
  const TDModelViewPtr& model() const { return model_; }
  // Updates the tree, keeps the root at the origin and takes its size.
  void update();

 private:
  TDModelViewStatePtr state_;
  TDModelViewPtr model_;
  TDUIViewPtr rootView_;
};

}  // namespace zelto
