#include "plugin/entry/bundle_load.h"

#include <functional>

#include "platform/sketch/application.h"
#include "plugin/entry/tp_sketch.h"
#include "plugin/export/tp_co_script.h"
#include "plugin/export/tp_export.h"
#include "plugin/export/zelto_api.h"
#include "plugin/fonts/font_manager.h"
#include "plugin/foundation/logging.h"
#include "plugin/interactions/interactions_controller.h"
#include "plugin/links/layer_list_overlay.h"
#include "plugin/links/links_content_overlay.h"
#include "plugin/links/similar_artboards_overlay.h"
#include "plugin/panel/shortcuts.h"

namespace zelto {

namespace {

// The class methods the plug-in's scripts call by name.
void registerScriptEntries() {
  auto& cls = const_cast<rt::Class&>(TPSketch::staticClass());
  auto entry = [&cls](const char* selector, std::function<void(const std::vector<rt::Value>&)> body) {
    cls.addClassMethod(selector, [body = std::move(body)](const std::vector<rt::Value>& args) {
      body(args);
      return rt::Value();
    });
  };
  entry("start", [](const auto&) { TPSketch::start(); });
  entry("togglePanel", [](const auto&) { TPSketch::togglePanel(); });
  entry("setPluginContextDictionary:", [](const auto& args) { TPSketch::setPluginContextDictionary(args.at(0)); });
  entry("performMenuItemAtIndex:", [](const auto& args) { TPSketch::performMenuItemAtIndex(args.at(0).intValue()); });
  // The export script's call line fetches its context through this one.
  cls.addClassMethod("staticJSContextWithCurrentDoc",
                     [](const std::vector<rt::Value>&) { return TPSketch::staticJSContextWithCurrentDoc(); });
}

}  // namespace

void loadBundle() {
  registerScriptEntries();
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
    tpProtect("zelto.js", [&] {
      TPSketch::setPluginContextDictionary(context);
      TPSketch::start();
      const rt::Class* cls = rt::NSClassFromString("TPSketch");
      if (cls && cls->respondsToClassSelector(handler)) cls->performClassSelector(handler);
    });
  });
}

}  // namespace zelto
