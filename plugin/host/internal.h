#pragma once
// Shared between the host bridge's own files; not for other subsystems.

namespace zelto {

// Records the user's nested-symbols choice: the flag, the stored default
// and the analytics event.
void setRenderingNestedSymbolsAllowed(bool allowed);

// Tests: each file's process-wide state back to its start.
void resetUndoStateForTesting();
void resetPumpStateForTesting();
void resetNestedToggleForTesting();

}  // namespace zelto
