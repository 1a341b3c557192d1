#pragma once
// Symbol instances drawn with the plug-in's layout. The host renders an
// instance from a copy of its master; the rendering hooks lay that copy out
// again (constraints, padding, stacks), resize nested instances whose
// masters size to their content when the user allows it, and hand a new
// content size back to the instance in the document on the main queue.
//
// Threads: the rendering hooks run on whatever thread the host renders on.
// They touch only the atomic flags, this thread's render scope and the
// copies they make; the document is reached on the main thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/geometry.h"
#include "platform/runtime/object.h"
#include "plugin/host/symbol_render_scope.h"

namespace sketch {
class MSImmutableSymbolMaster;
class MSLayer;
class MSSymbolMaster;
}  // namespace sketch

namespace zelto {

// ---- hook bodies (instead-hooks; each runs the host's method once) ----
// "modifiedMasterByApplyingInstance:inDocument:" of MSImmutableSymbolMaster.
void tp_renderMasterForInstance(rt::HookInfo& info);
// "masterWithOverrides:size:allSymbols:" of MSImmutableSymbolMaster.
void tp_renderMasterWithOverrides(rt::HookInfo& info);
// "resizeInstanceToFitSymbol:" of MSSymbolInstance.
void tp_relayoutInstanceResizedToFit(rt::HookInfo& info);

// The content size a rendered master carries (the size of its first
// member after layout); nullopt for a master that does not size to its
// content or was not rendered by the hook.
std::optional<gfx::Size> tp_renderedContentSize(const sketch::MSImmutableSymbolMaster& master);

// ---- bridge methods ----
// Gives a nested instance a new size and moves it so that its pinned edge
// or centre stays put. Only growth moves it.
void resizeNestedLayer(const std::shared_ptr<sketch::MSLayer>& layer, gfx::Size size);
// Writes a master's content size back to the instance in the document and
// to instances like it (same master, overrides and override count). An
// instance resized less than 0.5 s ago is left alone.
void updateInstanceWithID(const std::string& instanceID, const std::string& symbolID, gfx::Size size,
                          const rt::Value& overrides, const std::string& documentDataID);
// SymbolID → master of the first page of the current document, in page
// order, that has a symbol master among its top-level layers; empty when
// none has.
std::map<std::string, std::shared_ptr<sketch::MSSymbolMaster>> symbolsMasters();

}  // namespace zelto
