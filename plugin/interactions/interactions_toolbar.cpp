#include "plugin/interactions/interactions_toolbar.h"

#include "plugin/interactions/interactions_controller.h"

namespace zelto {

RT_DEFINE_CLASS(TPInteractionsToolbar, rt::Object, "setContext:", "setupToolbar", "restoreToolbar",
                "updateBackButton", "showHelpOnFirstUse")

void TPInteractionsToolbar::setupToolbar() {
  if (context()) installed_ = true;
}

void TPInteractionsToolbar::updateBackButton() {
  auto controller = interactionsController.lock();
  backButtonTitle_ = controller && !controller->contextStack.empty() ? "Back" : "Back to Sketch";
}

}  // namespace zelto
