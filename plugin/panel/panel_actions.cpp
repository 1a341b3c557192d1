// The panel's own actions and its answers to account and plug-in update
// notifications.
#include <optional>

#include "platform/appkit/control.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/menu.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/plugin_updater.h"
#include "plugin/cloud/user.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/panel/panel_controller.h"

namespace zelto {
namespace {

constexpr double kActivationRefreshInterval = 60;

// When a panel last started a user refresh on activation; one for all panels.
std::optional<double>& lastActivationRefresh() {
  static std::optional<double> time;
  return time;
}
void resetLastActivationRefresh() { lastActivationRefresh().reset(); }
[[maybe_unused]] const bool kReset = registerTestReset(&resetLastActivationRefresh);

}  // namespace

bool TPPanelController::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  using Handler = void (*)(TPPanelController&, const rt::ObjectPtr&);
  static const std::pair<std::string_view, Handler> kActions[] = {
      {"toggleShowOutsideInspector:", [](TPPanelController& p, const rt::ObjectPtr& s) { p.toggleShowOutsideInspector(s); }},
      {"toggleAutoLayoutPanel:", [](TPPanelController& p, const rt::ObjectPtr& s) { p.toggleAutoLayoutPanel(s); }},
  };
  if (retired_) return false;
  for (const auto& [name, handler] : kActions)
    if (name == action) {
      handler(*this, sender);
      return true;
    }
  return false;
}

void TPPanelController::userDidLogin() {
  tpProtect("-[TPPanelController userDidLogin]", [&] {
    auto client = TPAPIClient::sharedClient();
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
    if (!user || !user->isAnonymous()) return;
    const double now = ns::Clock::now();
    auto& last = lastActivationRefresh();
    if (last && now - *last < kActivationRefreshInterval) return;
    last = now;
    user->fetchUserInfoWithCompletion(std::function<void()>());
  });
}

void TPPanelController::updateAvailable() {
  if (outlets_.updateButton) outlets_.updateButton->setHidden(false);
}

void TPPanelController::performedUpdate() {
  if (outlets_.updateButton) outlets_.updateButton->setHidden(true);
  if (outlets_.restartButton) outlets_.restartButton->setHidden(false);
}

void TPPanelController::menuWillOpen() {
  tpProtect("-[TPPanelController menuWillOpen:]", [&] {
    if (outlets_.updateIndicator) outlets_.updateIndicator->setHidden(true);
    auto& defaults = ns::UserDefaults::standard();
    defaults.setObject(kDidShowUpdateIndicatorKey, true);
    defaults.synchronize();
  });
}

void TPPanelController::enablePreviewAndSync(bool flag) {
  for (const auto& button : {outlets_.previewInBrowserButton, outlets_.syncSpecsButton, outlets_.exportCodeButton})
    if (button) button->setEnabled(flag);
}

}  // namespace zelto
