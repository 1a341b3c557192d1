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

#include "plugin/model/action.h"
#include "plugin/model/assets_library.h"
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
class TPStatesContainer;

// Every operation optional: a subscriber that is a runtime object gets
// those its class lists; any other subscriber gets them all.
class TDWindowContextSubscriber {
 public:
  virtual ~TDWindowContextSubscriber() = default;
  virtual void windowContextSelectedViewsUpdated(TDWindowContext& context) { (void)context; }
  virtual void windowContextSelectedStateViewsUpdated(TDWindowContext& context) { (void)context; }
  virtual void windowContextActionUpdated(TDWindowContext& context) { (void)context; }
  virtual void windowContextActiveAnimationUpdated(TDWindowContext& context) { (void)context; }
  virtual void windowContextStateContainerUpdated(TDWindowContext& context) { (void)context; }
  virtual void windowContextDidUndo(TDWindowContext& context) { (void)context; }
  virtual void windowContextZoomUpdated(TDWindowContext& context) { (void)context; }
  virtual void windowContextActionOverlayDismissed(TDWindowContext& context) { (void)context; }
};

// The editor's answer to "render this view's path sharper, at this size".
class TDWindowContextDelegate {
 public:
  virtual ~TDWindowContextDelegate() = default;
  virtual bool renderImageForViewPath(const std::string& path, gfx::Size size) = 0;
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

  // Zoom of the context's canvas (interactions_zoom.cpp). Setting it
  // applies no bounds of its own: the scroll view's limits decide.
  float zoom() const;
  void setZoom(float zoom, bool animated);
  void zoomIn();
  void zoomOut();
  void zoomOriginalSize(bool animated);
  // Every state in view, never above 1; while recording the screen, a
  // power of one half so that recorded pixels stay whole.
  void zoomFitToScreenOr1(bool animated);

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

  const TDModelViewPtr& model() const { return model_; }
  void setModel(const TDModelViewPtr& model) { model_ = model; }
  // The primary selected view; a state's root view (or none) selects its
  // state view instead.
  void setSelectedView(const TDUIViewPtr& view);
  void selectStateOf(const TDUIViewPtr& view);
  void addSelectedView(const TDUIViewPtr& view);
  void removeSelectedView(const TDUIViewPtr& view);
  // The state view showing the selected view's tree, or none.
  std::shared_ptr<TPStateView> selectedViewStateView() const;
  const TDModelActionPtr& selectedAction() const { return selectedAction_; }
  void setSelectedAction(const TDModelActionPtr& action);
  const TDModelActionScriptAnimationPtr& activeAnimation() const { return activeAnimation_; }
  const TDModelViewPtr& activeAnimationOwner() const { return activeAnimationOwner_; }
  // A transition without an origin state counts as none; compared by identity.
  void setActiveAnimation(TDModelActionScriptAnimationPtr animation, const TDModelViewPtr& owner);
  // The base name of new states.
  std::string defaultStateName() const { return mode == 0 ? "keyframe" : "state"; }
  void notifyStatesContainerUpdated();
  void notifyZoomUpdated();

  bool isApplyingUndo = false;
  bool isPlayingAnimation = false;
  bool isRunningComponent = false;
  bool isRecordingScreen = false;
  bool lastSelectionWasAnimation = false;
  int mode = 0;
  std::weak_ptr<TPStatesContainer> statesContainer;
  std::weak_ptr<appkit::NSScrollView> canvasScrollView;
  std::weak_ptr<appkit::NSWindow> relatedWindow;
  std::weak_ptr<appkit::NSView> canvasOverlay;
  std::weak_ptr<appkit::NSView> componentActionOverlay;
  std::weak_ptr<TDUIViewDelegate> uiViewDelegate;
  std::optional<std::string> assetsPath;
  std::weak_ptr<TDWindowContextDelegate> delegate;
  const std::shared_ptr<TPInteractionsActions>& actions() const { return actions_; }

  // Held weakly; told on the main thread.
  void addSubscriber(const std::shared_ptr<TDWindowContextSubscriber>& subscriber);

 private:
  void notify(const char* selector, void (TDWindowContextSubscriber::*operation)(TDWindowContext&));
  std::vector<std::weak_ptr<TDUIView>> selectedViews_;
  std::vector<std::weak_ptr<TPStateView>> selectedStateViews_;
  TDModelViewPtr model_;
  TDModelActionPtr selectedAction_;
  TDModelActionScriptAnimationPtr activeAnimation_;
  TDModelViewPtr activeAnimationOwner_;
  double zoom_ = 1;
  std::shared_ptr<TPInteractionsActions> actions_;
  std::vector<std::weak_ptr<TDWindowContextSubscriber>> subscribers_;
};

}  // namespace zelto

// The canvas and the state views stand on the context.
#include "plugin/preview/interactions_canvas_controller.h"  // IWYU pragma: export
