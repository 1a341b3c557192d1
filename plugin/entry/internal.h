#pragma once
// Shared between the host bridge's own files; not for other subsystems.

namespace zelto {

// Records the user's nested-symbols choice: the flag, the stored default
// and the analytics event.
void setRenderingNestedSymbolsAllowed(bool allowed);

}  // namespace zelto
