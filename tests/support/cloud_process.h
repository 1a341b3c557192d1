/*
 * Runs the program at binary with port 0, the data folder and any extra arguments, and reads its
 * standard output through a pipe for up to 20 seconds until the port, and the secret when
 * --control is passed, have been printed. kill9, residentKiB and cpuSeconds all act on the same
 * child id; kill9 sets it to -1, after which both readers return -1. The destructor sends SIGTERM
 * and falls back to kill9 after 10 seconds. Copying is deleted because one object owns the child
 * and the pipe.
 */
#pragma once
// The zelto-cloud program as a child process on 127.0.0.1, for what only a
// real process shows: a crash (SIGKILL) and its resident memory. Reads the
// port (and the control secret, with --control) from what it prints.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zelto::test {

class CloudProcess {
 public:
  CloudProcess(const std::string& binary, const std::string& dataFolder, std::vector<std::string> extra = {}) {
    // With port 0 passed, the real port is only known from the output.
    std::vector<std::string> args = {binary, "--port", "0", "--data", dataFolder};
    args.insert(args.end(), extra.begin(), extra.end());
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("CloudProcess: pipe");
    pid_ = fork();
    if (pid_ == 0) {
      // Duplicating the pipe onto standard output keeps it open across exec, while the
      // close-on-exec originals are closed.
      dup2(out[1], STDOUT_FILENO);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(binary.c_str(), argv.data());
      // If exec fails, the child exits at once, the parent reads end-of-file and throws.
      _exit(127);
    }
    // The parent closes its write end so read returns end-of-file once the child closes its
    // output.
    close(out[1]);
    output_ = out[0];
    bool control = std::find(extra.begin(), extra.end(), "--control") != extra.end();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string seen;
    while (std::chrono::steady_clock::now() < until &&
           (port_ == 0 || (control && secret_.empty()))) {
      pollfd p{output_, POLLIN, 0};
      // The 100 ms wait lets the 20-second deadline be checked even when nothing is printed.
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[512];
      ssize_t n = read(output_, buffer, sizeof buffer);
      if (n <= 0) break;
      seen.append(buffer, static_cast<std::size_t>(n));
      port_ = valueAfter(seen, "listening on http://127.0.0.1:", port_);
      // The secret is taken only once its line is complete; 16 is the length of the marker.
      if (auto at = seen.find("control secret: "); at != std::string::npos && seen.find('\n', at) != std::string::npos)
        secret_ = seen.substr(at + 16, seen.find('\n', at) - at - 16);
    }
    if (port_ == 0) {
      kill9();
      throw std::runtime_error("CloudProcess: no address in \"" + seen + "\"");
    }
  }

  ~CloudProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      // WNOHANG checks every 10 ms, so a child that ignores SIGTERM is killed after 10 seconds.
      while (waitpid(pid_, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
          kill9();
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    close(output_);
  }
  CloudProcess(const CloudProcess&) = delete;
  CloudProcess& operator=(const CloudProcess&) = delete;

  int port() const { return port_; }
  const std::string& controlSecret() const { return secret_; }

  // A crash: no clean-up runs.
  void kill9() {
    // A second call, or the destructor after it, does nothing.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // Resident memory in KiB, from the kernel's view of the process.
  long residentKiB() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
  }

  // Processor time used so far, user and system together, in seconds.
  double cpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The last parenthesis ends the process name, which may itself contain spaces or parentheses.
    auto end = text.rfind(')');
    if (end == std::string::npos) return -1;
    // After the name: state, then ten fields, then utime and stime.
    std::istringstream fields(text.substr(end + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;
    long long user = 0, system = 0;
    fields >> user >> system;
    // Both counts are in clock ticks, so dividing by _SC_CLK_TCK gives seconds.
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

 private:
  static int valueAfter(const std::string& text, const std::string& marker, int current) {
    auto at = text.find(marker);
    // Once a value is found it is kept; a marker whose line is not complete yet waits for more
    // output.
    if (current || at == std::string::npos || text.find('\n', at) == std::string::npos) return current;
    return std::atoi(text.c_str() + at + marker.size());
  }

  pid_t pid_ = -1;
  int output_ = -1;
  int port_ = 0;
  std::string secret_;
};

}  // namespace zelto::test
