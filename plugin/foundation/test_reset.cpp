/*
 * Keeps the process-wide list of test resets that registerTestReset appends to.
 */
#include "plugin/foundation/test_reset.h"

#include <vector>

namespace zelto {
namespace {

std::vector<TestReset>& resets() {
  // Never freed, so other files' static initialisers can register into it.
  static auto* list = new std::vector<TestReset>;
  return *list;
}

}  // namespace

bool registerTestReset(TestReset reset) {
  resets().push_back(reset);
  return true;
}

void resetPluginStateForTesting() {
  for (TestReset reset : resets()) reset();
}

}  // namespace zelto
