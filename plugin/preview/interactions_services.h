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
#include "plugin/model/timeline.h"
#include "plugin/model/view.h"
#include "plugin/model/view_state.h"
#include "plugin/preview/ui_view.h"

namespace appkit {
class NSScrollView;
class NSWindow;
}  // namespace appkit

namespace zelto {

class TDWindowContext;
class TPStateView;
class TPComponentActionOverlayView;

// Every operation optional: a subscriber that is a runtime object gets
// those its class lists; any other subscriber gets them all.
class TDWindowContextSubscriber {
 public:
  virtual ~TDWindowContextSubscriber() = default;
  virtual void windowContextSelectedViewsUpdated(TDWindowContext& context) { (void)context; }
  virtual void windowContextSelectedStateViewsUpdated(TDWindowContext& context) { (void)context; }
  virtual void windowContextZoomUpdated(TDWindowContext& context) { (void)context; }
  virtual void windowContextActiveAnimationUpdated(TDWindowContext& context) { (void)context; }
  virtual void windowContextPlayingStateUpdated(TDWindowContext& context) { (void)context; }
  virtual void windowContextActionOverlayDismissed(TDWindowContext& context) { (void)context; }
};

// The editor's answer to "render this view's path sharper, at this size".
class TDWindowContextDelegate {
 public:
  virtual ~TDWindowContextDelegate() = default;
  virtual bool renderImageForViewPath(const std::string& path, gfx::Size size) = 0;
};

// What the live views ask of the editor's action hub (`TPInteractionsActions`,
// which lives with the editor above this library and is handed to the
// context by whoever creates both).
class TDComponentActionCommands {
 public:
  virtual ~TDComponentActionCommands() = default;
  virtual bool canAddComponentAction() = 0;
  virtual void addComponentAction() = 0;
};

// The canvas's document view that holds the state views.
class TPStatesContainer {
 public:
  virtual ~TPStatesContainer() = default;
  // In canvas order.
  virtual std::vector<std::shared_ptr<TPStateView>> stateViews() const = 0;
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
  void notifyActionOverlayDismissed();
  // Tells the subscribers every time, also when the value stays.
  void setIsPlayingAnimation(bool playing);
  // The first state view of the states container showing the selected
  // view's state; none without a selected view or a match.
  std::shared_ptr<TPStateView> selectedViewStateView() const;
  // A transition without an origin state counts as none; the same
  // transition again changes nothing (the owner is not compared).
  void setActiveAnimation(const TDModelActionScriptAnimationPtr& animation, const TDModelViewPtr& owner);
  const TDModelActionScriptAnimationPtr& activeAnimation() const { return activeAnimation_; }
  const TDModelViewPtr& activeAnimationOwner() const { return activeAnimationOwner_; }
  const TDModelViewPtr& model() const { return model_; }
  void setModel(const TDModelViewPtr& model) { model_ = model; }

  bool isApplyingUndo = false;
  bool isPlayingAnimation = false;
  bool isRunningComponent = false;
  bool isRecordingScreen = false;
  int mode = 0;
  std::weak_ptr<appkit::NSWindow> relatedWindow;
  std::weak_ptr<appkit::NSScrollView> canvasScrollView;
  std::weak_ptr<TPStatesContainer> statesContainer;
  // Set by the overlay itself while it is up.
  std::weak_ptr<appkit::NSView> canvasOverlay;
  // Set by whoever opened the overlay.
  std::weak_ptr<TPComponentActionOverlayView> componentActionOverlay;
  std::optional<std::string> assetsPath;
  std::weak_ptr<TDWindowContextDelegate> delegate;
  const std::shared_ptr<TDComponentActionCommands>& actions() const { return actions_; }
  void setActions(std::shared_ptr<TDComponentActionCommands> actions) { actions_ = std::move(actions); }

  // Held weakly; told on the main thread.
  void addSubscriber(const std::shared_ptr<TDWindowContextSubscriber>& subscriber);

 private:
  void notify(const char* selector, void (TDWindowContextSubscriber::*operation)(TDWindowContext&));
  std::vector<std::weak_ptr<TDUIView>> selectedViews_;
  std::vector<std::weak_ptr<TPStateView>> selectedStateViews_;
  double zoom_ = 1;
  std::shared_ptr<TDComponentActionCommands> actions_;
  TDModelViewPtr model_;
  TDModelActionScriptAnimationPtr activeAnimation_;
  TDModelViewPtr activeAnimationOwner_;
  std::vector<std::weak_ptr<TDWindowContextSubscriber>> subscribers_;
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
