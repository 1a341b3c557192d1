#pragma once
// The website tools' sheets, scenes of the storyboard "Starlane". Every
// scene is registered once when the library loads; a lookup registers a
// missing one again (tests forget the storyboards), and leaves a scene
// someone else registered under that identifier as it is.
#include <memory>
#include <string>

#include "platform/runtime/object.h"

namespace zelto {

inline constexpr const char* kStarlaneStoryboard = "Starlane";
inline constexpr const char* kAnimationScene = "TPAnimationController";
inline constexpr const char* kHoverScene = "TPHoverController";
inline constexpr const char* kWidgetMarketScene = "TPWidgetMarket";

void registerStarlaneScenes();

// A new controller of that scene; null (logged) for an unknown identifier.
rt::ObjectPtr instantiateStarlaneScene(const std::string& identifier);

template <class Controller>
std::shared_ptr<Controller> instantiateStarlaneScene(const std::string& identifier) {
  return std::dynamic_pointer_cast<Controller>(instantiateStarlaneScene(identifier));
}

}  // namespace zelto
