// The footer's export buttons, given back by commands outside the panel's
// own export flows.
#include "plugin/foundation/logging.h"
#include "plugin/panel/panel_controller.h"

namespace zelto {

void TPPanelController::enableExportButtonsOfCurrentWindow() {
  tpProtect("+[TPPanelController enableExportButtonsOfCurrentWindow]", [] {
    // A window that never showed a panel has no buttons to give back: none
    // is made for it.
    if (!currentWindowHasPanel()) return;
    if (auto panel = panelForCurrentWindow()) panel->enablePreviewAndSync(true);
  });
}

}  // namespace zelto
