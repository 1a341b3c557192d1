#pragma once
// The least of the interactions editor that the live views stand on: the
// editing context (selection, flags, weak subscribers, the action hub), the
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

namespace appkit {
class NSScrollView;
class NSViewController;
class NSWindow;
}  // namespace appkit
namespace sketch {
class MSDocument;
}

namespace zelto {

class TDWindowContext;
class TPScriptAnimationVC;
class TPStateView;

// Every operation optional: a subscriber that is a runtime object gets
// those its class lists; any other subscriber gets them all.
class TDWindowContextSubscriber {
 public:
  virtual ~TDWindowContextSubscriber() = default;
  virtual void windowContextSelectedViewsUpdated(TDWindowContext& context) { (void)context; }
  virtual void windowContextActiveAnimationUpdated(TDWindowContext& context) { (void)context; }
  virtual void windowContextSelectedStateViewsUpdated(TDWindowContext& context) { (void)context; }
  virtual void windowContextZoomUpdated(TDWindowContext& context) { (void)context; }
  virtual void windowContextActionOverlayDismissed(TDWindowContext& context) { (void)context; }
};

// The editor controller.
class TDWindowContextDelegate {
 public:
  virtual ~TDWindowContextDelegate() = default;
  // YES when a sharper image file now backs the view at `path` (a model
  // path) shown at `size`; `existingImage` is the file shown now.
  virtual bool windowContext(TDWindowContext& context, gfx::Size size, const std::string& path,
                             const std::string& existingImage) = 0;
  // Stays the same each time the component is opened; never empty.
  virtual std::string windowContextAppUniqueID(TDWindowContext& context) = 0;
};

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

class TDWindowContext : public rt::Object {
  RT_CLASS(TDWindowContext)
 public:
  static constexpr int kComponentMode = 1;
  static std::shared_ptr<TDWindowContext> make();

  // The last of the selected live views, or none.
  TDUIViewPtr selectedView() const;
  std::vector<TDUIViewPtr> multipleSelectedViews() const;
  void setSelectedViews(const std::vector<TDUIViewPtr>& views);
  std::vector<std::shared_ptr<TPStateView>> selectedStateViews() const;
  std::shared_ptr<TPStateView> selectedStateView() const;
  void setSelectedStateViews(const std::vector<std::shared_ptr<TPStateView>>& views);
  double zoom() const { return zoom_; }
  void setZoom(double zoom);
  void actionOverlayDismissed();

  bool isApplyingUndo = false;
  bool isPlayingAnimation = false;
  bool isRunningComponent = false;
  int mode = 0;
  std::optional<std::string> assetsPath;
  std::weak_ptr<TDWindowContextDelegate> delegate;
  const std::shared_ptr<TPInteractionsActions>& actions() const { return actions_; }
  void setActions(const std::shared_ptr<TPInteractionsActions>& actions) { actions_ = actions; }

  TDModelViewPtr model;
  rt::ObjectPtr contextObject;  // the host layer the component was loaded from
  std::weak_ptr<appkit::NSViewController> mainVC;
  std::weak_ptr<sketch::MSDocument> document;
  std::weak_ptr<appkit::NSScrollView> canvasScrollView;
  std::weak_ptr<appkit::NSWindow> relatedWindow;
  std::weak_ptr<TPScriptAnimationVC> animationVC;
  // The base name of new states.
  std::string defaultStateName() const { return mode == 0 ? "keyframe" : "state"; }

  const TDModelActionScriptAnimationPtr& activeAnimation() const { return activeAnimation_; }
  const TDModelViewPtr& activeAnimationOwner() const { return activeAnimationOwner_; }
  // A transition without an origin state counts as none.
  void setActiveAnimation(const TDModelActionScriptAnimationPtr& animation, const TDModelViewPtr& owner);
  void clearSelection();
  // Drops the context's undo steps.
  void clearUndoActions() {}

  // Held weakly; told on the main thread.
  void addSubscriber(const std::shared_ptr<TDWindowContextSubscriber>& subscriber);
  void removeSubscriber(const TDWindowContextSubscriber* subscriber);

 private:
  void notify(const char* selector, void (TDWindowContextSubscriber::*operation)(TDWindowContext&));
  std::vector<std::weak_ptr<TDUIView>> selectedViews_;
  std::vector<std::weak_ptr<TPStateView>> selectedStateViews_;
  double zoom_ = 1;
  std::shared_ptr<TPInteractionsActions> actions_;
  TDModelActionScriptAnimationPtr activeAnimation_;
  TDModelViewPtr activeAnimationOwner_;
  std::vector<std::weak_ptr<TDWindowContextSubscriber>> subscribers_;
};

// The canvas as the delegate of its trees.
class TPInteractionsCanvasController : public rt::Object, public TDUIViewDelegate {
  RT_CLASS(TPInteractionsCanvasController)
 public:
  explicit TPInteractionsCanvasController(const std::shared_ptr<TDWindowContext>& context) : context_(context) {}
  void setContext(const std::shared_ptr<TDWindowContext>& context) { context_ = context; }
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

  // Previews and runs play in the canvas's document view.
  std::shared_ptr<appkit::NSView> prepareViewForAnimationPreviewComponentsMode();
  std::shared_ptr<appkit::NSView> prepareViewForAnimationPreviewOnCanvas();
  std::shared_ptr<appkit::NSView> prepareViewForAnimationPreviewFullScreen();
  void updateCanvasOnAnimationEnded() {}
  // Space held (or a press while it is): the canvas pans instead of selecting.
  void handleSpaceDown() { isInCanvasMoveMode = true; }
  void handleLeftMouseDown(const std::shared_ptr<appkit::NSEvent>& event) { (void)event; }
  void exitCanvasMoveMode() { isInCanvasMoveMode = false; }
  bool isInCanvasMoveMode = false;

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
