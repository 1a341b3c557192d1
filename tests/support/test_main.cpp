// Every test program starts on a virtual clock, with user defaults in a
// fresh temporary file, so no test sleeps or touches the user's settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_session.h"
#include "platform/foundation/user_defaults.h"
#include "tests/support/test_env.h"

namespace zelto::test {
namespace {

std::string mkdtempIn(const std::filesystem::path& parent, const std::string& prefix) {
  std::string pattern = (parent / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed in " + parent.string());
  return pattern;
}

// The program's own folder: every folder a test makes lies inside it, so
// removing it at exit leaves nothing behind in the temporary directory.
const std::string& programFolder() {
  static const std::string folder = mkdtempIn(std::filesystem::temp_directory_path(), "zelto-test");
  return folder;
}

}  // namespace

std::string makeTempDir(const std::string& prefix) { return mkdtempIn(programFolder(), prefix); }

}  // namespace zelto::test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::string home = zelto::test::makeTempDir("home");
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  setenv("ZELTO_DEFAULTS", (home + "/defaults.json").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/caches").c_str(), 1);
  // No test reaches the cloud unless it starts one: port 9 refuses.
  for (const char* setting : {"ZELTO_API_URL", "ZELTO_CHAT_URL", "ZELTO_SITES_URL", "ZELTO_WEBAPP_URL", "ZELTO_SITE_URL",
                              "ZELTO_STORAGE_URL"})
    setenv(setting, "http://127.0.0.1:9", 1);
  ns::Clock::useVirtual(1'800'000'000.0);
  int rc = RUN_ALL_TESTS();
  // No transfer thread may outlive the TLS library's exit-time cleanup.
  ns::URLSession::shared().waitUntilIdle(30);
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::path(home).parent_path(), ec);
  return rc;
}
