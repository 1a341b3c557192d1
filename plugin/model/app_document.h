#pragma once
// TDAppDocument: an exported app on disk, a package folder "<Name>.quillon"
// holding the app model ("app.zeltoSketchExport", compact JSON), its assets
// library ("app.zeltoSketchExport.assets", flat), screen thumbnails
// ("thumbs") and the package thumbnail ("thumb.jpg"). It opens from a
// package path and saves to one safely: the new package is written beside
// the old one and replaces it only once complete.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "plugin/model/app.h"
#include "plugin/model/assets_library.h"

namespace zelto {

// Posted after every save with the app model as the object: image views
// empty their image cache.
inline constexpr const char* TDUIViewAssetsUpdatedNotification = "TDUIViewAssetsUpdatedNotification";

inline constexpr const char* kTDAppDocumentErrorDomain = "TDAppDocumentErrorDomain";
enum class TDAppDocumentError : long {
  NoPackage = 1,         // nothing at the path
  NoModelFile = 2,       // a folder without "app.zeltoSketchExport"
  UnreadableModel = 3,   // the model file is no JSON object of an app
  SaveFailed = 4,        // writing or replacing the package failed
  NoLocation = 5,        // saving in place a document that was never saved
};

class TDAppDocument {
 public:
  static constexpr const char* kModelFileName = "app.zeltoSketchExport";
  static constexpr const char* kAssetsFolderName = "app.zeltoSketchExport.assets";

  // A new app model and a fresh, empty temporary assets library in the
  // user's own temporary folder (tempLib), which serves until the document
  // has a location.
  TDAppDocument();
  // Closing the document removes its temporary assets library.
  ~TDAppDocument();
  TDAppDocument(const TDAppDocument&) = delete;
  TDAppDocument& operator=(const TDAppDocument&) = delete;

  // Opens the package folder at `packagePath`: the app model is read, named
  // after the folder ("Shop.quillon" gives "Shop") and the assets indexed.
  // Nothing, with the reason in `error`, when the path holds nothing, is no
  // folder, or holds no model file with an app in it.
  static std::unique_ptr<TDAppDocument> open(const std::string& packagePath, ns::Error* error = nullptr);

  std::shared_ptr<TDModelApp> appModel;  // never null
  std::string tempAssetsLibPath;
  std::map<TDAssetType, std::vector<TDAssetPtr>> availableAssetsByType;
  std::map<TDAssetType, TDAssetsByName> assetsByTypeAndName;

  // The package folder's path; absent until opened or saved.
  const std::optional<std::string>& fileURL() const { return fileURL_; }
  // Names the app after the package, records the package's file URL in
  // `lastKnownFilePath` (telling the app when it moved) and re-indexes.
  void setFileURL(const std::string& packagePath);

  // Saves in place; fails for a document without a location.
  bool saveDocument(ns::Error* error = nullptr);
  // Writes the package at `packagePath` (replacing what is there only once
  // the new one is complete) and makes it the document's location.
  bool saveToURL(const std::string& packagePath, ns::Error* error = nullptr);

  // The library folder: inside a ".quillon" location, else the temporary
  // one; none for a location with another extension.
  std::optional<std::string> pathToAssetsLibrary() const;
  static std::optional<std::string> pathToAssetsLibraryForFileURL(const std::string& packagePath);
  std::optional<std::string> pathToThumbsLibrary() const;
  std::optional<std::string> pathToNestedLibrary(const std::string& name) const;
  // Creates the library folder when it is missing; errors are ignored. The
  // temporary one only when the user's own folder can be had (ensureTempLib).
  void createAssetsLibraryIfMissing() const;

  // Rebuilds both indexes from the library (images, videos, data, web).
  void updateAssets();
  // None for a type that is not indexed.
  std::optional<std::vector<TDAssetPtr>> availableAssetsOfType(TDAssetType type) const;

 private:
  bool readFromURL(const std::string& path, ns::Error* error);
  bool readFromData(const rt::Value::Bytes& bytes, ns::Error* error);
  bool writePackage(const std::string& folder, ns::Error* error);
  void didSave();

  std::optional<std::string> fileURL_;
};

}  // namespace zelto
