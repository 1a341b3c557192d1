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
// switch the user made. `reset` (tests) forgets windows, key window and
// main menu and makes the application inactive.
#include <memory>
#include <vector>

#include "platform/runtime/object.h"

namespace appkit {

inline constexpr const char* NSApplicationDidBecomeActiveNotification = "NSApplicationDidBecomeActiveNotification";
inline constexpr const char* NSApplicationWillResignActiveNotification = "NSApplicationWillResignActiveNotification";

class NSMenu;
class NSWindow;

class NSApplication : public rt::Object {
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

  void reset();

  NSApplication() = default;

 private:
  friend class NSWindow;
  void addWindow(const std::shared_ptr<NSWindow>& window);
  void removeWindow(const NSWindow& window);
  void setKeyWindow(const std::shared_ptr<NSWindow>& window) { keyWindow_ = window; }

  std::shared_ptr<NSMenu> mainMenu_;
  std::vector<std::shared_ptr<NSWindow>> windows_;
  std::weak_ptr<NSWindow> keyWindow_;
  bool active_ = false;
};

}  // namespace appkit
