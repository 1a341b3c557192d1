/*
 * Keeps the installed plug-ins and their command runs in the shared application delegate.
 * installPlugin builds a Plugins submenu whose items call runPluginCommandWithIdentifier on the
 * shared controller. That method finds the command by bundle URL and identifier, records the run,
 * then calls the plug-in's handler.
 */
#include "platform/sketch/installed_plugins.h"

#include "platform/appkit/menu.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/application.h"
#include "platform/sketch/document.h"

namespace sketch {

RT_DEFINE_CLASS(AppController, rt::Object, "runPluginCommandWithIdentifier:fromBundleAtURL:context:")

std::shared_ptr<AppController> AppController::shared() {
  // The heap pointer is never deleted, so the shared controller is never destroyed at program
  // exit.
  static auto* controller = new std::shared_ptr<AppController>(std::make_shared<AppController>());
  return *controller;
}

void AppController::installPlugin(const std::string& bundleURL, const std::string& menuTitle,
                                  std::vector<Command> commands, Handler handler) {
  auto plugins = Application::shared().pluginsMenu();
  // This throws before anything is built, so a failed install adds neither a menu item nor a
  // plug-in record.
  if (!plugins) throw rt::Exception(rt::kInvalidArgumentException, "The host has no Plugins menu: launch it first");
  auto submenu = appkit::NSMenu::make(menuTitle);
  for (const auto& command : commands) {
    // Each item captures the bundle URL and identifier by value and looks up the current document
    // only when it is chosen.
    submenu->addItem(appkit::NSMenuItem::make(command.name, [bundleURL, identifier = command.identifier](appkit::NSMenuItem&) {
      rt::Value context = rt::Value::dictOf();
      if (auto document = DocumentController::shared().currentDocument()) context.set("document", rt::Value(document));
      AppController::shared()->runPluginCommandWithIdentifier(identifier, bundleURL, context);
    }));
  }
  auto item = appkit::NSMenuItem::make(menuTitle);
  item->setSubmenu(submenu);
  plugins->addItem(item);
  plugins_.push_back({bundleURL, std::move(commands), std::move(handler)});
}

bool AppController::runPluginCommandWithIdentifier(const std::string& identifier, const std::string& bundleURL,
                                                   const rt::Value& context) {
  for (const auto& plugin : plugins_) {
    if (plugin.bundleURL != bundleURL) continue;
    for (const auto& command : plugin.commands) {
      if (command.identifier != identifier) continue;
      // The run is recorded before the handler is called, so a plug-in installed with an empty
      // handler still has its runs recorded.
      runs_.push_back({identifier, bundleURL, context});
      // A handler that installs a plug-in grows plugins_, which can reallocate the vector and
      // destroy `plugin`. The copy keeps the handler alive, and the return right after the call
      // keeps the loop from touching the vector again.
      Handler handler = plugin.handler;  // the handler may install plug-ins
      if (handler) handler(identifier, context);
      return true;
    }
  }
  return false;
}

// Menu items added by earlier installs stay in the menu.
void AppController::reset() {
  plugins_.clear();
  runs_.clear();
}

}  // namespace sketch
