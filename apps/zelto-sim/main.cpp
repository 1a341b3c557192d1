// zelto-sim: loads the plug-in into the simulated host and plays a scenario.
#include <cstring>
#include <iostream>

#include "apps/zelto-sim/simulator.h"

// Options are read left to right in any order. Each value flag takes the next argument as its
// value, and the first argument that does not start with a dash becomes the scenario path.
int main(int argc, char** argv) {
  zelto::sim::Options options;
  for (int i = 1; i < argc; ++i) {
    // The `i + 1 < argc` check sends a value flag given last, with nothing after it, to the usage
    // branch. An unknown flag and a second bare argument end up there too.
    if (!std::strcmp(argv[i], "--plugins") && i + 1 < argc)
      options.pluginsFolder = argv[++i];
    else if (!std::strcmp(argv[i], "--defaults") && i + 1 < argc)
      options.defaultsPath = argv[++i];
    else if (!std::strcmp(argv[i], "--out") && i + 1 < argc)
      options.outputFolder = argv[++i];
    else if (!std::strcmp(argv[i], "--temp-folder") && i + 1 < argc)
      options.temporaryFolder = argv[++i];
    else if (!std::strcmp(argv[i], "--log") && i + 1 < argc)
      options.logPath = argv[++i];
    else if (argv[i][0] != '-' && options.scenarioPath.empty())
      options.scenarioPath = argv[i];
    else {
      std::cerr << "usage: zelto-sim --plugins <folder> [--defaults <file>] [--out <folder>] [--temp-folder <folder>] [--log <file>] <scenario.json>\n";
      return 2;
    }
  }
  // Only the scenario and the plug-in folder are required; the other options may stay empty. Both
  // usage paths exit with status 2.
  if (options.scenarioPath.empty() || options.pluginsFolder.empty()) {
    std::cerr << "usage: zelto-sim --plugins <folder> [--defaults <file>] [--out <folder>] [--temp-folder <folder>] [--log <file>] <scenario.json>\n";
    return 2;
  }
  // The trace goes to standard output, and run's result becomes the process's exit status.
  zelto::sim::Simulator simulator(options, std::cout);
  return simulator.run();
}
