/*
 * Builds this user's private temporary folder path from the system temporary folder and the
 * effective user id, caches it once per process, and checks or creates it before anything is
 * written there.
 */
#include "plugin/foundation/temp_lib.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/foundation/file_manager.h"
#include "plugin/foundation/logging.h"

namespace zelto {
namespace fs = std::filesystem;

std::string tempLibIn(const std::string& temporaryDirectory) {
  // An empty argument falls back to /tmp, so effective uid 501 gives
  // "/tmp/com.zeltoapp.zelto-501".
  fs::path base = temporaryDirectory.empty() ? fs::path("/tmp") : fs::path(temporaryDirectory);
  return (base / ("com.zeltoapp.zelto-" + std::to_string(::geteuid()))).string();
}

const std::string& tempLib() {
  static const std::string path = [] {
    std::error_code ec;
    // This overload does not throw; on error the empty string sends tempLibIn to /tmp.
    fs::path base = fs::temp_directory_path(ec);
    return tempLibIn(ec ? std::string() : base.string());
  }();
  return path;
}

bool ensureTempLib() {
  std::string why;
  if (ns::ensurePrivateDirectory(tempLib(), &why)) return true;
  tpLogErrorLine("+[TPAPIClient tempLib]", "The temporary folder " + tempLib() + " cannot be used: " + why);
  return false;
}

}  // namespace zelto
