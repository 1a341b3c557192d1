/*
 * Defines the plug-in-wide flags with their values at load and registers resetFlagsForTesting, so
 * the test reset puts every flag back.
 */
#include "plugin/host/flags.h"

#include "plugin/foundation/test_reset.h"

namespace zelto {

float tp_sketchVersion = 0;
bool tp_isSketchLessThan44 = false;
bool tp_isSketch44AndAbove = false;
std::atomic<bool> tp_renderingNestedSymbolsAllowed = false;
bool tp_ignoreUpdates = false;
bool tp_isExporting = false;
std::string tp_exportScript;
std::int32_t tp_undoGroupingCount = 0;
thread_local std::int32_t tp_isRenderingSymbol = 0;
bool tp_isDetachingOrCreatingSymbol = false;
bool tp_isDetachingForThirdParty = false;
bool tp_isSymbolMasterSelected = false;
thread_local bool tp_renderingSymbolConstraints = false;
bool tp_isDraggingPropertyValue = false;

void resetFlagsForTesting() {
  tp_sketchVersion = 0;
  tp_isSketchLessThan44 = tp_isSketch44AndAbove = false;
  tp_renderingNestedSymbolsAllowed = false;
  tp_ignoreUpdates = tp_isExporting = false;
  tp_exportScript.clear();
  tp_undoGroupingCount = 0;
  // Thread-local flags are reset only on the thread that runs the reset; other threads keep their
  // own copies.
  tp_isRenderingSymbol = 0;
  tp_isDetachingOrCreatingSymbol = tp_isDetachingForThirdParty = false;
  tp_isSymbolMasterSelected = false;
  tp_renderingSymbolConstraints = false;
  tp_isDraggingPropertyValue = false;
}

namespace {
// Registered at static initialisation, so the reset runs in any test program that links this file.
[[maybe_unused]] const bool kResetFlagsForTesting = registerTestReset(&resetFlagsForTesting);
}  // namespace

}  // namespace zelto
