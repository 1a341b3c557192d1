#pragma once
// TDWindowContext: the shared state of one component open in the
// interactions editor. The editor's parts, the live views and the timeline
// talk to each other only through it: they change it, and it tells its
// subscribers.
//
// Contract:
// - Identity, not equality: a setter ignores only the very object it holds
//   (the selected-views set, the selected state views array, the action,
//   the active transition). A new set or array always notifies.
// - Subscribers are held weakly, told in registration order, each pass over
//   a copy of the list inside one protected block: a callback may register
//   or unregister (itself included); one that throws ends that pass only.
// - Snapshot undo (window_context_undo.cpp): every main-queue turn with
//   general changes (type 5) while `relatedWindow` is key and no undo is
//   being applied becomes one step of the context's own undo manager.
//   Restoring keeps the model object, posts type 0, tells subscribers
//   `windowContextDidUndo`, then restores the selection by path and name.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "plugin/model/assets_library.h"
#include "plugin/model/view.h"
#include "plugin/preview/ui_view.h"

namespace appkit {
class NSScrollView;
class NSViewController;
class NSWindow;
}  // namespace appkit
namespace sketch {
class MSDocument;
class UndoManager;
}  // namespace sketch

namespace zelto {

class TDWindowContext;
class TPStateView;
class TDModelActionScriptAnimation;

// The update-notification type a transition posts once it has been taken
// out of its component's actions.
inline constexpr unsigned kTransitionRemovedNotificationType = 8;

// Every callback optional: a subscriber that is a runtime object gets those
// its class lists; any other subscriber gets them all.
class TDWindowContextSubscriber {
 public:
  virtual ~TDWindowContextSubscriber() = default;
  virtual void windowContextSelectedStateViewsUpdated(TDWindowContext& context) { (void)context; }
  virtual void windowContextSelectedViewsUpdated(TDWindowContext& context) { (void)context; }
  virtual void windowContextActionUpdated(TDWindowContext& context) { (void)context; }
  virtual void windowContextActiveAnimationUpdated(TDWindowContext& context) { (void)context; }
  virtual void windowContextStateContainerUpdated(TDWindowContext& context) { (void)context; }
  virtual void windowContextDidUndo(TDWindowContext& context) { (void)context; }
  virtual void windowContextPlayingStateUpdated(TDWindowContext& context) { (void)context; }
  virtual void windowContextZoomUpdated(TDWindowContext& context) { (void)context; }
  virtual void windowContextActionOverlayDismissed(TDWindowContext& context) { (void)context; }
};

// The editor controller.
class TDWindowContextDelegate {
 public:
  virtual ~TDWindowContextDelegate() = default;
  // True when a larger image file was made for the image view at `path`
  // and its model now names it.
  virtual bool windowContextRequiresImageSize(TDWindowContext& context, gfx::Size size, const std::string& path,
                                              const std::string& existingImage) = 0;
  // The same for the edited component every time it is opened.
  virtual std::string windowContextAppUniqueID(TDWindowContext& context) = 0;
};

// What the context asks of the canvas's document view.
class TPStatesContainerProtocol {
 public:
  virtual ~TPStatesContainerProtocol() = default;
  // In canvas order.
  virtual const std::vector<std::shared_ptr<TPStateView>>& stateViews() const = 0;
  virtual std::shared_ptr<TPStateView> stateViewForStateWithName(const std::string& name) const = 0;
};

// What the live views and the canvas ask of the editor's action hub
// (`TPInteractionsActions`, which lives with the editor above this library
// and is handed to the context by whoever creates both).
class TDComponentActionCommands {
 public:
  virtual ~TDComponentActionCommands() = default;
  virtual bool canAddComponentAction() = 0;
  virtual void addComponentAction() = 0;
  virtual void zoomFitToScreenOr1(bool animated) = 0;
};

// One snapshot of the states level.
struct TDUndoItem {
  static constexpr std::int32_t kStatesLevel = 5;  // the only kind made
  std::int32_t type = kStatesLevel;
  std::optional<std::string> selectedActionName;
  std::optional<std::string> activeAnimationName;
  std::vector<std::string> selectedViewsPaths;  // "<state>-><view path>", in selection order
  rt::Value changeset;  // the model's "states" and "actions", with its class
};
using TDUndoItemPtr = std::shared_ptr<TDUndoItem>;

// Members are distinct; the set is shared by identity.
using TDUIViewOrderedSet = std::vector<TDUIViewPtr>;
using TPStateViewArray = std::vector<std::shared_ptr<TPStateView>>;

class TDWindowContext : public rt::Object {
  RT_CLASS(TDWindowContext)
 public:
  static constexpr std::int32_t kKeyframeMode = 0;
  static constexpr std::int32_t kComponentMode = 1;
  static constexpr std::size_t kMaxUndoItems = 200;
  // Observes model changes from now until it is freed.
  static std::shared_ptr<TDWindowContext> make();
  TDWindowContext();
  ~TDWindowContext() override;

