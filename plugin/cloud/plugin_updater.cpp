#include "plugin/cloud/plugin_updater.h"

#include "platform/appkit/alert.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/workspace.h"
#include "platform/sketch/document.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/plugin_info.h"
#include "plugin/foundation/test_reset.h"

namespace zelto {
namespace {

constexpr double kCheckInterval = 18000;
constexpr double kMutePeriod = 14 * 24 * 3600;
std::int32_t gLastCheckTime = 0;  // whole seconds since 1970; 0 = never

}  // namespace

std::string TPPluginUpdater::pluginBaseName() { return pluginBundleBaseName(); }

std::string TPPluginUpdater::pluginName() { return pluginBaseName() + ".sketchplugin"; }

std::string TPPluginUpdater::pluginFolder() {
  const std::string& bundle = ns::Bundle::pluginBundle().bundlePath();
  std::size_t at = bundle.find(pluginName());
  return at == std::string::npos ? std::string() : bundle.substr(0, at);
}

std::string TPPluginUpdater::pluginPath() {
  std::string folder = pluginFolder();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + pluginName();
}

std::string TPPluginUpdater::manifestPath() { return ns::expandTilde(pluginPath() + "/Contents/Sketch/manifest.json"); }

std::optional<std::string> TPPluginUpdater::pluginVersion() { return pluginManifestVersion(); }

void TPPluginUpdater::checkForUpdate() {
  double now = ns::Clock::now();
  if (gLastCheckTime != 0 && now - gLastCheckTime < kCheckInterval) return;
  gLastCheckTime = static_cast<std::int32_t>(now);
}

void TPPluginUpdater::checkForUpdateAndShowIfNone() { gLastCheckTime = static_cast<std::int32_t>(ns::Clock::now()); }

void TPPluginUpdater::performRestart() {
  tpProtect("+[TPPluginUpdater performRestart]", [] {
    for (const auto& document : sketch::DocumentController::shared().documents()) {
      if (!document->isDocumentEdited()) continue;
      auto alert = std::make_shared<appkit::NSAlert>();
      alert->setIcon("osx_icon_forApp");
      alert->addButtonWithTitle("OK");
      alert->setMessageText("Unsaved documents");
      alert->setInformativeText("Please save open documents before restarting.");
      alert->setAlertStyle(appkit::NSAlertStyle::Warning);
      alert->runModal();
      return;
    }
    // An argument vector, not a shell line: the bundle path is never parsed.
    ns::Workspace::shared().relaunchApplication(ns::Bundle::mainBundle().bundlePath());
    ns::Workspace::shared().terminate(0);
  });
}

void TPPluginUpdater::resetForTesting() { gLastCheckTime = 0; }

namespace {
[[maybe_unused]] const bool kResetRegistered = registerTestReset(&TPPluginUpdater::resetForTesting);
}  // namespace

RT_DEFINE_CLASS(TPUpdatePanel, rt::Object, "showIfNeeded")

std::shared_ptr<TPUpdatePanel> TPUpdatePanel::sharedInstance() {
  static auto panel = std::make_shared<TPUpdatePanel>();
  return panel;
}

void TPUpdatePanel::showIfNeeded() {
  rt::Value muted = ns::UserDefaults::standard().objectForKey("com.zeltoapp.mute-update-panel");
  if (muted.isNumber() && ns::Clock::now() - muted.doubleValue() < kMutePeriod) return;
  shown_ = true;
}

RT_DEFINE_CLASS(TPChangeLogPanel, rt::Object, "showWindow:")

std::shared_ptr<TPChangeLogPanel> TPChangeLogPanel::sharedInstance() {
  static auto panel = std::make_shared<TPChangeLogPanel>();
  return panel;
}

void TPChangeLogPanel::showWindow() { shown_ = true; }

}  // namespace zelto
