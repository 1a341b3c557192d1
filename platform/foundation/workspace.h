#pragma once
// Opening URLs and relaunching the host. Both act through a replaceable
// launcher so tests and the simulator record instead of starting programs.
// A launch is always an argument vector, never a shell command line.
//
// The default launcher starts argv[0] (searched on PATH) with posix_spawnp in
// a session of its own, does not wait for it (a detached thread reaps it)
// and answers whether the spawn succeeded.
#include <functional>
#include <map>
#include <mutex>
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
  // Opens the file with the application of that name: an application that
  // runs in this process and registered itself under the name opens it
  // itself; otherwise the launcher opens it (xdg-open: Linux has no way to
  // name the application). Answers whether it was opened or launched.
  bool openFile(const std::string& path, const std::string& applicationName);
  // An application in this process opening files by itself; an empty
  // opener removes the name.
  using FileOpener = std::function<bool(const std::string& path)>;
  void registerApplication(const std::string& name, FileOpener opener);
  // Reveals the file in the file manager: opens the folder holding it,
  // `rootFullPath` when that is given.
  bool selectFile(const std::string& path, const std::string& rootFullPath);
  // Starts a new instance of the application at `appPath` ("open -n" role).
  // The host here is our simulator, an executable, so this launches
  // {appPath} directly as argv[0] rather than going through "open".
  bool relaunchApplication(const std::string& appPath);
  // Ends the process (std::exit); replaceable so tests survive it.
  void terminate(int status);

  // An empty launcher or terminator restores the default.
  void setLauncher(Launcher launcher);
  void setTerminator(std::function<void(int)> terminator);

  static bool spawnDetached(const std::vector<std::string>& argv);

 private:
  Launcher launcher();
  std::mutex mutex_;
  Launcher launcher_;
  std::map<std::string, FileOpener> applications_;
  std::function<void(int)> terminator_;
};

}  // namespace ns
