#pragma once
// The interactions editor a scenario opened (editor-open), shared by the
// files whose verbs act on it.
#include <memory>

#include "apps/zelto-sim/steps.h"
#include "plugin/interactions/interactions_controller.h"

namespace zelto::sim {

// The editor open over the current document's window, loaded; throws when
// there is none.
std::shared_ptr<TPInteractionsController> openEditor(Scene& scene);

}  // namespace zelto::sim
