#pragma once
// Host calls that a test told to raise, so that the plug-in's protected
// paths run. A stand-in method that can fail this way checks its selector
// first and throws rt::Exception (NSInternalInconsistencyException).
//
// Checked by: "setValue:forKey:onLayer:" and "valueForKey:onLayer:"
// (MSPluginCommand), "style" and "flow" (MSLayer, export_host.h),
// "initWithImage:convertColorSpace:" (MSImageData, shapes.h).
#include <string_view>

namespace sketch {

void setRaiseOnCall(std::string_view selector, bool raise);
// Throws when a test asked `selector` to raise.
void raiseIfAsked(std::string_view selector);
// Tests: no call raises.
void resetHostFaults();

}  // namespace sketch
