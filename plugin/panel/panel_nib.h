#pragma once
// The panel's nib, "TPAutoLayoutPanelController": the controller and its
// view tree with every outlet connected, sections in one vertical stack.
namespace zelto {

// Registers the panel's nibs unless a nib of that name is registered
// already (a test may register its own).
void registerPanelNibsIfNeeded();

}  // namespace zelto
