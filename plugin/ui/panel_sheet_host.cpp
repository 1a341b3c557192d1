/*
 * Keeps one process-wide TPPanelSheetHost that the panel installs, and answers window and
 * presenter queries through its callbacks, giving null while a callback is unset.
 */
#include "plugin/ui/panel_sheet_host.h"

#include "platform/appkit/view_controller.h"
#include "platform/appkit/window.h"
#include "plugin/foundation/test_reset.h"

namespace zelto {

namespace {
TPPanelSheetHost& host() {
  static TPPanelSheetHost installed;
  return installed;
}
void resetHost() { host() = {}; }
// Registering the reset lets tests put the host back to empty callbacks between runs.
[[maybe_unused]] const bool kResetRegistered = registerTestReset(&resetHost);
}  // namespace

void setPanelSheetHost(TPPanelSheetHost installed) { host() = std::move(installed); }

std::shared_ptr<appkit::NSWindow> panelWindow(const std::shared_ptr<TPPanelController>& panel) {
  return host().window ? host().window(panel) : nullptr;
}

std::shared_ptr<appkit::NSViewController> panelSheetPresenter(const std::shared_ptr<TPPanelController>& panel) {
  return host().sheetPresenter ? host().sheetPresenter(panel) : nullptr;
}

}  // namespace zelto
