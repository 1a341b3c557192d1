#pragma once
// Breakpoints of host layers: the widths from which an artboard shows a
// layout of its own, and each layer's per-width values of the
// breakpoint-affected fields.
//
// Stored in the layer's property dictionary: "enabledBreakpoints" on an
// artboard (width strings, largest first) and "breakpoints" on any layer
// (width string -> dictionary of field -> value).
#include <memory>
#include <string>
#include <vector>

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
// when none is, when none is enabled, or without an artboard.
int tp_screenEffectiveBreakpoint(const std::shared_ptr<sketch::MSLayer>& layer);

// Stores the value (null removes it) for the width in the layer's
// "breakpoints", dropping an entry that empties, and answers whether the
// field holds a value for that width afterwards.
bool tp_addBreakpoint(const std::shared_ptr<sketch::MSLayer>& layer, int width, const std::string& field,
                      const rt::Value& value);

// The layer's "breakpoints" dictionary, or null.
rt::Value tp_viewBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer);
// The widths of the layer's "breakpoints", largest first. Kept on the layer
// object and rebuilt by `tp_addBreakpoint`; a write of "breakpoints" by
// other means is seen once the layer keeps no list (one without widths
// keeps none).
std::vector<int> tp_viewEnabledBreakpointsSorted(const std::shared_ptr<sketch::MSLayer>& layer);

}  // namespace zelto
