#pragma once
// The sheets the panel opens from the plug-in's storyboards: the user's
// exports and hosted sites ("ZeltoPlugin", their lists live with the cloud
// client), and the website tools' sheets ("Starlane", in plugin/website).
#include <string>

#include "platform/appkit/view_controller.h"

namespace zelto {

inline constexpr const char* kStarlaneStoryboard = "Starlane";

// The scene of that identifier in that storyboard; null (logged) when
// there is none.
rt::ObjectPtr instantiatePanelScene(const std::string& storyboard, const std::string& identifier);
// The same in "ZeltoPlugin".
rt::ObjectPtr instantiatePanelScene(const std::string& identifier);

}  // namespace zelto
