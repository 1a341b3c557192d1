/*
 * Runs the process-wide application object: it lists shown windows, tracks the key window weakly,
 * posts activation notifications, resolves the effective appearance and routes actions along the
 * key window's responder chain. Appearance setters store first and then call
 * effectiveAppearanceChanged, which reads the new state and passes it to inheriting content views
 * and then to observers. Windows enter the list and key-window slot only through the private hooks
 * used by NSWindow, a friend.
 */
#include "platform/appkit/application.h"

#include <algorithm>

#include "platform/appkit/appearance.h"
#include "platform/appkit/event.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/view.h"
#include "platform/foundation/notification_center.h"

namespace appkit {

RT_DEFINE_CLASS(NSApplication, NSResponder, "mainMenu", "setMainMenu:", "keyWindow", "windows", "isActive",
                "activateIgnoringOtherApps:", "appearance", "setAppearance:", "effectiveAppearance",
                "sendAction:to:from:")

NSApplication& NSApplication::shared() {
  // Never destroyed: windows and menus may be touched from static destructors.
  static auto* app = new std::shared_ptr<NSApplication>(std::make_shared<NSApplication>());
  return **app;
}

void NSApplication::activate() {
  active_ = true;
  // The flag is set before posting, so observers of the notification already see the application
  // active.
  ns::NotificationCenter::defaultCenter().post(NSApplicationDidBecomeActiveNotification, shared_from_this());
}

void NSApplication::resignActive() {
  // Will-resign goes out while still active; did-resign goes out only after the flag clears.
  ns::NotificationCenter::defaultCenter().post(NSApplicationWillResignActiveNotification, shared_from_this());
  active_ = false;
  ns::NotificationCenter::defaultCenter().post(NSApplicationDidResignActiveNotification, shared_from_this());
}

void NSApplication::reset() {
  windows_.clear();
  keyWindow_.reset();
  currentEvent_.reset();
  NSEvent::setMouseLocation(std::nullopt);
  mainMenu_.reset();
  active_ = false;
  // Appearance observers belong to objects that outlive a reset (the
  // process-wide theme); they see the look return to the default.
  auto before = effectiveAppearance();
  appearance_.reset();
  systemAppearance_.reset();
  // Named appearances are shared objects, so the pointer test catches a real change; unlike the
  // setters, a reset that keeps the same look notifies nobody.
  if (effectiveAppearance() != before) effectiveAppearanceChanged();
}

void NSApplication::setAppearance(std::shared_ptr<NSAppearance> appearance) {
  appearance_ = std::move(appearance);
  effectiveAppearanceChanged();
}

void NSApplication::setSystemAppearance(std::shared_ptr<NSAppearance> appearance) {
  systemAppearance_ = std::move(appearance);
  effectiveAppearanceChanged();
}

std::shared_ptr<NSAppearance> NSApplication::effectiveAppearance() const {
  if (appearance_) return appearance_;
  if (systemAppearance_) return systemAppearance_;
  // Bright when neither an own nor a system appearance is set.
  return NSAppearance::appearanceNamed(NSAppearanceNameAqua);
}

std::uint64_t NSApplication::addEffectiveAppearanceObserver(AppearanceObserver observer) {
  // Tokens start at 1 and only grow, so a removed token is never handed out again.
  appearanceObservers_.emplace_back(nextObserver_, std::make_shared<AppearanceObserver>(std::move(observer)));
  return nextObserver_++;
}

void NSApplication::removeEffectiveAppearanceObserver(std::uint64_t token) {
  // An unknown or already removed token changes nothing.
  std::erase_if(appearanceObservers_, [&](const auto& o) { return o.first == token; });
}

void NSApplication::effectiveAppearanceChanged() {
  auto effective = effectiveAppearance();
  // Walks a copy, so window-list changes made during view updates cannot disturb the loop; only
  // content views inheriting from both their window and the application are touched.
  for (const auto& w : std::vector(windows_))
    if (w->contentView() && !w->appearance() && !w->contentView()->appearance()) w->contentView()->setAppearance(nullptr);
  // Observers added or removed by an observer take effect from the next change.
  auto observers = appearanceObservers_;
  for (const auto& [token, observer] : observers) (*observer)(effective);
}

bool NSApplication::sendAction(std::string_view action, const rt::ObjectPtr& target, const rt::ObjectPtr& sender) {
  if (action.empty()) return false;
  // With an explicit target there is no fallback: a target that is no responder, or that declines,
  // yields false.
  if (target) {
    auto responder = std::dynamic_pointer_cast<NSResponder>(target);
    return responder && responder->tryToPerform(action, sender);
  }
  if (auto key = keyWindow())
    if (key->firstResponder()->tryToPerform(action, sender)) return true;
  return tryToPerform(action, sender);
}

rt::ObjectPtr NSApplication::targetForAction(std::string_view action, const rt::ObjectPtr& target) const {
  auto answers = [&](const rt::Object& object) {
    if (auto* responder = dynamic_cast<const NSResponder*>(&object)) return responder->respondsToAction(action);
    return object.respondsToSelector(action);
  };
  if (target) return answers(*target) ? target : nullptr;
  if (auto key = keyWindow())
    for (auto r = key->firstResponder(); r; r = r->nextResponder())
      if (r->respondsToAction(action)) return r;
  // shared_from_this answers a const pointer in this const method, hence the cast.
  return respondsToAction(action) ? std::const_pointer_cast<rt::Object>(shared_from_this()) : nullptr;
}

void NSApplication::addWindow(const std::shared_ptr<NSWindow>& window) {
  // Adding a window that is already listed keeps its first position.
  if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
}

void NSApplication::removeWindow(const NSWindow& window) {
  // The key window is forgotten too when it is the one removed; matching is by address, since only
  // a reference is given.
  if (keyWindow_.lock().get() == &window) keyWindow_.reset();
  std::erase_if(windows_, [&](const auto& w) { return w.get() == &window; });
}

}  // namespace appkit
