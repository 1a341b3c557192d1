#include "plugin/panel/panel_sheets.h"

#include "platform/appkit/control.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/text_field.h"
#include "plugin/cloud/my_exports_controller.h"
#include "plugin/foundation/logging.h"
#include "plugin/ui/alert.h"
#include "plugin/website/widget_market.h"
#include "plugin/website/animation_controller.h"

namespace zelto {

namespace {

bool hasScene(const std::string& storyboardName, const std::string& identifier) {
  auto storyboard = appkit::NSStoryboard::storyboardWithName(storyboardName);
  if (!storyboard) return false;
  try {
    return storyboard->instantiateControllerWithIdentifier(identifier) != nullptr;
  } catch (...) {
    return false;
  }
}

}  // namespace

rt::ObjectPtr instantiatePanelScene(const std::string& storyboardName, const std::string& identifier) {
  return tpProtect("instantiatePanelScene", rt::ObjectPtr(), [&]() -> rt::ObjectPtr {
    if (!hasScene(storyboardName, identifier) && storyboardName == kZeltoPluginStoryboard) registerSiteScenes();
    if (!hasScene(storyboardName, identifier) && identifier == TPWidgetMarket::kIdentifier) registerWidgetMarketScene();
    if (!hasScene(storyboardName, identifier) && storyboardName == kStarlaneStoryboard) registerWebEditorScenes();
    auto storyboard = appkit::NSStoryboard::storyboardWithName(storyboardName);
    return storyboard ? storyboard->instantiateControllerWithIdentifier(identifier) : nullptr;
  });
}

rt::ObjectPtr instantiatePanelScene(const std::string& identifier) {
  return instantiatePanelScene(kZeltoPluginStoryboard, identifier);
}

}  // namespace zelto
