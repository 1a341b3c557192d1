/*
 * Holds two main-thread globals, the shortcut switch (on by default) and the preview solve count,
 * and registers a test reset that restores both.
 */
#include "plugin/preview/preview_shortcuts.h"

#include "plugin/foundation/test_reset.h"

namespace zelto {
namespace {

// Main thread only.
bool shortcuts = true;
std::uint64_t solves = 0;

void resetShortcuts() {
  shortcuts = true;
  solves = 0;
}
[[maybe_unused]] const bool kResetShortcuts = registerTestReset(&resetShortcuts);

}  // namespace

bool tpPreviewShortcuts() { return shortcuts; }
void setTpPreviewShortcuts(bool on) { shortcuts = on; }

std::uint64_t previewSolveCount() { return solves; }
void countPreviewSolve() { ++solves; }

}  // namespace zelto
