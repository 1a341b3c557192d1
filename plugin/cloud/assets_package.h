#pragma once
// The assets package of a release: every file of an export's assets folder
// that the cloud does not hold yet (compared by MD5 with the server's asset
// registry), zipped into the temporary upload folder together with
// "release-registry.json", which lists every file of the folder by digest
// and says whether it travels in this package.
//
// Packing blocks on up to two registry requests: call it from a global
// queue, never from the main run loop.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/runtime/value.h"

namespace zelto {

class TDModelApp;
class TPAPIClient;

inline constexpr const char* kReleaseRegistryFileName = "release-registry.json";
// A package of this many bytes or more is refused.
inline constexpr std::uint64_t kAssetsPackageSizeLimit = 104'857'600;
inline constexpr const char* kZipErrorDomain = "TDUser";

// The longest registry answer read.
inline constexpr std::size_t kAssetsRegistryMaxBytes = 16u << 20;

// Whether `name` may name a zip entry: not empty, no leading "/", no ".."
// component, no backslash and no NUL.
bool isSafeZipEntryName(std::string_view name);

// The digests the server already holds for this export: the top-level
// object of its registry, or nullopt when there is no registry for any
// reason (no project and no page id, a transport failure, an answer that is
// not 2xx, not JSON or not an object). `authorization` is the whole header
// value, or empty to send none.
std::optional<rt::Value> fetchKnownAssetsRegistry(const std::string& apiBaseURL, const std::string& authorization,
                                                  const std::optional<std::string>& projectId,
                                                  const std::optional<std::string>& sketchPageID);

// One file chosen for the package and the name of its zip entry.
struct PackedAsset {
  std::string path;       // absolute
  std::string entryName;  // its own name, or its path in the folder when that name is taken
};

// What packing decided, before anything is zipped. A registry's member
// "filename" and the entry name of a packed file name the same file.
struct AssetsSelection {
  std::vector<PackedAsset> files;  // in listing order; "release-registry.json" comes last
  rt::Value records;               // digest -> {"filename", "in_zip"}; empty without a registry
};

// Walks the assets folder (sorted, recursively, symbolic links left out and
// logged, never followed) and picks the files the registry lacks (all of
// them without a registry); paths are relative to the folder as listed,
// never resolved through a link; writes
// <libPath>/release-registry.json. A "release-registry.json" left at the
// top of the folder by an earlier packing is neither listed nor recorded.
// With a registry, a file that cannot be read fails the whole selection.
std::optional<AssetsSelection> selectAssets(const std::string& libPath, const std::optional<rt::Value>& registry,
                                            ns::Error* error);

// Zips the files at `zipPath`, a new file made 0600 (deflate, default
// level), each entry with its file's modification date and POSIX
// permissions. Refuses (writing nothing) an entry name that
// isSafeZipEntryName refuses, and fails on a file that is not a regular
// file or is a symbolic link.
bool writeZip(const std::string& zipPath, const std::vector<PackedAsset>& files);

// The refusal of a package of `bytes` bytes, or nullopt when it is small
// enough.
std::optional<ns::Error> packageSizeError(std::uint64_t bytes);

// Fetches the registry, writes "release-registry.json" and zips the
// selection into <tempLib>/<UUID>.tmp. Answers the package path, or nullopt
// with `error` set ("TDUser", 0). The caller owns the package and deletes it.
std::optional<std::string> zipAssetsToTempFile(TPAPIClient& client, const std::string& libPath,
                                               const std::optional<std::string>& projectId, const TDModelApp& app,
                                               ns::Error* error);
// The same, then the size limit: an oversized package is refused (and left
// in the temporary folder).
std::optional<std::string> createZipFileForLibPath(TPAPIClient& client, const std::string& libPath,
                                                   const std::optional<std::string>& projectId, const TDModelApp& app,
                                                   ns::Error* error);
std::optional<std::string> createZipFileForLibPath(TPAPIClient& client, const std::string& libPath,
                                                   const TDModelApp& app, ns::Error* error);

}  // namespace zelto
