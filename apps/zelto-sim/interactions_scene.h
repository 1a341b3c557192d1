#pragma once
// The interactions editor a scenario opened (editor-open), shared by the
// files whose verbs act on it.
#include <memory>

#include "apps/zelto-sim/steps.h"
#include "platform/appkit/event.h"
#include "platform/graphics/geometry.h"
#include "plugin/interactions/interactions_controller.h"

namespace appkit {
class NSWindow;
}  // namespace appkit

namespace zelto::sim {

// A second press within this is a double click.
inline constexpr double kApartSeconds = 1;
// Held this long, a press becomes a drag.
inline constexpr double kHoldSeconds = 0.2;

// Pointer events go through the window at a point, as a user's do: the view
// drawn there (through the canvas's zoom) gets them.
void sendPointer(appkit::NSWindow& window, appkit::NSEventType type, gfx::Point at,
                 appkit::NSEventModifierFlags flags = 0, long clicks = 1);

// The editor open over the current document's window, loaded; throws when
// there is none.
std::shared_ptr<TPInteractionsController> openEditor(Scene& scene);
// The centre, in screen points, of the view at this model path in the
// running component; throws when nothing runs or no view is there.
gfx::Point runningViewOnScreen(Scene& scene, const std::string& path);

}  // namespace zelto::sim
