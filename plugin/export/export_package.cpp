// The export package of a page and its use as the page's export cache.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "platform/foundation/file_manager.h"
#include "platform/sketch/document.h"
#include "plugin/export/export_keys.h"
#include "plugin/export/tp_export.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/document_selection.h"
#include "plugin/host/host_access.h"
#include "plugin/host/host_views.h"
#include "plugin/host/layer_timeline.h"
#include "plugin/layout/linked_artboards.h"
#include "plugin/model/app_document.h"
#include "plugin/model/screen.h"
#include "plugin/model/theme.h"

namespace zelto {
namespace {

namespace fs = std::filesystem;
using sketch::MSArtboardGroup;

// FNV-1a: the same value for the same text after every restart.
std::uint64_t stringHash(const std::string& text) {
  std::uint64_t hash = 1469598103934665603ull;
  // Each byte is mixed in with XOR and then multiplied, so the result depends on every byte and on
  // their order.
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

// Where a path lies against the plug-in folder: inside it or not, and the
// first link met on the way down to it. The plug-in folder itself is not
// looked at: where the temporary folder lies is the system's business.
struct PluginFolderPlace {
  bool inside = false;
  std::optional<fs::path> link;
};

PluginFolderPlace placeInPluginFolder(const std::string& path) {
  // Normalised without touching the disk, so "a/./b" and "a/x/../b" compare as "a/b"; links are
  // not resolved.
  fs::path root = fs::path(TPExport::pluginTempFolderWithUniqueFolder(false)).lexically_normal();
  fs::path target = fs::path(path).lexically_normal();
  // Compared component by component, so a folder that merely shares a prefix in its name is not
  // taken as inside.
  auto [rootEnd, targetIt] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
  // Either the plug-in folder is not a full prefix of the path, or the path is the plug-in folder
  // itself; both count as outside.
  if (rootEnd != root.end() || targetIt == target.end()) return {};
  PluginFolderPlace place{true, std::nullopt};
  fs::path walked = root;
  std::error_code ec;
  // symlink_status does not follow links, so the first link met is reported; parts not made yet
  // read as no link, so a path still to be created passes.
  for (auto it = targetIt; it != target.end() && !place.link; ++it) {
    walked /= *it;
    if (fs::is_symlink(fs::symlink_status(walked, ec))) place.link = walked;
  }
  return place;
}

// Deletes a folder inside the plug-in folder only, never through a link.
void removeInsidePluginFolder(const std::string& path) {
  auto place = placeInPluginFolder(path);
  if (!place.inside) {
    // Refused paths are only logged, and nothing is deleted.
    tpLogErrorLine("+[TPExport removeExportFolder]", "Not inside the plug-in folder: " + path);
    return;
  }
  if (place.link) {
    tpLogErrorLine("+[TPExport removeExportFolder]", "A link in the way: " + place.link->string());
    return;
  }
  std::error_code ec;
  fs::remove_all(path, ec);  // removes links inside, never what they point to
}

// Makes the package folder as real folders inside the plug-in folder. A
// link planted on the way (one a refused delete left in place) would send
// the package's writes wherever it points: the run is refused instead.
void createPackageFolder(const std::string& path) {
  auto place = placeInPluginFolder(path);
  if (!place.inside || place.link)
    throw rt::Exception("TPExportPackageFolder",
                        "The export folder is not a folder of the plug-in: " + (place.link ? place.link->string() : path));
  // The second argument is passed as true.
  ns::createDirectory(path, true);
  std::error_code ec;
  // Checked again afterwards without following links, so a link at the final name still refuses
  // the run.
  if (!fs::is_directory(fs::symlink_status(path, ec)))
    throw rt::Exception("TPExportPackageFolder", "The export folder could not be made: " + path);
}

std::vector<std::shared_ptr<TDModelScreen>> screensOf(const TDAppDocument* document) {
  // A null document or a document without an app model gives no screens.
  return document && document->appModel ? document->appModel->screens : std::vector<std::shared_ptr<TDModelScreen>>{};
}

}  // namespace

std::string TPExport::safePathComponent(const std::string& name) {
  std::string safe = name;
  for (char& c : safe)
    if (c == '/' || c == '\0') c = '_';
  // Empty, "." and ".." cannot be used as folder names: "" becomes "_" and ".." becomes "_..".
  if (safe.empty() || safe == "." || safe == "..") safe = "_" + safe;
  return safe;
}

std::string TPExport::exportPathForSelectedPageOf(const std::shared_ptr<sketch::MSDocument>& document) {
  return exportPathForSelectedPageOf(document, std::nullopt);
}

namespace {
// The package folder of the document's current page, made nowhere.
std::string packagePathOf(const std::shared_ptr<sketch::MSDocument>& document,
                          const std::optional<std::string>& layerName) {
  // Throws rather than returning a path, so callers never get a package path without a page.
  auto page = document ? document->currentPage() : nullptr;
  if (!page) throw rt::Exception("NSInvalidArgumentException", "No document page to export");
  char hash[24];
  // An unsaved document, with no file URL, gets the suffix "-0"; otherwise the same file always
  // gives the same suffix.
  std::snprintf(hash, sizeof hash, "-%lx",
                static_cast<unsigned long>(document->fileURL().empty() ? 0 : stringHash(document->fileURL())));
  std::string packageName = document->displayName();
  // Every ".sketch" is removed, not only a trailing one: "a.sketch.sketch" becomes "a".
  for (std::size_t at; (at = packageName.find(".sketch")) != std::string::npos;) packageName.erase(at, 7);
  std::string folder = TPExport::pluginTempFolderWithUniqueFolder(false) + "/" +
                       TPExport::safePathComponent(page->objectID() + hash);
  if (layerName) folder += "/" + TPExport::safePathComponent(*layerName);
  return folder + "/" + TPExport::safePathComponent(packageName + ".quillon");
}
}  // namespace

std::string TPExport::exportPathForSelectedPageOf(const std::shared_ptr<sketch::MSDocument>& document,
                                                  const std::optional<std::string>& layerName) {
  std::string path = packagePathOf(document, layerName);
  // A single layer's package always starts empty.
  if (layerName) removeInsidePluginFolder(fs::path(path).parent_path().string());
  createPackageFolder(path);
  return path;
}

void TPExport::cacheDocWithThumbsLinks(TDAppDocument& document) {
  tpProtect("+[TPExport cacheDocWithThumbsLinks:]", [&] { document.saveDocument(); });
}

void TPExport::clearExportCache() {
  tpProtect("+[TPExport clearExportCache]", [] {
    auto document = TPHostAccess::currentDocument();
    if (!document || !document->currentPage()) return;
    // Looked at before anything makes it, so "hasCache" tells whether a
    // cache was there.
    std::string path = packagePathOf(document, std::nullopt);
    // lstat does not follow a link, so a link at the path counts as existing.
    struct stat info {};
    bool existed = ::lstat(path.c_str(), &info) == 0;
    TPLogging::shared()->logMixpanelEvent("Pressed 'Clear Export Cache'", rt::Value::dictOf({{"hasCache", existed}}));
    // The removal is still refused for a path outside the plug-in folder or one reached through a
    // link.
    if (existed) removeInsidePluginFolder(path);
    showPopupWithText("Cache Cleared", 1);
  });
}

void TPExport::loadCachedOldAppForCurrentPage() {
  tpProtect("-[TPExport loadCachedOldAppForCurrentPage]", [this] {
    // Reset first, so a failed open leaves no cache from another page.
    cachedOldAppDoc.reset();
    std::string path = exportPathForSelectedPageOf(TPHostAccess::currentDocument());
    if (auto document = TDAppDocument::open(path)) cachedOldAppDoc = std::move(document);
  });
}

std::vector<std::shared_ptr<MSArtboardGroup>> TPExport::artboardsForExport() {
  std::vector<std::shared_ptr<MSArtboardGroup>> list;
  tpProtect("-[TPExport artboardsForExport]", [&] {
    auto document = TPHostAccess::currentDocument();
    if (!document) return;
    // Selected artboards come first; without any, the page's home artboard is used, and failing
    // that every artboard of the page.
    list = tp_selectedArtboards(document);
    if (list.empty()) {
      auto page = document->currentPage();
      if (auto home = tp_pageHome(page))
        list.push_back(home);
      else if (page)
        list = page->artboards();
    }
    // Copied, because following links appends to `list` itself.
    auto start = list;
    addLinkedArtboardsToArray(list, start);
    for (const auto& artboard : list) tp_fixInvalidVarIds(artboard);
    sortedArtboardIDs.clear();
    // The order of all artboards, those later filtered out included, is kept so cached screens can
    // be put back in place.
    for (const auto& artboard : list) sortedArtboardIDs.push_back(artboard->objectID());
    filterCachedArtboards(list);
  });
  return list;
}

void TPExport::addLinkedArtboardsToArray(std::vector<std::shared_ptr<MSArtboardGroup>>& list,
                                         const std::vector<std::shared_ptr<MSArtboardGroup>>& startingFrom) const {
  // Holds each artboard once, so links that form a cycle end and no artboard is added twice.
  std::unordered_set<const MSArtboardGroup*> contained;
  for (const auto& artboard : list) contained.insert(artboard.get());
  std::function<void(const std::shared_ptr<MSArtboardGroup>&)> follow = [&](const std::shared_ptr<MSArtboardGroup>& from) {
    for (const auto& linked : tp_linkedArtboards(from))
      if (contained.insert(linked.get()).second) {
        list.push_back(linked);
        follow(linked);
      }
  };
  for (const auto& start : startingFrom) follow(start);
}

void TPExport::filterCachedArtboards(std::vector<std::shared_ptr<MSArtboardGroup>>& list) {
  cachedArtboardIDs.clear();
  // Both lists are rebuilt on every run.
  preRunCacheKeys_.clear();
  std::vector<std::shared_ptr<MSArtboardGroup>> kept;
  std::size_t visited = 0;
  tpProtect("-[TPExport filterCachedArtboards:]", [&] {
    // Built once, so every artboard is looked up in the same table.
    const auto firstScreens = firstCachedScreens();
    for (; visited < list.size(); ++visited) {
      const auto& artboard = list[visited];
      if (cacheContainsArtboard(artboard, firstScreens))
        cachedArtboardIDs.push_back(artboard->objectID());
      else
        kept.push_back(artboard);
    }
  });
  // Those not visited after a failure stay.
  kept.insert(kept.end(), list.begin() + static_cast<long>(std::min(visited, list.size())), list.end());
  list = std::move(kept);
}

bool TPExport::cacheContainsArtboard(const std::shared_ptr<MSArtboardGroup>& artboard) {
  return cacheContainsArtboard(artboard, firstCachedScreens());
}

bool TPExport::cacheContainsArtboard(const std::shared_ptr<MSArtboardGroup>& artboard,
                                     const std::unordered_map<std::string, const TDModelScreen*>& firstScreens) {
  // Updated first, so an edit to a nested master changes the artboard's own hash.
  tpUpdateNestedSymbolsCacheKey(artboard);
  std::string key = tpCacheHash(artboard);
  // The screen written for it later in this run must carry this key, even
  // when the run changes masters it uses before it gets there.
  preRunCacheKeys_[artboard->objectID()] = key;
  auto screen = firstScreens.find(artboard->objectID());
  // A hit needs a cached screen for the ID, a stored key on it, and that key equal to the new one.
  return screen != firstScreens.end() && screen->second->exportCacheKey && *screen->second->exportCacheKey == key;
}

std::unordered_map<std::string, const TDModelScreen*> TPExport::firstCachedScreens() const {
  std::unordered_map<std::string, const TDModelScreen*> first;
  // emplace keeps the first screen found for each ID.
  for (const auto& screen : screensOf(cachedOldAppDoc.get())) first.emplace(screen->modelID, screen.get());
  return first;
}

std::map<std::string, std::shared_ptr<TDModelScreen>> TPExport::cachedScreens() const {
  std::map<std::string, std::shared_ptr<TDModelScreen>> screens;
  // Assignment leaves the last screen found for each ID.
  for (const auto& screen : screensOf(cachedOldAppDoc.get())) screens[screen->modelID] = screen;
  return screens;
}

std::vector<std::string> TPExport::takenImageNamesByCache() const {
  std::vector<std::string> names;
  // Only the images of artboards answered from the cache are taken.
  std::unordered_set<std::string> cached(cachedArtboardIDs.begin(), cachedArtboardIDs.end());
  for (const auto& screen : screensOf(cachedOldAppDoc.get()))
    if (cached.count(screen->modelID) && screen->imageFilenames.isArray())
      for (const auto& name : screen->imageFilenames.array()) names.push_back(name.string());
  return names;
}

std::shared_ptr<TDAppDocument> TPExport::loadDocAndMergeCacheOnPath(const std::string& path) {
  std::shared_ptr<TDAppDocument> document;
  tpProtect(
      "-[TPExport loadDocAndMergeCacheOnPath:]",
      [&] {
        document = TDAppDocument::open(path);
        if (!document) return;
        auto working = document->appModel->screens;
        auto cached = cachedScreens();
        std::unordered_map<std::string, std::size_t> position;
        for (std::size_t i = 0; i < sortedArtboardIDs.size(); ++i) position.emplace(sortedArtboardIDs[i], i);
        for (const auto& id : cachedArtboardIDs) {
          auto screen = cached.find(id);
          if (screen == cached.end()) continue;
          auto at = position.find(id);
          // With run order [A, B, C], cached B and freshly exported [A, C], B is put at index 1,
          // giving [A, B, C]; cached screens go in run order, so earlier ones are already in
          // place; a screen whose index lies past the list's end is appended.
          if (at != position.end() && at->second < working.size())
            working.insert(working.begin() + static_cast<long>(at->second), screen->second);
          else
            working.push_back(screen->second);
        }
        document->appModel->screens = working;
        // Fonts are merged only when some screens came from the cache.
        if (!cachedArtboardIDs.empty() && cachedOldAppDoc && cachedOldAppDoc->appModel->theme &&
            document->appModel->theme)
          document->appModel->theme->mergeFonts(*cachedOldAppDoc->appModel->theme);
        document->saveDocument();
        // Runs after the save, so the images listed by the saved screens are the ones kept.
        removeUnusedImagesForDoc(*document);
      },
      CrashReport::Yes);
  return document;
}

void TPExport::removeUnusedImagesForDoc(TDAppDocument& document) {
  tpProtect("+[TPExport removeUnusedImagesForDoc:]", [&] {
    const auto& screens = document.appModel->screens;
    // With no screens, nothing is deleted.
    if (screens.empty()) return;
    std::set<std::string> used;
    for (const auto& screen : screens) {
      // One screen without a list of image names stops the sweep before anything is deleted, so
      // images go only when every screen lists its own.
      if (!screen->imageFilenames.isArray()) return;
      for (const auto& name : screen->imageFilenames.array()) used.insert(name.string());
    }
    if (auto images = document.availableAssetsOfType(TDAssetType::Image))
      for (const auto& asset : *images)
        if (!used.count(asset->name)) asset->deleteFiles();
    document.updateAssets();
  });
}

}  // namespace zelto
