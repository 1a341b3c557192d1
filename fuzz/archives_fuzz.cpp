// Arbitrary bytes as a zip archive from outside: the first byte picks the
// reader. The local cloud indexes an uploaded assets archive (digests, the
// registry inside, under small expansion and entry caps); the updater
// checks and stages a downloaded plug-in archive beside an installed
// bundle and swaps it in, which must never write outside its folder.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "apps/zelto-cloud/storage_files.h"
#include "fuzz/fuzz_support.h"
#include "platform/foundation/digest.h"
#include "plugin/cloud/update_archive.h"

namespace {

namespace fs = std::filesystem;

void writeFile(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  ::close(fd);
}

// Everything the updater made stays inside its own folder.
void checkInside(const fs::path& folder, const fs::path& outside) {
  std::error_code ec;
  for (auto it = fs::directory_iterator(outside, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (it->path() != folder) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zelto::fuzz::prepareEnvironment();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zelto::fuzz::Input input(data, size);
  const std::uint8_t which = input.byte();
  std::string_view archive = input.rest();
  const fs::path work = zelto::fuzz::makeFolder("archive");
  if (which % 2 == 0) {
    const std::string path = (work / "upload.zip").string();
    writeFile(path, archive);
    zelto::cloud::isArchive(path);
    zelto::cloud::readPackage(path, {1u << 20, 64});
  } else {
    // The bundle installed now, and the announced version the archive's
    // manifest must name; the digest is the archive's own, as a verified
    // announcement gives it.
    const fs::path plugins = work / "Plugins";
    fs::create_directories(plugins / "Zelto.sketchplugin/Contents/Sketch");
    writeFile((plugins / "Zelto.sketchplugin/Contents/Sketch/manifest.json").string(), R"({"version":"1.0.0"})");
    rt::Value::Bytes bytes(archive.begin(), archive.end());
    std::string why;
    zelto::installUpdateArchive(bytes, "1.2.0", ns::sha256Hex(bytes), plugins.string(), "Zelto.sketchplugin",
                                (work / "cache").string(), why);
    checkInside(work / "Plugins", work);
    std::error_code walk;
    for (auto it = fs::recursive_directory_iterator(plugins, walk); !walk && it != fs::recursive_directory_iterator();
         it.increment(walk)) {
      std::error_code ec;
      if (fs::is_symlink(it->symlink_status(ec))) {
        auto target = fs::weakly_canonical(it->path(), ec);
        auto root = fs::weakly_canonical(plugins, ec);
        // A link may point nowhere, but never out of the plug-ins folder.
        if (!ec && target.string().rfind(root.string(), 0) != 0) std::abort();
      }
    }
  }
  std::error_code ignored;
  fs::remove_all(work, ignored);
  return 0;
}
