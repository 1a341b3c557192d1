/*
 * Turns four page-export script names and "exportSelectedLayer" into working script functions. A
 * page entry points the shared TPExport at the current document, renders each artboard it chooses
 * to a PNG under a unique name in the package's assets library, and builds one screen model per
 * artboard. The screens then replace the package's list, the package is saved, and the result is
 * reported through exportCompletedWithPath. The layer entry saves a new package holding one screen
 * for the selected layer. removeStubExportEntries unregisters the same names.
 */
#include "plugin/export/export_script_stub.h"

#include <set>

#include "platform/sketch/co_script.h"
#include "platform/sketch/export_host.h"
#include "plugin/export/export_detach.h"
#include "plugin/export/export_keys.h"
#include "plugin/export/tp_export.h"
#include "plugin/host/host_access.h"
#include "plugin/model/app_document.h"
#include "plugin/model/screen.h"

namespace zelto {
namespace {

// Only "exportHandoffCode" sets platform 2; the other three set platform 1.
constexpr const char* kPageEntries[] = {"previewInBrowser", "exportWebCode", "exportEmailCode", "exportHandoffCode"};

// Reopens an existing package at path, or else returns a new unsaved document; exportPage later
// picks saveDocument or saveToURL depending on which one it got.
std::shared_ptr<TDAppDocument> packageAt(const std::string& path) {
  if (auto existing = TDAppDocument::open(path)) return existing;
  return std::make_shared<TDAppDocument>();
}

void exportPage(bool handoff) {
  auto self = TPExport::sharedInstance();
  auto document = TPHostAccess::currentDocument();
  self->exportedDocument = document;
  self->platform = handoff ? 2 : 1;
  auto artboards = self->artboardsForExport();
  auto taken = self->takenImageNamesByCache();
  // Seeded with the image names the cache already holds, so the PNGs written here never reuse one
  // of them.
  std::set<std::string> used(taken.begin(), taken.end());
  std::string path = TPExport::exportPathForSelectedPageOf(document);
  auto package = packageAt(path);
  package->createAssetsLibraryIfMissing();
  std::vector<std::shared_ptr<TDModelScreen>> screens;
  for (const auto& artboard : artboards) {
    // Each symbol instance under the artboard is duplicated and detached, and any detached result
    // is taken out of its parent again.
    for (const auto& instance : sketch::allSymbolInstancesInChildren(*artboard)) {
      auto copy = tpDuplicateForExport(instance);
      auto detached = zeltoDetachSymbolForExport(copy);
      if (detached) detached->removeFromParent();
    }
    std::string name = TPExport::safePathComponent(artboard->name());
    // Each try is rebuilt from the base name, so suffixes don't pile up: if "Home" is taken, the
    // loop tries "Home-2", then "Home-3", and so on.
    for (int n = 2; used.count(name); ++n) name = TPExport::safePathComponent(artboard->name()) + "-" + std::to_string(n);
    used.insert(name);
    TPExport::exportLayer(artboard, *package->pathToAssetsLibrary() + "/" + name + ".png", 1);
    auto screen = TDModel::create<TDModelScreen>();
    screen->modelID = artboard->objectID();
    screen->exportCacheKey = self->exportCacheKeyForArtboard(artboard);
    // The filename is stored without the ".png" written above.
    screen->imageFilenames = rt::Value::arrayOf({name});
    screens.push_back(screen);
  }
  package->appModel->screens = screens;
  // A reopened package has a file URL and is saved in place; a new one is written to path.
  if (package->fileURL())
    package->saveDocument();
  else
    package->saveToURL(path);
  TPExport::exportCompletedWithPath(path);
}

void exportSelectedLayer() {
  auto layer = TPExport::layerForExport();
  // With no layer to export, completion still runs, with an empty path.
  if (!layer) return TPExport::exportSingleLayerCompletedWithPath("");
  std::string path = TPExport::exportPathForSelectedPageOf(TPHostAccess::currentDocument(), layer->name());
  // Always a new package rather than a reopened one; if saving fails, completion gets an empty
  // path.
  TDAppDocument package;
  auto screen = TDModel::create<TDModelScreen>();
  screen->modelID = layer->objectID();
  package.appModel->screens = {screen};
  TPExport::exportSingleLayerCompletedWithPath(package.saveToURL(path) ? path : "");
}

}  // namespace

void registerStubExportEntries() {
  for (const char* entry : kPageEntries)
    sketch::COScript::registerFunction(entry, [entry](const rt::Value&, sketch::ScriptState&) {
      exportPage(std::string(entry) == "exportHandoffCode");
      return rt::Value();
    });
  sketch::COScript::registerFunction("exportSelectedLayer", [](const rt::Value&, sketch::ScriptState&) {
    exportSelectedLayer();
    return rt::Value();
  });
}

void removeStubExportEntries() {
  // Removes exactly the names that registerStubExportEntries registers.
  for (const char* entry : kPageEntries) sketch::COScript::removeFunction(entry);
  sketch::COScript::removeFunction("exportSelectedLayer");
}

}  // namespace zelto
