#pragma once
// TDModelView: the model of one layer shown as a view, and the base of
// every visual model class. It keeps no pointer to its parent: the live
// element that shows it (`relatedUIElement`) answers parent and root, so a
// model shown nowhere has neither and its view path is empty.
//
// Paths are ";"-joined variable IDs with the steps "this" and "parent"
// (view_paths.cpp); forms and the border fix-up are in view_breakpoints.cpp.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugin/foundation/weak_mutable_set.h"
#include "plugin/model/action.h"
#include "plugin/model/animation_export_settings.h"
#include "plugin/model/animation_web.h"
#include "plugin/model/color.h"
#include "plugin/model/frame.h"
#include "plugin/model/hover.h"
#include "plugin/model/model.h"
#include "plugin/model/related_ui_element.h"
#include "plugin/model/view_constraints.h"
#include "plugin/model/view_padding.h"
#include "plugin/model/view_state.h"

namespace zelto {

inline constexpr const char* kModelViewDeletedNotification = "kModelViewDeletedNotification";
inline constexpr const char* kTimelineStateAdded = "kTimelineStateAdded";  // object: the component
class TDModelActionScriptAnimation;
using TDModelActionScriptAnimationPtr = std::shared_ptr<TDModelActionScriptAnimation>;

class TDModelView;
using TDModelViewPtr = std::shared_ptr<TDModelView>;
using TDModelActionPtr = std::shared_ptr<TDModelAction>;

class TDModelView : public TDModel {
  ZELTO_MODEL(TDModelView)
 public:
  // ---- persisted fields, in their order ----
  float x = 0;
  float y = 0;
  float width = 100;
  float height = 100;
  std::shared_ptr<TDModelColor> color;        // clear colour
  std::shared_ptr<TDModelColor> borderColor;  // all components 0
  float borderWidth = 0;
  std::optional<std::string> borderPosition;  // "inside", "center", "outside"; absent counts as outside
  float alpha = 1;
  float rotation = 0;  // degrees
  float scale = 1;
  bool hidden = false;
  float cornersRadius = 0;
  std::vector<TDModelViewPtr> subviews;  // back to front
  std::vector<TDModelActionPtr> actions;
  std::shared_ptr<TDModelViewConstraints> constraints;
  std::string viewName = "View";
  bool userChangedViewName = false;
  rt::Value defaultData;
  std::optional<std::string> relatedDataField;
  bool userChangedVarId = false;
  bool locked = false;
  std::optional<std::string> thumbLocalPath;
  std::optional<std::string> thumbURLString;
  rt::Value sketchData;
  rt::Value frameAsArray;  // x, y, width, height
  rt::Value breakpoints;   // breakpoint width as text → frameAsArray, hidden, constraints
  bool maskToBounds = false;
  bool isAnchorTarget = false;
  bool isForm = false;
  std::shared_ptr<TDModelHover> hover;                  // the field setter stores a copy
  std::shared_ptr<TDModelAnimationWeb> enterAnimation;  // the field setter stores a copy
  std::optional<std::string> widgetSnippet;
  bool isFixedPosition = false;
  bool loadOnScroll = false;
  std::optional<std::vector<std::shared_ptr<TDModelViewState>>> states;
  std::optional<bool> isGroup;
  std::shared_ptr<TPAnimationExportSettings> exportSettings;
  std::optional<std::string> timelineType;  // any value makes the view a component
  std::optional<std::string> videoURL;
  std::optional<std::string> defaultStateName;
  std::shared_ptr<TDModelViewPadding> padding;
  std::shared_ptr<TDModelFrame> originalFrame;

  // ---- not persisted ----
  float rotationX = 0;
  float rotationY = 0;
  bool selectableNotEditable = false;
  // The live element that showed the model last; it goes away with it.
  std::weak_ptr<TDModelViewRelatedUIElement> relatedUIElement;
  // Every live element showing the model; the elements add and remove
  // themselves.
  TDWeakMutableSet& allRelatedUIElements() { return allRelatedUIElements_; }

  void fillDefaultValues() override;
  // Without `constraints` when no constraint of the set is enabled.
  std::vector<std::string> lightFieldNames() const override;
  std::vector<std::string> stateAffectedFields() const override;
  // "[address] <class> viewName".
  std::string description() const override;

