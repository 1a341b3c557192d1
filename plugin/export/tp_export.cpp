/*
 * The shared exporter that native callers use to start an export, and that the export script calls
 * back into. A start is refused while a run is in progress. Otherwise runExport stores the
 * caller's completion, sets up any per-run caches and runs one script entry through TPCOScript.
 * When the run ends, runExport restores collected symbols and gives any completion still held a
 * no-result error. The script reports its results through class methods registered at load, which
 * merge the written package, call the completion once with the document or an error, and clear
 * per-run state. The exporter also serves the script: the selected layer, JSON serialisation,
 * cached export rects, cache keys, temporary folders and images of layers and artboards.
 */
#include "plugin/export/tp_export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "platform/appkit/alert.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "platform/foundation/uuid.h"
#include "platform/sketch/export_host.h"
#include "plugin/export/export_detach.h"
#include "plugin/export/export_keys.h"
#include "plugin/export/tp_co_script.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/temp_lib.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/document_selection.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/layout/frame_constraints.h"
#include "plugin/layout/layer_properties.h"
#include "plugin/model/app_document.h"

namespace zelto {

RT_DEFINE_CLASS(TPExport, rt::Object)

namespace {

using sketch::MSLayer;

// Registered for test resets at static initialisation; it puts the shared exporter back to its
// defaults.
void resetShared() { TPExport::sharedInstance()->resetForTesting(); }
[[maybe_unused]] const bool kResetShared = registerTestReset(&resetShared);

// Chosen by whoever runs the plug-in (the simulator's --temp-folder); it
// wins over $TMPDIR.
std::string& temporaryDirectoryOverride() {
  // An empty string means no override has been set.
  static std::string folder;
  return folder;
}
void resetTemporaryDirectory() { temporaryDirectoryOverride().clear(); }
[[maybe_unused]] const bool gResetTemporaryDirectory = registerTestReset(&resetTemporaryDirectory);

ns::Error noResultError() { return ns::Error::withDescription(kTPExportErrorDomain, kExportNoResultCode, kExportNoResultText); }

std::string rectKey(const std::shared_ptr<MSLayer>& layer) {
  std::string key = tpOriginalID(layer);
  // The key gains "-shadow" while the layer has enabled shadows, so a rect cached without shadows
  // is not found once shadows are on, and the reverse.
  if (!sketch::enabledShadows(*layer).empty()) key += "-shadow";
  return key;
}

}  // namespace

std::shared_ptr<TPExport> TPExport::sharedInstance() {
  // The holder is allocated and never deleted, so the instance outlives static destruction.
  static const auto* instance = new std::shared_ptr<TPExport>(std::make_shared<TPExport>());
  return *instance;
}

void TPExport::resetForTesting() {
  // 1 is the same value as the script's TPExportCodePlatformWeb.
  platform = 1;
  exportedDocument.reset();
  cachedOldAppDoc.reset();
  cachedArtboardIDs.clear();
  sortedArtboardIDs.clear();
  exportRectCache.reset();
  exportRectCacheOffset.reset();
  docCompletionBlock_ = nullptr;
  fileCompletionBlock_ = nullptr;
  running_ = false;
  preRunCacheKeys_.clear();
}

// Clears only the document, the cached old app and the artboard IDs. Caches, completions, platform
// and the running flag are left as they are.
void TPExport::clearRunState() {
  exportedDocument.reset();
  cachedOldAppDoc.reset();
  cachedArtboardIDs.clear();
}

// ---- entry points ----

void TPExport::runExport(Kind kind, const std::function<void(TPExport&)>& before, void (*runner)(),
                         const std::function<void(TPExport&)>& after) {
  auto self = sharedInstance();
  self->running_ = true;
  // However the run ends: masters back as they were, the flag down, and a
  // caller still waiting told that no result comes.
  struct EndOfRun {
    TPExport& self;
    Kind kind;
    const std::function<void(TPExport&)>& after;
    ~EndOfRun() {
      // `after` runs first, then symbols are restored, each in its own tpProtect call. Only then
      // is the running flag lowered and the pre-run keys dropped.
      tpProtect("+[TPExport runExport]", [this] { if (after) after(self); });
      tpProtect("+[TPExport runExport]", [] { tp_restoreCollectedSymbols(); });
      self.running_ = false;
      self.preRunCacheKeys_.clear();
      // A completion still held here means the script never reported. It is taken out first, so it
      // runs at most once, and it receives the no-result error. A page run also clears its run
      // state first, and a layer run's caller gets an empty path.
      if (kind == Kind::Page) {
        if (auto completion = std::exchange(self.docCompletionBlock_, nullptr)) {
          self.clearRunState();
          completion(nullptr, noResultError());
        }
      } else if (auto completion = std::exchange(self.fileCompletionBlock_, nullptr)) {
        completion("", noResultError());
      }
    }
  } end{*self, kind, after};
  // Symbol collection starts before the caller's setup and the script run, and EndOfRun's restore
  // closes it.
  tpProtect("+[TPExport runExport]", [&] {
    tp_startCollectingSymbolToRestore();
    before(*self);
    runner();
  });
}

namespace {
// A start while a run waits in its modal loop must leave that run alone.
template <class Completion>
bool refuseWhileRunning(const Completion& completion) {
  // The completion's signature picks the form. A file completion taking a string and an optional
  // error gets "", while a document completion gets nullptr; both get the no-result error.
  // Returning true tells the caller to start nothing.
  if (!TPExport::sharedInstance()->isRunning()) return false;
  if (completion) {
    if constexpr (std::is_invocable_v<Completion, const std::string&, const std::optional<ns::Error>&>)
      completion("", noResultError());
    else
      completion(nullptr, noResultError());
  }
  return true;
}
}  // namespace

void TPExport::createPreviewWithCompletion(DocCompletion completion) {
  // `before` runs inside runExport while `completion` is still in scope, so the reference captured
  // here is still valid when it is moved.
  if (refuseWhileRunning(completion)) return;
  runExport(
      Kind::Page,
      [&](TPExport& self) {
        self.docCompletionBlock_ = std::move(completion);
        // Only preview and handoff runs create the rect caches. For other runs, cacheRect and
        // cachedRectForLayer return at once because the caches are empty.
        self.exportRectCache.emplace();
        self.exportRectCacheOffset.emplace();
        self.loadCachedOldAppForCurrentPage();
      },
      [] { TPCOScript::sharedInstance()->previewStarlane(); },
      [](TPExport& self) {
        self.exportRectCache.reset();
        self.exportRectCacheOffset.reset();
      });
}

void TPExport::exportSpecsWithCompletion(DocCompletion completion) {
  if (refuseWhileRunning(completion)) return;
  runExport(
      Kind::Page,
      [&](TPExport& self) {
        // 2 is the same value as the script's TPExportCodePlatformHandoff.
        self.platform = 2;
        self.docCompletionBlock_ = std::move(completion);
        self.exportRectCache.emplace();
        self.exportRectCacheOffset.emplace();
        self.loadCachedOldAppForCurrentPage();
      },
      [] { TPCOScript::sharedInstance()->exportHandoffCode(); },
      [](TPExport& self) {
        self.exportRectCache.reset();
        self.exportRectCacheOffset.reset();
      });
}

void TPExport::exportHTMLForEmail(bool email, DocCompletion completion) {
  if (refuseWhileRunning(completion)) return;
  runExport(
      Kind::Page,
      [&](TPExport& self) {
        self.docCompletionBlock_ = std::move(completion);
        self.loadCachedOldAppForCurrentPage();
      },
      email ? +[] { TPCOScript::sharedInstance()->exportEmailCode(); }
            : +[] { TPCOScript::sharedInstance()->exportWebCode(); },
      nullptr);
}

void TPExport::exportSelectionForInteractionsWithCompletion(FileCompletion completion) {
  if (refuseWhileRunning(completion)) return;
  runExport(
      Kind::Layer, [&](TPExport& self) { self.fileCompletionBlock_ = std::move(completion); },
      [] { TPCOScript::sharedInstance()->exportSelectedLayer(); }, nullptr);
}

// ---- results ----

void TPExport::exportCompletedWithPath(const std::string& path, bool, bool, bool, bool, bool) {
  // The flag arguments are ignored. The package at `path` is merged with the cache and fixed, then
  // handed to the completion. Any failure is captured, logged and given to the completion as a
  // merge-failed error that carries the description. Symbols are restored either way.
  constexpr const char* method =
      "+[TPExport exportCompletedWithPath:shouldPublish:shouldDownload:isExportCodeForPreview:email:handoff:]";
  auto self = sharedInstance();
  try {
    auto document = self->loadDocAndMergeCacheOnPath(path);
    if (!document) throw rt::Exception("TPExportMergeFailed", "The package at " + path + " could not be opened");
    document->appModel->fixModelAfterSketchExport();
    // Taking the completion out before calling it leaves none for EndOfRun, so the caller is not
    // called a second time.
    if (auto completion = std::exchange(self->docCompletionBlock_, nullptr)) completion(document, std::nullopt);
    self->clearRunState();
  } catch (...) {
    std::string description = rt::describeCurrentException();
    tpProtect(method, [&] {
      TPRaven::captureException(description, method, SourceLine::current());
      tpLogException(method, description);
      self->clearRunState();
      if (auto completion = std::exchange(self->docCompletionBlock_, nullptr))
        completion(nullptr, ns::Error::withDescription(kTPExportErrorDomain, kExportMergeFailedCode,
                                                       "Export failed, please contact " +
                                                           config::value(config::kSupportEmail) + " with this:\n" +
                                                           description));
    });
  }
  tpProtect(method, [] { tp_restoreCollectedSymbols(); });
}

void TPExport::exportCancelled() {
  // A page caller receives the cancelled error through exportFailedWithError.
  exportFailedWithError(ns::Error::withDescription(kTPExportErrorDomain, kExportCancelledCode, "Export Cancelled"));
}

void TPExport::exportFailedWithError(const ns::Error& error) {
  tpProtect("+[TPExport exportFailedWithError:]", [&] {
    auto self = sharedInstance();
    // Only one completion is called: the document one if it is held, otherwise the file one.
    if (auto completion = std::exchange(self->docCompletionBlock_, nullptr))
      completion(nullptr, error);
    else if (auto file = std::exchange(self->fileCompletionBlock_, nullptr))
      file("", error);
    self->clearRunState();
    tp_restoreCollectedSymbols();
  });
}

void TPExport::exportSingleLayerCompletedWithPath(const std::string& path) {
  tpProtect("+[TPExport exportSingleLayerCompletedWithPath:]", [&] {
    std::optional<ns::Error> error;
    // An empty path means failure: the caller gets "" together with error code 1 in
    // kSingleLayerErrorDomain.
    if (path.empty()) error = ns::Error::withDescription(kSingleLayerErrorDomain, 1, "Export to Zelto failed");
    if (auto completion = std::exchange(sharedInstance()->fileCompletionBlock_, nullptr)) completion(path, error);
    tp_restoreCollectedSymbols();
  });
}

// ---- services for the script ----

std::shared_ptr<sketch::MSPage> TPExport::exportedPage() const {
  return exportedDocument ? exportedDocument->currentPage() : TPHostAccess::currentPage();
}

std::shared_ptr<MSLayer> TPExport::layerForExport() {
  return tpProtect("+[TPExport layerForExport]", [] {
    auto self = sharedInstance();
    // Only the first selected layer counts. A symbol instance that tp_isSymbolInstance accepts is
    // replaced by its master, so the master is what gets exported.
    auto document = self->exportedDocument ? self->exportedDocument : TPHostAccess::currentDocument();
    if (!document) return std::shared_ptr<MSLayer>();
    auto selected = document->selectedLayers();
    if (selected.empty()) return std::shared_ptr<MSLayer>();
    if (auto instance = std::dynamic_pointer_cast<sketch::MSSymbolInstance>(selected.front());
        instance && tp_isSymbolInstance(instance))
      return std::shared_ptr<MSLayer>(instance->symbolMaster());
    return selected.front();
  });
}

// Only top-level values that are objects are removed, and only from a copy: {"name": "App", "ctx":
// object} is written as {"name": "App"}. If conversion fails, an alert lists each top-level "key
// -> description" of the original, and the same text goes to a new temporary file opened in the
// default application.
std::optional<std::string> TPExport::dataWithJSONObject(const rt::Value& dictionary) const {
  return tpProtect("-[TPExport dataWithJSONObject:]", [&]() -> std::optional<std::string> {
    // Only a bridged object describes itself as "<MO...": those are left
    // out of a copy; a model without any is written as it is.
    const rt::Value* written = &dictionary;
    rt::Value copy;
    auto bridged = [](const auto& entry) { return entry.second.isObject(); };
    if (dictionary.isDictionary() && std::any_of(dictionary.dict().begin(), dictionary.dict().end(), bridged)) {
      copy = dictionary;
      for (const auto& [key, value] : dictionary.dict())
        if (value.isObject()) copy.erase(key);
      written = &copy;
    }
    ns::JSONError error;
    if (auto json = ns::toJSON(*written, true, &error)) return json;

    std::string lines;
    if (dictionary.isDictionary())
      for (const auto& [key, value] : dictionary.dict()) lines += (lines.empty() ? "" : "\n") + key + " -> " + value.description();
    auto alert = std::make_shared<appkit::NSAlert>();
    alert->setIcon("osx_icon_forApp");
    alert->addButtonWithTitle("OK");
    alert->setMessageText("Unfourtnatly the export failed. Please send this to " + config::value(config::kSupportEmail));
    alert->setInformativeText(lines);
    alert->setAlertStyle(appkit::NSAlertStyle::Warning);
    alert->runModal();
    // A new file of the user's own, never a fixed name others could place.
    std::string pattern = pluginTempFolderWithUniqueFolder(false) + "/zelto-debug-XXXXXX";
    // mkstemp needs a writable, NUL-terminated buffer ending in XXXXXX, which it replaces with a
    // unique suffix before creating the file.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int fd = ::mkstemp(buffer.data());
    if (fd >= 0) {
      ssize_t written = ::write(fd, lines.data(), lines.size());
      ::close(fd);
      // The file is opened only if a single write call wrote every byte of the text.
      if (written == static_cast<ssize_t>(lines.size())) sketch::openFileInDefaultApplication(buffer.data());
    }
    return std::nullopt;
  });
}

void TPExport::createDirectoryAtURL(const std::string& path) { ns::createDirectory(path, true); }

void TPExport::updateConstraintsFromFrame(const std::shared_ptr<MSLayer>& layer) {
  tpProtect("+[TPExport updateConstraintsFromFrame:]", [&] { tp_updateConstraintsFromFrame(layer, false); });
}

void TPExport::didShowCloudAlertForPage(const std::shared_ptr<sketch::MSPage>& page) {
  tpProtect("+[TPExport didShowCloudAlertForPage:]", [&] { tp_setProperty(page, "didShowCloudAlertForPage", true); });
}

void TPExport::cacheRect(const gfx::Rect& rect, const std::shared_ptr<MSLayer>& layer, const gfx::Rect& absoluteRect) {
  // Does nothing unless both caches exist and a layer is given; a later call for the same key
  // replaces the earlier rect.
  if (!exportRectCache || !exportRectCacheOffset || !layer) return;
  std::string key = rectKey(layer);
  (*exportRectCache)[key] = rect;
  (*exportRectCacheOffset)[key] = absoluteRect.origin();
}

gfx::Rect TPExport::cachedRectForLayer(const std::shared_ptr<MSLayer>& layer, const gfx::Rect& absoluteRect) const {
  if (!exportRectCache || !exportRectCacheOffset || !layer) return {};
  std::string key = rectKey(layer);
  auto found = exportRectCache->find(key);
  if (found == exportRectCache->end()) return {};
  gfx::Rect rect = found->second;
  auto offset = exportRectCacheOffset->find(key);
  if (offset != exportRectCacheOffset->end()) {
    // The cached rect moves by as much as the layer's absolute origin has moved since caching.
    // Cached at x = 100 with rect x = 10, and now at x = 130, the result is x = 40.
    rect.x += absoluteRect.x - offset->second.x;
    rect.y += absoluteRect.y - offset->second.y;
  }
  return rect;
}

std::string TPExport::exportCacheKeyForArtboard(const std::shared_ptr<MSLayer>& artboard) const {
  // A key recorded before the run wins. Otherwise the artboard's nested-symbol key is updated
  // first, and then the artboard is hashed.
  auto found = preRunCacheKeys_.find(artboard->objectID());
  if (found != preRunCacheKeys_.end()) return found->second;
  tpUpdateNestedSymbolsCacheKey(artboard);
  return tpCacheHash(artboard);
}

// ---- layer images ----

bool TPExport::exportLayer(const std::shared_ptr<MSLayer>& layer, const std::string& path, float scale) {
  // The copy lives only for this render: the user's undo never sees it.
  auto document = layer ? layer->document() : nullptr;
  // Undo registration stays off for as long as `quiet` exists, which covers the copy's creation
  // and removal.
  sketch::UndoRegistrationOff quiet(document ? document->undoManager() : nullptr);
  std::shared_ptr<MSLayer> copy;
  try {
    // The copy has its rotation set to 0, is moved to the top level of its page, placed at
    // 999999,999999 with opacity 1, and rendered over the rect of exportLRectForLayer.
    copy = sketch::duplicate(layer);
    auto page = copy->parentPage();
    if (!page) throw rt::Exception("NSInternalInconsistencyException", "The layer is on no page");
    sketch::setRotation(*copy, 0);
    copy->removeFromParent();
    page->addLayer(copy);
    copy->setOrigin({999999, 999999});
    sketch::setOpacity(*copy, 1);
    if (!sketch::saveArtboardOrSlice(exportLRectForLayer(copy), scale, path))
      throw rt::Exception("MSExportRequestFailed", "Nothing was written to " + path);
    copy->removeFromParent();
    return true;
  } catch (...) {
    tpLogException("+[TPExport exportLayer:path:scale:]", rt::describeCurrentException());
    // On failure the copy is removed if it was made, and false is returned.
    if (copy) copy->removeFromParent();
    return false;
  }
}

gfx::Rect TPExport::exportLRectForLayer(const std::shared_ptr<MSLayer>& layer) {
  return tpProtect("+[TPExport exportLRectForLayer:]", [&] {
    gfx::Rect a = layer->absoluteRect();
    gfx::Rect t;
    // The trimmed rect is asked for only when the host has both classes.
    if (rt::NSClassFromString("MSSliceTrimming") && rt::NSClassFromString("MSImmutableLayerAncestry"))
      t = sketch::trimmedRectForLayerAncestry(*layer);
    // The result is the union of the two rects. For a = {10,10,100,50} and t = {5,12,110,40}, it
    // is {5,10,110,50}. Width and height pass through float.
    double x = std::min(a.x, t.x), y = std::min(a.y, t.y);
    double right = std::max(a.x + a.width, t.x + t.width), bottom = std::max(a.y + a.height, t.y + t.height);
    return gfx::Rect{x, y, double(float(right - x)), double(float(bottom - y))};
  });
}

std::optional<std::string> TPExport::exportArtboard(const std::shared_ptr<MSLayer>& artboard, float scale) {
  return tpProtect("+[TPExport exportArtboard:scale:]", [&]() -> std::optional<std::string> {
    std::string path = pluginTempFolderWithUniqueFolder(false) + "/artboardPreviewImage.png";
    // The caller sizes the picture to where it shows it; a scale that sizes
    // nothing draws at the artboard's own size.
    const double used = std::isfinite(scale) && scale > 0 ? scale : 1;
    if (!sketch::saveArtboardOrSlice(artboard->absoluteRect(), used, path)) return std::nullopt;
    return path;
  });
}

void TPExport::setTemporaryDirectory(const std::string& folder) { temporaryDirectoryOverride() = folder; }

// The folder comes from the override first, then $TMPDIR, then the private tempLib. Trailing
// slashes are trimmed, so "/var/tmp/" becomes "/var/tmp", while a lone "/" stays. With `unique`, a
// new UUID subfolder is added.
std::string TPExport::pluginTempFolderWithUniqueFolder(bool unique) {
  std::string base = temporaryDirectoryOverride();
  if (const char* tmpdir = std::getenv("TMPDIR"); base.empty() && tmpdir) base = tmpdir;
  if (!base.empty()) {
    while (base.size() > 1 && base.back() == '/') base.pop_back();
  } else {
    // /tmp is shared by every user: the plug-in's folder goes into one of
    // this user's own, made 0700 and checked.
    if (!ensureTempLib()) throw rt::Exception("TPExportTempFolder", "No private temporary folder: " + tempLib());
    base = tempLib();
  }
  std::string folder = base + "/" + kPluginTempFolderName;
  if (unique) folder += "/" + ns::uuidString();
  ns::createDirectory(folder, true);
  return folder;
}

}  // namespace zelto

namespace zelto {

void TPExport::load() {
  tpProtect("+[TPExport load]", [] {
    // The detach hook is registered before the class methods the script calls by name.
    registerExportSymbolDetach();
    // The script reports its results by name.
    auto& cls = const_cast<rt::Class&>(staticClass());
    cls.addClassMethod("exportCompletedWithPath:shouldPublish:shouldDownload:isExportCodeForPreview:email:handoff:",
                       [](const std::vector<rt::Value>& args) {
                         // Only the first argument reaches exportCompletedWithPath, as a string;
                         // the script's flags are not passed on.
                         exportCompletedWithPath(args.empty() ? std::string() : args[0].string());
                         return rt::Value();
                       });
    cls.addClassMethod("exportCancelled", [](const std::vector<rt::Value>&) {
      exportCancelled();
      return rt::Value();
    });
    cls.addClassMethod("exportSingleLayerCompletedWithPath:", [](const std::vector<rt::Value>& args) {
      // A missing or non-string argument becomes "", which exportSingleLayerCompletedWithPath
      // treats as a failure.
      exportSingleLayerCompletedWithPath(args.empty() || !args[0].isString() ? std::string() : args[0].string());
      return rt::Value();
    });
  });
}

}  // namespace zelto
