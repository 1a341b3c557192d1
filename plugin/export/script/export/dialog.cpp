/*
 * Builds an alert, sets its texts and runs it modally, so the caller waits until the user
 * dismisses it.
 */
#include "plugin/export/script/export/dialog.h"

#include <memory>

#include "platform/appkit/alert.h"

namespace zelto::script {

void showAlert(const std::string& message, const std::optional<std::string>& informativeText) {
  auto alert = std::make_shared<appkit::NSAlert>();
  alert->setMessageText(message);
  // Without informative text the alert shows only its message.
  if (informativeText) alert->setInformativeText(*informativeText);
  alert->addButtonWithTitle("Dismiss");
  alert->runModal();
}

}  // namespace zelto::script
