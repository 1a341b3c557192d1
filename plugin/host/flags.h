#pragma once
// Plug-in-wide state: process-wide values written and read on the main
// thread only, with no lock, except those the symbol-rendering hooks touch:
// the host renders symbols on whatever thread it likes, so those are atomic.
#include <atomic>
#include <cstdint>
#include <string>

namespace zelto {

extern float tp_sketchVersion;
extern bool tp_isSketchLessThan44;
extern bool tp_isSketch44AndAbove;
// Read by the rendering hooks on the host's rendering thread.
extern std::atomic<bool> tp_renderingNestedSymbolsAllowed;
// Set around the plug-in's own layer edits so the event pump does not feed
// them back to the listeners.
extern bool tp_ignoreUpdates;
extern bool tp_isExporting;
extern std::string tp_exportScript;
extern std::int32_t tp_undoGroupingCount;
// Nesting depth of symbol renders in progress; each render raises it for
// its layout pass and lowers it again however the pass ends.
extern std::atomic<std::int32_t> tp_isRenderingSymbol;
extern bool tp_isDetachingOrCreatingSymbol;
extern bool tp_isDetachingForThirdParty;
extern bool tp_isSymbolMasterSelected;
extern std::atomic<bool> tp_renderingSymbolConstraints;

// Tests: every flag back to its value at load.
void resetFlagsForTesting();

}  // namespace zelto
