#pragma once
// Local event monitors: blocks that see events of chosen types before the
// window delivers them. A monitor answers the event to deliver (the same
// one to pass it on) or null to swallow it.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/appkit/event.h"

namespace appkit {

using NSEventMask = std::uint64_t;
inline constexpr NSEventMask NSEventMaskFlagsChanged = 1ULL << static_cast<int>(NSEventType::FlagsChanged);
inline constexpr NSEventMask eventMaskFor(NSEventType type) { return 1ULL << static_cast<int>(type); }

class NSEventMonitor {
 public:
  using Handler = std::function<std::shared_ptr<NSEvent>(const std::shared_ptr<NSEvent>&)>;
  using Token = std::uint64_t;

  static Token addLocalMonitorForEventsMatchingMask(NSEventMask mask, Handler handler);
  static void removeMonitor(Token token);
  // The window's first step: runs the monitors matching the event's type,
  // in the order they were added; answers the event to deliver, or null.
  static std::shared_ptr<NSEvent> runLocalMonitors(const std::shared_ptr<NSEvent>& event);
  static std::size_t count();
};

}  // namespace appkit
