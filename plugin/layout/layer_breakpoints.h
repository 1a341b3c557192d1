#pragma once
// Breakpoints of host layers: the widths from which an artboard shows a
// layout of its own, and each layer's per-width values of the
// breakpoint-affected fields.
//
// Stored in the layer's property dictionary: "enabledBreakpoints" on an
// artboard (width strings, largest first) and "breakpoints" on any layer
// (width string -> dictionary of field -> value).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/runtime/value.h"

namespace sketch {
class MSArtboardGroup;
class MSLayer;
}  // namespace sketch

namespace zelto {

// "frameAsArray", "hidden", "constraints", in this order.
const std::vector<std::string>& tp_breakpointAffectedFields();

// The artboard whose width decides the layer's breakpoint: the layer itself
// when it is an artboard, else its parent artboard; null without one.
std::shared_ptr<sketch::MSArtboardGroup> breakpointArtboard(const std::shared_ptr<sketch::MSLayer>& layer);
// The first enabled width of that artboard that is not wider than it; 0
// when none is, when none is enabled, when the artboard has no breakpoints,
// or without an artboard.
int tp_screenEffectiveBreakpoint(const std::shared_ptr<sketch::MSLayer>& layer);

// Stores the value (null removes it) for the width in the layer's
// "breakpoints", then drops it again when it equals what the next lower
// width (or the base) gives, and an entry that empties. Answers whether the
// field holds a value for that width afterwards. An empty field only prunes
// the entry.
bool tp_addBreakpoint(const std::shared_ptr<sketch::MSLayer>& layer, int width, const std::string& field,
                      const rt::Value& value);

// The layer's "breakpoints" dictionary, or null.
rt::Value tp_viewBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer);
// Null removes it; the kept sorted widths are left alone.
void setTp_viewBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer, const rt::Value& breakpoints);
// The widths of the layer's "breakpoints", largest first. Kept on the layer
// object with the keys they came from, so a write of "breakpoints" by any
// path (undo, another writer) is seen by the next read, and an unchanged
// dictionary is never sorted again.
std::vector<int> tp_viewEnabledBreakpointsSorted(const std::shared_ptr<sketch::MSLayer>& layer);
// The same for the layer's "breakpoints" already read by the caller.
std::vector<int> tp_viewEnabledBreakpointsSorted(const std::shared_ptr<sketch::MSLayer>& layer,
                                                 const rt::Value& breakpoints);
std::vector<int> tp_viewUpdateEnabledBreakpointsSorted(const std::shared_ptr<sketch::MSLayer>& layer);

// ---- artboards ----
// An artboard's "enabledBreakpoints"; another layer's artboard's; null
// without one.
rt::Value tp_screenEnabledBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer);
// Artboards only: stored sorted largest first.
void setTp_screenEnabledBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer, const rt::Value& widths);
// Whether the artboard (or the layer's artboard) has a non-empty
// "enabledBreakpoints"; false without an artboard. Kept on the artboard
// with the list it was decided for, so a change of the stored list by any
// path is seen by the next read. The setter (artboards only) holds until
// the stored list changes.
bool tp_screenHasBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer);
void setTp_screenHasBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer, bool has);
// The enabled widths, in stored order, not above the effective breakpoint.
std::vector<std::string> tp_effectiveBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer);
// Artboards only: enables the width once and sets the flag.
void tp_screenAddBreakpoint(const std::shared_ptr<sketch::MSLayer>& artboard, int width);
// Takes the width out of an artboard's enabled list and out of the layer's
// "breakpoints" (removed altogether with its last entry); `recursive` does
// the same down the tree.
void tp_removeBreakpoint(const std::shared_ptr<sketch::MSLayer>& layer, int width, bool recursive);
// Removes the width from the artboard when no layer of its tree holds data
// for it; answers whether it did.
bool tp_screenRemoveBreakpointIfEmpty(const std::shared_ptr<sketch::MSLayer>& artboard, int width);
// The layer's entry for the width is not empty, or a sublayer's, depth
// first.
bool tp_viewHasDataForBreakpointRecursive(const std::shared_ptr<sketch::MSLayer>& layer, const std::string& width);

// Drops from `breakpoints`' entry for `width` each field equal to what the
// next lower width (or the base) gives; an entry left empty goes. Entries
// of higher widths are not revisited.
rt::Value tp_cleanUpBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer, rt::Value breakpoints, int width);

// ---- per-layer values ----
// "frameAsArray" in force; nullopt when none or not four numbers.
std::optional<gfx::Rect> tp_viewFrame(const std::shared_ptr<sketch::MSLayer>& layer);
// Nullopt stores no frame. `forDefaultBreakpoint`: the base value, else
// through the breakpoint-aware setter.
void setTp_viewFrame(const std::shared_ptr<sketch::MSLayer>& layer, const std::optional<gfx::Rect>& frame,
                     bool forDefaultBreakpoint = false);
rt::Value tp_viewHidden(const std::shared_ptr<sketch::MSLayer>& layer);
void setTp_viewHidden(const std::shared_ptr<sketch::MSLayer>& layer, bool hidden, bool forDefaultBreakpoint = false);
// Stores the layer's frame for its artboard's effective breakpoint when the
// artboard has breakpoints: the first time a layer is met at a breakpoint
// its frame becomes the base frame; a frame the constraints (or a lower
// width) already give removes the override. Artboards are left alone.
void tp_viewStoreFrameIfRequired(const std::shared_ptr<sketch::MSLayer>& layer);
// Whether the frame now is what the layer would get at `width` anyway: the
// parts a cached constraint set at or below that width computes are free,
// the others must equal the next lower stored frame (or the base one).
// False at width 0 and without a stored frame to compare with.
bool tp_viewIsFrameDerivedForBreakpoint(const std::shared_ptr<sketch::MSLayer>& layer, int width);
// As the frame store, for another field with a base value.
void tp_viewStoreBpPropertyIfRequired(const std::shared_ptr<sketch::MSLayer>& layer, const std::string& field,
                                      const rt::Value& value);
void tp_viewStoreHiddenIfRequired(const std::shared_ptr<sketch::MSLayer>& layer);

}  // namespace zelto
