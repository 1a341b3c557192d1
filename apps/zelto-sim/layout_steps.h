#pragma once
// Scenario verbs that set up and show responsive layouts:
//   pin {layer, <member>: <points> | "<n>%", ...}  members: left, right, top,
//       bottom, width, height, centerHorizontally, centerVertically,
//       minWidth, maxWidth, minHeight, maxHeight, aspectRatio
//   stack {layer, direction?, spacing?, align?}
//   pad {layer, padding: [top, right, bottom, left], background?: true}
//   breakpoints {artboard, widths: [..]}
//   resizeArtboard {artboard, width}   sets the width and lays it out
//   frames {layer}                      traces the frames of its subtree
#include <functional>
#include <memory>
#include <string>

#include "apps/zelto-sim/trace.h"
#include "platform/runtime/value.h"

namespace sketch {
class MSLayer;
}

namespace zelto::sim {

using LayerNamed = std::function<std::shared_ptr<sketch::MSLayer>(const rt::Value& name)>;

// Answers false for a verb that is not one of these.
bool runLayoutStep(const std::string& verb, const rt::Value& step, const LayerNamed& layerNamed, Trace& trace);

}  // namespace zelto::sim