  // ---- hooks for subclasses ----
  virtual bool builderShouldGenerateSubviews() const { return true; }
  // The children shown in tree lists and named by the name filling.
  // The children as this kind of view has them: the stored `subviews`, or
  // children derived from other fields (a table's header, cells, footer).
  // Walks over the tree read this, never the stored list.
  virtual std::vector<TDModelViewPtr> currentSubviews() const { return subviews; }
  virtual std::vector<TDModelViewPtr> subviewsForTreeView() const { return currentSubviews(); }
  // Views that path rewriting visits besides the subviews (a table's cell
  // prototypes).
  virtual std::vector<TDModelViewPtr> subviewsPrototypes() const { return {}; }
  virtual bool resizableWidth() const { return true; }
  virtual bool resizableHeight() const { return true; }
  // Passes the news on to the parent model.
  virtual void subviewDidUpdate();

  // ---- tree and notifications ----
  // The parent and root models, through the live element; none when the
  // model is shown nowhere.
  TDModelViewPtr parentModel();
  TDModelViewPtr rootModel();
  // The base update (type 5), then the parent hears of it.
  void postUpdateNotification() override;
  void postViewDeletedNotification();
  // Removes every subview equal to `view` (same class and model ID).
  virtual void removeSubview(const TDModelViewPtr& view);
  // Moves the receiver by `delta` places within `container`'s subviews,
  // clamped to the ends, and tells the container's live element.
  void changeZPositionBy(std::int32_t delta, const TDModelViewPtr& container);
  void clearConstraints();
  // Each view reachable through the model walk, with each of its actions.
  void enumerateActionsWithBlock(const std::function<void(const TDModelViewPtr&, const TDModelActionPtr&)>& block);

  // ---- names (variable IDs) ----
  virtual std::vector<std::optional<std::string>> allVariableIDs() const;
  std::vector<std::string> allActionNames() const;
  // Whether `name` is free, regardless of case, among the receiver's
  // subview IDs and action names. Characters are not checked.
  bool isLegalVariableOrActionName(const std::string& name) const;
  // A legal name for `view` as a child of the receiver: the legal form of
  // the suggestion when it is free, else that form (or the class's ID
  // prefix) numbered 1, 2, 3 … until free. `forbiddenNamesLower` are lower
  // case.
  std::string uniqueNameForVariable(const TDModelView& view, const std::optional<std::string>& suggestedName,
                                    const std::vector<std::string>& forbiddenNamesLower = {}) const;
  // Names every unnamed view below, unique within its own container.
  void fillMissingVarNamesForSubViewsRecursive();
  // The same, each new name also distinct from every name made before it.
  void fillVarNamesUniquePerContainer();
  // Renames descendants whose ID repeats an ancestor's or an earlier
  // view's, rewriting the paths that named them.
  void enforceChildrenNamesDistinctFromParents();

  // ---- paths ----
  // The IDs from below the root down to the receiver; empty when shown
  // nowhere or at the root.
  std::string viewPath();
  std::string relativePathToModel(const TDModelViewPtr& model);
  TDModelViewPtr modelWithRelativePath(const std::string& path);
  TDModelViewPtr modelWithRelativePathComponents(const std::vector<std::string>& components);
  // The view path that `relativePath` names, without resolving anything;
  // none when it climbs above the root.
  std::optional<std::string> relativeToAbsolutePath(const std::string& relativePath);
  // `relativePath`, held by the receiver, as it must read after `model`'s
  // view path changed from `oldAbsolutePath`.
  std::string fixedRelativePath(const std::string& relativePath, const std::string& oldAbsolutePath,
                                const TDModelViewPtr& model);
  void updateActionsRelativePathsRecursiveForModel(const TDModelViewPtr& model, const std::string& oldAbsolutePath);
  // Stores the ID; a shown view also has the paths that named it (or its
  // descendants) rewritten across the whole tree.
  void setVariableID(const std::optional<std::string>& newID);
  // Rewrites the paths naming a descendant whose ID changed, in the
  // receiver's states and actions; `hierarchy` runs from below the receiver
  // down to that descendant's container.
  void refactorVar(const std::string& oldID, const std::string& newID, const std::vector<TDModelViewPtr>& hierarchy);
  TDModelActionPtr actionWithName(const std::string& name) const;