  // ---- plain fields ----
  std::weak_ptr<TDWindowContextDelegate> delegate;
  std::int32_t mode = kKeyframeMode;
  std::optional<std::string> assetsPath;
  std::map<TDAssetType, TDAssetsByName> assetsByTypeAndName;
  std::map<TDAssetType, std::vector<TDAssetPtr>> availableAssetsByType;
  std::weak_ptr<appkit::NSWindow> relatedWindow;
  std::weak_ptr<appkit::NSScrollView> canvasScrollView;
  std::weak_ptr<TPStatesContainerProtocol> statesContainer;
  std::weak_ptr<appkit::NSView> canvasOverlay;
  std::weak_ptr<appkit::NSViewController> animationVC;  // the timeline panel
  std::weak_ptr<appkit::NSViewController> mainVC;
  bool isRunningComponent = false;
  bool isRecordingScreen = false;
  std::weak_ptr<sketch::MSDocument> document;
  rt::ObjectPtr contextObject;  // the Sketch layer
  bool lastSelectionWasAnimation = false;
  std::weak_ptr<TDUIViewDelegate> uiViewDelegate;
  std::weak_ptr<appkit::NSView> componentActionOverlay;
  // Read by whoever saves or rebuilds on model changes, to leave a restore
  // alone; only the context sets it.
  bool isApplyingUndo = false;

  const std::shared_ptr<TDComponentActionCommands>& actions() const { return actions_; }
  void setActions(std::shared_ptr<TDComponentActionCommands> actions) { actions_ = std::move(actions); }
  const std::shared_ptr<sketch::UndoManager>& undoManager() const { return undoManager_; }
  const TDModelViewPtr& model() const { return model_; }
  // Takes the first snapshot.
  void setModel(const TDModelViewPtr& model);

  // ---- subscribers ----
  void addSubscriber(const std::shared_ptr<TDWindowContextSubscriber>& subscriber);
  void removeSubscriber(const TDWindowContextSubscriber* subscriber);

  // ---- selection ----
  const TDUIViewPtr& selectedView() const { return selectedView_; }
  void setSelectedView(const TDUIViewPtr& view);
  void selectStateOf(const TDUIViewPtr& view);
  // The stored set itself.
  const TDUIViewOrderedSet& multipleSelectedViews() const { return *selectedViews_; }
  const std::shared_ptr<TDUIViewOrderedSet>& selectedViews() const { return selectedViews_; }
  void setSelectedViews(const std::shared_ptr<TDUIViewOrderedSet>& views);
  // A new set of these views.
  void setSelectedViews(const TDUIViewOrderedSet& views);
  void setSelectedViews(std::initializer_list<TDUIViewPtr> views) { setSelectedViews(TDUIViewOrderedSet(views)); }
  void addSelectedView(const TDUIViewPtr& view);
  void removeSelectedView(const TDUIViewPtr& view);
  void clearSelectedViews();
  void clearSelection();

