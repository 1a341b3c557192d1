#pragma once
// Opening URLs and relaunching the host. Both act through a replaceable
// launcher so tests and the simulator record instead of starting programs.
// A launch is always an argument vector, never a shell command line.
#include <functional>
#include <string>
#include <vector>

namespace ns {

class Workspace {
 public:
  using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

  static Workspace& shared();

  // Opens the URL in the user's browser (xdg-open). Answers whether the
  // launch was started.
  bool openURL(const std::string& url);
  // Starts a new instance of the application at `appPath` ("open -n" role).
  bool relaunchApplication(const std::string& appPath);
  // Ends the process; replaceable so tests survive it.
  void terminate(int status);

  void setLauncher(Launcher launcher);
  void setTerminator(std::function<void(int)> terminator);

 private:
  Launcher launcher_;
  std::function<void(int)> terminator_;
};

}  // namespace ns