  // ---- component states and transitions (view_states.cpp, view_transitions.cpp) ----
  // The first state with exactly that name; none for an empty or absent
  // name.
  TDModelViewStatePtr stateNamed(const std::optional<std::string>& name) const;
  TDModelViewStatePtr defaultState() const { return stateNamed(defaultStateName); }
  // Appends, then posts the view's update and kTimelineStateAdded.
  void addState(const TDModelViewStatePtr& state);
  // A new state without overrides, named after the suggestion, added.
  TDModelViewStatePtr addStateWithSuggestedName(const std::optional<std::string>& name);
  // The base ("keyframe" when none) numbered 1, 2, 3 … until no state has
  // that exact name; never the bare base.
  std::string generateUniqueStateName(const std::optional<std::string>& base) const;
  // Writes the state's overrides into the receiver and its descendants in
  // place, nothing recording what they replaced; paths naming no view and
  // fields a view lacks are passed over.
  void applyModelState(const TDModelViewStatePtr& state);
  // Restores the values saved by `applyOverrides`, on the receiver and then
  // every descendant.
  void clearOverridesRecursive();
  // Makes `defaultStateName` name an existing state; in keyframe-animation
  // components always the first.
  void validateDefaultStateName();
  // Renames the state and every action origin, transition target and
  // default that named it; no uniqueness check, no notification.
  void refactorStateNameFrom(const std::string& oldName, const std::string& newName);
  // Every component below the receiver, a parent before its descendants.
  std::vector<TDModelViewPtr> nestedComponents() const;
  // Gives a component made before states had names its default state
  // "initial" and ties its origin-less and target-less transitions to it;
  // answers whether it converted the component.
  bool migrateStateZero();

  // Transitions are the actions of kind TDModelActionScriptAnimation
  // (view_transitions.cpp). Queries answer them in `actions` order.
  using Transitions = std::vector<TDModelActionScriptAnimationPtr>;
  // Those with an origin state.
  Transitions animations() const;
  // Those whose origin is the state's name; with none (or a state without
  // a name), those without an origin.
  Transitions animationsFromState(const TDModelViewStatePtr& state) const;
  // Those with an origin whose target is the state's name; with none, those
  // with an origin and no target.
  Transitions animationsToState(const TDModelViewStatePtr& state) const;
  // Those from the one state to the other; an absent name matches nothing.
  Transitions animationsFromState(const TDModelViewStatePtr& origin, const TDModelViewStatePtr& target) const;
  // The first transition without an origin state: the component's entry.
  TDModelActionScriptAnimationPtr backwardCompatibilityAnimation() const;

  // Makes an `event` on `listenerTarget` (none: the component) lead from
  // `origin` to `target`: reuses or creates the transition between the two
  // states, adds the listener, takes the same event on the same target off
  // the other transitions from `origin`, and drops transitions left without
  // listeners. None, changing nothing, when both are the same state.
  TDModelActionScriptAnimationPtr addAnimationFrom(const TDModelViewStatePtr& origin,
                                                   const TDModelViewStatePtr& target, const std::string& event,
                                                   const TDModelViewPtr& listenerTarget);
  // Removes, from the other transitions that start in the same origin
  // state, every listener for `event` on `target` (timers are not
  // compared: a state keeps one timer transition).
  void removeConflictingListenersOf(const TDModelActionScriptAnimationPtr& transition, const std::string& event,
                                    const std::string& target);
  // Removes the transitions whose listener list is empty or absent. Other
  // actions stay: they are started by their trigger as well, so having no
  // listener does not make them dead.
  void removeActionsWithoutListeners();
  // Chains a keyframe animation: a transition into `state` from the state
  // before the last one (from none when there is one state).
  void addAnimationToState(const TDModelViewStatePtr& state);
  // Appends a new transition that starts when the one before it ends; no
  // check for an existing one. Nothing without a target.
  void addAnimationFromState(const TDModelViewStatePtr& origin, const TDModelViewStatePtr& target);
  // `actions` without every action equal to the transition.
  void removeScriptAnimation(const TDModelActionScriptAnimationPtr& transition);
  // Rebuilds the transitions out of and into the state.
  void updateAllAnimationsForState(const TDModelViewStatePtr& state);
  // Rebuilds each transition from the states it names, skipping those
  // whose named states are missing.
  void updateAnimations(const Transitions& transitions);
  // Builds or repairs the entry transition into the default state: first
  // in `actions`, one "timer" listener, zero durations and delays.
  void updateBackwardCompatibility();
  // ---- end of component states and transitions ----

  // ---- forms and export fix-ups ----
  // Clears every form flag of the tree, then flags the form of each submit
  // button: its outermost ancestor before one that holds a second button.
  void markFormsAccordingToSubmitButtons();
  struct SubmitButton {
    TDModelViewPtr button;
    std::vector<TDModelViewPtr> ancestors;  // top first
  };
  void clearFormFlagsAndCollectSubmitButtons(std::vector<SubmitButton>& result,
                                             const std::vector<TDModelViewPtr>& viewHierarchy);
  bool hasMoreThanOneSubmitButton();
  bool hasMoreThanOneSubmitButton(std::vector<TDModelViewPtr>& seen);
  // Moves every border of the tree inside, widening the constraints so the
  // outer edge keeps its place.
  void fixBordersAfterSketchExport();

 private:
  TDModelViewPtr self() { return std::static_pointer_cast<TDModelView>(shared_from_this()); }
  TDWeakMutableSet allRelatedUIElements_;
};

}  // namespace zelto
