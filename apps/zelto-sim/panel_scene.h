#pragma once
// What the panel's steps share: the side panel of the scene's window, the
// sheet it shows, and letting the main run loop finish what a step started.
#include <memory>

#include "apps/zelto-sim/steps.h"
#include "platform/appkit/control.h"
#include "platform/appkit/view_controller.h"
#include "platform/foundation/run_loop.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "plugin/panel/panel_controller.h"

namespace zelto::sim {

inline void settle() { ns::RunLoop::main().runUntilIdle(); }

// The panel of the scene's document window; raises when there is none.
inline std::shared_ptr<TPPanelController> panelOf(Scene& scene) {
  auto panel = TPPanelController::panelOfWindow(scene.document()->window());
  if (!panel) throw rt::Exception("the current window has no panel");
  return panel;
}

// A check box's state as a trace writes it: "on", "off" or "mixed".
inline const char* stateName(int state) {
  if (state == appkit::NSControlStateValueMixed) return "mixed";
  return state == appkit::NSControlStateValueOn ? "on" : "off";
}

// The class name of the sheet the panel showed last, or null when none is up.
inline rt::Value sheetOnPanel(Scene& scene) {
  auto presenter = panelOf(scene)->sheetPresenter();
  if (!presenter || presenter->presentedViewControllers().empty()) return {};
  return presenter->presentedViewControllers().back()->objcClass().name();
}

}  // namespace zelto::sim
