#pragma once
// TDUIView: the live view of one model view. It shows the model's frame,
// rotation, colours, border, opacity and corner radius; updates itself when
// told the model changed; writes mouse and keyboard edits back into the
// model and announces them (exactly one type-5 update per posting
// write-back); and answers the model's questions about its parent, root and
// app. TDUIBuilder builds a tree of them from a model; TDUIContentView is a
// plain container that may stand between live views.
//
// Coordinates: y grows upwards here, while the model keeps y from the
// parent's top edge down: view y = parent height − model y − height.
//
// Animation switch: while the delegate asks for animation every setter of
// the update goes through the recording-aware animator (`selfOrAnimator`).
//
// Transition playback (ui_view_animations.cpp), the component runtime
// (ui_view_components.cpp) and the constraint solver
// (ui_view_constraints.cpp) are parts of this class too.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "plugin/model/app.h"
#include "plugin/model/event_listener.h"
#include "plugin/model/assets_library.h"
#include "plugin/model/related_ui_element.h"
#include "plugin/model/timeline.h"
#include "plugin/model/view.h"
#include "plugin/preview/animator.h"
#include "plugin/preview/draggable_view.h"

namespace appkit {
class NSColor;
}

namespace zelto {

class TDUIView;
using TDUIViewPtr = std::shared_ptr<TDUIView>;

// What a tree of live views asks of its owner (the editor's canvas or the
// component recorder).
class TDUIViewDelegate : public TDDraggableViewDelegate {
 public:
  virtual std::optional<std::string> pathToAssetsLibraryForView(TDUIView& view) = 0;
  virtual std::optional<std::string> pathToAssetWithName(const std::string& name, TDAssetType type) = 0;
  virtual std::vector<TDAssetPtr> availableAssetsForView(TDUIView& view, TDAssetType type) = 0;
  virtual void viewDidChangeSuperview(TDUIView& view) = 0;
  virtual void viewDidChangeHierarchy(TDUIView& view) = 0;
  virtual std::shared_ptr<TDModelApp> ownerAppForView(TDUIView& view) = 0;
  virtual bool shouldUseAnimatorForView(TDUIView& view) = 0;
  virtual bool hierarchyChangeAllowedForView(TDUIView& view) = 0;
  virtual void viewDidSelectAction(TDUIView& view, const TDModelActionPtr& action) = 0;
  virtual void viewSelected(TDUIView& view) = 0;
  virtual TDUIViewPtr viewForModel(const TDModelViewPtr& model) = 0;
  virtual void visibleRectUpdatedForView(TDUIView& view) = 0;
  virtual void viewWantsToAddModel(TDUIView& view, const TDModelViewPtr& model, TDUIView& container) = 0;
  virtual bool viewRequiresImageSize(TDUIView& view, gfx::Size size, const std::string& existingImage) = 0;
  // Optional: a tree whose owner leaves it out is never interactive.
  virtual bool shouldRespondToInteractions(TDUIView& view) {
    (void)view;
    return false;
  }
};

// Interaction codes.
enum TDInteraction : std::uint64_t {
  kTDInteractionTap = 1,
  kTDInteractionMouseEnter = 2,
  kTDInteractionMouseLeave = 4,
  kTDInteractionPointerMoved = 8,
};

class TDUIViewInteractionsDelegate {
 public:
  virtual ~TDUIViewInteractionsDelegate() = default;
  // `view` is none when the pointer is over no live view.
  virtual void viewDidReceiveEventForInteraction(const TDUIViewPtr& view, std::uint64_t interaction) = 0;
};

// Every walk down a tree descends only into subviews that adopt this.
class TDUIViewContainer {
 public:
  virtual ~TDUIViewContainer() = default;
  virtual std::shared_ptr<TDDraggableView> containerView() const = 0;
  virtual std::shared_ptr<TDDraggableView> rootContainerView() const = 0;
  virtual void updateFromModelRecursive() = 0;
  virtual void updateFromModel() = 0;
  virtual void applyModelConstraints() = 0;
  virtual void updateFromDataRecursive() = 0;
};

// Where the update's setters go: the view itself, or its animator.
class TDViewSetterTarget {
 public:
  TDViewSetterTarget(TDUIView& view, std::shared_ptr<TDAnimator> animator)
      : view_(view), animator_(std::move(animator)) {}
  bool isAnimator() const { return animator_ != nullptr; }
  void setFrame(const gfx::Rect& frame);
  void setFrameIgnoringRotation(const gfx::Rect& frame);
  void setFrameCenterRotation(double degrees);
  void setRecordableAnimatedRotationX(double degrees);
  void setRecordableAnimatedRotationY(double degrees);
  void setAlphaValue(double alpha);
  void setTdBackgroundColor(const std::shared_ptr<appkit::NSColor>& color);
  void setCornerRadius(float radius);

