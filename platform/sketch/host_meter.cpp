/*
 * Times metered host calls: a Scope reads the meter's flag once, when it is made, and if the flag
 * was on, its destructor adds one call and the elapsed steady-clock seconds to its tally.
 */
#include "platform/sketch/host_meter.h"

namespace sketch {

HostMeter& hostMeter() {
  static HostMeter meter;
  return meter;
}

HostMeter::Scope::Scope(Tally& tally) : tally_(hostMeter().on ? &tally : nullptr) {
  if (tally_) start_ = std::chrono::steady_clock::now();
}

HostMeter::Scope::~Scope() {
  if (!tally_) return;
  ++tally_->calls;
  tally_->seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

}  // namespace sketch
