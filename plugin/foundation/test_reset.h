#pragma once
// Process-wide state puts itself back as at load for the tests: each file
// that keeps such state registers its reset beside it,
//
//   namespace { [[maybe_unused]] const bool kResetX = registerTestReset(&resetX); }
//
// (named after what it resets: a library compiles several files as one
// unit, where names at file scope must differ) and a test fixture runs
// them all. A file that is not linked has no state
// and no reset, so a test program resets exactly what it links.
namespace zelto {

using TestReset = void (*)();

// Always true, for use as a static initialiser.
bool registerTestReset(TestReset reset);
// Runs every registered reset, in registration order.
void resetPluginStateForTesting();

}  // namespace zelto
