/*
 * Finds an app package's assets by file name. A suffix table decides each file's type, and files
 * of one type in a flat folder are grouped into assets by name. Each asset then picks one of its
 * files by its "@<scale>x" marker. Listing and naming share the table and assetNameForFileName, so
 * the scale variants of one image end up in one asset.
 */
#include "plugin/model/assets_library.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/foundation/file_manager.h"
#include "plugin/foundation/string_utils.h"

namespace zelto {
namespace {

struct TypeSuffixes {
  TDAssetType type;
  std::vector<std::string> suffixes;
};

// The one table of suffixes, in the order file names are tested.
const std::vector<TypeSuffixes>& suffixTable() {
  // Suffixes are lower case, so names are lower-cased before matching. The first row with a match
  // gives the type.
  static const std::vector<TypeSuffixes> table = {
      {TDAssetType::Image, {".png", ".jpg", ".jpeg", ".svg"}},
      {TDAssetType::Data, {".csv", ".json"}},
      {TDAssetType::Video, {".mov", ".mp4"}},
      {TDAssetType::Web, {".html", ".css", ".js"}},
  };
  return table;
}

bool endsWithAny(const std::string& text, const std::vector<std::string>& suffixes) {
  return std::any_of(suffixes.begin(), suffixes.end(), [&](const std::string& s) { return text.ends_with(s); });
}

std::string scaleSuffix(int scale) { return "@" + std::to_string(scale) + "x"; }

}  // namespace

TDAssetType TDAsset::typeForFilenameOrPath(std::string_view nameOrPath) {
  const std::string name = asciiLowercase(nameOrPath);
  for (const auto& entry : suffixTable())
    if (endsWithAny(name, entry.suffixes)) return entry.type;
  return TDAssetType::Other;
}

std::string TDAsset::assetNameForFileName(std::string_view fileName) {
  if (typeForFilenameOrPath(fileName) != TDAssetType::Image) return std::string(fileName);
  // An image's name always has an extension: its suffix ends it.
  std::string_view base = fileName.substr(0, fileName.rfind('.'));
  if (auto at = base.rfind('@'); at != std::string_view::npos) base = base.substr(0, at);
  return std::string(base);
}

std::vector<TDAssetPtr> TDAsset::availableAssetsInLibrary(const std::string& folder, TDAssetsByName* assetsByName,
                                                          TDAssetType type) {
  const auto& table = suffixTable();
  auto entry = std::find_if(table.begin(), table.end(), [&](const TypeSuffixes& e) { return e.type == type; });
  if (entry == table.end()) return {};
  return availableAssetsInLibrary(folder, assetsByName, entry->suffixes, type);
}

std::vector<TDAssetPtr> TDAsset::availableAssetsInLibrary(const std::string& folder, TDAssetsByName* assetsByName,
                                                          const std::vector<std::string>& validExtensions,
                                                          TDAssetType setType) {
  std::vector<TDAssetPtr> assets;
  TDAssetsByName byName;
  for (const std::string& fileName : ns::contentsOfDirectory(folder)) {
    // Hidden files and names without an allowed suffix are skipped before any file-system check.
    if (fileName.starts_with('.') || !endsWithAny(asciiLowercase(fileName), validExtensions)) continue;
    const std::string path = (std::filesystem::path(folder) / fileName).string();
    bool isDirectory = false;
    // A folder named like an asset, such as "pics.png", is skipped too.
    if (!ns::fileExists(path, &isDirectory) || isDirectory) continue;
    TDAssetPtr& asset = byName[assetNameForFileName(fileName)];
    if (asset) {
      asset->filePaths.push_back(path);
      continue;
    }
    asset = std::make_shared<TDAsset>(TDAsset{assetNameForFileName(fileName), {path}, setType});
    assets.push_back(asset);
  }
  // The by-name map is built even when the caller did not ask for it, since it drives the
  // grouping.
  if (assetsByName) *assetsByName = std::move(byName);
  return assets;
}

std::optional<std::string> TDAsset::filePathForScale(int scale) const {
  const std::string suffix = scaleSuffix(scale);
  // Only the file name counts: a folder named "…@2x" must not match every file.
  auto found = std::find_if(filePaths.begin(), filePaths.end(), [&](const std::string& path) {
    return std::filesystem::path(path).filename().string().find(suffix) != std::string::npos;
  });
  if (found == filePaths.end()) return std::nullopt;
  return *found;
}

std::optional<std::string> TDAsset::bestFilePathForScale(int scale) const {
  if (auto path = filePathForScale(scale)) return path;
  for (int fallback : {3, 2, 1})
    if (fallback != scale)
      if (auto path = filePathForScale(fallback)) return path;
  if (filePaths.empty()) return std::nullopt;
  return filePaths.front();
}

void TDAsset::deleteFiles() const {
  for (const auto& path : filePaths) {
    // The error_code overload reports instead of throwing, so one file that cannot be removed does
    // not stop the rest.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
}

}  // namespace zelto
