#include "platform/sketch/host_faults.h"

#include <atomic>
#include <mutex>
#include <set>
#include <string>

#include "platform/runtime/exception.h"

namespace sketch {
namespace {

// Host calls may come from rendering threads too.
struct Faults {
  std::mutex mutex;
  std::set<std::string, std::less<>> raising;
  // Whether any call is set to raise: most runs set none, and every host
  // call asks.
  std::atomic<bool> any{false};
};

Faults& faults() {
  static Faults* f = new Faults;
  return *f;
}

}  // namespace

void setRaiseOnCall(std::string_view selector, bool raise) {
  Faults& f = faults();
  std::lock_guard lock(f.mutex);
  if (raise)
    f.raising.emplace(selector);
  else if (auto it = f.raising.find(selector); it != f.raising.end())
    f.raising.erase(it);
  f.any = !f.raising.empty();
}

void raiseIfAsked(std::string_view selector) {
  Faults& f = faults();
  if (!f.any) return;
  std::lock_guard lock(f.mutex);
  if (f.raising.count(selector))
    throw rt::Exception(rt::kInternalInconsistencyException, std::string(selector) + " failed in the host");
}

void resetHostFaults() {
  Faults& f = faults();
  std::lock_guard lock(f.mutex);
  f.raising.clear();
  f.any = false;
}

}  // namespace sketch
