/*
 * Registers the plug-in with the host. loadBundle first adds TPSketch's script-callable class
 * methods and every scene a command presents, touches ZeltoAPI's class, then runs each class's
 * load step in a fixed order with TPSketch last. registerPluginScripts registers zelto.js, whose
 * handler passes the context to TPSketch, starts it and then calls the named handler as a TPSketch
 * class method.
 */
#include "plugin/entry/bundle_load.h"

#include <functional>

#include "platform/sketch/application.h"
#include "plugin/cloud/export_progress_bar.h"
#include "plugin/cloud/login_controller.h"
#include "plugin/cloud/my_exports_controller.h"
#include "plugin/cloud/new_project_controller.h"
#include "plugin/cloud/select_project_controller.h"
#include "plugin/cloud/share_controller.h"
#include "plugin/entry/tp_sketch.h"
#include "plugin/export/export_code_controller.h"
#include "plugin/export/tp_co_script.h"
#include "plugin/export/tp_export.h"
#include "plugin/export/zelto_api.h"
#include "plugin/fonts/font_manager.h"
#include "plugin/foundation/logging.h"
#include "plugin/interactions/interactions_controller.h"
#include "plugin/links/layer_list_overlay.h"
#include "plugin/links/links_content_overlay.h"
#include "plugin/links/similar_artboards_overlay.h"
#include "plugin/panel/breakpoints_bar.h"
#include "plugin/panel/breakpoints_header.h"
#include "plugin/panel/custom_link_controller.h"
#include "plugin/panel/padding_panel.h"
#include "plugin/panel/panel_nib.h"
#include "plugin/panel/presets_editor.h"
#include "plugin/panel/shortcuts.h"
#include "plugin/panel/stack_panel.h"
#include "plugin/ui/alert.h"
#include "plugin/ui/full_screen_loader.h"
#include "plugin/ui/help_controller.h"
#include "plugin/ui/property_views.h"
#include "plugin/ui/td_collection.h"
#include "plugin/website/browser_hints.h"
#include "plugin/website/starlane_scenes.h"

namespace zelto {

namespace {

// The class methods the plug-in's scripts call by name.
void registerScriptEntries() {
  // staticClass hands out a const class; the cast is needed because adding methods changes that
  // shared class object.
  auto& cls = const_cast<rt::Class&>(TPSketch::staticClass());
  // Wraps a void body as a runtime class method, which must return a value; each one returns a
  // null rt::Value.
  auto entry = [&cls](const char* selector, std::function<void(const std::vector<rt::Value>&)> body) {
    cls.addClassMethod(selector, [body = std::move(body)](const std::vector<rt::Value>& args) {
      body(args);
      return rt::Value();
    });
  };
  entry("start", [](const auto&) { TPSketch::start(); });
  entry("togglePanel", [](const auto&) { TPSketch::togglePanel(); });
  // args.at(0) throws std::out_of_range when the script passes no argument, rather than reading
  // past the end.
  entry("setPluginContextDictionary:", [](const auto& args) { TPSketch::setPluginContextDictionary(args.at(0)); });
  entry("performMenuItemAtIndex:", [](const auto& args) { TPSketch::performMenuItemAtIndex(args.at(0).intValue()); });
  // The export script's call line fetches its context through this one.
  cls.addClassMethod("staticJSContextWithCurrentDoc",
                     [](const std::vector<rt::Value>&) { return TPSketch::staticJSContextWithCurrentDoc(); });
}

// Every scene outside the editor that a command presents, from the load on
// (the editor's and the canvas overlays' come with their class-load steps).
void registerScenes() {
  // Called from loadBundle before any class-load step, so all scenes are registered by the time
  // the load steps run.
  registerAlertScene();
  registerHelpNibs();
  registerFullScreenLoaderNib();
  registerTDCollectionNib();
  registerPropertiesViewsNibIfNeeded();
  registerShareScenes();
  registerLoginScenes();
  registerSiteScenes();
  registerSelectProjectNib();
  registerNewProjectNib();
  registerExportProgressBarNib();
  registerExportCodeScenes();
  registerStarlaneScenes();
  registerBrowserHintNibs();
  registerCustomLinkScene();
  registerPanelNibsIfNeeded();
  registerStackPopoverNibIfNeeded();
  registerPaddingPopoverNibIfNeeded();
  registerPresetsEditorNibIfNeeded();
  registerPanelBreakpointRowNibIfNeeded();
  registerSettingsPanelNibIfNeeded();
  registerBreakpointsBarNibIfNeeded();
}

}  // namespace

void loadBundle() {
  registerScriptEntries();
  registerScenes();
  // Other plug-ins find this class by name from the moment the bundle is in.
  ZeltoAPI::staticClass();
  TPCOScript::load();
  TPSettingsPanel::load();
  TPExport::load();
  TPInteractionsController::load();
  TPSimilarArtboardsContentOverlayView::load();
  TPFontManager::load();
  TPLayerListOverlay::load();
  TPLinksContentOverlayView::load();
  TPSketch::load();
}

void registerPluginScripts() {
  sketch::Application::shared().registerScript("zelto.js", [](const rt::Value& context, const std::string& handler) {
    // Each run sets the context and calls start before the handler, so a command always works with
    // the context it was run from.
    tpProtect("zelto.js", [&] {
      TPSketch::setPluginContextDictionary(context);
      TPSketch::start();
      // The handler is found by name at run time; a name TPSketch does not answer is skipped
      // quietly after start has already run.
      const rt::Class* cls = rt::NSClassFromString("TPSketch");
      if (cls && cls->respondsToClassSelector(handler)) cls->performClassSelector(handler);
    });
  });
}

}  // namespace zelto