  const TPStateViewArray& selectedStateViews() const { return *selectedStateViews_; }
  void setSelectedStateViews(const std::shared_ptr<TPStateViewArray>& views);
  // A new array of these state views.
  void setSelectedStateViews(const TPStateViewArray& views);
  void setSelectedStateViews(std::initializer_list<std::shared_ptr<TPStateView>> views) {
    setSelectedStateViews(TPStateViewArray(views));
  }
  std::shared_ptr<TPStateView> selectedStateView() const;
  std::shared_ptr<TPStateView> selectedViewStateView() const;

  const TDModelActionPtr& selectedAction() const { return selectedAction_; }
  void setSelectedAction(const TDModelActionPtr& action);
  const std::shared_ptr<TDModelActionScriptAnimation>& activeAnimation() const { return activeAnimation_; }
  const TDModelViewPtr& activeAnimationOwner() const { return activeAnimationOwner_; }
  void setActiveAnimation(const std::shared_ptr<TDModelActionScriptAnimation>& animation,
                          const TDModelViewPtr& owner);

  // The base name of new states.
  std::string defaultStateName() const;
  // After states were deleted: drops a selection or transition they took.
  void handleStatesChange();

  // ---- news without state ----
  bool isPlayingAnimation() const { return isPlayingAnimation_; }
  // Notifies even when the value stays.
  void setIsPlayingAnimation(bool playing);
  void notifyStatesContainerUpdated();
  void notifyZoomUpdated();
  void notifyActionOverlayDismissed();

  // ---- snapshot undo ----
  const std::vector<TDUndoItemPtr>& validUndoItems() const { return validUndoItems_; }
  const TDUndoItemPtr& itemForNextUndo() const { return itemForNextUndo_; }
  bool didScheduleStatesLevelUndo() const { return didScheduleStatesLevelUndo_; }
  void modelUpdated(const ns::Notification& notification);
  void scheduleStatesLevelUndoAction();
  void addStatesLevelUndoAction();
  TDUndoItemPtr createStateLevelUndoItem() const;
  void pushUndoItem(const TDUndoItemPtr& item);
  void undo(const TDUndoItemPtr& item);
  void undoStatesChange(const TDUndoItem& item);
  void restoreSelectionFromItem(const TDUndoItem& item);
  void runBlock(const std::function<void()>& block);
  // Drops the context's steps from its undo manager; the snapshots stay.
  void clearUndoActions();
  // The model as it stands becomes where undo stops: the editor's own
  // set-up after `setModel` is not the user's to undo. Steps recorded so
  // far are dropped.
  void takeUndoBaseline();

 private:
  using Callback = void (TDWindowContextSubscriber::*)(TDWindowContext&);
  void notify(const char* selector, Callback callback);
  std::shared_ptr<TPStatesContainerProtocol> container() const { return statesContainer.lock(); }

  std::vector<std::weak_ptr<TDWindowContextSubscriber>> subscribers_;
  std::shared_ptr<TDUIViewOrderedSet> selectedViews_;
  std::shared_ptr<TPStateViewArray> selectedStateViews_;
  TDUIViewPtr selectedView_;
  TDModelActionPtr selectedAction_;
  std::shared_ptr<TDModelActionScriptAnimation> activeAnimation_;
  TDModelViewPtr activeAnimationOwner_;
  TDModelViewPtr model_;
  bool isPlayingAnimation_ = false;
  std::shared_ptr<TDComponentActionCommands> actions_;

  std::vector<TDUndoItemPtr> validUndoItems_;
  TDUndoItemPtr itemForNextUndo_;
  bool didScheduleStatesLevelUndo_ = false;
  std::shared_ptr<sketch::UndoManager> undoManager_;
  ns::NotificationCenter::Token modelObserver_ = 0;
};

}  // namespace zelto
