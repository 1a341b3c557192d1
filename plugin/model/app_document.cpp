/*
 * Opens, saves and indexes an app package on disk. A new document starts with a fresh app model
 * and a temporary assets library in a unique folder under tempLib. open reads the model file, then
 * setFileURL ties the model to the package's location and re-indexes. A save writes a complete
 * package beside the target, swaps it in with replaceItem, then didSave rebuilds the library,
 * re-indexes and posts the assets notification. pathToAssetsLibrary decides where assets live, so
 * indexing and copying follow the current location.
 */
#include "plugin/model/app_document.h"

#include <filesystem>
#include <system_error>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "platform/foundation/notification_center.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/plugin_info.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/foundation/temp_lib.h"
#include "plugin/foundation/url_utils.h"
#include "plugin/model/decoder.h"

namespace zelto {
namespace fs = std::filesystem;
namespace {

// The types updateAssets indexes. Each gets an entry in both maps, even an empty one, so
// availableAssetsOfType answers none only for a type outside this list, such as Other.
constexpr TDAssetType kIndexedTypes[] = {TDAssetType::Image, TDAssetType::Video, TDAssetType::Data,
                                         TDAssetType::Web};

// Fills `error` only when the caller gave one and always answers false, so a failing step can end
// with `return fail(...)`.
bool fail(ns::Error* error, TDAppDocumentError code, const std::string& message) {
  if (error) *error = ns::Error::withDescription(kTDAppDocumentErrorDomain, static_cast<long>(code), message);
  return false;
}

std::string join(const std::string& folder, const std::string& name) { return (fs::path(folder) / name).string(); }

// An absolute path without a trailing "/", so that the last component is
// the package's name.
std::string packageLocation(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec).lexically_normal();
  if (ec) p = fs::path(path).lexically_normal();
  // A path ending in "/" normalizes to an empty file name: "/a/Shop.quillon/" becomes
  // "/a/Shop.quillon", whose stem then names the app.
  if (!p.has_filename() && p.has_parent_path()) p = p.parent_path();
  return p.string();
}

// What cannot be read is left out of the package; a partial copy is removed.
void copyIfReadable(const std::optional<std::string>& from, const std::string& to) {
  // Without a source, as for the thumbnails of an unsaved document, nothing is copied.
  if (from && !ns::copyItem(*from, to)) ns::removeItem(to);
}

// Replaces `target` by the finished `written` tree; the old package stays
// until the new one is in its place, and comes back if that fails.
bool replaceItem(const std::string& written, const std::string& target) {
  std::error_code ec;
  // When nothing is at the target, not even a symlink, the written tree is simply renamed into
  // place.
  if (!fs::exists(fs::symlink_status(target, ec))) {
    fs::rename(written, target, ec);
    return !ec;
  }
  // The old package moves to a uniquely named backup beside it, which frees the target name and
  // keeps the old tree for restoring.
  const std::string backup = target + ".old-" + uuidString();
  fs::rename(target, backup, ec);
  if (ec) return false;
  fs::rename(written, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::rename(backup, target, ignored);
    return false;
  }
  ns::removeItem(backup);
  return true;
}

}  // namespace

TDAppDocument::TDAppDocument()
    : appModel(TDModel::create<TDModelApp>()),
      tempAssetsLibPath((fs::path(tempLib()) / uuidString() / "app.zelto.assets").string()) {
  // With no location yet, this creates and indexes the temporary library, so a new document starts
  // with empty indexes for every indexed type.
  createAssetsLibraryIfMissing();
  updateAssets();
}

// Removes the unique folder that holds the temporary library, not only the library.
TDAppDocument::~TDAppDocument() { ns::removeItem(fs::path(tempAssetsLibPath).parent_path().string()); }

std::unique_ptr<TDAppDocument> TDAppDocument::open(const std::string& packagePath, ns::Error* error) {
  auto document = std::make_unique<TDAppDocument>();
  // readFromURL replaces appModel, so setFileURL must come after it; otherwise the name and
  // location would go to the discarded model.
  if (!document->readFromURL(packagePath, error)) return nullptr;
  document->setFileURL(packagePath);
  return document;
}

bool TDAppDocument::readFromURL(const std::string& path, ns::Error* error) {
  bool isDirectory = false;
  // A plain file at the path fails the same way as nothing at it.
  if (!ns::fileExists(path, &isDirectory) || !isDirectory)
    return fail(error, TDAppDocumentError::NoPackage, "No package folder at " + path);
  auto bytes = ns::readFile(join(path, kModelFileName));
  if (!bytes) return fail(error, TDAppDocumentError::NoModelFile, std::string("The package has no ") + kModelFileName);
  return readFromData(*bytes, error);
}

bool TDAppDocument::readFromData(const rt::Value::Bytes& bytes, ns::Error* error) {
  ns::JSONError jsonError;
  auto parsed = ns::parseJSON(bytes, &jsonError);
  if (!parsed) return fail(error, TDAppDocumentError::UnreadableModel, jsonError.message);
  auto app = std::dynamic_pointer_cast<TDModelApp>(TDModelDecoder::modelObjectFromDictionary(*parsed));
  if (!app) return fail(error, TDAppDocumentError::UnreadableModel, "The model file holds no app");
  // The fix-ups run on every read, before the model becomes the document's.
  app->fillMissingVarNamesRecursive();
  app->markFormsAccordingToSubmitButtons();
  app->sketchPluginVersion = pluginManifestVersion();
  appModel = std::move(app);
  return true;
}

