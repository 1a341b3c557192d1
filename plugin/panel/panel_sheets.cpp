/*
 * Opens the panel's storyboard scenes and presents them as sheets. Names equal to
 * kStarlaneStoryboard go straight to instantiateStarlaneScene. Other storyboards are first probed
 * with hasScene, and a scene missing from kZeltoPluginStoryboard makes registerSiteScenes run
 * before the real instantiation. presentStarlaneSheet chains these steps: it finds the current
 * window's panel, builds the scene, lets the optional configure callback adjust it, and only then
 * presents it, stopping quietly at the first missing piece.
 */
#include "plugin/panel/panel_sheets.h"

#include "platform/appkit/control.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/text_field.h"
#include "plugin/cloud/my_exports_controller.h"
#include "plugin/foundation/logging.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/website/animation_controller.h"
#include "plugin/ui/alert.h"

namespace zelto {

namespace {

// Probes by instantiating a controller and discarding it. A missing storyboard, a null result or
// any exception all count as no scene.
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
  if (storyboardName == kStarlaneStoryboard) return instantiateStarlaneScene(identifier);
  // tpProtect returns a null object if the body throws.
  return tpProtect("instantiatePanelScene", rt::ObjectPtr(), [&]() -> rt::ObjectPtr {
    // Registration happens only for the plugin storyboard and only when the probe fails. The
    // storyboard is then looked up afresh so newly registered scenes are found.
    if (!hasScene(storyboardName, identifier) && storyboardName == kZeltoPluginStoryboard) registerSiteScenes();
    auto storyboard = appkit::NSStoryboard::storyboardWithName(storyboardName);
    return storyboard ? storyboard->instantiateControllerWithIdentifier(identifier) : nullptr;
  });
}

rt::ObjectPtr instantiatePanelScene(const std::string& identifier) {
  return instantiatePanelScene(kZeltoPluginStoryboard, identifier);
}

void presentStarlaneSheet(const std::string& identifier, const SceneConfigure& configure) {
  auto panel = TPPanelController::panelForCurrentWindow();
  if (!panel) return;
  auto scene = instantiateStarlaneScene(identifier);
  if (!scene) return;
  // The callback runs before presentation, so the scene is set up by the time the sheet shows.
  if (configure) configure(scene);
  panel->presentSheet(scene);
}

void presentOverlayAnimationEditor() {
  presentStarlaneSheet(kAnimationScene, [](const rt::ObjectPtr& scene) {
    // A scene that is not a TPAnimationController is presented without configuration.
    if (auto editor = std::dynamic_pointer_cast<TPAnimationController>(scene)) editor->setUpdateActionWebAnimation(true);
  });
}

}  // namespace zelto
