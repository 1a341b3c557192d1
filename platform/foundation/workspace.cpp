/*
 * Starts outside programs and hands files to applications registered in this process. The
 * launcher, the application table and the terminator sit under one mutex. Each entry point copies
 * what it needs while holding the lock and calls it after releasing it, so a launcher, opener or
 * terminator may call back into the workspace without deadlocking. URL, file and folder requests
 * all go to xdg-open through the launcher; a relaunch starts the given path itself.
 */
#include "platform/foundation/workspace.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace ns {

Workspace& Workspace::shared() {
  // Made on the heap and never destroyed, so it stays usable while other statics are torn down.
  static Workspace* workspace = new Workspace;
  return *workspace;
}

bool Workspace::spawnDetached(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return false;
  std::vector<char*> args;
  // posix_spawnp takes non-const pointers but does not change the strings, which live in argv for
  // the whole call.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);  // no signals from our terminal
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return false;
  // Reaping the child keeps it from lingering as a zombie. waitpid is retried whenever a signal
  // interrupts it.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

Workspace::Launcher Workspace::launcher() {
  std::lock_guard lock(mutex_);
  // An unset launcher falls back to spawnDetached.
  return launcher_ ? launcher_ : Launcher(&Workspace::spawnDetached);
}

bool Workspace::openURL(const std::string& url) {
  if (url.empty()) return false;
  return launcher()({"xdg-open", url});
}

bool Workspace::openFile(const std::string& path, const std::string& applicationName) {
  if (path.empty()) return false;
  FileOpener opener;
  {
    std::lock_guard lock(mutex_);
    if (auto it = applications_.find(applicationName); it != applications_.end()) opener = it->second;
  }
  // The opener runs outside the lock, as copied above, and its answer is final: xdg-open is not
  // tried after a registered opener fails.
  if (opener) return opener(path);
  return launcher()({"xdg-open", path});
}

void Workspace::registerApplication(const std::string& name, FileOpener opener) {
  std::lock_guard lock(mutex_);
  if (opener)
    applications_[name] = std::move(opener);
  else
    applications_.erase(name);
}

bool Workspace::selectFile(const std::string& path, const std::string& rootFullPath) {
  if (path.empty()) return false;
  std::string folder = rootFullPath;
  if (folder.empty()) {
    auto slash = path.find_last_of('/');
    // For example, "/a/b.txt" opens "/a", "/b.txt" opens "/" and "b.txt" opens ".".
    folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  }
  return launcher()({"xdg-open", folder});
}

bool Workspace::relaunchApplication(const std::string& appPath) {
  if (appPath.empty()) return false;
  return launcher()({appPath});
}

void Workspace::terminate(int status) {
  std::function<void(int)> terminator;
  {
    std::lock_guard lock(mutex_);
    terminator = terminator_;
  }
  if (terminator)
    terminator(status);
  else
    std::exit(status);
}

void Workspace::setLauncher(Launcher launcher) {
  std::lock_guard lock(mutex_);
  launcher_ = std::move(launcher);
}

void Workspace::setTerminator(std::function<void(int)> terminator) {
  std::lock_guard lock(mutex_);
  terminator_ = std::move(terminator);
}

}  // namespace ns
