#pragma once
// TPInteractionsCanvasController: the canvas in the middle of the editor.
// It owns no model data: mouse actions on the canvas become selection
// changes on the editing context, the active transition follows what is
// selected, Space pans, previews and runs borrow the scroll view and give
// it back, and every live view on the canvas asks it for assets and for
// whether to animate or respond.
//
// The scroll view, the delegates and the context are held weakly; the
// states container, the selection indicators and a preview are owned.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/event_monitor.h"
#include "platform/appkit/gesture_recognizer.h"
#include "platform/appkit/key_value_observing.h"
#include "plugin/model/assets_library.h"
#include "plugin/preview/window_context.h"
#include "plugin/preview/state_view.h"

namespace appkit {
class NSScrollView;
}

namespace zelto {

class TDSelectionIndicatorController;
class TPInteractionsCanvasController;
class TPStatesContainer;

// Object: a live view or a state view of the states list's rows.
inline constexpr const char* kNotificationShowHoverIndicator = "kNotificationShowHoverIndicator";
inline constexpr const char* kNotificationHideHoverIndicator = "kNotificationHideHoverIndicator";
// Object: the double-clicked live view; the list reveals its row.
inline constexpr const char* kNotificationDoubleClickedView = "kNotificationDoubleClickedView";

// The editor controller.
class TPInteractionsCanvasControllerDelegate {
 public:
  virtual ~TPInteractionsCanvasControllerDelegate() = default;
  virtual void canvasControllerShouldSave(TPInteractionsCanvasController& controller) = 0;
  // `component` may be none; the delegate then does nothing.
  virtual void canvasControllerDidSelectToEditComponent(TPInteractionsCanvasController& controller,
                                                        const TDModelViewPtr& component, const std::string& path) = 0;
};

// The states list: what may be selected, and its hover rows.
class TPInteractionsCanvasSelectionDelegate {
 public:
  virtual ~TPInteractionsCanvasSelectionDelegate() = default;
  virtual bool canvasControllerShouldAllowSelectionOf(TPInteractionsCanvasController& controller,
                                                      const std::shared_ptr<appkit::NSView>& view) = 0;
  virtual void canvasControllerShowHoverSelectionIndicatorForView(TPInteractionsCanvasController& controller,
                                                                  const std::shared_ptr<appkit::NSView>& view) = 0;
  virtual void canvasControllerHideHoverSelectionIndicator(TPInteractionsCanvasController& controller) = 0;
};

class TPInteractionsCanvasController : public rt::Object,
                                       public TPStatesContainerDelegate,
                                       public appkit::NSGestureRecognizerDelegate,
                                       public TDWindowContextSubscriber {
  RT_CLASS(TPInteractionsCanvasController)
 public:
  TPInteractionsCanvasController() = default;
  // Answers the trees of `context` without attaching to it (recorders and
  // previews outside the editor).
  explicit TPInteractionsCanvasController(const std::shared_ptr<TDWindowContext>& context) : context_(context) {}
  ~TPInteractionsCanvasController() override;
  // The stand-in has no screens: the scale the asset look-ups ask for.
  int mainScreenBackingScale = 2;

  // ---- set-up ----
  void setCanvasScrollView(const std::shared_ptr<appkit::NSScrollView>& scrollView);
  std::shared_ptr<appkit::NSScrollView> canvasScrollView() const { return canvasScrollView_.lock(); }
  void setDelegate(const std::shared_ptr<TPInteractionsCanvasControllerDelegate>& d) { delegate_ = d; }
  void setSelectionDelegate(const std::shared_ptr<TPInteractionsCanvasSelectionDelegate>& d) { selectionDelegate_ = d; }
  void setContext(const std::shared_ptr<TDWindowContext>& context);
  std::shared_ptr<TDWindowContext> context() const { return context_.lock(); }
  const std::shared_ptr<TPStatesContainer>& statesContainer() const { return statesContainer_; }
  const std::shared_ptr<TDSelectionIndicatorController>& selectionIndicatorController() const {
    return selectionIndicatorController_;
  }
  const std::shared_ptr<TPStateView>& animationPreviewContainer() const { return animationPreviewContainer_; }

  void update();
  void updateFromModel();
  void updateAssets();
  void updateCanvas();
  void handleZoomUpdate();
  // Kept for the trees' own asset look-ups: reads the library again.
  void reloadAssets() { updateAssets(); }

  // ---- previews and runs ----
  TDUIViewPtr prepareViewForAnimationPreviewOnCanvas();
  TDUIViewPtr prepareViewForAnimationPreviewFullScreen();
  TDUIViewPtr prepareViewForAnimationPreviewComponentsMode() { return prepareViewForAnimationPreviewFullScreen(); }
  void updateCanvasOnAnimationEnded();

  // ---- panning ----
  void handleSpaceDown();
  void handleLeftMouseDown(const appkit::NSEvent& event);
  void exitCanvasMoveMode();
  bool isSpaceKeyPressed() const { return isSpaceKeyPressed_; }
  bool isMovingCanvasMode() const { return isMovingCanvasMode_; }

  // ---- selection ----
  bool isSelectable(const std::shared_ptr<appkit::NSView>& view);
  void toggleSelectionForView(const TDUIViewPtr& view);
  void showHoverIfSelectable(const std::shared_ptr<appkit::NSView>& view);
  void handleHoverForView(const TDDraggableViewPtr& view, const appkit::NSEvent& event);
  void canvasClicked();

  // ---- TPStatesContainerDelegate, TPStateViewDelegate ----
  void statesContainerDidUpdate(TPStatesContainer& container) override;
  void stateViewDidUpdateState(TPStateView& stateView) override;
  void nonStateModelDidUpdate(const rt::ObjectPtr& object) override;

  // ---- TDWindowContextSubscriber ----
  void windowContextSelectedStateViewsUpdated(TDWindowContext& context) override;
  void windowContextSelectedViewsUpdated(TDWindowContext& context) override;

  // ---- NSGestureRecognizerDelegate ----
  bool gestureRecognizerShouldBegin(appkit::NSGestureRecognizer& recognizer) override;

  // ---- TDUIViewDelegate ----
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

  // ---- TDDraggableViewDelegate ----
  void uiViewDidBeginDragging(TDDraggableView& view) override;
  void uiViewDidClick(TDDraggableView& view) override;
  void uiViewDidDoubleClick(TDDraggableView& view) override;
  void uiViewMouseDidBeginHovering(TDDraggableView& view, const TDDraggableViewPtr& hovered,
                                   appkit::NSEvent& event) override;
  void uiViewMouseDidEndHovering(TDDraggableView& view) override;
  void uiViewDidRightClick(TDDraggableView&) override {}

 private:
  std::shared_ptr<TPInteractionsCanvasController> self() {
    return std::static_pointer_cast<TPInteractionsCanvasController>(shared_from_this());
  }
  void enterCanvasMoveMode();
  void addClickGestureToCanvas();
  double magnification() const;
  void keepActiveAnimation(const TDModelView::Transitions& candidates, bool noneWhenEmpty);
  void handleHoverNotification(const rt::ObjectPtr& object, bool show);
  void stopObservingNotifications();

  bool isSpaceKeyPressed_ = false;
  bool isMovingCanvasMode_ = false;
  std::weak_ptr<TPInteractionsCanvasControllerDelegate> delegate_;
  std::weak_ptr<TPInteractionsCanvasSelectionDelegate> selectionDelegate_;
  std::weak_ptr<appkit::NSScrollView> canvasScrollView_;
  std::weak_ptr<TDWindowContext> context_;
  std::shared_ptr<TDSelectionIndicatorController> selectionIndicatorController_;
  std::shared_ptr<TPStatesContainer> statesContainer_;
  std::shared_ptr<TPStateView> animationPreviewContainer_;
  std::map<TDAssetType, TDAssetsByName> assetsByTypeAndName_;
  std::map<TDAssetType, std::vector<TDAssetPtr>> availableAssetsByType_;
  appkit::NSEventMonitor::Token mouseMovedMonitor_ = 0;
  gfx::Point startDraggingPoint_;
  gfx::Point startDraggingOrigin_;
  appkit::KVOToken magnificationObservation_ = 0;
  std::vector<std::uint64_t> observers_;
};

}  // namespace zelto
