#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "apps/zelto-sim/simulator.h"
#include "platform/foundation/json.h"

namespace zelto::test {

// Plays a scenario in a fresh simulator with the built plug-in; answers its
// trace, one value per line, and the run's exit status through `status`.
inline std::vector<rt::Value> playScenario(const std::string& scenario, int* status,
                                           const std::string& outputFolder = "",
                                           const std::string& temporaryFolder = "") {
  std::ostringstream out;
  std::string bundle = ZELTO_BUNDLE_PATH;
  zelto::sim::Simulator sim({bundle.substr(0, bundle.rfind('/')), scenario, "", outputFolder, temporaryFolder}, out);
  *status = sim.run();
  std::vector<rt::Value> lines;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) lines.push_back(ns::parseJSON(line).value());
  return lines;
}

// The trace's lines of one kind, in order.
inline std::vector<rt::Value> linesOf(const std::vector<rt::Value>& trace, const char* kind) {
  std::vector<rt::Value> out;
  for (const auto& line : trace)
    if (line["kind"] == rt::Value(kind)) out.push_back(line);
  return out;
}

}  // namespace zelto::test
