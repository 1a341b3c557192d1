#pragma once
// Runtime classes register lazily, on first use of their staticClass().
// Call this once at start (the host stand-in does) so NSClassFromString
// finds every class of the UI kit before any instance exists.
namespace appkit {

void registerClasses();

}  // namespace appkit
