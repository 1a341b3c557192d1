/*
 * Collects the handler-clearing closure each UpwardCall adds when it is constructed, and clears
 * them all through one test reset.
 */
#include "plugin/foundation/upward_call.h"

#include <vector>

#include "plugin/foundation/test_reset.h"

namespace zelto {

namespace {
std::vector<std::function<void()>>& forgets() {
  static std::vector<std::function<void()>> all;
  return all;
}
void forgetAll() {
  for (const auto& forget : forgets()) forget();
}
// Registered at static initialisation, once for every call.
[[maybe_unused]] const bool kReset = registerTestReset(&forgetAll);
}  // namespace

void detail::forgetOnTestReset(std::function<void()> forget) { forgets().push_back(std::move(forget)); }

}  // namespace zelto
