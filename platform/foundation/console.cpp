/*
 * Sends console lines to an optional log file opened in append mode, or else to standard error.
 * One mutex serialises both writes and file switches, so lines from different threads never
 * interleave.
 */
#include "platform/foundation/console.h"

#include <fstream>
#include <iostream>
#include <mutex>


namespace ns {
namespace {

struct Console {
  std::mutex mutex;
  std::ofstream file;
};

Console& console() {
  // Never destroyed: background work may still log while the process exits.
  static auto* instance = new Console;
  return *instance;
}

}  // namespace

void logToConsole(const std::string& line) {
  Console& c = console();
  std::lock_guard lock(c.mutex);
  std::ostream& out = c.file.is_open() ? static_cast<std::ostream&>(c.file) : std::cerr;
  out << line << '\n';
  // Flushed after every line, so the line is written even if the process ends abruptly.
  out.flush();
}

bool setConsoleFile(const std::string& path) {
  Console& c = console();
  std::lock_guard lock(c.mutex);
  if (path.empty()) {
    c.file.close();
    return true;
  }
  // Opened into a local first, so a failed open leaves the current file in place.
  std::ofstream file(path, std::ios::app);
  if (!file) return false;
  c.file = std::move(file);
  return true;
}

}  // namespace ns
