#pragma once
// The plug-in's data and layout kept when the host turns symbols into
// groups or layers into a symbol, and the two commands that detach the
// selected instances while keeping their overrides.
#include <functional>
#include <memory>

#include "platform/runtime/object.h"

namespace sketch {
class MSLayer;
}

namespace zelto {

// ---- hook bodies ----
// The detach hook goes on the first of these the host's instances answer.
const char* tp_symbolDetachSelector();
// Instead of the host's detach: the new group gets the instance's
// constraints, the wrapped group's plug-in properties and view kind, and a
// fresh layout. The host's detach always runs and its group is the result;
// a failing step is logged and the next one still runs.
void tp_detachKeepingLayout(rt::HookInfo& info);
// Instead of the naming sheet's "confirm:", which turns the current
// selection into a symbol: records the selected layers' plug-in property
// dictionaries, runs the host's method with tp_isDetachingOrCreatingSymbol
// set (cleared also when it raises), then stores the dictionaries on the
// new master's layers in order when their number matches.
void tp_confirmSymbolCreation(rt::HookInfo& info);
// After "setTextBehaviour:": remembers a text layer's automatic width.
void tp_noteTextBehaviour(rt::HookInfo& info);

// ---- text widths and render caches inside symbols ----
void tp_storeTextAutoWidthRecursive(const std::shared_ptr<sketch::MSLayer>& layer);
// Re-applies the remembered automatic width of every text layer below.
void tp_restoreTextAutoWidthRecursive(const std::shared_ptr<sketch::MSLayer>& layer);
// Drops the host's renders of the masters, sized by their content, of the
// instances at most `depth` levels below the layer; below an instance the
// levels go on inside its master.
void tp_clearCacheOfNestedRezisingSymbols(const std::shared_ptr<sketch::MSLayer>& layer, int depth);

// ---- the detach commands ----
// The manual detach of the export (it collects the backgrounds and symbols
// a detach generates, detaches one layer, and afterwards removes the
// backgrounds and repairs the symbols); the export registers it.
struct ManualSymbolDetach {
  std::function<void()> startCollecting;
  std::function<void(const std::shared_ptr<sketch::MSLayer>& layer, bool recursive, bool forceSymbolBg)> detach;
  std::function<void()> restoreCollected;
};
void setManualSymbolDetach(ManualSymbolDetach detach);

// Each reports its analytics event first, then detaches every selected
// layer in order. The final restore runs even when one layer fails (the
// failure is logged and ends the loop), so no generated background stays
// in the user's document.
void detachSymbolPreservingOverridesNonRecursive();
void detachSymbolPreservingOverridesRecursive();

}  // namespace zelto
