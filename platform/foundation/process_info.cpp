/*
 * Answers operating-system-version and serial-number questions from overrides kept in one
 * mutex-guarded singleton, falling back to /etc/os-release for the version when no override is
 * set. The numeric view of the version is parsed from that string, and the version check compares
 * it as a three-number tuple. The temporary and home directories come from the environment with
 * fixed fallbacks.
 */
#include "platform/foundation/process_info.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string_view>
#include <vector>

namespace ns {
namespace {

struct Injected {
  std::mutex mutex;
  // Needed beside osVersion because a set-but-nullopt override must still stop the file from being
  // read.
  bool osVersionSet = false;
  std::optional<std::string> osVersion;
  std::optional<std::string> serial;
};

Injected& injected() {
  // Never deleted, so it stays usable even from other statics' destructors.
  static Injected* i = new Injected;
  return *i;
}

std::optional<std::string> readOSVersion() {
  std::ifstream in("/etc/os-release");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with("VERSION_ID=")) continue;
    // 11 is the length of "VERSION_ID=".
    std::string value = line.substr(11);
    // Strips one pair of matching quotes, so "\"22.04\"" gives 22.04; a lone or mismatched quote
    // is kept.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    if (value.empty()) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ProcessInfo::operatingSystemVersion() {
  Injected& i = injected();
  {
    std::lock_guard lock(i.mutex);
    // The lock is released before the file is read, so a slow read never blocks setters.
    if (i.osVersionSet) return i.osVersion;
  }
  return readOSVersion();
}

std::optional<std::array<long, 3>> ProcessInfo::operatingSystemVersionNumbers() {
  const std::optional<std::string> version = operatingSystemVersion();
  if (!version) return std::nullopt;
  std::array<long, 3> numbers{};
  std::size_t count = 0;
  std::string_view text = *version;
  auto digitFirst = [&] { return !text.empty() && std::isdigit(static_cast<unsigned char>(text.front())); };
  while (count < numbers.size() && digitFirst()) {
    long& n = numbers[count++];
    // Accumulates decimal digits, so "04" reads as 4; for example "22.04.3-beta" yields {22,4,3},
    // "10.13" yields {10,13,0} and "7a.5" stops after 7, yielding {7,0,0}.
    for (; digitFirst(); text.remove_prefix(1)) n = n * 10 + (text.front() - '0');
    if (text.empty() || text.front() != '.') break;
    text.remove_prefix(1);
  }
  if (count == 0) return std::nullopt;
  return numbers;
}

bool ProcessInfo::isOperatingSystemAtLeastVersion(long major, long minor, long patch) {
  const auto running = operatingSystemVersionNumbers();
  // std::array compares lexicographically: {10,13,0} >= {10,12,9} is true because 13 > 12 decides
  // it; no numbers at all gives true.
  return !running || *running >= std::array<long, 3>{major, minor, patch};
}

void ProcessInfo::setOperatingSystemVersion(std::optional<std::string> version) {
  Injected& i = injected();
  std::lock_guard lock(i.mutex);
  i.osVersionSet = true;
  i.osVersion = std::move(version);
}

void ProcessInfo::resetOperatingSystemVersion() {
  Injected& i = injected();
  std::lock_guard lock(i.mutex);
  i.osVersionSet = false;
  i.osVersion.reset();
}

std::optional<std::string> ProcessInfo::hardwareSerialNumber() {
  Injected& i = injected();
  std::lock_guard lock(i.mutex);
  return i.serial;
}

void ProcessInfo::setHardwareSerialNumber(std::optional<std::string> serial) {
  Injected& i = injected();
  std::lock_guard lock(i.mutex);
  i.serial = std::move(serial);
}

std::string ProcessInfo::temporaryDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string dir = tmp && *tmp ? tmp : "/tmp/";
  if (dir.back() != '/') dir.push_back('/');
  return dir;
}

std::string ProcessInfo::homeDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  // Scratch space getpwuid_r fills with the entry's strings; "/" is returned when no entry is
  // found.
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir) return found->pw_dir;
  return "/";
}

}  // namespace ns
