#include "platform/appkit/application.h"

#include <algorithm>

#include "platform/appkit/menu.h"
#include "platform/appkit/view.h"
#include "platform/foundation/notification_center.h"

namespace appkit {

RT_DEFINE_CLASS(NSApplication, rt::Object, "mainMenu", "setMainMenu:", "keyWindow", "windows", "isActive",
                "activateIgnoringOtherApps:")

NSApplication& NSApplication::shared() {
  // Never destroyed: windows and menus may be touched from static destructors.
  static auto* app = new std::shared_ptr<NSApplication>(std::make_shared<NSApplication>());
  return **app;
}

void NSApplication::activate() {
  active_ = true;
  ns::NotificationCenter::defaultCenter().post(NSApplicationDidBecomeActiveNotification, shared_from_this());
}

void NSApplication::resignActive() {
  ns::NotificationCenter::defaultCenter().post(NSApplicationWillResignActiveNotification, shared_from_this());
  active_ = false;
}

void NSApplication::reset() {
  windows_.clear();
  keyWindow_.reset();
  mainMenu_.reset();
  active_ = false;
}

void NSApplication::addWindow(const std::shared_ptr<NSWindow>& window) {
  if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
}

void NSApplication::removeWindow(const NSWindow& window) {
  if (keyWindow_.lock().get() == &window) keyWindow_.reset();
  std::erase_if(windows_, [&](const auto& w) { return w.get() == &window; });
}

}  // namespace appkit
