/*
 * Defines the coding field lists of the action classes and their behaviour. Each fillDefaultValues
 * first runs its parent's, so the base fields are reset as well. Listeners are added through one
 * shared duplicate check, and path rewrites walk either the listeners or the call action's
 * references. The kinds that lead to screens report their targets through linkedScreenIDs; the
 * rest answer nothing.
 */
#include "plugin/model/action.h"

#include <array>
#include <string_view>
#include <utility>

namespace zelto {

// Each field list names what coding and copies carry. TDModelSubmitAction reuses the "Action"
// prefix of TDModelAction, and TDModelActionReference, not being an action, passes no prefix.
ZELTO_DEFINE_MODEL(TDModelAction, TDModel, (ModelOptions{.prefix = "Action"}), field("trigger", &TDModelAction::trigger),
                   field("delayFromTrigger", &TDModelAction::delayFromTrigger), field("name", &TDModelAction::name),
                   field("listeners", &TDModelAction::listeners),
                   field("originStateName", &TDModelAction::originStateName))

ZELTO_DEFINE_MODEL(TDModelActionPresentScreen, TDModelAction, (ModelOptions{.prefix = "OpenScreen"}),
                   field("customURL", &TDModelActionPresentScreen::customURL),
                   field("customURLOpenIn", &TDModelActionPresentScreen::customURLOpenIn),
                   field("screenId", &TDModelActionPresentScreen::screenId),
                   field("animation", &TDModelActionPresentScreen::animation),
                   field("anchorTargetId", &TDModelActionPresentScreen::anchorTargetId),
                   field("presentationType", &TDModelActionPresentScreen::presentationType),
                   field("customAnimationId", &TDModelActionPresentScreen::customAnimationId),
                   field("isOverlay", &TDModelActionPresentScreen::isOverlay),
                   field("webAnimation", &TDModelActionPresentScreen::webAnimation))

ZELTO_DEFINE_MODEL(TDModelActionDismissScreen, TDModelAction, (ModelOptions{.prefix = "CloseScreen"}),
                   field("type", &TDModelActionDismissScreen::type),
                   field("isOverlay", &TDModelActionDismissScreen::isOverlay))

ZELTO_DEFINE_MODEL(TDModelActionSelectTab, TDModelAction, (ModelOptions{.prefix = "SelectTab"}),
                   field("tabIndex", &TDModelActionSelectTab::tabIndex))

ZELTO_DEFINE_MODEL(TDModelActionReference, TDModel, (ModelOptions{}),
                   field("viewModelPath", &TDModelActionReference::viewModelPath),
                   field("actionName", &TDModelActionReference::actionName))

ZELTO_DEFINE_MODEL(TDModelActionCallAction, TDModelAction, (ModelOptions{.prefix = "LaunchAction"}),
                   field("actionRefs", &TDModelActionCallAction::actionRefs))

ZELTO_DEFINE_MODEL(TDModelSubmitAction, TDModelAction, (ModelOptions{.prefix = "Action"}),
                   field("email", &TDModelSubmitAction::email), field("spreadsheet", &TDModelSubmitAction::spreadsheet),
                   field("successScreenID", &TDModelSubmitAction::successScreenID),
                   field("failureScreenID", &TDModelSubmitAction::failureScreenID))

// ---- TDModelAction ----

void TDModelAction::fillDefaultValues() {
  TDModel::fillDefaultValues();
  trigger = 0;
  delayFromTrigger = 0;
  name = "untitled";
  // Listeners go back to absent, not to an empty list; appendUnlessPresent creates the list again
  // on the first add.
  listeners.reset();
  originStateName.reset();
}

std::optional<std::string> TDModelAction::triggerTitle(std::int32_t code) {
  static constexpr std::array<const char*, 13> kTitles = {
      "Never", "Appears",  "Appeared",   "Disappear",   "Tap",      "Double-Tap", "Long-Tap",
      "Pinch", "Rotate",   "Swipe-Left", "Swipe-Right", "Swipe-Up", "Swipe-Down"};
  // The sign check comes before the cast, since -1 cast to size_t would wrap to a huge index; 4
  // gives "Tap", 13 gives nothing.
  if (code < 0 || static_cast<std::size_t>(code) >= kTitles.size()) return std::nullopt;
  return kTitles[static_cast<std::size_t>(code)];
}

std::string TDModelAction::prettyName(const ModelClass& cls) {
  static constexpr std::array<std::pair<std::string_view, const char*>, 7> kNames = {{
      {"TDModelAction", "Action"},
      {"TDModelActionPresentScreen", "Open"},
      {"TDModelActionDismissScreen", "Close"},
      {"TDModelActionSelectTab", "Select Tab"},
      {"TDModelActionCallAction", "Play Animation"},
      {"TDModelSubmitAction", "Action"},
      {"TDModelActionScriptAnimation", "Transition"},
  }};
  // The outer loop climbs from the class itself towards its roots, so the most derived listed name
  // wins. A subclass of TDModelActionPresentScreen without its own entry gets "Open", and a class
  // with no listed ancestor falls to the "Action" below.
  for (const ModelClass* c = &cls; c; c = c->superclass())
    for (const auto& [className, pretty] : kNames)
      if (c->name() == className) return pretty;
  return "Action";
}

std::shared_ptr<TDModelEventListener> TDModelAction::appendUnlessPresent(std::shared_ptr<TDModelEventListener> listener) {
  // The list exists after every call, even when the listener turns out to be a duplicate; null
  // entries in it are skipped, but `listener` itself must not be null.
  if (!listeners) listeners.emplace();
  for (const auto& present : *listeners)
    if (present && present->isEqual(*listener)) return nullptr;
  listeners->push_back(listener);
  return listener;
}

std::shared_ptr<TDModelEventListener> TDModelAction::addListenerWithTarget(std::optional<std::string> target,
                                                                           std::string event) {
  auto listener = TDModel::create<TDModelEventListener>();
  // The event and target are set before appendUnlessPresent runs, so its equality test compares
  // the complete listener.
  listener->event = std::move(event);
  listener->setTarget(std::move(target));
  return appendUnlessPresent(std::move(listener));
}

std::shared_ptr<TDModelEventListener> TDModelAction::addListenerWithTimer(double milliseconds) {
  auto listener = TDModel::create<TDModelEventListener>();
  listener->timerMS = milliseconds;
  listener->event = "timer";
  return appendUnlessPresent(std::move(listener));
}

std::shared_ptr<TDModelEventListener> TDModelAction::listenerWithEvent(std::string_view event) const {
  if (!listeners) return nullptr;
  // Null entries are passed over; with two listeners for one event, only the earlier one is ever
  // answered.
  for (const auto& listener : *listeners)
    if (listener && listener->event == event) return listener;
  return nullptr;
}

void TDModelAction::refactorPath(const std::string& oldPath, const std::string& newPath) {
  if (!listeners) return;
  for (const auto& listener : *listeners)
    if (listener) listener->refactorPath(oldPath, newPath);
}

// The base holds no relative paths of its own, so it never reports a change.
bool TDModelAction::updateRelativePathsWithBlock(const PathRewrite&) { return false; }

// ---- subclasses ----

void TDModelActionPresentScreen::fillDefaultValues() {
  TDModelAction::fillDefaultValues();
  customURL.reset();
  customURLOpenIn.reset();
  // The screen ID is cleared to empty text, which linkedScreenIDs still reports as one target.
  screenId.clear();
  animation = 0;
  anchorTargetId.reset();
  presentationType = 0;
  customAnimationId.clear();
  isOverlay = false;
  webAnimation.reset();
}

std::optional<std::vector<std::string>> TDModelActionPresentScreen::linkedScreenIDs() const {
  return std::vector<std::string>{screenId};
}

void TDModelActionDismissScreen::fillDefaultValues() {
  TDModelAction::fillDefaultValues();
  type = 0;
  isOverlay = false;
}

void TDModelActionSelectTab::fillDefaultValues() {
  TDModelAction::fillDefaultValues();
  tabIndex = 0;
}

void TDModelActionReference::fillDefaultValues() {
  TDModel::fillDefaultValues();
  viewModelPath.clear();
  actionName.clear();
}

void TDModelActionCallAction::fillDefaultValues() {
  TDModelAction::fillDefaultValues();
  actionRefs.clear();
}

bool TDModelActionCallAction::updateRelativePathsWithBlock(const PathRewrite& rewrite) {
  bool changed = false;
  for (const auto& reference : actionRefs) {
    if (!reference) continue;
    // A reference counts as changed only when the rewrite gives a different path. With a rewrite
    // mapping "a.b" to "a;b", a reference already at "a;b" is left untouched and does not set
    // `changed`; null references are skipped.
    std::string path = rewrite(reference->viewModelPath);
    if (path == reference->viewModelPath) continue;
    reference->viewModelPath = std::move(path);
    changed = true;
  }
  return changed;
}

void TDModelSubmitAction::fillDefaultValues() {
  TDModelAction::fillDefaultValues();
  email.reset();
  spreadsheet.reset();
  successScreenID.reset();
  failureScreenID.reset();
}

std::optional<std::vector<std::string>> TDModelSubmitAction::linkedScreenIDs() const {
  // Success comes before failure in the list; with only failureScreenID set, the answer is a
  // one-element list, never nothing.
  std::vector<std::string> ids;
  if (successScreenID) ids.push_back(*successScreenID);
  if (failureScreenID) ids.push_back(*failureScreenID);
  return ids;
}

}  // namespace zelto
