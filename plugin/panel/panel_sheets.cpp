#include "plugin/panel/panel_sheets.h"

#include "platform/appkit/control.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/text_field.h"
#include "plugin/cloud/my_exports_controller.h"
#include "plugin/foundation/logging.h"
#include "plugin/ui/alert.h"
#include "plugin/website/animation_controller.h"

namespace zelto {

RT_DEFINE_CLASS(TPTitledSheetController, appkit::NSViewController)
RT_DEFINE_CLASS(TPWidgetMarket, TPTitledSheetController)

namespace {

struct StandInScene {
  const char* storyboard;
  const char* identifier;
  appkit::NSStoryboard::Builder make;
};

const std::vector<StandInScene>& standInScenes() {
  static const std::vector<StandInScene> scenes = {
      {kStarlaneStoryboard, "TPWidgetMarket", [] { return std::make_shared<TPWidgetMarket>(); }},
  };
  return scenes;
}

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

void TPTitledSheetController::loadView() {
  setTitle(sheetTitle_);
  auto view = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 480, 320});
  auto label = appkit::NSTextField::labelWithString(sheetTitle_);
  label->setFrame({20, 280, 440, 20});
  auto done = appkit::NSButton::buttonWithTitle("Done", shared_from_this(), "dismissController:");
  done->setFrame({380, 12, 88, 28});
  view->addSubview(label);
  view->addSubview(done);
  setView(view);
}

rt::ObjectPtr instantiatePanelScene(const std::string& storyboardName, const std::string& identifier) {
  return tpProtect("instantiatePanelScene", rt::ObjectPtr(), [&]() -> rt::ObjectPtr {
    if (!hasScene(storyboardName, identifier) && storyboardName == kZeltoPluginStoryboard) registerSiteScenes();
    if (!hasScene(storyboardName, identifier) && storyboardName == kStarlaneStoryboard) registerWebEditorScenes();
    if (!hasScene(storyboardName, identifier))
      for (const auto& scene : standInScenes())
        if (storyboardName == scene.storyboard && identifier == scene.identifier)
          appkit::NSStoryboard::registerController(storyboardName, identifier, scene.make);
    auto storyboard = appkit::NSStoryboard::storyboardWithName(storyboardName);
    return storyboard ? storyboard->instantiateControllerWithIdentifier(identifier) : nullptr;
  });
}

rt::ObjectPtr instantiatePanelScene(const std::string& identifier) {
  return instantiatePanelScene(kZeltoPluginStoryboard, identifier);
}

}  // namespace zelto
