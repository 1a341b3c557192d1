#pragma once
// The interactions editor a scenario opened (editor-open), shared by the
// files whose verbs act on it.
#include <memory>

#include "apps/zelto-sim/steps.h"
#include "platform/graphics/geometry.h"
#include "plugin/interactions/interactions_controller.h"

namespace zelto::sim {

// The editor open over the current document's window, loaded; throws when
// there is none.
std::shared_ptr<TPInteractionsController> openEditor(Scene& scene);
// The centre, in screen points, of the view at this model path in the
// running component; throws when nothing runs or no view is there.
gfx::Point runningViewOnScreen(Scene& scene, const std::string& path);

}  // namespace zelto::sim
