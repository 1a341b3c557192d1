#include "plugin/panel/panel_sheets.h"

#include "platform/appkit/nib.h"
#include "plugin/cloud/my_exports_controller.h"
#include "plugin/foundation/logging.h"
#include "plugin/ui/alert.h"

namespace zelto {
namespace {

bool hasScene(const std::string& identifier) {
  auto storyboard = appkit::NSStoryboard::storyboardWithName(kZeltoPluginStoryboard);
  if (!storyboard) return false;
  try {
    return storyboard->instantiateControllerWithIdentifier(identifier) != nullptr;
  } catch (...) {
    return false;
  }
}

}  // namespace

rt::ObjectPtr instantiatePanelScene(const std::string& identifier) {
  return tpProtect("instantiatePanelScene", rt::ObjectPtr(), [&]() -> rt::ObjectPtr {
    if (!hasScene(identifier)) registerSiteScenes();
    auto storyboard = appkit::NSStoryboard::storyboardWithName(kZeltoPluginStoryboard);
    return storyboard ? storyboard->instantiateControllerWithIdentifier(identifier) : nullptr;
  });
}

}  // namespace zelto
