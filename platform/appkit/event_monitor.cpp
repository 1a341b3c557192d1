/*
 * Keeps one process-wide list of local event monitors and passes events through them in the order
 * they were added. Each monitor holds a mask and a handler under a token, and tokens come from a
 * counter that starts at 1. Removing a monitor erases it by token, and running the monitors
 * filters an event through each matching handler in turn.
 */
#include "platform/appkit/event_monitor.h"

#include <algorithm>
#include <vector>

namespace appkit {

namespace {
struct Monitor {
  NSEventMonitor::Token token;
  NSEventMask mask;
  NSEventMonitor::Handler handler;
};
struct Monitors {
  std::vector<Monitor> list;
  NSEventMonitor::Token next = 1;
};
Monitors& monitors() {
  // Allocated once and never freed, so the list stays usable during static destruction.
  static auto* m = new Monitors;
  return *m;
}
}  // namespace

NSEventMonitor::Token NSEventMonitor::addLocalMonitorForEventsMatchingMask(NSEventMask mask, Handler handler) {
  auto& m = monitors();
  Token token = m.next++;
  m.list.push_back({token, mask, std::move(handler)});
  return token;
}

void NSEventMonitor::removeMonitor(Token token) {
  std::erase_if(monitors().list, [&](const Monitor& m) { return m.token == token; });
}

std::shared_ptr<NSEvent> NSEventMonitor::runLocalMonitors(const std::shared_ptr<NSEvent>& event) {
  auto current = event;
  // A snapshot: handlers may add or remove monitors.
  for (const auto& m : std::vector(monitors().list)) {
    if (!current) break;
    // Each handler sees the event the previous one answered, and a null answer stops the rest at
    // the check above.
    if (m.mask & eventMaskFor(current->type())) current = m.handler(current);
  }
  return current;
}

std::size_t NSEventMonitor::count() { return monitors().list.size(); }

}  // namespace appkit
