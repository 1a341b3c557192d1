#pragma once
// The bytes of a zip archive, for requests that upload one (tests and the
// load program).
#include <minizip/zip.h>

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zelto::test {

struct ZipEntry {
  std::string name;
  std::string bytes;
  std::size_t repeat = 1;  // `bytes` this many times over: a large entry from a small block
  // A Unix mode (S_IFLNK for a link whose target is `bytes`, set-id bits…);
  // 0: none recorded.
  unsigned mode = 0;
};

// Written to `path` (replaced), then read back.
inline std::string zipBytes(const std::string& path, const std::vector<ZipEntry>& entries) {
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  for (const auto& entry : entries) {
    zip_fileinfo info{};
    info.external_fa = static_cast<uLong>(entry.mode) << 16;
    // "Made by" Unix (3) when a mode is recorded, so readers look at it.
    const uLong madeBy = entry.mode ? (3u << 8) | 20u : 0u;
    zipOpenNewFileInZip4_64(zf, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_BEST_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, madeBy,
                            0, 0);
    for (std::size_t i = 0; i < entry.repeat; ++i)
      zipWriteInFileInZip(zf, entry.bytes.data(), static_cast<unsigned>(entry.bytes.size()));
    zipCloseFileInZip(zf);
  }
  zipClose(zf, nullptr);
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// An archive of these entries (name, contents), made in `folder`.
inline std::string zipOf(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<ZipEntry> all;
  for (const auto& [name, bytes] : entries) all.push_back({name, bytes});
  return zipBytes(folder + "/package.zip", all);
}

}  // namespace zelto::test
