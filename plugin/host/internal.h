#pragma once
// Shared between the host bridge's own files; not for other subsystems.

namespace zelto {

void resetUndoStateForTesting();

}  // namespace zelto

namespace zelto {

void resetPumpStateForTesting();

}  // namespace zelto

namespace zelto {

void resetNestedToggleForTesting();
// Records the user's choice: the flag, the stored default and the event.
void setRenderingNestedSymbolsAllowed(bool allowed);

}  // namespace zelto
