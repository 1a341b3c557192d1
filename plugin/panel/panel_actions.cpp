// The panel's own actions and its answers to account and plug-in update
// notifications.
#include <optional>

#include "platform/appkit/alert.h"
#include "platform/appkit/control.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/view_controller.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer_selection.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/login_controller.h"
#include "plugin/cloud/plugin_updater.h"
#include "plugin/cloud/user.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/layout/stack_settings.h"
#include "plugin/panel/breakpoints_bar.h"
#include "plugin/panel/panel_action_table.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/panel/panel_sheets.h"
#include "plugin/panel/shortcuts.h"
#include "plugin/ui/alert.h"
#include "plugin/ui/help_controller.h"

namespace zelto {
namespace {

// This is the minimum gap between activation refreshes, in the units of ns::Clock::now.
constexpr double kActivationRefreshInterval = 60;

// When a panel last started a user refresh on activation; one for all panels.
std::optional<double>& lastActivationRefresh() {
  // This function-local static is shared by every panel controller, and it stays empty until the
  // first refresh.
  static std::optional<double> time;
  return time;
}
void resetLastActivationRefresh() { lastActivationRefresh().reset(); }
// The registration runs during static initialisation so that test resets clear the throttle; the
// stored bool is never read.
[[maybe_unused]] const bool kResetLastActivationRefresh = registerTestReset(&resetLastActivationRefresh);

}  // namespace

PanelActionRows<TPPanelController> TPPanelController::actionRows() {
  using P = TPPanelController;
  // The static array outlives every call, so the span returned over it stays valid. Perform and
  // answer both read this one table.
  static const PanelActionRow<P> kRows[] = {
      {"toggleShowOutsideInspector:", &P::toggleShowOutsideInspector},
      {"toggleAutoLayoutPanel:", &P::toggleAutoLayoutPanel},
      {"unstackPressed:", &P::unstackPressed},
      {"breakpointsClicked:", &P::breakpointsClicked},
      {"showKeyboardShortcuts:", &P::showKeyboardShortcuts},
      {"helpClicked:", &P::helpClicked},
      {"myExportsClicked:", &P::myExportsClicked},
      {"manageHostedWebsites:", &P::manageHostedWebsites},
      {"performUpdated:", &P::performUpdated},
      {"performRestart:", &P::performRestart},
      {"layerTypeSelected:", &P::layerTypeSelected},
      {"dontExportChanged:", &P::dontExportChanged},
      {"previewInBrowser:", &P::previewInBrowser},
      {"downloadWebCode:", &P::downloadWebCode},
      {"exportHTMLPressed:", &P::exportHTMLPressed},
      {"shareHandoff:", &P::shareHandoff},
  };
  return kRows;
}

bool TPPanelController::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  // A retired panel neither runs nor answers actions. The table rows are tried before the menu
  // actions.
  return !retired_ && (runPanelAction(actionRows(), *this, action, sender) || performMenuAction(action, sender));
}

bool TPPanelController::answersAction(std::string_view action) const {
  return !retired_ && (hasPanelAction(actionRows(), action) || hasPanelAction(menuActionRows(), action));
}

void TPPanelController::unstackPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPPanelController unstackPressed:]", [&] {
    auto document = TPHostAccess::currentDocument();
    if (!document) return;
    // Layers that are not stack groups are skipped, and when there is no current document nothing
    // happens.
    for (const auto& layer : document->selectedLayers()) {
      if (!tp_isStackGroup(layer)) continue;
      tp_unsetAsStackGroup(layer);
      // Selected again so the host and every section see the plain group.
      sketch::selectLayer(layer, false, true);
      sketch::selectLayer(layer, true, true);
    }
  });
}

void TPPanelController::breakpointsClicked(const rt::ObjectPtr&) {
  tpProtect("-[TPPanelController breakpointsClicked:]", [] { TPBreakpointsBar::toggleBarForCurrentWindow(); });
}

void TPPanelController::showKeyboardShortcuts(const rt::ObjectPtr& sender) {
  tpProtect("-[TPPanelController showKeyboardShortcuts:]", [&] {
    TPLogging::shared()->logMixpanelEvent("Settings.Keyboard-shortcuts.Pressed");
    TPSettingsPanel::sharedInstance()->showWindow(sender);
  });
}

void TPPanelController::helpClicked(const rt::ObjectPtr& sender) {
  tpProtect("-[TPPanelController helpClicked:]", [&] {
    auto help = TPHelpController::fromNib();
    if (!help) return;
    help->setShouldShowGuideButton(true);
    help->showInPopover(std::dynamic_pointer_cast<appkit::NSView>(sender));
  });
}

std::shared_ptr<appkit::NSViewController> TPPanelController::sheetPresenter() {
  // The presenter is created once, only after the view outlet exists, and is reused by later
  // calls; until then it is null.
  if (!sheetPresenter_ && outlets_.view) {
    sheetPresenter_ = std::make_shared<appkit::NSViewController>();
    sheetPresenter_->setView(outlets_.view);
  }
  return sheetPresenter_;
}

void TPPanelController::presentSheet(const rt::ObjectPtr& scene) {
  auto controller = std::dynamic_pointer_cast<appkit::NSViewController>(scene);
  auto presenter = sheetPresenter();
  // A scene that is not a view controller, or a missing presenter, is silently dropped.
  if (controller && presenter) presenter->presentViewControllerAsSheet(controller);
}

