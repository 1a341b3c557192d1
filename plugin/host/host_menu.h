#pragma once
// The plug-in's submenu inside the host's Plugins menu.
#include <memory>
#include <optional>
#include <string>

namespace appkit {
class NSMenu;
}

namespace zelto {

// The menu title from the plug-in's manifest, when the manifest reads.
std::optional<std::string> pluginMenuTitle();
// Main menu → "Plugins" → the item titled `title` → its submenu; null at
// any missing link.
std::shared_ptr<appkit::NSMenu> pluginSubmenu(const std::string& title);

}  // namespace zelto