 private:
  template <class F>
  void other(F&& message);
  TDUIView& view_;
  std::shared_ptr<TDAnimator> animator_;
};

class TDUIView : public TDDraggableView,
                 public TDUIViewContainer,
                 public TDModelViewRelatedUIElement,
                 public TDUIViewInteractionsDelegate {
  RT_CLASS(TDUIView)
 public:
  // Frame (0, 0, 100, 100), bound to `model` (one detached update).
  static TDUIViewPtr make(const TDModelViewPtr& model);
  TDUIView();
  virtual void initWithModel(const TDModelViewPtr& model);

  // ---- fields ----
  bool constraintsAndYNeedsUpdate() const { return constraintsAndYNeedsUpdate_; }
  float cornerRadius() const { return cornerRadius_; }
  std::shared_ptr<TDUIViewDelegate> uiDelegate() const;
  const TDModelViewPtr& representedModel() const { return representedModel_; }
  rt::Value viewData;
  bool isInteractive() const { return isInteractive_; }
  std::uint64_t interactionsMask = 0;
  std::weak_ptr<TDUIViewInteractionsDelegate> interactionsDelegate;
  bool nestedViewSelected = false;

  // ---- tree ----
  std::shared_ptr<TDDraggableView> containerView() const override;
  std::shared_ptr<TDDraggableView> rootContainerView() const override;
  // The container as a live view (null at a root).
  TDUIViewPtr uiContainer() const;
  TDModelViewPtr modelViewOfSuperView(const TDModelViewPtr& model) override;
  TDModelViewPtr modelViewOfRootView(const TDModelViewPtr& model) override;
  std::shared_ptr<TDModelApp> ownerAppModelViewOfView(const TDModelViewPtr& model) override;
  void modelViewUpdatedSubviewsOrder(const TDModelViewPtr& model) override;
  void applySubviewsModelZOrder();
  // "<state name>-><view path>".
  std::string path();
  std::string description() const override;

  // ---- keeping up to date ----
  void setRepresentedModel(const TDModelViewPtr& model);
  void updateFromModel() override;
  void updateFromModelRecursive() override;
  void applyDefaultState();
  virtual void updateFromData() {}
  void updateFromDataRecursive() override;
  rt::Value relevantData() const;
  void viewDidMoveToSuperview() override;
  void viewDidChangeSize() override;

  // ---- writing back ----
  void updateModelFrameAndPostNotification(bool post);
  virtual void updateModelAndPostNotification();
  void changeOriginWithOffset(gfx::Size offset);

  // ---- geometry and looks ----
  double convertedModelY() const;
  float convertedFrameY();
  void writeFrameToModel(TDModelView& m);
  void setFrame(const gfx::Rect& frame) override;
  void setCornerRadius(float radius);
  void updateCornersMask();
  void setSelected(bool selected) override;

  // ---- animation switch ----
  bool shouldUseAnimator();
  TDViewSetterTarget selfOrAnimator();
  std::shared_ptr<TDAnimator> tdAnimator();

  // ---- component runtime (ui_view_components.cpp) ----
  // A component is a live view whose model has a timeline type. Running,
  // it listens on its views for the transitions leaving its current state;
  // nested components run alongside, each in its own state. Timers and
  // playback completions hold the component weakly and check the run token
  // or their map entry before acting.
  using ComponentActionMap = std::map<std::string, TDModelActionScriptAnimationPtr>;
  static constexpr const char* kComponentTimerKey = "Timer";
  TDModelViewStatePtr componentState;
  // One entry per listener that found its view (weak: the tree owns them).
  std::vector<std::weak_ptr<TDUIView>> componentInteractiveViews;
  ComponentActionMap componentActionMap;
  std::shared_ptr<ns::Timer> componentTimer;
  TDUIViewPtr componentHoveredView;  // held strongly; a stop lets go
  bool componentHeatMapDisabled = false;
  rt::ObjectPtr componentRun;  // a token compared by identity; none when stopped

  bool isComponent() const { return representedModel_ && representedModel_->timelineType.has_value(); }
  void runAsComponent();
  void runAsComponentNonRecursive();
  void runNestedComponents();
  void stopComponent();
  void stopNestedComponents();
  void resetComponentState();
  void resetComponentStateNonRecursive();
  void resetNestedComponents();
  void addListenersForState(const TDModelViewStatePtr& state, bool includeTimers);
  TDUIViewPtr addListener(const std::shared_ptr<TDModelEventListener>& listener,
                          const TDModelActionScriptAnimationPtr& action, ComponentActionMap& actionMap);
  void addTimerFor(const std::shared_ptr<TDModelEventListener>& listener,
                   const TDModelActionScriptAnimationPtr& action, ComponentActionMap& actionMap);
  // The same for (view, code) wherever it is formed; a view is named by an
  // identity of its own, never reused, rather than by its address.
  static std::string actionMapKeyForView(const TDUIView* view, std::uint64_t interaction);
  static std::uint64_t interactionMaskForEvent(const std::optional<std::string>& event);
  void updateInteractionMaskWithMap(const ComponentActionMap& map);
  void removeListeners();
  void removeNestedListeners();
  void viewDidReceiveEventForInteraction(const TDUIViewPtr& view, std::uint64_t interaction) override;
  // `responded`: the components that handled this event already.
  void viewDidReceiveEventForInteraction(const TDUIViewPtr& view, std::uint64_t interaction,
                                         std::vector<const TDUIView*> responded);
  void componentExecuteAnimation(const TDModelActionScriptAnimationPtr& transition);
  void updateComponentHover(const TDUIViewPtr& view);
  void updateComponentHoverNested(const TDUIViewPtr& view);
  void showComponentHeatMap();
  bool componentHasActiveTimer() const { return componentActionMap.count(kComponentTimerKey) != 0; }
  // The nearest component above (a view without a container: itself).
  TDUIViewPtr containingComponent();

  // ---- picking and mouse routing (ui_view_hit_testing.cpp) ----
  // Editing picks the view the user means (outer groups first, a nested
  // component whole, never a locked or transparent view); running turns
  // presses and moves into interactions. Points are in the superview's
  // space, as for every hit test of the draggable view.
  std::shared_ptr<appkit::NSView> hitTest(gfx::Point pointInSuperview) override;
  static bool isCommandKeyIsDown();
  TDUIViewPtr interactiveViewForMouseEvent(const appkit::NSEvent& event);
  void mouseDown(appkit::NSEvent& event) override;
  void mouseUp(appkit::NSEvent& event) override;
  void mouseMoved(appkit::NSEvent& event) override;
  void mouseExited(appkit::NSEvent& event) override;
  void resetCursorRects() override;
  // Nothing moves or resizes while animating or when the view or its root
  // is selectable but not editable.
  bool draggable() const override;
  bool isResizable() const override;
  void viewDidBeginDragging() override;
  void viewDidEndDragging(bool dragged) override;
  void viewDidChangeSuperview(const std::shared_ptr<TDDraggableView>& from,
                              const std::shared_ptr<TDDraggableView>& to) override;
  void viewDidCancelSuperviewChange() override;
  void updateVarNameForNewSuperview(const std::shared_ptr<appkit::NSView>& superview);

  // ---- constraints (ui_view_constraints.cpp) ----
  gfx::Rect frameForConstratins(const std::shared_ptr<TDModelViewConstraints>& constraints, bool* didCalcWidthPtr,
                                bool* didCalcHeightPtr, const gfx::Rect& startFromFrame);
  void applyModelConstraints() override;
  void applyModelConstraintsForSubviews();
  void updateConstraintsFromFrame();

  // ---- playback (ui_view_animations.cpp) ----
  using Completion = std::function<void()>;
  float currentTime = 0;
  rt::ObjectPtr playStartTime;  // a token compared by identity
  float playFactor = 1;
  TDModelActionScriptAnimationPtr runningAnimation;
  bool isPlaying = false;
  bool isAnimatingConstraints = false;
  void playAllAnimations(Completion completion);
  double playAnimation(const TDModelActionScriptAnimationPtr& transition, Completion completion);
  void applyAnimation(const std::shared_ptr<TDModelAnimation>& keyframe, const TDUIViewPtr& view,
                      const rt::ObjectPtr& playStartTime, Completion completion);
  static std::shared_ptr<appkit::CAMediaTimingFunction> timingFunctionForAnimation(const TDModelAnimation& keyframe);
  // A named curve (kCAMediaTimingFunction…) for the keyframe curve's name.
  static const char* curveNameForCurve(const std::optional<std::string>& curve);
  double totalAnimationsDuration() const;

 protected:
  TDUIViewPtr uiSelf() { return std::static_pointer_cast<TDUIView>(shared_from_this()); }
  // The subviews that adopt the container protocol, from a copy of the list.
  std::vector<std::pair<std::shared_ptr<appkit::NSView>, TDUIViewContainer*>> containerSubviews() const;

 private:
  friend class TDUIBuilder;
  // The model's frame in view coordinates: where solving starts.
  gfx::Rect modelStartFrame() const;
  // Whether `applyModelConstraints` would solve this view and go on into
  // its children.
  bool appliesModelConstraints() const;
  // `updateFromModelRecursive` solving each view once, in its own update.
  // `reached`: the literal order would have solved this view already, from
  // an ancestor's update, before its own.
  void updateSubtreeSolvingOnce(bool reached);
  // Runs `step` with this view's constraint solves confined to itself.
  void solvingOnlySelf(const std::function<void()>& step);

  bool solvesSubviews_ = true;
  bool constraintsAndYNeedsUpdate_ = false;
  float cornerRadius_ = 0;
  std::shared_ptr<TDAnimator> tdAnimator_;
  TDModelViewPtr representedModel_;
  bool isInteractive_ = false;
  mutable std::uint64_t componentIdentity_ = 0;  // given at the first key
  // Runs `step` on every component below, a parent before its children,
  // walking through live views only.
  void eachNestedComponent(const std::function<void(TDUIView&)>& step);
};

class TDUIContentView : public appkit::NSView, public TDUIViewContainer {
  RT_CLASS(TDUIContentView)
 public:
  using NSView::NSView;
  // The nearest live view above.
  std::shared_ptr<TDDraggableView> containerView() const override;
  std::shared_ptr<TDDraggableView> rootContainerView() const override;
  void updateFromModelRecursive() override;
  void updateFromModel() override;
  void applyModelConstraints() override;
  void updateFromDataRecursive() override;

 private:
  void each(void (TDUIViewContainer::*operation)());
};

class TDUIBuilder {
 public:
  using Factory = TDUIViewPtr (*)();
  // The root of a new tree, not in any superview yet.
  static TDUIViewPtr viewForModel(const TDModelViewPtr& model, const std::shared_ptr<TDUIViewDelegate>& delegate);
  // The live view class for the model's exact class.
  static Factory classForModel(const TDModelView& model);

 private:
  struct Built {
    TDUIViewPtr view;
    bool animates = false;  // some view of the subtree sets through its animator
  };
  // `parentPasses`: once the tree is whole, a solve coming from above will
  // pass through the new view's parent into it.
  static Built build(const TDModelViewPtr& model, const std::shared_ptr<TDUIViewDelegate>& delegate, bool isRoot,
                     bool parentPasses);
};

// The container-protocol side of a view, when it adopts it.
TDUIViewContainer* asUIViewContainer(appkit::NSView* view);

}  // namespace zelto