void TPPanelController::myExportsClicked(const rt::ObjectPtr&) {
  tpProtect("-[TPPanelController myExportsClicked:]", [&] {
    if (!documentIsCurrent()) return;
    presentSheet(instantiatePanelScene("TDMyExportsController"));
  });
}

void TPPanelController::manageHostedWebsites(const rt::ObjectPtr&) {
  tpProtect("-[TPPanelController manageHostedWebsites:]", [&] {
    if (!documentIsCurrent()) return;
    auto client = TPAPIClient::sharedClient();
    // A signed-in user, even an anonymous one, goes straight to the sites sheet.
    if (client && client->isLoggedInPossiblyAnonymous()) {
      presentSheet(instantiatePanelScene("TPMySitesController"));
      return;
    }
    auto login = std::dynamic_pointer_cast<TPLoginController>(TPLoginController::instantiateScene("TPLoginController"));
    if (!login) return;
    std::weak_ptr<TPPanelController> weak = self();
    // The callback holds only a weak pointer, so it neither keeps the panel alive nor presents on
    // a retired one.
    login->setPostSuccessfullLoginBlock([weak] {
      auto panel = weak.lock();
      if (panel && !panel->retired_) panel->presentSheet(instantiatePanelScene("TPMySitesController"));
    });
    presentSheet(login);
  });
}

void TPPanelController::performUpdated(const rt::ObjectPtr&) {
  tpProtect("-[TPPanelController performUpdated:]", [] { TPPluginUpdater::performUpdate(); });
}

void TPPanelController::performRestart(const rt::ObjectPtr&) {
  tpProtect("-[TPPanelController performRestart:]", [&] {
    TPLogging::shared()->logMixpanelEvent("Settings.Restart-Sketch.Pressed");
    askIfRestart();
  });
}

void TPPanelController::askIfRestart() {
  tpProtect("-[TPPanelController askIfRestart]", [&] {
    auto alert = std::make_shared<appkit::NSAlert>();
    alert->setIcon("osx_icon_forApp");
    alert->setMessageText("Restart Needed");
    alert->setInformativeText("Zelto plugin was updated. To get the latest version Sketch needs to restart.");
    alert->addButtonWithTitle("Restart");
    alert->addButtonWithTitle("Cancel");
    alert->beginSheetModalForWindow(viewWindow(), [](long response) {
      // Only the first button, Restart, acts; Cancel closes the alert and does nothing.
      if (response != appkit::NSAlertFirstButtonReturn) return;
      tpProtect("-[TPPanelController askIfRestart]_block_invoke", [] {
        TPPluginUpdater::performRestart();
        TPLogging::shared()->logMixpanelEvent("Settings.Restart-Sketch.Pressed");
      });
    });
  });
}

void TPPanelController::userDidLogin() {
  tpProtect("-[TPPanelController userDidLogin]", [&] {
    auto client = TPAPIClient::sharedClient();
    // Anonymous users and a missing client both get the sign-in title, and both menu items get the
    // same title.
    const char* title = client && client->isLoggedInNotAnonymous() ? "Logout" : "Signup or Login";
    for (const auto& item : {outlets_.loginMenuItemLogo, outlets_.loginMenuItemCog})
      if (item) item->setTitle(title);
  });
}

void TPPanelController::refreshUser() {
  tpProtect("-[TPPanelController refreshUser]",
            [] { TDUser::sharedInstance()->fetchUserInfoWithCompletion(std::function<void()>([] {})); });
}

void TPPanelController::applicationDidBecomeActive() {
  tpProtect("-[TPPanelController applicationDidBecomeActive]", [&] {
    // An unreadable version is no finished update: nothing is shown.
    if (!TPPluginUpdater::pluginVersion()) TPLogging::shared()->logError("The plug-in's version cannot be read");
    auto user = TDUser::sharedInstance();
    // Only anonymous users are refreshed on activation.
    if (!user || !user->isAnonymous()) return;
    const double now = ns::Clock::now();
    auto& last = lastActivationRefresh();
    // The first activation always refreshes. After that, with an interval of 60 and the last
    // refresh at 100, an activation at 130 is skipped, while one at 170 refreshes and moves the
    // mark to 170.
    if (last && now - *last < kActivationRefreshInterval) return;
    last = now;
    user->fetchUserInfoWithCompletion(std::function<void()>());
  });
}

void TPPanelController::updateAvailable() {
  if (outlets_.updateButton) outlets_.updateButton->setHidden(false);
}

void TPPanelController::performedUpdate() {
  // Once an update is done, the update button gives way to the restart button.
  if (outlets_.updateButton) outlets_.updateButton->setHidden(true);
  if (outlets_.restartButton) outlets_.restartButton->setHidden(false);
}

void TPPanelController::menuWillOpen() {
  tpProtect("-[TPPanelController menuWillOpen:]", [&] {
    if (outlets_.updateIndicator) outlets_.updateIndicator->setHidden(true);
    auto& defaults = ns::UserDefaults::standard();
    // The indicator's flag is saved and synchronized right away, each time the menu opens.
    defaults.setObject(kDidShowUpdateIndicatorKey, true);
    defaults.synchronize();
  });
}

void TPPanelController::enablePreviewAndSync(bool flag) {
  // Missing outlets are skipped, and the rest all get the same enabled state.
  for (const auto& button : {outlets_.previewInBrowserButton, outlets_.syncSpecsButton, outlets_.exportCodeButton})
    if (button) button->setEnabled(flag);
}

}  // namespace zelto
