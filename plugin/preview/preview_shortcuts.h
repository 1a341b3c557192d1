#pragma once
// Live views skip the solves that the update order repeats (a recursive
// update solving each view once per ancestor, a build solving each subtree
// again at every join) wherever the outcome cannot differ: the same final
// frames, model values (captured ratios too), notifications and values
// handed to the recordable setters. Switched off, every step runs in the
// literal order; the equivalence test runs generated trees both ways. On by
// default.
#include <cstdint>

namespace zelto {

bool tpPreviewShortcuts();
void setTpPreviewShortcuts(bool on);

// How many frames the preview solver has computed (for the benchmarks).
std::uint64_t previewSolveCount();
void countPreviewSolve();

}  // namespace zelto
