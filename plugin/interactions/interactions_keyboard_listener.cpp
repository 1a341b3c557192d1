#include "plugin/interactions/interactions_keyboard_listener.h"

namespace zelto {

RT_DEFINE_CLASS(TPInteractionsKeyboardListener, rt::Object, "start", "stop", "setContext:")

void TPInteractionsKeyboardListener::start() {
  if (monitor_) return;
  auto mask = appkit::eventMaskFor(appkit::NSEventType::KeyDown) | appkit::eventMaskFor(appkit::NSEventType::KeyUp);
  monitor_ = appkit::NSEventMonitor::addLocalMonitorForEventsMatchingMask(
      mask, [](const std::shared_ptr<appkit::NSEvent>& event) { return event; });
}

void TPInteractionsKeyboardListener::stop() {
  if (!monitor_) return;
  appkit::NSEventMonitor::removeMonitor(monitor_);
  monitor_ = 0;
}

}  // namespace zelto
