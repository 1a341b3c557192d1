#pragma once
// The application object of the headless UI kit: one per process.
//
// Contract: `windows()` are the windows ordered front and not yet closed,
// in the order they were first shown; the application keeps them alive
// while listed. `keyWindow()` is null when none is key. `activate` and
// `resignActive` are the user switching to and away from the application:
// each call posts "NSApplicationDidBecomeActiveNotification" /
// "NSApplicationWillResignActiveNotification" (object: the application),
// even when the state does not change, so a scenario can replay every
// switch the user made; resigning then posts
// "NSApplicationDidResignActiveNotification" once inactive. `reset` (tests)
// forgets windows, key window and main menu and makes the application
// inactive.
//
// Appearance: `effectiveAppearance` is the one set with `setAppearance`,
// else the system's (`setSystemAppearance`, bright by default). Every change
// of either calls the effective-appearance observers (as key-value
// observation would, even when the name stays) and tells the views of the
// application's windows.
//
// Actions: `sendAction` runs an action on its target, or, with no target,
// on the first responder of the key window and up its chain, then the
// application's own handlers; answers whether someone performed it.
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/appkit/responder.h"

namespace appkit {

inline constexpr const char* NSApplicationDidBecomeActiveNotification = "NSApplicationDidBecomeActiveNotification";
inline constexpr const char* NSApplicationWillResignActiveNotification = "NSApplicationWillResignActiveNotification";
inline constexpr const char* NSApplicationDidResignActiveNotification = "NSApplicationDidResignActiveNotification";

class NSEvent;
class NSMenu;
class NSWindow;
class NSAppearance;

class NSApplication : public NSResponder {
  RT_CLASS(NSApplication)
 public:
  static NSApplication& shared();

  const std::shared_ptr<NSMenu>& mainMenu() const { return mainMenu_; }
  void setMainMenu(std::shared_ptr<NSMenu> menu) { mainMenu_ = std::move(menu); }

  std::shared_ptr<NSWindow> keyWindow() const { return keyWindow_.lock(); }
  const std::vector<std::shared_ptr<NSWindow>>& windows() const { return windows_; }

  bool isActive() const { return active_; }
  void activate();
  void resignActive();

  // Tests: a fresh application. Appearance observers stay registered.
  void reset();

  std::shared_ptr<NSAppearance> appearance() const { return appearance_; }
  void setAppearance(std::shared_ptr<NSAppearance> appearance);
  void setSystemAppearance(std::shared_ptr<NSAppearance> appearance);
  std::shared_ptr<NSAppearance> effectiveAppearance() const;
  using AppearanceObserver = std::function<void(const std::shared_ptr<NSAppearance>&)>;
  std::uint64_t addEffectiveAppearanceObserver(AppearanceObserver observer);
  void removeEffectiveAppearanceObserver(std::uint64_t token);

  bool sendAction(std::string_view action, const rt::ObjectPtr& target, const rt::ObjectPtr& sender);
  // Who would take the action now: the target when it answers it; with no
  // target the first of the key window's responder chain, then the
  // application, that answers it; null when nobody does.
  rt::ObjectPtr targetForAction(std::string_view action, const rt::ObjectPtr& target) const;

  // The event a window is delivering, or the last one delivered.
  std::shared_ptr<NSEvent> currentEvent() const { return currentEvent_; }
  void setCurrentEvent(std::shared_ptr<NSEvent> event) { currentEvent_ = std::move(event); }

  NSApplication() = default;

 private:
  friend class NSWindow;
  void addWindow(const std::shared_ptr<NSWindow>& window);
  void removeWindow(const NSWindow& window);
  void setKeyWindow(const std::shared_ptr<NSWindow>& window) { keyWindow_ = window; }

  std::shared_ptr<NSMenu> mainMenu_;
  std::vector<std::shared_ptr<NSWindow>> windows_;
  std::weak_ptr<NSWindow> keyWindow_;
  std::shared_ptr<NSEvent> currentEvent_;
  bool active_ = false;
  std::shared_ptr<NSAppearance> appearance_;
  std::shared_ptr<NSAppearance> systemAppearance_;
  std::vector<std::pair<std::uint64_t, std::shared_ptr<AppearanceObserver>>> appearanceObservers_;
  std::uint64_t nextObserver_ = 1;
  void effectiveAppearanceChanged();
};

}  // namespace appkit
