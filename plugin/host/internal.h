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

}  // namespace zelto
