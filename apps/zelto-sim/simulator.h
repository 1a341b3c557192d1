#pragma once
// Plays a scenario in the simulated host with the plug-in loaded.
//
// A scenario is a JSON object:
//   {"hostVersion": "99.0",            host application version (optional)
//    "defaults": {key: value},          user defaults set before loading
//    "serialNumber": "C02…",            the machine's serial (optional)
//    "steps": [{"do": <verb>, …}, …]}
// The verbs are rows of one table (steps.h); each *_steps.cpp file adds
// its own and lists them at its top. Relative paths are read from the
// scenario's folder; files a step writes (save, screenshot) go to the output
// folder when one is given, and the trace names them relative to it. The
// trace opens with a "scenario" line naming the scenario and closes with an
// "end" (or "error") line listing the files the run wrote there.
//
// Everything runs on the virtual clock; log and analytics posts go to a
// collector the simulator runs on 127.0.0.1, and the trace waits until
// each one has arrived before going on.
#include <memory>
#include <ostream>
#include <string>

#include "platform/runtime/value.h"

namespace zelto::sim {

struct Options {
  std::string pluginsFolder;  // holds Zelto.sketchplugin
  std::string scenarioPath;
  std::string defaultsPath;   // user defaults file; a fresh temporary one when empty
  std::string outputFolder;   // for files the scenario writes; its own folder when empty
  std::string temporaryFolder;  // where the plug-in keeps its temporary files; $TMPDIR's when empty
  std::string logPath;  // the system console's file, appended to; standard error when empty
};

class Simulator {
 public:
  Simulator(Options options, std::ostream& out);
  ~Simulator();
  // Answers the process exit status: 0 when every step ran.
  int run();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zelto::sim
