#pragma once
// The view resource of the inspector: its fields, slider, buttons, curve
// controls and the two mode panes, laid out top-down in the right bar.
namespace zelto {

void registerInspectorNibIfNeeded();

}  // namespace zelto
