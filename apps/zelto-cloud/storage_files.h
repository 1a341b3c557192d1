#pragma once
// The files of the storage folder. A file is written in the incoming
// folder beside it and renamed into place whole once complete, so a stored key never names part
// of a file; what a crash leaves behind (incoming files, files renamed
// before their record was committed) is removed at start.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "apps/zelto-cloud/security.h"

namespace zelto::cloud {

class IncomingFile {
 public:
  // A new file in `incomingFolder`, which must be on the storage folder's
  // file system.
  explicit IncomingFile(const std::string& incomingFolder);
  ~IncomingFile();  // removes the file unless it was kept
  IncomingFile(const IncomingFile&) = delete;
  IncomingFile& operator=(const IncomingFile&) = delete;

  const std::string& path() const { return path_; }
  bool write(std::string_view bytes);
  std::uint64_t size() const { return size_; }
  std::string md5() { return md5_.hex(); }
  // Closed, then renamed to `destination`; false when it could not be.
  bool keep(const std::string& destination);

 private:
  static constexpr std::uint64_t kWriteOutStep = 8u << 20;
  void writeOut();

  std::string path_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::uint64_t writtenOut_ = 0;  // bytes whose writing out has started
  StreamingMD5 md5_;
  bool kept_ = false;
};

// Removes every file of the storage folder that is not a stored key, and
// everything in the incoming folder; how many went.
std::size_t removeOrphans(const std::string& storageFolder, const std::string& incomingFolder,
                          const std::set<std::string>& storedKeys);

// What an archive may cost to read: the bytes all its entries expand to,
// counted as they come out (a header can lie), and how many entries.
struct PackageLimits {
  std::uint64_t expansion = 256ull << 20;
  std::size_t entries = 10'000;
};

struct PackageEntry {
  std::string md5;
  std::string filename;
};

// Whether the file is a zip archive; cheap (its directory is not read).
bool isArchive(const std::string& path);

// The digest and name of each file of a zip archive, named as its
// "release-registry.json" names it when it does. Nothing when the file is
// not a zip or expands past the limits: a bomb teaches the registry nothing.
std::optional<std::vector<PackageEntry>> readPackage(const std::string& path, const PackageLimits& limits);

// A name the registry may hand back: a relative path of plain segments,
// no "." or "..", no control characters or backslashes.
bool validAssetName(std::string_view name);

}  // namespace zelto::cloud
