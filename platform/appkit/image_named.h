#pragma once
// Images the application knows by name, as `+[NSImage imageNamed:]` finds
// them: one registered under the name (as the host registers its own),
// else the main bundle's resource of that name.
#include <memory>
#include <string>

namespace appkit {

class NSImage;

// Null when neither has it. Names are looked up as given, an extension
// included.
std::shared_ptr<NSImage> imageNamed(const std::string& name);
// The application makes an image known by name; a null image forgets it.
void registerImageNamed(const std::string& name, std::shared_ptr<NSImage> image);

}  // namespace appkit
