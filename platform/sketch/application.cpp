/*
 * Runs the host side of plug-ins. `launch` puts the version info into the main bundle, registers
 * classes and builds a fixed main menu. After that, `loadPlugin` validates a bundle's manifest,
 * builds its command menu and adds it under Plugins. Menu items carry only command identifiers:
 * choosing one calls `runCommand` on the shared Application, which finds the command among the
 * loaded plug-ins and calls the script `registerScript` stored for it, with a context from
 * `makeContext`. Loading needs `launch` first, because the Plugins menu comes from the main menu
 * that `launch` installs.
 */
#include "platform/sketch/application.h"

#include "platform/appkit/application.h"
#include "platform/appkit/menu.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "platform/foundation/workspace.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "platform/sketch/plugin_context.h"
#include "platform/sketch/register_classes.h"

namespace sketch {

namespace {

constexpr const char* kPluginsMenuTitle = "Plugins";
constexpr const char* kPluginLoadError = "ZeltoPluginLoadError";

// Every manifest problem goes through here, so each load error carries the same exception name and
// a message that begins with the manifest path, e.g. "The plug-in manifest
// /p/Contents/Sketch/manifest.json cannot be read".
[[noreturn]] void manifestError(const std::string& file, const std::string& problem) {
  throw rt::Exception(kPluginLoadError, "The plug-in manifest " + file + " " + problem);
}

// Builds a command menu from a manifest's "items" (command identifiers,
// "-" separators, {"title", "items"} submenus). Throws on anything else.
std::shared_ptr<appkit::NSMenu> buildMenu(const std::string& title, const rt::Value& items,
                                          const MSPluginBundle& plugin, const std::string& file, int depth) {
  // loadPlugin starts at depth 0, so menus may nest 17 levels (depths 0 through 16); a submenu
  // that would sit at depth 17 throws.
  if (depth > 16) manifestError(file, "nests menus too deeply");
  if (!items.isArray()) manifestError(file, "has a menu whose \"items\" is not an array");
  auto menu = appkit::NSMenu::make(title);
  for (const auto& item : items.array()) {
    // "-" is tested before the command lookup, so it is always a separator and can never name a
    // command.
    if (item.isString() && item.string() == "-") {
      menu->addItem(appkit::NSMenuItem::separatorItem());
    } else if (item.isString()) {
      rt::Value command = plugin.command(item.string());
      if (command.isNull()) manifestError(file, "names an unknown command \"" + item.string() + "\" in its menu");
      std::string identifier = item.string();
      // The title is the command's "name" when that is a string, otherwise the identifier. The
      // action keeps only the identifier and goes through runCommand at click time, so it runs
      // whichever loaded plug-in defines that identifier last, not necessarily the plug-in whose
      // menu holds the item.
      auto menuItem = appkit::NSMenuItem::make(command["name"].isString() ? command["name"].string() : identifier,
                                               [identifier](appkit::NSMenuItem&) {
                                                 Application::shared().runCommand(identifier);
                                               });
      menuItem->setRepresentedObject(identifier);
      menu->addItem(menuItem);
    } else if (item.isDictionary() && item["title"].isString()) {
      auto sub = appkit::NSMenuItem::make(item["title"].string());
      // Each submenu recurses with depth + 1, and its "items" gets the same checks as the top
      // level.
      sub->setSubmenu(buildMenu(item["title"].string(), item["items"], plugin, file, depth + 1));
      menu->addItem(sub);
    } else {
      manifestError(file, "has a menu entry that is neither a command nor a submenu: " + item.description());
    }
  }
  return menu;
}

}  // namespace

Application& Application::shared() {
  // Allocated once and never deleted, so the instance is never destroyed, not even at exit.
  static auto* app = new Application;
  return *app;
}

void Application::launch(const std::string& hostVersion, const std::string& build) {
  hostVersion_ = hostVersion;
  const ns::Bundle& current = ns::Bundle::mainBundle();
  rt::Value info = current.infoDictionary();
  // A bundle without an info dictionary gets an empty one, so the two version keys can always be
  // set.
  if (!info.isDictionary()) info = rt::Value::dictOf();
  info.set("CFBundleShortVersionString", hostVersion);
  info.set("CFBundleVersion", build);
  // The main bundle is replaced with one at the same path carrying the edited info, and only then
  // are the classes registered.
  ns::Bundle::setMainBundle(current.bundlePath(), std::move(info));
  registerClasses();

  auto main = appkit::NSMenu::make("Main Menu");
  // The Plugins title is the same constant pluginsMenu searches for, which is how plug-in menus
  // find this item.
  for (const char* title : {"Sketch", "File", "Edit", "View", kPluginsMenuTitle, "Window", "Help"}) {
    auto item = appkit::NSMenuItem::make(title);
    item->setSubmenu(appkit::NSMenu::make(title));
    main->addItem(item);
  }
  auto centerCanvas = appkit::NSMenuItem::make("Center Canvas", [this](appkit::NSMenuItem&) {
    // Appends the current document, held weakly, each time the item is chosen, and nothing when
    // there is no document; choosing it twice on one document records that document twice.
    if (auto document = DocumentController::shared().currentDocument()) centeredCanvases_.push_back(document);
  });
  main->itemWithTitle("View")->submenu()->addItem(centerCanvas);
  appkit::NSApplication::shared().setMainMenu(main);
  // Files opened "with Sketch" open here, as new documents.
  ns::Workspace::shared().registerApplication(
      "Sketch", [](const std::string& path) { return DocumentController::shared().openDocument(path) != nullptr; });
}

std::shared_ptr<appkit::NSMenu> Application::pluginsMenu() const {
  auto main = appkit::NSApplication::shared().mainMenu();
  // Null when there is no main menu or it lacks a Plugins item with a submenu, as after reset.
  auto item = main ? main->itemWithTitle(kPluginsMenuTitle) : nullptr;
  return item ? item->submenu() : nullptr;
}

std::shared_ptr<MSPluginBundle> Application::loadPlugin(const std::string& bundlePath, std::function<void()> classLoad) {
  const std::string file = bundlePath + "/Contents/Sketch/manifest.json";
  auto text = ns::readTextFile(file);
  if (!text) manifestError(file, "cannot be read");
  ns::JSONError jsonError;
  auto manifest = ns::parseJSON(*text, &jsonError);
  if (!manifest) manifestError(file, "is not JSON: " + jsonError.message);
  // All checks run before any state changes, so a failure here leaves plugins_ and the menu
  // untouched and classLoad not run.
  if (!manifest->isDictionary()) manifestError(file, "is not a JSON object");
  if (!(*manifest)["identifier"].isString() || (*manifest)["identifier"].string().empty())
    manifestError(file, "has no \"identifier\"");
  if (!(*manifest)["commands"].isArray()) manifestError(file, "has no \"commands\" array");
  for (const auto& c : (*manifest)["commands"].array())
    if (!c["identifier"].isString() || !c["script"].isString())
      manifestError(file, "has a command without \"identifier\" or \"script\": " + c.description());

  auto plugin = std::make_shared<MSPluginBundle>(bundlePath, *manifest);
  const rt::Value& menuSpec = (*manifest)["menu"];
  std::shared_ptr<appkit::NSMenuItem> item;
  // A manifest without "menu" adds no menu item; the plug-in still loads, and its commands can
  // still be run by identifier.
  if (!menuSpec.isNull()) {
    if (!menuSpec.isDictionary()) manifestError(file, "has a \"menu\" that is not an object");
    std::string title = menuSpec["title"].isString() ? menuSpec["title"].string() : plugin->name();
    item = appkit::NSMenuItem::make(title);
    // The menu is built, and may throw, before classLoad runs, so a bad menu never triggers class
    // loading.
    item->setSubmenu(buildMenu(title, menuSpec["items"], *plugin, file, 0));
    item->setRepresentedObject(plugin->identifier());
  }

  // Set before classLoad so that the class-load steps see this bundle's path.
  ns::Bundle::setPluginBundlePath(bundlePath);
  if (classLoad) classLoad();
  // Appended only after classLoad returns, so a throwing classLoad leaves the plug-in out;
  // runCommand searches from the back, so later loads override earlier ones.
  plugins_.push_back(plugin);
  if (item) {
    auto menu = pluginsMenu();
    if (!menu) throw rt::Exception(kPluginLoadError, "The host has no Plugins menu: launch it before loading plug-ins");
    menu->addItem(item);
  }
  return plugin;
}

void Application::registerScript(const std::string& file, Script script) { scripts_[file] = std::move(script); }

rt::Value Application::makeContext(const std::shared_ptr<MSPluginBundle>& plugin,
                                   const std::string& commandIdentifier) const {
  rt::Value entry = plugin->command(commandIdentifier);
  auto command = std::make_shared<MSPluginCommand>(plugin, commandIdentifier, entry["name"].string(),
                                                   entry["handler"].string());
  rt::Value context = rt::Value::dictOf({{"plugin", rt::Value(plugin)}, {"command", rt::Value(command)}});
  if (auto doc = DocumentController::shared().currentDocument()) context.set("document", rt::Value(doc));
  return context;
}

void Application::runCommand(const std::string& identifier) {
  // The most recently loaded plug-in wins when two define the same command.
  for (auto it = plugins_.rbegin(); it != plugins_.rend(); ++it) {
    rt::Value entry = (*it)->command(identifier);
    if (entry.isNull()) continue;
    // Scripts are looked up by the command's "script" string exactly as it is written in the
    // manifest.
    auto script = scripts_.find(entry["script"].string());
    if (script == scripts_.end())
      throw rt::Exception(rt::kInvalidArgumentException,
                          "No script is registered for \"" + entry["script"].string() + "\" (command \"" + identifier + "\")");
    Script run = script->second;  // the script may register scripts
    // The context is built when the command runs, so "document" is whichever document is current
    // at that moment.
    run(makeContext(*it, identifier), entry["handler"].string());
    return;
  }
  throw rt::Exception(rt::kInvalidArgumentException, "No loaded plug-in has a command \"" + identifier + "\"");
}

// Documents that were closed and freed drop out; the rest keep the order in which they were
// recorded.
std::vector<std::shared_ptr<MSDocument>> Application::centeredCanvases() const {
  std::vector<std::shared_ptr<MSDocument>> out;
  for (const auto& weak : centeredCanvases_)
    if (auto document = weak.lock()) out.push_back(document);
  return out;
}

// Only this object's state and the main menu are cleared; the main bundle and the registered
// classes stay as launch set them.
void Application::reset() {
  hostVersion_.clear();
  plugins_.clear();
  scripts_.clear();
  centeredCanvases_.clear();
  appkit::NSApplication::shared().setMainMenu(nullptr);
}

}  // namespace sketch
