#pragma once
// Runtime classes register lazily, on first use of their staticClass().
// `registerClasses` touches every host class (and the UI kit's), so
// NSClassFromString finds them before any instance exists. The host's
// launch calls it.
namespace sketch {

void registerClasses();

// Tests: the host as a fresh process has it — no documents, plug-ins,
// windows, alert answers, pressed buttons, observers, hooks or faults.
void resetHostForTesting();

}  // namespace sketch
