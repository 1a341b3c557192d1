/*
 * Reads the plug-in's menu title from the manifest file the updater points at, and follows the
 * host's menu bar down to the submenu with a given title. Both answer empty at the first missing
 * link instead of failing.
 */
#include "plugin/host/host_menu.h"

#include "platform/appkit/application.h"
#include "platform/appkit/menu.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "plugin/cloud/plugin_updater.h"

namespace zelto {

std::optional<std::string> pluginMenuTitle() {
  auto text = ns::readTextFile(TPPluginUpdater::manifestPath());
  if (!text) return std::nullopt;
  auto manifest = ns::parseJSON(*text);
  if (!manifest) return std::nullopt;
  return (*manifest)["menu"]["title"].string();
}

std::shared_ptr<appkit::NSMenu> pluginSubmenu(const std::string& title) {
  auto mainMenu = appkit::NSApplication::shared().mainMenu();
  // The Plugins menu is found by its exact item title.
  auto plugins = mainMenu ? mainMenu->itemWithTitle("Plugins") : nullptr;
  auto pluginsMenu = plugins ? plugins->submenu() : nullptr;
  auto item = pluginsMenu ? pluginsMenu->itemWithTitle(title) : nullptr;
  return item ? item->submenu() : nullptr;
}

}  // namespace zelto
