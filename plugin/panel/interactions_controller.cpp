/*
 * Keeps one controller per document window, attached to the window as an associated object under a
 * private key.
 */
#include "plugin/panel/interactions_controller.h"

#include "platform/appkit/window.h"
#include "platform/sketch/document.h"
#include "plugin/host/host_access.h"

namespace zelto {

RT_DEFINE_CLASS(TPInteractionsController, rt::Object, "loadModelOfGroup:mode:andShow:")

namespace {
// Only its address is used, as the association key.
const char kControllerKey = 0;
}

std::shared_ptr<TPInteractionsController> TPInteractionsController::controllerForCurrentWindow() {
  auto document = TPHostAccess::currentDocument();
  auto window = document ? document->window() : nullptr;
  if (!window) return nullptr;
  auto controller = window->associated<std::shared_ptr<TPInteractionsController>>(&kControllerKey);
  if (!controller) {
    controller = std::make_shared<TPInteractionsController>();
    // window_ is weak, so the controller never keeps its window alive.
    controller->window_ = window;
    window->setAssociatedObject(&kControllerKey, controller);
  }
  return controller;
}

void TPInteractionsController::loadModelOfGroup(const std::shared_ptr<sketch::MSLayer>& group, long mode, bool show) {
  // Loads are kept in call order; repeated loads of one group are all kept.
  loads_.push_back({group, mode, show});
}

}  // namespace zelto
