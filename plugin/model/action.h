#pragma once
// Actions: what happens when something is triggered on a view — open a
// screen, an overlay, an anchor or a URL, close a screen or overlay, select
// a tab, play other named actions, submit a form, or run a transition
// between two states of a component (TDModelActionScriptAnimation, in
// timeline.h). Every view holds its actions, in order, in `actions`; the
// event listeners of an action say what starts it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugin/model/animation_web.h"
#include "plugin/model/event_listener.h"
#include "plugin/model/model.h"

namespace zelto {

class TDModelAction : public TDModel {
  ZELTO_MODEL(TDModelAction)
 public:
  using PathRewrite = std::function<std::string(const std::string&)>;

  std::int32_t trigger = 0;  // a code of `triggerTitle`; the system writes 0 and 4 ("Tap")
  float delayFromTrigger = 0;  // carried through coding and copies only
  std::string name = "untitled";  // action references name actions by it
  std::optional<std::vector<std::shared_ptr<TDModelEventListener>>> listeners;
  // The component state the action starts from; the live preview arms a
  // transition's listeners while this state is shown.
  std::optional<std::string> originStateName;

  void fillDefaultValues() override;

  // "Never", "Appears", … "Swipe-Down" for the codes 0 to 12; no other code
  // has a title.
  static std::optional<std::string> triggerTitle(std::int32_t code);
  // The display name of an action class, the base of new action names
  // ("Open", "Close", "Transition" …); a class without its own name has
  // its superclass's.
  static std::string prettyName(const ModelClass& cls);

  // The screen IDs the action leads to; none for kinds that lead nowhere.
  virtual std::optional<std::vector<std::string>> linkedScreenIDs() const { return std::nullopt; }

  // Appends a new listener for the event on the target, unless an equal
  // listener is already there; answers the new listener, or null when it
  // was not added.
  std::shared_ptr<TDModelEventListener> addListenerWithTarget(std::optional<std::string> target, std::string event);
  // Appends a new "timer" listener without a target; having no target it
  // equals no listener present, so it is always added.
  std::shared_ptr<TDModelEventListener> addListenerWithTimer(double milliseconds);
  // The first listener, in list order, for the event.
  std::shared_ptr<TDModelEventListener> listenerWithEvent(std::string_view event) const;

  // Carries a renamed path over to every listener's target.
  virtual void refactorPath(const std::string& oldPath, const std::string& newPath);
  // Rewrites the relative paths the action holds (listener targets are not
  // among them); answers whether any changed.
  virtual bool updateRelativePathsWithBlock(const PathRewrite& rewrite);

 private:
  std::shared_ptr<TDModelEventListener> appendUnlessPresent(std::shared_ptr<TDModelEventListener> listener);
};

class TDModelActionPresentScreen : public TDModelAction {
  ZELTO_MODEL(TDModelActionPresentScreen)
 public:
  std::optional<std::string> customURL;        // the URL of an external link
  std::optional<std::string> customURLOpenIn;  // "_blank" for a new browser tab
  std::string screenId;                        // the target screen or artboard
  std::int32_t animation = 0;
  std::optional<std::string> anchorTargetId;   // the layer an anchor link scrolls to
  // 0 by default, 1 for Flow panel and converted host links, 2 for links
  // drawn on the canvas and external URLs; read by consumers of the export.
  std::int32_t presentationType = 0;
  std::string customAnimationId;
  bool isOverlay = false;
  std::shared_ptr<TDModelAnimationWeb> webAnimation;

  void fillDefaultValues() override;
  // `screenId` whenever it is present, the empty string included.
  std::optional<std::vector<std::string>> linkedScreenIDs() const override;
};

class TDModelActionDismissScreen : public TDModelAction {
  ZELTO_MODEL(TDModelActionDismissScreen)
 public:
  std::int32_t type = 0;
  bool isOverlay = false;  // closes an overlay; otherwise goes back from a screen
  // In memory only: not in the field list, so coding and copies lose them.
  std::int32_t animation = 0;
  std::optional<std::string> customAnimationId;

  void fillDefaultValues() override;
};

class TDModelActionSelectTab : public TDModelAction {
  ZELTO_MODEL(TDModelActionSelectTab)
 public:
  std::int32_t tabIndex = 0;  // of the tab bar item, from 0

  void fillDefaultValues() override;
};

// Names one action, by its `name`, among the actions of the view at a
// relative model path from the view that holds the call action.
class TDModelActionReference : public TDModel {
  ZELTO_MODEL(TDModelActionReference)
 public:
  std::string viewModelPath;
  std::string actionName;

  void fillDefaultValues() override;
};

class TDModelActionCallAction : public TDModelAction {
  ZELTO_MODEL(TDModelActionCallAction)
 public:
  std::vector<std::shared_ptr<TDModelActionReference>> actionRefs;  // the actions to play

  void fillDefaultValues() override;
  // Rewrites each reference's `viewModelPath`.
  bool updateRelativePathsWithBlock(const PathRewrite& rewrite) override;
};

class TDModelSubmitAction : public TDModelAction {
  ZELTO_MODEL(TDModelSubmitAction)
 public:
  std::optional<std::string> email;        // receives the submitted form
  std::optional<std::string> spreadsheet;  // the list the entries are added to
  std::optional<std::string> successScreenID;
  std::optional<std::string> failureScreenID;

  void fillDefaultValues() override;
  // The success screen, then the failure screen, each when present; an
  // empty list when neither is.
  std::optional<std::vector<std::string>> linkedScreenIDs() const override;
};

}  // namespace zelto