void TDAppDocument::setFileURL(const std::string& packagePath) {
  fileURL_ = packageLocation(packagePath);
  appModel->name = fs::path(*fileURL_).stem().string();
  const std::optional<std::string> url = safeFileURLWithPath(fileURL_);
  // Only a model that knew a different location is told it moved. A first location leaves its
  // links alone.
  if (appModel->lastKnownFilePath && appModel->lastKnownFilePath != url) appModel->handleFileLocationChange();
  appModel->lastKnownFilePath = url;
  updateAssets();
}

bool TDAppDocument::saveDocument(ns::Error* error) {
  if (!fileURL_) return fail(error, TDAppDocumentError::NoLocation, "The document has never been saved");
  if (!saveToURL(*fileURL_, error)) return false;
  tpLogAction("Document Saved");
  return true;
}

bool TDAppDocument::saveToURL(const std::string& packagePath, ns::Error* error) {
  const std::string target = packageLocation(packagePath);
  // The new tree goes beside the target, as "/a/Shop.quillon.saving-" plus a UUID, so a failure
  // never touches the existing package.
  const std::string written = target + ".saving-" + uuidString();
  if (!writePackage(written, error)) {
    ns::removeItem(written);
    return false;
  }
  if (!replaceItem(written, target)) {
    ns::removeItem(written);
    return fail(error, TDAppDocumentError::SaveFailed, "Could not replace the package at " + target);
  }
  // Only a save to a new place changes the location. Saving in place neither renames the app nor
  // tells it that it moved.
  if (fileURL_ != target) setFileURL(target);
  didSave();
  return true;
}

// The tree a save writes, taken from the document's current location.
bool TDAppDocument::writePackage(const std::string& folder, ns::Error* error) {
  ns::JSONError jsonError;
  // Encoding comes before any write, so an encoding failure leaves no folder behind.
  auto json = ns::toJSON(appModel->toDictionary(), false, &jsonError);
  if (!json) return fail(error, TDAppDocumentError::SaveFailed, jsonError.message);
  if (!ns::createDirectory(folder, true) || !ns::writeFileAtomically(join(folder, kModelFileName), *json))
    return fail(error, TDAppDocumentError::SaveFailed, "Could not write the package at " + folder);
  // Assets come from the current location's library, or from the temporary one when the document
  // is unsaved. A save-as therefore carries them over. In place, they are read from the old
  // package, which still exists here.
  copyIfReadable(pathToAssetsLibrary(), join(folder, kAssetsFolderName));
  copyIfReadable(pathToThumbsLibrary(), join(folder, "thumbs"));
  copyIfReadable(pathToNestedLibrary("thumb.jpg"), join(folder, "thumb.jpg"));
  return true;
}

void TDAppDocument::didSave() {
  // A save may have found no library to copy, so one is created inside the new location before the
  // re-index.
  createAssetsLibraryIfMissing();
  updateAssets();
  ns::NotificationCenter::defaultCenter().post(TDUIViewAssetsUpdatedNotification, appModel);
}

std::optional<std::string> TDAppDocument::pathToAssetsLibrary() const {
  if (!fileURL_) return tempAssetsLibPath;
  return pathToAssetsLibraryForFileURL(*fileURL_);
}

std::optional<std::string> TDAppDocument::pathToAssetsLibraryForFileURL(const std::string& packagePath) {
  // Only a ".quillon" package has a library: "Shop.quillon" gives
  // "Shop.quillon/app.zeltoSketchExport.assets". Any other extension gives none, so nothing is
  // indexed or copied.
  if (fs::path(packagePath).extension() != ".quillon") return std::nullopt;
  return join(packagePath, kAssetsFolderName);
}

std::optional<std::string> TDAppDocument::pathToThumbsLibrary() const { return pathToNestedLibrary("thumbs"); }

std::optional<std::string> TDAppDocument::pathToNestedLibrary(const std::string& name) const {
  if (!fileURL_) return std::nullopt;
  return join(*fileURL_, name);
}

void TDAppDocument::createAssetsLibraryIfMissing() const {
  // An unsaved document's assets go into the user's own folder or nowhere.
  if (!fileURL_ && !ensureTempLib()) return;
  if (auto path = pathToAssetsLibrary()) ns::createDirectory(*path, true);
}

void TDAppDocument::updateAssets() {
  // Built in locals and assigned together at the end, so both maps describe the same listing.
  std::map<TDAssetType, std::vector<TDAssetPtr>> byType;
  std::map<TDAssetType, TDAssetsByName> byTypeAndName;
  const std::optional<std::string> library = pathToAssetsLibrary();
  for (TDAssetType type : kIndexedTypes) {
    TDAssetsByName byName;
    byType[type] = library ? TDAsset::availableAssetsInLibrary(*library, &byName, type) : std::vector<TDAssetPtr>{};
    byTypeAndName[type] = std::move(byName);
  }
  availableAssetsByType = std::move(byType);
  assetsByTypeAndName = std::move(byTypeAndName);
}

std::optional<std::vector<TDAssetPtr>> TDAppDocument::availableAssetsOfType(TDAssetType type) const {
  auto it = availableAssetsByType.find(type);
  if (it == availableAssetsByType.end()) return std::nullopt;
  return it->second;
}

}  // namespace zelto
