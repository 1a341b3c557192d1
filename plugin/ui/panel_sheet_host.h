#pragma once
// What a sheet opened by the side panel needs of it: the panel's window
// (for its progress bar, alerts and save panels) and the controller that
// presents sheets from it. Sheets live on lower rungs than the panel and
// cannot see its class, so the panel installs these once; until then both
// answer null and nothing is presented.
#include <functional>
#include <memory>

namespace appkit {
class NSViewController;
class NSWindow;
}  // namespace appkit

namespace zelto {

class TPPanelController;

// Both are asked for a panel that may be gone (null).
struct TPPanelSheetHost {
  std::function<std::shared_ptr<appkit::NSWindow>(const std::shared_ptr<TPPanelController>&)> window;
  std::function<std::shared_ptr<appkit::NSViewController>(const std::shared_ptr<TPPanelController>&)> sheetPresenter;
};

void setPanelSheetHost(TPPanelSheetHost host);
std::shared_ptr<appkit::NSWindow> panelWindow(const std::shared_ptr<TPPanelController>& panel);
std::shared_ptr<appkit::NSViewController> panelSheetPresenter(const std::shared_ptr<TPPanelController>& panel);

}  // namespace zelto
