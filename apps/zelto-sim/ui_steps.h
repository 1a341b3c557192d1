#pragma once
// Scenario verbs that show the plug-in's own controls:
//   controls {title?, look?}   opens a window (titled "Controls" unless
//       given) with a section header, a segmented control and a numeric
//       field with its scrubbing label, in the "light" (default) or "dark"
//       look of the host; a screenshot step can then take its picture.
#include <string>

#include "apps/zelto-sim/trace.h"
#include "platform/runtime/value.h"

namespace zelto::sim {

// Answers false for a verb that is not one of these.
bool runUiStep(const std::string& verb, const rt::Value& step, Trace& trace);

}  // namespace zelto::sim
