#include "plugin/panel/panel_controller.h"
#include "plugin/ui/panel_sheet_host.h"
#include "plugin/website/browser_hints.h"

namespace zelto {

void installPanelSheetHost() {
  using Panel = std::shared_ptr<TPPanelController>;
  setPanelSheetHost({[](const Panel& panel) { return panel ? panel->viewWindow() : nullptr; },
                     [](const Panel& panel) { return panel ? panel->sheetPresenter() : nullptr; }});
  // The website hints stand over the buttons of the current window's panel.
  setWebsiteButtonsFinder([] {
    auto panel = TPPanelController::panelForCurrentWindow();
    if (!panel) return TPWebsiteButtonsPlace{};
    return TPWebsiteButtonsPlace{panel->outlets().buttonsStarlane, panel->view()};
  });
}

}  // namespace zelto
