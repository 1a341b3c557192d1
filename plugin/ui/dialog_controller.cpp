/*
 * The constructor binds each button action by name to a member function that runs the matching
 * stored block. Only cancel does more: it closes the dialog after its block.
 */
#include "plugin/ui/dialog_controller.h"

#include "platform/appkit/control.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/text_field.h"

namespace zelto {

// The names listed here are the four actions and the outlet accessors declared in the header.
RT_DEFINE_CLASS(TDDialogController, appkit::NSViewController, "performButtonClicked:", "leftPerformButtonClicked:",
                "seconderyLeftButtonClicked:", "cancelButtonClicked:", "resultLabel", "resultImageView",
                "activityIndicator", "cancelButton", "dismissButton", "performButton", "leftButton",
                "seconderyLeftButton", "presentingPanelController")

TDDialogController::TDDialogController() {
  // The handlers live in this object, so `this` outlives them.
  setActionHandler("performButtonClicked:", [this](const rt::ObjectPtr& s) { performButtonClicked(s); });
  setActionHandler("leftPerformButtonClicked:", [this](const rt::ObjectPtr& s) { leftPerformButtonClicked(s); });
  setActionHandler("seconderyLeftButtonClicked:", [this](const rt::ObjectPtr& s) { seconderyLeftButtonClicked(s); });
  setActionHandler("cancelButtonClicked:", [this](const rt::ObjectPtr& s) { cancelButtonClicked(s); });
}

// Blocks run from a copy: a block may replace itself or close the dialog.
void TDDialogController::performButtonClicked(const rt::ObjectPtr&) {
  // An unset Block converts to false, so a button with no block does nothing.
  if (Block block = performBlock_) block();
}

void TDDialogController::leftPerformButtonClicked(const rt::ObjectPtr&) {
  if (Block block = leftPerformBlock_) block();
}

void TDDialogController::seconderyLeftButtonClicked(const rt::ObjectPtr&) {
  if (Block block = seconderyLeftPerformBlock_) block();
}

void TDDialogController::cancelButtonClicked(const rt::ObjectPtr& sender) {
  // The cancel block runs while the dialog is still presented; if it throws, the dialog is not
  // dismissed.
  if (Block block = cancelBlock_) block();
  dismissController(sender);
}

}  // namespace zelto
