/*
 * Holds the one process-wide shortcuts switch, which every registered test reset turns back on.
 */
#include "plugin/layout/layout_shortcuts.h"

#include "plugin/foundation/test_reset.h"

namespace zelto {
namespace {

bool shortcuts = true;  // main thread only

void resetShortcuts() { shortcuts = true; }
// Registered during static initialisation, before any test runs.
[[maybe_unused]] const bool kResetShortcuts = registerTestReset(&resetShortcuts);

}  // namespace

bool tpLayoutShortcuts() { return shortcuts; }
void setTpLayoutShortcuts(bool on) { shortcuts = on; }

}  // namespace zelto
