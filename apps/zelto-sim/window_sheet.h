#pragma once
// The sheet on the scene's document window, for the steps that read or answer it.
#include <memory>

#include "apps/zelto-sim/steps.h"
#include "platform/appkit/view_controller.h"
#include "platform/appkit/window.h"
#include "platform/sketch/document.h"

namespace zelto::sim {

// The controller of the sheet attached to the document's window when it is
// a `Controller`; null when no sheet is up or it is of another kind.
template <class Controller = appkit::NSViewController>
std::shared_ptr<Controller> sheetOnWindow(Scene& scene) {
  auto window = scene.document()->window();
  auto sheet = window ? window->attachedSheet() : nullptr;
  return sheet ? std::dynamic_pointer_cast<Controller>(sheet->contentViewController()) : nullptr;
}

}  // namespace zelto::sim
