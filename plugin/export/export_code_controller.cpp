/*
 * Registers TDExportCodeController with the runtime and provides the factory that makes it from
 * the plug-in storyboard. Most method bodies here do nothing. `cancel` and `viewWillDisappear`
 * turn the opener's upload buttons back on through `enablePreviewAndSync`, and `viewDidLoad` only
 * calls TDShareController's version.
 */
#include "plugin/export/export_code_controller.h"

#include "platform/appkit/nib.h"
#include "plugin/foundation/logging.h"
#include "plugin/ui/alert.h"
#include "plugin/ui/thumbs_preview_view.h"

namespace zelto {

RT_DEFINE_CLASS(TDExportCodeController, TDShareController, "generateLink", "cancel", "exportCodePressed:",
                "syncAndSharePressed:", "openPressed:", "manageClicked:", "sendBugReport:", "emailPreviewPressed:",
                "pushToGitHubPressed:", "cancelPressed:")

std::shared_ptr<TDExportCodeController> instantiateExportCodeController() {
  // The factory is registered before the lookup, so the identifier resolves even on the very first
  // call.
  appkit::NSStoryboard::registerController(kZeltoPluginStoryboard, kExportCodeControllerIdentifier,
                                           [] { return std::make_shared<TDExportCodeController>(); });
  auto storyboard = appkit::NSStoryboard::storyboardWithName(kZeltoPluginStoryboard);
  // Answers null if the storyboard returns a controller of another type.
  return std::dynamic_pointer_cast<TDExportCodeController>(
      storyboard->instantiateControllerWithIdentifier(kExportCodeControllerIdentifier));
}

TDExportCodeController::TDExportCodeController() = default;
TDExportCodeController::~TDExportCodeController() = default;

void TDExportCodeController::generateLink() {}
void TDExportCodeController::cancel() {
  // cancelled_ is set before the buttons come back on.
  cancelled_ = true;
  enablePreviewAndSync(true);
}
void TDExportCodeController::enablePreviewAndSync(bool enabled) {
  // Without a hook from the opener, nothing changes.
  if (enableUploadButtons_) enableUploadButtons_(enabled);
}
void TDExportCodeController::releaseGenerated(const rt::Value&, const std::optional<std::string>&,
                                              const std::optional<std::string>&, const std::optional<ns::Error>&) {}
void TDExportCodeController::showError(const std::optional<ns::Error>&) {}
void TDExportCodeController::exportCodePressed(const rt::ObjectPtr&) {}
void TDExportCodeController::downloadCode(const std::optional<std::string>&, const rt::Value&) {}
void TDExportCodeController::showError(const std::string&, const std::string&) {}
void TDExportCodeController::syncAndSharePressed(const rt::ObjectPtr&) {}
void TDExportCodeController::openPressed(const rt::ObjectPtr&) {}
void TDExportCodeController::manageClicked(const rt::ObjectPtr&) {}
void TDExportCodeController::helpPressed(const rt::ObjectPtr&) {}
void TDExportCodeController::sendBugReport(const rt::ObjectPtr&) {}
void TDExportCodeController::emailPreviewPressed(const rt::ObjectPtr&) {}
void TDExportCodeController::pushToGitHubPressed(const rt::ObjectPtr&) {}
void TDExportCodeController::cancelPressed(const rt::ObjectPtr&) {}
void TDExportCodeController::dismissController(const rt::ObjectPtr&) {}
void TDExportCodeController::updatePublishedLink() {}
void TDExportCodeController::viewDidLoad() { TDShareController::viewDidLoad(); }
void TDExportCodeController::viewWillAppear() {}
// The panel's buttons come back on whenever the sheet goes away, however it was closed.
void TDExportCodeController::viewWillDisappear() { enablePreviewAndSync(true); }
void TDExportCodeController::addControls(appkit::NSView&) {}

}  // namespace zelto
