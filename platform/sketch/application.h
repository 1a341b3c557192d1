#pragma once
// The host application: launch, main menu, plug-in loading and commands.
//
// Contract:
// - `launch(hostVersion, build)` sets the main bundle (info:
//   CFBundleShortVersionString = hostVersion, CFBundleVersion = build,
//   CFBundleIdentifier), registers every host class, and builds the main
//   menu (application, File, Edit, View, Plugins, Window, Help) on
//   appkit::NSApplication::shared(). "Plugins" has a submenu; "View"
//   holds "Center Canvas", which records the current document. It also
//   registers itself with the workspace as the application "Sketch", so a
//   file opened with it becomes a new document.
// - `loadPlugin(bundlePath, classLoad)` sets the plug-in bundle path, reads
//   Contents/Sketch/manifest.json, runs `classLoad` (the plug-in's
//   class-load steps), then adds under Plugins an item titled with the
//   manifest's menu title whose submenu lists the menu's commands by name
//   ("-" is a separator; a {"title", "items"} entry is a nested submenu).
//   A manifest that is missing or malformed, or whose menu names an unknown
//   command, throws rt::Exception naming the file and the problem; nothing
//   is added then and `classLoad` does not run.
// - Choosing a command item runs `runCommand(identifier)`: the script
//   registered for the command's "script" file is called with the context
//   {"plugin": MSPluginBundle, "document": current MSDocument (absent when
//   none), "command": MSPluginCommand} and the command's "handler".
//   An unknown command or a script never registered throws rt::Exception.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace appkit {
class NSMenu;
}

namespace sketch {

class MSDocument;
class MSPluginBundle;

class Application {
 public:
  using Script = std::function<void(const rt::Value& context, const std::string& handler)>;

  static Application& shared();

  void launch(const std::string& hostVersion, const std::string& build = "1");
  const std::string& hostVersion() const { return hostVersion_; }

  std::shared_ptr<MSPluginBundle> loadPlugin(const std::string& bundlePath, std::function<void()> classLoad = {});
  const std::vector<std::shared_ptr<MSPluginBundle>>& plugins() const { return plugins_; }
  std::shared_ptr<appkit::NSMenu> pluginsMenu() const;

  void registerScript(const std::string& file, Script script);
  void runCommand(const std::string& identifier);
  // The context dictionary a command of `plugin` would receive now.
  rt::Value makeContext(const std::shared_ptr<MSPluginBundle>& plugin, const std::string& commandIdentifier) const;

  // The documents whose canvas "View" > "Center Canvas" centred, in order.
  std::vector<std::shared_ptr<MSDocument>> centeredCanvases() const;

  void reset();  // tests: plug-ins, scripts, menu and version

 private:
  std::string hostVersion_;
  std::vector<std::shared_ptr<MSPluginBundle>> plugins_;
  std::map<std::string, Script, std::less<>> scripts_;
  std::vector<std::weak_ptr<MSDocument>> centeredCanvases_;
};

}  // namespace sketch
