#pragma once
// The named system colours the plug-in's sheets use.
#include <memory>

#include "platform/appkit/color.h"

namespace appkit {

inline std::shared_ptr<NSColor> lightGrayColor() { return NSColor::colorWithWhite(2.0 / 3.0); }
inline std::shared_ptr<NSColor> darkGrayColor() { return NSColor::colorWithWhite(1.0 / 3.0); }
inline std::shared_ptr<NSColor> systemGrayColor() { return NSColor::colorWithRed(142 / 255.0, 142 / 255.0, 147 / 255.0); }
inline std::shared_ptr<NSColor> redColor() { return NSColor::colorWithRed(1, 0, 0); }

}  // namespace appkit
