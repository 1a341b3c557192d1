#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
  zelto::sim::Simulator sim({bundle.substr(0, bundle.rfind('/')), scenario, "", outputFolder, temporaryFolder, ""}, out);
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

// An empty folder of this name in the test's temporary folder, whatever an
// earlier run left there; answers its path.
inline std::string freshScenarioFolder(const std::string& name) {
  const std::string dir = ::testing::TempDir() + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Writes a scenario's text to a file of this name in the test's temporary
// folder; answers its path.
inline std::string writeScenario(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path) << text;
  return path;
}

// The text of a scenario on an up-to-date host with a plug-in that ran
// before, which answers the first alert with "Disable", opens `document`,
// then takes `steps` (step objects, comma-separated).
inline std::string openingScenario(const std::string& document, const std::string& steps) {
  return R"({"hostVersion": "99.0",
    "defaults": {"com.zeltoapp.last-zelto-version": "0.9.0"},
    "steps": [
      {"do": "answer", "button": "Disable"},
      {"do": "open", "path": ")" +
         document + "\"},\n" + steps + "]}";
}

}  // namespace zelto::test
