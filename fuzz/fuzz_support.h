#pragma once
// What every fuzz target's process starts with, as the tests' main does: a
// virtual clock and user defaults, caches and the password store in a fresh
// temporary folder (removed at exit), and every cloud address on a port
// that refuses, unless a target answers those itself.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

#include "platform/foundation/keychain.h"
#include "platform/foundation/run_loop.h"

namespace zelto::fuzz {

inline std::string& homeFolder() {
  static std::string home;
  return home;
}

// A new empty folder in the process's temporary folder.
inline std::string makeFolder(const std::string& name) {
  std::string path = homeFolder() + "/" + name + "-XXXXXX";
  if (!mkdtemp(path.data())) std::abort();
  return path;
}

inline void removeHome() {
  std::error_code ignored;
  std::filesystem::remove_all(homeFolder(), ignored);
}

inline void prepareEnvironment(const std::string& cloudAddress = "http://127.0.0.1:9") {
  if (!homeFolder().empty()) return;
  std::string pattern = (std::filesystem::temp_directory_path() / "zelto-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  homeFolder() = pattern;
  std::atexit(removeHome);
  setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
  setenv("ZELTO_DEFAULTS", (pattern + "/defaults.json").c_str(), 1);
  setenv("XDG_CACHE_HOME", (pattern + "/caches").c_str(), 1);
  for (const char* setting : {"ZELTO_API_URL", "ZELTO_CHAT_URL", "ZELTO_SITES_URL", "ZELTO_WEBAPP_URL", "ZELTO_SITE_URL",
                              "ZELTO_STORAGE_URL", "ZELTO_LOG_URL"})
    setenv(setting, cloudAddress.c_str(), 1);
  ns::Keychain::setStoreFolder(pattern + "/keychain");
  ns::Clock::useVirtual(1'800'000'000.0);
}

// Takes bytes off the front of an input.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return size_ ? (--size_, *data_++) : 0; }
  std::string_view take(std::size_t n) {
    n = std::min(n, size_);
    std::string_view part(reinterpret_cast<const char*>(data_), n);
    data_ += n;
    size_ -= n;
    return part;
  }
  std::string_view rest() { return take(size_); }
  std::size_t size() const { return size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace zelto::fuzz
