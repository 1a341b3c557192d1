#pragma once
// TDAsset: one asset of an app package's assets library — a name, a type
// and the files that hold it at different scales ("logo.png",
// "logo@2x.png" …). The library is one flat folder; sub-folders and hidden
// files are never looked at.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelto {

// Decided by the file name's suffix, compared case-insensitively. No file
// has type 4; documents index the types 0 to 3 only.
enum class TDAssetType : int { Image = 0, Video = 1, Data = 2, Web = 3, Other = 5 };

class TDAsset;
using TDAssetPtr = std::shared_ptr<TDAsset>;
using TDAssetsByName = std::map<std::string, TDAssetPtr, std::less<>>;

class TDAsset {
 public:
  std::string name;
  std::vector<std::string> filePaths;  // full paths, in the order they were found
  TDAssetType type = TDAssetType::Other;

  static TDAssetType typeForFilenameOrPath(std::string_view nameOrPath);
  // An image's name loses its extension and everything from its last "@"
  // on ("logo@2x.png" gives "logo"); any other file keeps its whole name.
  static std::string assetNameForFileName(std::string_view fileName);

  // The assets of `type` in the folder, in listing order; `assetsByName`
  // (when given) receives them by name. A type without suffixes (Other)
  // answers nothing and leaves `assetsByName` alone.
  static std::vector<TDAssetPtr> availableAssetsInLibrary(const std::string& folder, TDAssetsByName* assetsByName,
                                                          TDAssetType type);
  // The same over the files whose lower-cased name ends with one of
  // `validExtensions`, every asset made with `setType`. A missing or
  // unreadable folder gives nothing.
  static std::vector<TDAssetPtr> availableAssetsInLibrary(const std::string& folder, TDAssetsByName* assetsByName,
                                                          const std::vector<std::string>& validExtensions,
                                                          TDAssetType setType);

  // The first file whose name carries "@<scale>x"; a file without the
  // suffix is never found by scale, not even for scale 1.
  std::optional<std::string> filePathForScale(int scale) const;
  // The asked scale, then 3, 2 and 1, then the first file.
  std::optional<std::string> bestFilePathForScale(int scale) const;
  // Removes every file from disk; failures are ignored.
  void deleteFiles() const;

  // Same name and type.
  bool operator==(const TDAsset& other) const { return name == other.name && type == other.type; }
  std::size_t hash() const { return std::hash<std::string>{}(name); }
};

}  // namespace zelto
