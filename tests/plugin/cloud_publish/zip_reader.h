/*
 * Walks the archive with minizip's unz calls, copying each entry's header fields and fully
 * inflated bytes into a ZipEntry in the archive's stored order. The two helpers below reread the
 * file and reduce that list to a name-to-contents map or to the names alone.
 */
#pragma once
// Reads back a zip package written by the assets packer: entry names,
// contents, compression, dates and permissions.
#include <unzip.h>

#include <map>
#include <string>
#include <vector>

namespace zelto::test {

struct ZipEntry {
  std::string name;
  std::string contents;
  int method = 0;
  unsigned long mode = 0;  // POSIX mode from the high half of the external attributes
  // Taken from the high byte of the version-made-by field, the host system that wrote the entry.
  int madeBySystem = 0;
  tm_unz date{};
};

inline std::vector<ZipEntry> readZip(const std::string& path) {
  std::vector<ZipEntry> entries;
  unzFile zip = unzOpen64(path.c_str());
  // An archive that can't be opened gives an empty list, the same result as an archive with no
  // entries.
  if (!zip) return entries;
  for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
    unz_file_info64 info{};
    char name[1024] = {};
    // A failed header read ends the walk early and keeps the entries already collected.
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    ZipEntry entry;
    entry.name = name;
    entry.method = static_cast<int>(info.compression_method);
    // The external attributes keep the POSIX mode in their upper 16 bits, so shifting by 16 leaves
    // only the mode.
    entry.mode = info.external_fa >> 16;
    entry.madeBySystem = static_cast<int>(info.version >> 8);
    entry.date = info.tmu_date;
    // An entry that fails to open is still listed, with empty contents; a negative read result
    // ends the copy with whatever was read so far.
    if (unzOpenCurrentFile(zip) == UNZ_OK) {
      char buffer[4096];
      int n;
      while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) entry.contents.append(buffer, n);
      unzCloseCurrentFile(zip);
    }
    entries.push_back(std::move(entry));
  }
  unzClose(zip);
  return entries;
}

inline std::map<std::string, std::string> zipContents(const std::string& path) {
  std::map<std::string, std::string> out;
  // When two entries share a name, the later one's contents win.
  for (auto& entry : readZip(path)) out[entry.name] = entry.contents;
  return out;
}

inline std::vector<std::string> zipNames(const std::string& path) {
  std::vector<std::string> out;
  for (auto& entry : readZip(path)) out.push_back(entry.name);
  return out;
}

}  // namespace zelto::test
