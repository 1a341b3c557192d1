#include "plugin/panel/panel_controller.h"
#include "plugin/ui/panel_sheet_host.h"

namespace zelto {

void installPanelSheetHost() {
  using Panel = std::shared_ptr<TPPanelController>;
  setPanelSheetHost({[](const Panel& panel) { return panel ? panel->viewWindow() : nullptr; },
                     [](const Panel& panel) { return panel ? panel->sheetPresenter() : nullptr; }});
}

}  // namespace zelto
