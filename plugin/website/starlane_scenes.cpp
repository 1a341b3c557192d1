/*
 * Maps each Starlane scene identifier to a builder and registers all of them with the storyboard
 * when the library loads. A lookup first asks the storyboard as it stands. Only when that fails
 * does it re-register the requested identifier's builder and ask again. The two app-field scenes
 * use that controller's own factory; the others are plain default-constructed controllers.
 */
#include "plugin/website/starlane_scenes.h"

#include <functional>

#include "platform/appkit/nib.h"
#include "plugin/foundation/logging.h"
#include "plugin/website/add_submit_controller.h"
#include "plugin/website/animation_controller.h"
#include "plugin/website/app_field_controller.h"
#include "plugin/website/hover_controller.h"
#include "plugin/website/video_url_entry_controller.h"
#include "plugin/website/widget_market.h"

namespace zelto {
namespace {

struct Scene {
  const char* identifier;
  appkit::NSStoryboard::Builder make;
};

template <class Controller>
Scene scene(const char* identifier) {
  // Each call builds a new controller; no instance is shared between lookups.
  return {identifier, [] { return std::make_shared<Controller>(); }};
}

const std::vector<Scene>& scenes() {
  // A function-local static is built on first use, so the table exists even when kRegistered's
  // static initializer reaches it first.
  static const std::vector<Scene> all = {
      scene<TPAnimationController>(kAnimationScene),
      scene<TPHoverController>(kHoverScene),
      scene<TPWidgetMarket>(kWidgetMarketScene),
      scene<TPVideoURLEntryController>(kVideoURLEntryControllerIdentifier),
      scene<TPAddSubmitController>(kAddSubmitControllerIdentifier),
      {kAppFieldMetaScene, [] { return TPAppFieldController::sceneWithIdentifier(kAppFieldMetaScene); }},
      {kAppFieldFontScene, [] { return TPAppFieldController::sceneWithIdentifier(kAppFieldFontScene); }},
  };
  return all;
}

// The scene as registered now; null when the storyboard lacks it.
rt::ObjectPtr registeredScene(const std::string& identifier) {
  auto storyboard = appkit::NSStoryboard::storyboardWithName(kStarlaneStoryboard);
  if (!storyboard) return nullptr;
  // Any exception from the storyboard is turned into null, so the caller can fall back to
  // re-registering.
  try {
    return storyboard->instantiateControllerWithIdentifier(identifier);
  } catch (...) {
    return nullptr;
  }
}

// A namespace-scope initializer runs the registration once at load.
[[maybe_unused]] const bool kRegistered = (registerStarlaneScenes(), true);

}  // namespace

void registerStarlaneScenes() {
  for (const auto& s : scenes()) appkit::NSStoryboard::registerController(kStarlaneStoryboard, s.identifier, s.make);
}

rt::ObjectPtr instantiateStarlaneScene(const std::string& identifier) {
  // If the final attempt throws, tpProtect returns the null default.
  return tpProtect("instantiateStarlaneScene", rt::ObjectPtr(), [&]() -> rt::ObjectPtr {
    if (auto controller = registeredScene(identifier)) return controller;
    // Only a matching entry is re-registered, so an unknown identifier registers nothing before
    // the last attempt.
    for (const auto& s : scenes())
      if (identifier == s.identifier) appkit::NSStoryboard::registerController(kStarlaneStoryboard, s.identifier, s.make);
    // An unknown identifier raises here and is logged.
    return appkit::NSStoryboard::storyboardWithName(kStarlaneStoryboard)->instantiateControllerWithIdentifier(identifier);
  });
}

}  // namespace zelto
