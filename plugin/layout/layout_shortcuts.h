#pragma once
// The engine's shortcuts can be switched off, so every read goes to the
// host and every step runs in full as the layout rules give it: the
// equivalence test lays the same documents out both ways and compares them
// frame by frame and stored value by stored value. On by default.
namespace zelto {

bool tpLayoutShortcuts();
void setTpLayoutShortcuts(bool on);

}  // namespace zelto
