/*
 * Runs the export script's page export and single-layer export. A registered entry sets mode flags
 * on a fresh state and calls a guarded run. That run resolves the document, prepares the package
 * folders, builds screen dictionaries and writes the model file, then reports the result to
 * TPExport. The page run takes one artboard per timer tick inside a modal progress alert, so the
 * user can cancel it. The single-layer run processes one layer directly. Errors from either run
 * are shown, logged and followed by an optional step, and the copy registry is emptied on every
 * exit from the wrapper.
 */
#include "plugin/export/script/send_to_zelto.h"

#include <fstream>

#include "platform/appkit/alert.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/modal_loop.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/run_loop.h"
#include "platform/sketch/co_script.h"
#include "platform/sketch/document.h"
#include "plugin/export/export_walk_services.h"
#include "plugin/export/script/export/dialog.h"
#include "plugin/export/script/export/export.h"
#include "plugin/export/script/export/utils.h"
#include "plugin/export/script/lib/mocha_js_delegate.h"
#include "plugin/export/tp_export.h"
#include "plugin/foundation/config.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_access.h"

namespace zelto::script {

using sketch::MSLayer;

namespace {

constexpr const char* kModelFileName = "app.zeltoSketchExport";

// Empties the copy registry however the run leaves its wrapper.
struct ClonesGuard {
  ExportScriptState& s;
  ~ClonesGuard() { removeAllClones(s); }
};

// The context's document is preferred, and the host's current document is the fallback. The chosen
// document is also given to the shared exporter, so its services such as exportedPage look at the
// same document.
void begin(ExportScriptState& s) {
  s.currentPage = TPHostAccess::currentPage();
  s.doc = s.context ? s.context->document() : nullptr;
  if (!s.doc) s.doc = TPHostAccess::currentDocument();
  TPExport::sharedInstance()->exportedDocument = s.doc;
}

void reportCompleted(const ExportScriptState& s) {
  TPExport::exportCompletedWithPath(s.exportDirectory, s.isExportCodeForPublish, s.isExportCodeForDownload,
                                    s.isExportCodeForPreview, s.isExportCodeForEmail, s.isExportCodeForHandoff);
}

void reportScriptError(const std::string& error) {
  log("Error: " + error);
  showAlert("Something went wrong", "Contact " + config::value(config::kSupportEmail) + ":\n\n" + error);
  // The logging call gets its own try block, so an exception from logging cannot escape the error
  // report the user has already been shown.
  try {
    TPLogging::shared()->logJSError(error, "", "");
  } catch (...) {
  }
}

std::string documentName(const ExportScriptState& s) {
  std::string name = s.doc ? s.doc->displayName() : std::string();
  // Removes the 7 characters of ".sketch", so "Home.sketch" becomes "Home"; any other name is kept
  // unchanged.
  if (name.ends_with(".sketch")) name.erase(name.size() - 7);
  return name;
}

}  // namespace

// The exporter chooses the folder, per page or per named layer. The model file sits in that
// folder, and the assets folder takes the model file's name plus ".assets", as in
// dir/app.zeltoSketchExport.assets.
void updatePaths(ExportScriptState& s, const std::optional<std::string>& layerName) {
  s.exportDirectory = layerName ? TPExport::exportPathForSelectedPageOf(s.doc, *layerName)
                                : TPExport::exportPathForSelectedPageOf(s.doc);
  s.modelFilePath = s.exportDirectory + "/" + kModelFileName;
  s.assetsDirectory = s.modelFilePath + ".assets";
  ns::createDirectory(s.assetsDirectory, true);
  TPExport::createDirectoryAtURL(s.exportDirectory + "/thumbs/");
}

std::optional<std::string> writeJson(ExportScriptState& s, rt::Value::Array items, const rt::Value::Array& fonts) {
  rt::Value json = rt::Value::dictOf({{"name", documentName(s)},
                                      {"model_class", "TDModelApp"},
                                      {"sketchPageID", zeltoPageID(s)},
                                      {"sketch_plugin_version", s.scriptVersion},
                                      {"model_version", 0.1},
                                      {"uniqueVarsPerScreen", false},
                                      {"theme", rt::Value::dictOf({{"model_class", "TDModelTheme"}, {"fonts", fonts}})}});
  // The items are moved in, never copied: they are the whole model.
  if (s.isExportSingleLayer) {
    // In single-layer mode the items go under "components", and "screens" and "theme" are emptied,
    // so the theme built above with `fonts` is replaced.
    json.set("screens", rt::Value::Array{});
    json.set("theme", rt::Value::Dictionary{});
    json.set("components", std::move(items));
  } else {
    json.set("screens", std::move(items));
  }
  // Page properties are set last, so any key of the same name set above is overwritten by the
  // page's value.
  rt::Value pageProperties = TPExport::propertiesCopyFor(TPExport::sharedInstance()->exportedPage());
  for (const auto& [key, value] : pageProperties.dict()) json.set(key, value);

  auto data = TPExport::sharedInstance()->dataWithJSONObject(json);
  if (!data) {
    log("Error in creating JSON data from json dict.");
    showAlert("Unfortunately the export failed. Contact us " + config::value(config::kSupportEmail));
    return std::nullopt;
  }
  // A model that cannot be serialised returns nothing after an alert. A failed write throws
  // instead, and the guarded wrapper reports that as a script error.
  if (!ns::writeFileAtomically(s.modelFilePath, *data))
    throw rt::Exception("NSCocoaErrorDomain", "The model file could not be written to " + s.modelFilePath);
  return s.modelFilePath;
}

void sendToZelto(ExportScriptState& s) {
  auto exporter = TPExport::sharedInstance();
  begin(s);
  updatePaths(s);
  auto artboards = exporter->artboardsForExport();
  // The run starts from the names the exporter's cache already holds, so new images are not given
  // those names.
  const auto cachedNames = exporter->takenImageNamesByCache();
  s.taken_image_names = {cachedNames.begin(), cachedNames.end()};

  // A page with no artboards at all stops with an alert. When the page has artboards but
  // artboardsForExport returns none, an empty model is still written and completion is reported.
  if (!s.currentPage || s.currentPage->artboards().empty()) {
    showAlert("Page has no artboards");
    return;
  }
  if (artboards.empty()) {
    if (writeJson(s, {}, {})) reportCompleted(s);
    return;
  }
  s.flattenExportables = true;

  auto cancelling = std::make_shared<appkit::NSAlert>();
  cancelling->setMessageText("Cancelling...");
  cancelling->addButtonWithTitle("Abort");

  auto progressBar = std::make_shared<appkit::NSProgressIndicator>(gfx::Rect{0, 0, 400, 50});
  progressBar->setIndeterminate(false);
  progressBar->setMinValue(0);
  progressBar->setMaxValue(1);
  auto progress = std::make_shared<appkit::NSAlert>();
  progress->setMessageText("Processing...");
  progress->setIcon("osx_icon_forApp");
  progress->setInformativeText("");
  progress->setAccessoryView(progressBar);
  progress->addButtonWithTitle("Cancel");

  const std::size_t n = artboards.size();
  // Artboards are taken from last to first. With 3 artboards, index goes 2, 1, 0, and the tick
  // that brings it to -1 ends the run.
  long index = static_cast<long>(n) - 1;
  std::size_t processed = 0;
  bool cancelled = false;
  rt::Value::Array items;
  std::shared_ptr<ns::Timer> timer;
  const bool fidelity = TPExport::shouldExportFidelityCheckScreens(s.doc);

  // One artboard per tick; the alert's modal loop runs the timer.
  auto delegate = MochaJSDelegate::make({{"processItems:", [&](const rt::Value&) {
    const auto& artboard = artboards[static_cast<std::size_t>(index)];
    // The screen is kept only if `cancelled` is still false once processItem has returned.
    Dict screen = processItem(s, artboard);
    if (!cancelled) {
      Dict fidelityScreen = fidelity ? createFidelityArtboard(s, artboard, screen) : nullptr;
      // The screen's dictionary is the run's alone: it moves into the model.
      items.push_back(std::move(*screen));
      ++processed;
      // Each tick adds 1/n, so with 4 artboards the bar reads 0.25, 0.5, 0.75 and then 1.0.
      progressBar->setDoubleValue(progressBar->doubleValue() + 1.0 / double(n));
      progress->setInformativeText("Completed " + std::to_string(processed) + " out of " + std::to_string(n) +
                                   " Artboards.");
      // The thumbnail comes from the first artboard processed, which is the last one in
      // `artboards`.
      if (processed == 1) generate_thumb(s, artboard);
      // When a fidelity screen is made, it is placed right after its own screen in the items.
      if (fidelityScreen) items.push_back(std::move(*fidelityScreen));
    }
    --index;
    bool done = index < 0;
    if (done || cancelled) timer->invalidate();
    // Stopping the modal loop makes progress->runModal return, and the code after it then writes
    // the model.
    if (done && !cancelled) appkit::ModalLoop::stopModal();
    if (cancelled) appkit::ModalLoop::stopModal();
  }}});
  // The delegate is captured by value, so it lives as long as the timer's callback. Everything
  // else is captured by reference.
  timer = ns::RunLoop::main().scheduleTimer(0.05, true, [&, delegate](ns::Timer&) {
    delegate->perform("processItems:", rt::Value());
  });
  // Whatever ends the run, no tick comes after it.
  struct StopTimer {
    std::shared_ptr<ns::Timer>& timer;
    // This destructor invalidates the timer on every return, including by exception, so no tick
    // touches the locals captured by reference after they are gone.
    ~StopTimer() { timer->invalidate(); }
  } stopTimer{timer};
  ns::RunLoop::main().addTimerForCommonModes(timer);

  // The first button is "Cancel". If the timer is still valid, the "Cancelling..." alert runs
  // until the next tick sees `cancelled`, invalidates the timer and stops that loop. The exporter
  // is then told of the cancel, and no model is written.
  if (progress->runModal() == appkit::NSAlertFirstButtonReturn) {
    cancelled = true;
    if (timer->isValid()) cancelling->runModal();
    timer->invalidate();
    TPExport::exportCancelled();
    return;
  }
  if (writeJson(s, std::move(items), {})) reportCompleted(s);
}

void sendComponentToZelto(ExportScriptState& s) {
  begin(s);
  // Unlike the page run, the taken names start empty here and do not come from the cache.
  s.taken_image_names.clear();
  auto layer = TPExport::layerForExport();
  if (!layer) throw rt::Exception("TypeError", "No layer is selected for export");
  // The package folder is named after the layer that layerForExport returns, which is the master
  // when a symbol instance is selected.
  updatePaths(s, layer->name());
  s.flattenExportables = true;
  Dict root = processSingleGroup(s, layer);
  // The root dictionary is copied into a one-item array. With isExportSingleLayer set by this
  // run's entry, it becomes the model's only component.
  if (writeJson(s, {*root}, {})) TPExport::exportSingleLayerCompletedWithPath(s.exportDirectory);
}

namespace {
// The wrappers' one form: a script error is shown and logged, then
// `afterError` runs; the copy registry is emptied however the run ends.
void runGuarded(ExportScriptState& s, void (*run)(ExportScriptState&), void (*afterError)()) {
  // The guard is built before the try block, so the registry is emptied after the catch has run
  // too.
  ClonesGuard guard{s};
  try {
    run(s);
  } catch (...) {
    reportScriptError(rt::describeCurrentException());
    // For the single-layer run, afterError reports an empty path, which TPExport turns into a
    // failure for the waiting caller.
    if (afterError) afterError();
  }
}
}  // namespace

void sendToZeltoSafe(ExportScriptState& s) { runGuarded(s, sendToZelto, nullptr); }

void sendComponentToZeltoSafe(ExportScriptState& s) {
  runGuarded(s, sendComponentToZelto, [] { TPExport::exportSingleLayerCompletedWithPath(""); });
}

namespace {

struct Entry {
  const char* name;
  // The platform value is given to the shared exporter, not to the state.
  int platform;
  // Sets the entry's mode flags on the fresh state before the run starts.
  void (*flags)(ExportScriptState&);
  // Chooses sendComponentToZeltoSafe over sendToZeltoSafe.
  bool singleLayer;
};

// Each entry sets its platform and mode flags, then runs.
const Entry kEntries[] = {
    {"previewInBrowser", TPExportCodePlatformWeb,
     [](ExportScriptState& s) { s.isExportCodePlatformWeb = s.isExportCodeForPublish = true; }, false},
    {"exportWebCode", TPExportCodePlatformWeb,
     [](ExportScriptState& s) { s.isExportCodePlatformWeb = s.isExportCodeForDownload = true; }, false},
    {"exportEmailCode", TPExportCodePlatformWeb,
     [](ExportScriptState& s) {
       // The chained assignment sets all three flags to true.
       s.isExportCodePlatformWeb = s.isExportCodeForDownload = s.isExportCodeForEmail = true;
     },
     false},
    {"exportPreviewCode", TPExportCodePlatformWeb, [](ExportScriptState& s) { s.isExportCodeForPreview = true; }, false},
    {"previewAutoLayout", TPExportCodePlatformWeb,
     [](ExportScriptState& s) {
       s.isExportCodePlatformWeb = s.isExportCodeForPublish = s.isAutoLayoutPreview = true;
     },
     false},
    {"exportHandoffCode", TPExportCodePlatformHandoff, [](ExportScriptState& s) { s.isExportCodeForHandoff = true; },
     false},
    {"exportSelectedLayer", TPExportCodePlatformWeb,
     [](ExportScriptState& s) {
       s.isExportCodePlatformWeb = s.isExportSingleLayer = s.isExportForAnimation = true;
     },
     true},
};

}  // namespace

// Each entry is captured by reference. kEntries has static storage duration, so the reference
// stays valid for every later call.
void registerScriptEntries() {
  for (const Entry& entry : kEntries)
    sketch::COScript::registerFunction(entry.name, [&entry](const rt::Value& context, sketch::ScriptState&) {
      // Each call gets a new state, so no names, caches or copies carry over from an earlier call.
      ExportScriptState s;
      s.context = std::make_shared<STSketchPluginContext>(context);
      TPExport::sharedInstance()->platform = entry.platform;
      entry.flags(s);
      if (entry.singleLayer)
        sendComponentToZeltoSafe(s);
      else
        sendToZeltoSafe(s);
      return rt::Value();
    });
}

}  // namespace zelto::script
