#pragma once
// The sheets the panel opens from the plug-in's storyboards: the user's
// exports and hosted sites ("ZeltoPlugin", their lists live with the cloud
// client), and the website tools' sheets ("Starlane", in plugin/website).
#include <functional>
#include <string>

#include "platform/appkit/view_controller.h"
#include "plugin/website/starlane_scenes.h"

namespace zelto {

// The scene of that identifier in that storyboard; null (logged) when
// there is none.
rt::ObjectPtr instantiatePanelScene(const std::string& storyboard, const std::string& identifier);
// The same in "ZeltoPlugin".
rt::ObjectPtr instantiatePanelScene(const std::string& identifier);

// The "Starlane" scene of that identifier presented as a sheet of the
// current window's panel, after `configure` had its say. Nothing without a
// panel or a scene.
using SceneConfigure = std::function<void(const rt::ObjectPtr& scene)>;
void presentStarlaneSheet(const std::string& identifier, const SceneConfigure& configure = {});
// The animation editor on the selected layer's overlay link, the same way.
void presentOverlayAnimationEditor();

}  // namespace zelto
