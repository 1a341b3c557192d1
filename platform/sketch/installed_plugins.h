#pragma once
// Plug-ins installed in the host besides the one under test, as other
// plug-ins see them: a submenu under Plugins and the commands the host's
// application delegate runs for them.
//
// Contract:
// - `installPlugin` adds under Plugins an item titled `menuTitle` whose
//   submenu lists the commands by name; choosing one runs the command as
//   `runPluginCommandWithIdentifier` would, with the context
//   {"document": current document} (absent when none).
// - `runPluginCommandWithIdentifier(identifier, bundleURL, context)` runs
//   the command `identifier` of the plug-in installed at `bundleURL` (a file
//   URL) with `context`: records the run, then calls the plug-in's handler.
//   Answers NO, recording nothing, for an unknown bundle or command.
// - `reset` (tests) forgets plug-ins and runs; the menu is the application's
//   and goes with it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/object.h"

namespace sketch {

struct PluginCommandRun {
  std::string identifier;
  std::string bundleURL;
  rt::Value context;
};

// The host's application delegate.
class AppController : public rt::Object {
  RT_CLASS(AppController)
 public:
  using Handler = std::function<void(const std::string& identifier, const rt::Value& context)>;
  struct Command {
    std::string name;
    std::string identifier;
  };

  static std::shared_ptr<AppController> shared();

  void installPlugin(const std::string& bundleURL, const std::string& menuTitle, std::vector<Command> commands,
                     Handler handler);
  bool runPluginCommandWithIdentifier(const std::string& identifier, const std::string& bundleURL,
                                      const rt::Value& context);
  const std::vector<PluginCommandRun>& runs() const { return runs_; }

  void reset();

 private:
  struct Installed {
    std::string bundleURL;
    std::vector<Command> commands;
    Handler handler;
  };
  std::vector<Installed> plugins_;
  std::vector<PluginCommandRun> runs_;
};

}  // namespace sketch
