/*
 * Keeps the one verb-to-step table: each file's static initialiser adds its rows through addSteps,
 * and the simulator later finds a step by its verb with stepFor.
 */
#include "apps/zelto-sim/steps.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/graphics/geometry.h"

namespace zelto::sim {
namespace {

std::map<std::string, Step, std::less<>>& table() {
  // Made on first use and never freed, so files may add rows from their static initialisers in any
  // order.
  static auto* rows = new std::map<std::string, Step, std::less<>>;
  return *rows;
}

}  // namespace

bool addSteps(std::initializer_list<std::pair<std::string_view, Step>> rows) {
  for (const auto& [verb, step] : rows) {
    // emplace keeps an existing row and answers false, so a duplicate verb stops the process
    // rather than replacing a step.
    if (!table().emplace(std::string(verb), step).second) {
      std::fprintf(stderr, "zelto-sim: the verb \"%.*s\" is added twice\n", static_cast<int>(verb.size()), verb.data());
      std::abort();
    }
  }
  return true;
}

const Step* stepFor(const std::string& verb) {
  auto found = table().find(verb);
  return found != table().end() ? &found->second : nullptr;
}

rt::Value rectValue(const gfx::Rect& r) { return rt::Value::arrayOf({r.x, r.y, r.width, r.height}); }

}  // namespace zelto::sim
