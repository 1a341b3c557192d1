#pragma once
// Plug-in-wide state: process-wide values written and read on the main
// thread only, with no lock, except those the symbol-rendering hooks touch:
// the host renders symbols on whatever thread it likes, so the setting they
// read is atomic and what a render sets is per thread.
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
// Nesting depth of this thread's symbol renders in progress; each render
// raises it for its layout pass and lowers it again however the pass ends.
extern thread_local std::int32_t tp_isRenderingSymbol;
extern bool tp_isDetachingOrCreatingSymbol;
extern bool tp_isDetachingForThirdParty;
extern bool tp_isSymbolMasterSelected;
// This thread is laying out a rendered master's constraints.
extern thread_local bool tp_renderingSymbolConstraints;
// A value is being dragged in the panel: the mouse is down, but the drag
// edits values rather than layers, so layout must not wait for its end.
extern bool tp_isDraggingPropertyValue;

// Tests: every flag back to its value at load.
void resetFlagsForTesting();

}  // namespace zelto
