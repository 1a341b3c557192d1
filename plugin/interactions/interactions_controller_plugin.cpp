// The host side of the editor: one controller per document window, laid
// over the window for a layer, loading the layer's exported component and
// writing the edited component back onto it.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/appkit/alert.h"
#include "platform/appkit/application.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/window.h"
#include "platform/foundation/json.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/uuid.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer_selection.h"
#include "platform/sketch/symbol.h"
#include "plugin/export/export_keys.h"
#include "plugin/export/tp_export.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/host/host_access.h"
#include "plugin/host/host_views.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/host/layer_timeline.h"
#include "plugin/interactions/action_dialogs.h"
#include "plugin/interactions/component_action_overlay.h"
#include "plugin/interactions/component_actions_pane.h"
#include "plugin/interactions/inspector_nib.h"
#include "plugin/interactions/interactions_controller.h"
#include "plugin/interactions/interactions_toolbar.h"
#include "plugin/interactions/states_list_nib.h"
#include "plugin/interactions/toolbar_help.h"
#include "plugin/layout/layer_properties.h"
#include "plugin/model/app.h"
#include "plugin/model/decoder.h"
#include "plugin/model/other_views.h"
#include "plugin/panel/interactions_editor_entry.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/preview/canvas_animation_view.h"
#include "plugin/timeline/animation_export_settings.h"
#include "plugin/timeline/keyframe_popover.h"
#include "plugin/timeline/screen_record_view.h"
#include "plugin/timeline/script_animation_vc.h"
#include "plugin/timeline/timeline_row.h"
#include "plugin/ui/full_screen_loader.h"

