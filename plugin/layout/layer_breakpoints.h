#pragma once
// Breakpoints of host layers: the widths from which an artboard shows a
// layout of its own, and each layer's per-width values of the
// breakpoint-affected fields.
//
// Stored in the layer's property dictionary: "enabledBreakpoints" on an
// artboard (width strings, largest first) and "breakpoints" on any layer
// (width string -> dictionary of field -> value).
#include <functional>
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

// ---- the breakpoint in force: the one owner of its rules ----
// Everything that asks which width is in force, or which stored value is,
// asks these. What they read is mirrored on the layers (nothing is read or
// copied while the stored data stays as it was), and a host failure to read
// passes through them to the caller's protected block, which decides what a
// failure answers: a width taken as 0 would send a write to the base values.

// The artboard whose width decides the layer's breakpoint: the layer itself
// when it is an artboard, else its parent artboard; null without one.
std::shared_ptr<sketch::MSArtboardGroup> breakpointArtboard(const std::shared_ptr<sketch::MSLayer>& layer);
// The width whose layout that artboard shows: the first of its enabled
// widths (kept largest first) that is not wider than it; 0, the default
// layout, when none is, when none is enabled, when the artboard has no
// breakpoints, or without an artboard.
int tp_screenEffectiveBreakpoint(const std::shared_ptr<sketch::MSLayer>& layer);

// The stored value in force for a breakpoint-affected key.
struct BreakpointValue {
  rt::Value value;           // null when nothing holds the key
  std::optional<int> width;  // the override width holding it; none: the base value
};
// At `ceiling` (by default the width of the layer's artboard, without which
// only the base value counts): the entry of the widest of the layer's own
// override widths not above it that holds the key, else the base value. The
// artboard's width decides, not its enabled list.
BreakpointValue tpBreakpointValue(const std::shared_ptr<sketch::MSLayer>& layer, const std::string& key,
                                  std::optional<float> ceiling = std::nullopt);
// Only where it comes from, for a caller that keeps its own value per width:
// an entry `usable` rejects (one that does not decode) counts as not holding
// the key, so the width inherits what is in force below it.
std::optional<int> tpOverrideWidthInForce(const std::shared_ptr<sketch::MSLayer>& layer, const std::string& key,
                                          std::optional<float> ceiling = std::nullopt,
                                          const std::function<bool(int width)>& usable = {});

// Stores the value (null removes it) for the width in the layer's
// "breakpoints", then drops it again when it equals what the next lower
// width (or the base) gives, and an entry that empties. Answers whether the
// field holds a value for that width afterwards. An empty field only prunes
// the entry.
bool tp_addBreakpoint(const std::shared_ptr<sketch::MSLayer>& layer, int width, const std::string& field,
                      const rt::Value& value);

// The layer's "breakpoints" dictionary, or null.
rt::Value tp_viewBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer);
// Null removes it.
void setTp_viewBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer, const rt::Value& breakpoints);
// The widths of the layer's "breakpoints", largest first: a mirror of the
// stored dictionary (stored_value_mirror.h), so a write by any path is seen
// by the next read and an unchanged dictionary is never sorted again. The
// update form answers the same; it stays for the callers that rebuilt it.
std::vector<int> tp_viewEnabledBreakpointsSorted(const std::shared_ptr<sketch::MSLayer>& layer);
std::vector<int> tp_viewUpdateEnabledBreakpointsSorted(const std::shared_ptr<sketch::MSLayer>& layer);

// ---- artboards ----
// An artboard's "enabledBreakpoints"; another layer's artboard's; null
// without one.
rt::Value tp_screenEnabledBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer);
// Artboards only: stored sorted largest first.
void setTp_screenEnabledBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer, const rt::Value& widths);
// Whether the artboard (or the layer's artboard) has a non-empty
// "enabledBreakpoints"; false without an artboard. Mirrored on the artboard
// with the list, so a change of the stored list by any path is seen by the
// next read. The setter (artboards only) holds until the stored list
// changes.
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
// layer's stored overrides below that width (or the base) give, the value
// the width would inherit; an entry left empty goes. Entries of higher
// widths are not revisited.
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
