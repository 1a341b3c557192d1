#include "apps/zelto-cloud/storage_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace zelto::cloud {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPackageRegistryName = "release-registry.json";
constexpr std::size_t kPackageRegistryLimit = 1u << 20;

// Streams the current entry through `sink`, counting against `budget`;
// false when the entry is unreadable or the budget runs out.
template <class Sink>
bool readEntry(unzFile zip, std::uint64_t& budget, Sink&& sink) {
  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
  char buffer[65536];
  int n;
  bool ok = true;
  while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) {
    if (static_cast<std::uint64_t>(n) > budget) {
      budget = 0;
      ok = false;
      break;
    }
    budget -= static_cast<std::uint64_t>(n);
    if (!sink(std::string_view(buffer, static_cast<std::size_t>(n)))) {
      ok = false;
      break;
    }
  }
  return unzCloseCurrentFile(zip) == UNZ_OK && ok && n == 0;
}

}  // namespace

IncomingFile::IncomingFile(const std::string& incomingFolder) {
  path_ = (fs::path(incomingFolder) / (randomHex(16) + ".part")).string();
  fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd_ < 0) throw std::runtime_error("cannot create " + path_);
}

IncomingFile::~IncomingFile() {
  if (fd_ >= 0) close(fd_);
  if (!kept_) unlink(path_.c_str());
}

bool IncomingFile::write(std::string_view bytes) {
  md5_.add(bytes);
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
    size_ += static_cast<std::uint64_t>(n);
  }
  while (size_ - writtenOut_ >= kWriteOutStep) writeOut();
  return true;
}

// A big file's pages go to disk as it arrives, one step behind: the
// database's commits sync through the same file system journal, which
// waits for every dirty page of the files it orders, so a few large
// bodies piling up gigabytes of them would stall every write for
// seconds. Once on disk those pages are dropped from the cache: a stored
// file is read back rarely, the database's pages often.
void IncomingFile::writeOut() {
  auto off = static_cast<off64_t>(writtenOut_);
  sync_file_range(fd_, off, kWriteOutStep, SYNC_FILE_RANGE_WRITE);
  if (writtenOut_ >= kWriteOutStep) {
    auto previous = off - static_cast<off64_t>(kWriteOutStep);
    sync_file_range(fd_, previous, kWriteOutStep,
                    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    posix_fadvise(fd_, previous, kWriteOutStep, POSIX_FADV_DONTNEED);
  }
  writtenOut_ += kWriteOutStep;
}

// Not synced to disk: like the database's commits (WAL, synchronous=NORMAL)
// a file outlives the process being killed, not the machine losing power.
bool IncomingFile::keep(const std::string& destination) {
  // What is left starts on its way too, without waiting: the many small
  // uploads would otherwise pile up as much as the few big ones.
  sync_file_range(fd_, static_cast<off64_t>(writtenOut_), 0, SYNC_FILE_RANGE_WRITE);
  bool ok = close(fd_) == 0;
  fd_ = -1;
  if (!ok || std::rename(path_.c_str(), destination.c_str()) != 0) return false;
  kept_ = true;
  return true;
}

std::size_t removeOrphans(const std::string& storageFolder, const std::string& incomingFolder,
                          const std::set<std::string>& storedKeys) {
  std::size_t removed = 0;
  std::error_code ec;
  for (const auto& part : fs::directory_iterator(incomingFolder, ec)) removed += fs::remove_all(part.path(), ec) > 0;
  for (const auto& entry : fs::directory_iterator(storageFolder, ec))
    if (!storedKeys.count(entry.path().filename().string())) removed += fs::remove_all(entry.path(), ec) > 0;
  return removed;
}

bool isArchive(const std::string& path) {
  unzFile zip = unzOpen64(path.c_str());
  if (zip) unzClose(zip);
  return zip != nullptr;
}

std::optional<std::vector<PackageEntry>> readPackage(const std::string& path, const PackageLimits& limits) {
  unzFile zip = unzOpen64(path.c_str());
  if (!zip) return std::nullopt;
  std::map<std::string, std::string> digests;  // md5 → entry name
  std::string registryText;
  std::uint64_t budget = limits.expansion;
  std::size_t count = 0;
  bool withinLimits = true;
  for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
    unz_file_info64 info;
    char name[1024];
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    if (++count > limits.entries || info.uncompressed_size > budget) {
      withinLimits = false;
      break;
    }
    std::string entry(name);
    if (!entry.empty() && entry.back() == '/') continue;
    bool read;
    if (entry == kPackageRegistryName) {
      read = readEntry(zip, budget, [&](std::string_view bytes) {
        registryText.append(bytes);
        return registryText.size() <= kPackageRegistryLimit;
      });
    } else {
      StreamingMD5 md5;
      read = readEntry(zip, budget, [&](std::string_view bytes) {
        md5.add(bytes);
        return true;
      });
      if (read) digests[md5.hex()] = entry;
    }
    if (budget == 0) {
      withinLimits = false;
      break;
    }
    (void)read;  // an unreadable entry is left out; the rest still count
  }
  unzClose(zip);
  if (!withinLimits) return std::nullopt;

  auto packageRegistry = nlohmann::json::parse(registryText, nullptr, false);
  std::vector<PackageEntry> out;
  for (const auto& [md5, entry] : digests) {
    std::string filename = entry;
    if (packageRegistry.is_object()) {
      auto record = packageRegistry.find(md5);
      if (record != packageRegistry.end() && record->is_object()) {
        auto named = record->find("filename");
        if (named != record->end() && named->is_string()) filename = named->get<std::string>();
      }
    }
    if (validAssetName(filename)) out.push_back({md5, filename});
  }
  return out;
}

bool validAssetName(std::string_view name) {
  if (name.empty() || name.size() > 1024 || name.front() == '/') return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f || c == '\\') return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view segment = name.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace zelto::cloud