namespace zelto {

namespace {

// Only the address of this byte is used: it is the key under which a window carries its controller
// as an associated object.
const char kControllerKey = 0;

// The window of the host's current document, or null when no document is open.
std::shared_ptr<appkit::NSWindow> currentWindow() {
  auto document = TPHostAccess::currentDocument();
  return document ? document->window() : nullptr;
}

// A symbol instance stands for its master.
std::shared_ptr<sketch::MSLayer> editedLayer(const std::shared_ptr<sketch::MSLayer>& layer) {
  // Non-instances pass through unchanged. An instance that fails the cast or has no master is
  // returned as it is, so callers always get a layer back for a non-null input.
  if (!tp_isSymbolInstance(layer)) return layer;
  auto instance = std::dynamic_pointer_cast<sketch::MSSymbolInstance>(layer);
  auto master = instance ? instance->symbolMaster() : nullptr;
  return master ? std::shared_ptr<sketch::MSLayer>(master) : layer;
}

}  // namespace

// The factory gives a fresh controller each time. Registering it under the storyboard name and
// identifier is what lets controllerForCurrentWindow instantiate one by those same strings.
void registerInteractionsControllerScene() {
  appkit::NSStoryboard::registerController(TPInteractionsController::kStoryboard, "TPInteractionsController",
                                           [] { return std::make_shared<TPInteractionsController>(); });
}

namespace {

// Whether `path` names something inside `folder` (neither may climb out
// through "..").
bool isInsideFolder(const std::string& path, const std::string& folder) {
  namespace fs = std::filesystem;
  // weakly_canonical resolves ".." even for parts that do not exist yet. For example, folder /a/b
  // and path /a/b/../c give /a/c, whose relative path "../c" starts with ".." and so is rejected.
  // A "." result means the folder itself, and an empty one means no common root; both give false.
  std::error_code error;
  auto base = fs::weakly_canonical(folder, error);
  if (error || base.empty()) return false;
  auto target = fs::weakly_canonical(path, error);
  if (error) return false;
  auto relative = target.lexically_relative(base);
  return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// Every scene the editor and its commands present, from the plug-in's load
// on: a command run first must not find its sheet missing.
void registerEditorScenes() {
  registerInteractionsControllerScene();
  registerToolbarScenes();
  registerToolbarHelpNib();
  registerActionSheetScenes();
  registerAnimationExportSettingsScene();
  registerScreenRecordScenes();
  registerInspectorNibIfNeeded();
  registerStatesListNib();
  registerComponentActionsNibs();
  registerComponentActionOverlayNib();
  registerCanvasAnimationNib();
  registerScriptAnimationScene();
  registerTimelineRowNibs();
  registerKeyframePopoverScene();
}

}  // namespace

// The opener installed here is what the panel calls to show the editor. When no controller comes
// back (no window, or creation failed and already alerted), the request is dropped.
void TPInteractionsController::load() {
  registerEditorScenes();
  setInteractionsEditorOpener([](const std::shared_ptr<sketch::MSLayer>& layer, long mode) {
    if (auto controller = controllerForCurrentWindow()) controller->loadModelOfGroup(layer, mode, true);
  });
}

// The code and description go into one line. For example, 479 with description X reads "Failed to
// show Timeline (Error code 479) (X)."
void TPInteractionsController::showOpeningFailure(int code, const std::string& description) {
  tpProtect("+[TPInteractionsController showOpeningFailure]", [&] {
    appkit::NSAlert alert;
    alert.setIcon("osx_icon_forApp");
    alert.setAlertStyle(appkit::NSAlertStyle::Warning);
    alert.setMessageText("Oops");
    alert.setInformativeText("Failed to show Timeline (Error code " + std::to_string(code) + ") (" + description +
                             ").");
    alert.addButtonWithTitle("OK");
    alert.runModal();
  });
}

// A null window gives null without a lookup. Otherwise the controller is whatever was stored under
// kControllerKey.
std::shared_ptr<TPInteractionsController> TPInteractionsController::controllerOfWindow(
    const std::shared_ptr<appkit::NSWindow>& window) {
  return window ? window->associated<std::shared_ptr<TPInteractionsController>>(&kControllerKey) : nullptr;
}

// An existing controller is reused, so each window has at most one. A new one is its own delegate,
// which is safe because delegate is a weak_ptr. The strong reference lives on the window, set last
// so only a fully built controller is stored. Any exception shows alert 478 and returns null.
std::shared_ptr<TPInteractionsController> TPInteractionsController::controllerForCurrentWindow() {
  try {
    auto window = currentWindow();
    if (!window) return nullptr;
    if (auto existing = controllerOfWindow(window)) return existing;
    registerInteractionsControllerScene();
    auto storyboard = appkit::NSStoryboard::storyboardWithName(kStoryboard);
    auto controller = std::dynamic_pointer_cast<TPInteractionsController>(
        storyboard->instantiateControllerWithIdentifier("TPInteractionsController"));
    // The cast fails when the registered identifier yields another class. Throwing routes this to
    // the 478 alert.
    if (!controller) throw std::runtime_error("no editor in the storyboard");
    controller->delegate = controller;
    controller->view()->setWantsLayer(true);
    window->setAssociatedObject(&kControllerKey, controller);
    return controller;
  } catch (...) {
    showOpeningFailure(478, rt::describeCurrentException());
    return nullptr;
  }
}

// The editor is laid over the current document window's content view, not necessarily the window
// this controller was made for.
std::shared_ptr<appkit::NSView> TPInteractionsController::targetSuperview() const {
  auto window = currentWindow();
  return window ? window->contentView() : nullptr;
}

// ---- opening ----

void TPInteractionsController::loadModelOfGroup(const std::shared_ptr<sketch::MSLayer>& group, long mode, bool show) {
  // Opening runs in three turns: covering the window now, the export after kExportDelay, and the
  // load when the export completes. The group is selected first because the export works on the
  // selection. Exceptions here show 479, remove the loader and close the editor.
  try {
    if (!group) return;
    sketch::selectLayer(group, true, false);
    auto layer = editedLayer(group);
    auto content = targetSuperview();
    if (!content) return;
    if (show) {
      view()->setFrame(content->bounds());
      view()->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
      // The host's own content is hidden while the editor covers it;
      // interactionsControllerShouldDismiss shows it again.
      if (!content->subviews().empty()) content->subviews().front()->setHidden(true);
      content->addSubview(view());
    }
    // Mode 1 marks the layer as "component"; every other mode, 0 included, marks it "animation".
    setTp_timelineType(layer, mode == 1 ? "component" : "animation");
    tp_fixInvalidVarIds(layer);
    // The key window is captured once, so the loader is removed from the same window it was added
    // to even if another window becomes key meanwhile.
    auto keyWindow = appkit::NSApplication::shared().keyWindow();
    TPFullScreenLoader::addTimelineLoaderToWindow(keyWindow, kLoaderTitle);
    std::weak_ptr<TPInteractionsController> weak =
        std::static_pointer_cast<TPInteractionsController>(shared_from_this());
    // A weak capture: if the controller is gone when the delay ends, the export never starts.
    ns::RunLoop::main().after(kExportDelay, [weak, keyWindow, layer, content, mode] {
      if (auto self = weak.lock()) self->startExport(keyWindow, layer, content, mode);
    });
  } catch (...) {
    showOpeningFailure(479, rt::describeCurrentException());
    TPFullScreenLoader::removeLoaderForWindow(appkit::NSApplication::shared().keyWindow());
    close();
  }
}

// Only errors thrown while starting the export land in this catch (alert 480); failures reported
// later reach exportCompleted.
void TPInteractionsController::startExport(const std::shared_ptr<appkit::NSWindow>& keyWindow,
                                           const std::shared_ptr<sketch::MSLayer>& layer,
                                           const std::shared_ptr<appkit::NSView>& contentView, long mode) {
  try {
    std::weak_ptr<TPInteractionsController> weak =
        std::static_pointer_cast<TPInteractionsController>(shared_from_this());
    TPExport::exportSelectionForInteractionsWithCompletion(
        [weak, keyWindow, layer, contentView, mode](const std::string& folder, const std::optional<ns::Error>&) {
          if (auto self = weak.lock()) self->exportCompleted(folder, keyWindow, layer, contentView, mode);
        });
  } catch (...) {
    showOpeningFailure(480, rt::describeCurrentException());
    TPFullScreenLoader::removeLoaderForWindow(keyWindow);
    close();
  }
}

void TPInteractionsController::exportCompleted(const std::string& folder,
                                               const std::shared_ptr<appkit::NSWindow>& keyWindow,
                                               const std::shared_ptr<sketch::MSLayer>& layer,
                                               const std::shared_ptr<appkit::NSView>& contentView, long mode) {
  try {
    // A failed export hands over an empty path, which holds no component.
    auto component = componentModelForPath(folder);
    // No component ends the opening quietly: the loader is removed and the editor closes with no
    // alert.
    if (!component) {
      TPFullScreenLoader::removeLoaderForWindow(keyWindow);
      close();
      return;
    }
    // Variable names are made unique and written onto the layers before loadModel, so the layer
    // tree already carries the ids the loaded model uses.
    component->fixBordersAfterSketchExport();
    fillAndStoreVarNamesForModel(component, layer);
    loadModel(component, assetsPathForPath(folder), static_cast<int>(mode), layer);
    sketch::selectLayer(layer, true, false);
    sketch::selectLayer(layer, false, false);
    TPFullScreenLoader::removeLoaderForWindow(keyWindow);
    // Added again, the view sets up its toolbar and menu now that there is a context.
    std::weak_ptr<TPInteractionsController> weak =
        std::static_pointer_cast<TPInteractionsController>(shared_from_this());
    // If the controller or the content view is gone by the next turn, the view is not re-added.
    ns::RunLoop::main().async([weak, contentView] {
      auto self = weak.lock();
      if (!self || !contentView) return;
      self->view()->removeFromSuperview();
      contentView->addSubview(self->view());
    });
  } catch (...) {
    showOpeningFailure(481, rt::describeCurrentException());
    TPFullScreenLoader::removeLoaderForWindow(keyWindow);
    close();
  }
}

// A missing file or malformed JSON throws inside tpProtect. A decoded object that is no app, or an
// app without components, yields null. Only the first component is returned. An empty folder
// leaves just the bare file name, relative to the working directory.
TDModelViewPtr TPInteractionsController::componentModelForPath(const std::string& folder) {
  return tpProtect("-[TPInteractionsController componentModelForPath:]", [&]() -> TDModelViewPtr {
    std::ifstream file(std::filesystem::path(folder) / kPackageModelFile, std::ios::binary);
    if (!file) throw std::runtime_error("The file \"" + std::string(kPackageModelFile) + "\" couldn't be opened.");
    std::stringstream data;
    data << file.rdbuf();
    auto json = ns::parseJSON(data.str());
    if (!json) throw std::runtime_error("The data couldn't be read because it isn't in the correct format.");
    auto app = std::dynamic_pointer_cast<TDModelApp>(TDModelDecoder::modelObjectFromDictionary(*json));
    if (!app || !app->components || app->components->empty()) return nullptr;
    return app->components->front();
  });
}

// For example, folder /tmp/x gives /tmp/x/app.zeltoSketchExport.assets.
std::string TPInteractionsController::assetsPathForPath(const std::string& folder) {
  return (std::filesystem::path(folder) / kPackageModelFile).string() + ".assets";
}

void TPInteractionsController::fillAndStoreVarNamesForModel(const TDModelViewPtr& model,
                                                            const std::shared_ptr<sketch::MSLayer>& layer) {
  tpProtect("-[TPInteractionsController fillAndStoreVarNamesForModel:layer:]", [&] {
    if (!model) return;
    model->fillVarNamesUniquePerContainer();
    storeVarNamesRecursive(model, layer);
  });
}

// Each layer gets the model's variableID (or an empty value when it has none) and its original id.
// Children are paired by index and descended into only when the counts match and are non-zero.
// With 3 subviews and 2 sublayers, nothing below this level is written.
void TPInteractionsController::storeVarNamesRecursive(const TDModelViewPtr& model,
                                                      const std::shared_ptr<sketch::MSLayer>& layer) {
  tpProtect("-[TPInteractionsController storeVarNamesRecursive:layer:]", [&] {
    if (!model || !layer) return;
    tp_setProperty(layer, "variableID", model->variableID ? rt::Value(*model->variableID) : rt::Value());
    tp_setProperty(layer, "variableIDSketchID", tpOriginalID(layer));
    auto sublayers = tp_layers(layer);
    const auto& subviews = model->subviews;
    if (!sublayers || sublayers->size() != subviews.size() || subviews.empty()) return;
    for (std::size_t i = 0; i < subviews.size(); ++i) storeVarNamesRecursive(subviews[i], (*sublayers)[i]);
  });
}

// ---- the controller's own delegate ----

std::shared_ptr<sketch::MSLayer> TPInteractionsController::contextLayer() const {
  // Null without a context, or when the context object is not a layer.
  return context ? std::dynamic_pointer_cast<sketch::MSLayer>(context->contextObject) : nullptr;
}

// The model is normalised first, then its four persisted keys are encoded and written onto the
// layer. Nothing is written when there is no layer or model.
void TPInteractionsController::interactionsControllerShouldSave(TPInteractionsController&) {
  tpProtect("-[TPInteractionsController interactionsControllerShouldSave:]", [&] {
    auto layer = contextLayer();
    if (!layer || !context->model()) return;
    const auto& model = context->model();
    model->validateDefaultStateName();
    model->updateBackwardCompatibility();
    for (const char* key : {"states", "actions", "defaultStateName", "exportSettings"})
      tp_setProperty(layer, key, TDModel::encodeItem(model->valueForKey(key)));
  });
}

void TPInteractionsController::interactionsControllerShouldDismiss(TPInteractionsController&) {
  // Holding a strong reference keeps this controller alive after the window's association,
  // possibly its last owner, is cleared below.
  auto self = std::static_pointer_cast<TPInteractionsController>(shared_from_this());
  tpProtect("-[TPInteractionsController interactionsControllerShouldDismiss:]", [&] {
    auto window = currentWindow();
    if (auto content = targetSuperview(); content && !content->subviews().empty())
      content->subviews().front()->setHidden(false);
    if (isViewLoaded()) view()->removeFromSuperview();
    prepareForReuse();
    TPPanelController::showPanelForCurrentWindow();
    // The window is detached only if it still carries this controller, so a newer controller on
    // the same window is left in place.
    if (window && controllerOfWindow(window) == self) window->setAssociatedObject(&kControllerKey, std::any{});
  });
}

void TPInteractionsController::interactionsControllerWillExportCode(TPInteractionsController&) {
  tpProtect("-[TPInteractionsController interactionsControllerWillExportCode:]",
            [&] { showPopupWithText("Exporting Code...", 3); });
}

// A symbol instance found by path maps to its master, matching the layer loadModelOfGroup edits.
std::shared_ptr<sketch::MSLayer> TPInteractionsController::interactionsController(TPInteractionsController&,
                                                                                  const std::string& path) {
  return tpProtect("-[TPInteractionsController interactionsController:contextObjectForPath:]",
                   [&]() -> std::shared_ptr<sketch::MSLayer> {
                     auto layer = tp_findLayerByPath(contextLayer(), path);
                     return layer ? editedLayer(layer) : nullptr;
                   });
}

// A new scale is exported only when it rises to 3 or more. For example, a 100×50 layer shown at
// 320×100 gives ratios 3.2 and 2; the larger, 3.2, rounds up to scale 4. A true result means the
// image file was replaced and the model renamed.
bool TPInteractionsController::windowContextRequiresImageSize(TDWindowContext& changed, gfx::Size size,
                                                              const std::string& path,
                                                              const std::string& existingImage) {
  return tpProtect("-[TPInteractionsController windowContext:requiresImageSize:forViewWithPath:existingImage:]", [&] {
    namespace fs = std::filesystem;
    auto root = std::dynamic_pointer_cast<sketch::MSLayer>(changed.contextObject);
    auto layer = tp_findLayerByPath(root, path);
    if (!layer) return false;
    auto rect = TPExport::exportRect(layer);
    // Written as negations so that NaN sizes are rejected too.
    if (!(rect.width > 0) || !(rect.height > 0)) return false;
    double ratio = std::max(size.width / rect.width, size.height / rect.height);
    int scale = static_cast<int>(std::ceil(static_cast<float>(ratio)));
    if (scale < 3) return false;
    fs::path existing(existingImage);
    std::string base = existing.stem().string();
    // Everything from the first '@' is dropped, so the stem "img@2x" becomes "img". A stem without
    // '@' is kept whole, since find returns npos.
    base = base.substr(0, base.find('@'));
    std::string extension = existing.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    std::string name = base + "@" + std::to_string(scale) + "x." + extension;
    fs::path replacement = existing.parent_path() / name;
    if (replacement == existing) return false;
    // Only files of the component's own assets are written or deleted.
    if (!changed.assetsPath || !isInsideFolder(existing.string(), *changed.assetsPath) ||
        !isInsideFolder(replacement.string(), *changed.assetsPath))
      return false;
    TPExport::exportLayer(layer, replacement.string(), static_cast<float>(scale));
    // If the export produced no file, the old image is kept and nothing on the layer or model
    // changes.
    if (!fs::exists(replacement) || !fs::exists(existing)) return false;
    // The old file is deleted only after the replacement exists. The scale is then recorded on the
    // layer, and the model's image view is pointed at the new name.
    fs::remove(existing);
    tp_setProperty(layer, "timelineImageScale", rt::Value(scale));
    if (changed.model())
      if (auto image = std::dynamic_pointer_cast<TDModelImageView>(changed.model()->modelWithRelativePath(path)))
        image->fileName = name;
    return true;
  });
}

std::string TPInteractionsController::windowContextAppUniqueID(TDWindowContext& changed) {
  try {
    auto document = TPHostAccess::currentDocument();
    std::string url = document ? document->fileURL() : "";
    if (url.empty()) throw std::runtime_error("the document has no file URL");
    // The suffix ties ids to the document: it is derived from the file URL, so an unsaved document
    // throws and gets an unstored random id.
    std::string suffix = "-" + tnSha256(url);
    auto layer = std::dynamic_pointer_cast<sketch::MSLayer>(changed.contextObject);
    if (!layer) throw std::runtime_error("no layer");
    std::string id;
    auto page = layer->parentPage();
    // The page's object id gives a stable id per page. Only layers without one fall back to a
    // stored or new random id.
    if (page && !page->objectID().empty()) {
      id = page->objectID() + suffix;
    } else {
      rt::Value stored = tp_getProperty(layer, "timelineUniqueAppID");
      // A stored id is reused only if it ends with this document's suffix. For example, "X-h1"
      // stored while the suffix is "-h2" is replaced by a fresh uuid plus "-h2".
      bool reusable = stored.isString() && stored.string().size() >= suffix.size() &&
                      stored.string().compare(stored.string().size() - suffix.size(), suffix.size(), suffix) == 0;
      id = reusable ? stored.string() : ns::uuidString() + suffix;
    }
    // The chosen id is written back, so the next call for a layer without a page finds it and
    // reuses it.
    tp_setProperty(layer, "timelineUniqueAppID", id);
    return id;
  } catch (...) {
    // Any failure gives a fresh random id that is not stored, so it differs on every call.
    return ns::uuidString();
  }
}

}  // namespace zelto
