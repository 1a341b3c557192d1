#include "plugin/cloud/plugin_updater.h"

#include <stdlib.h>
#include <unzip.h>

#include <filesystem>
#include <fstream>

#include "platform/appkit/alert.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_session.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/workspace.h"
#include "platform/sketch/document.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/assets_package.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/plugin_info.h"
#include "plugin/foundation/test_reset.h"

namespace zelto {
namespace {

constexpr double kCheckInterval = 18000;
constexpr double kMutePeriod = 14 * 24 * 3600;
std::int32_t gLastCheckTime = 0;  // whole seconds since 1970; 0 = never

constexpr const char* kDownloadPath = "/plugins/autolayout/download";
constexpr double kDownloadTimeLimit = 600;
constexpr std::size_t kMaxArchiveBytes = 256u << 20;

namespace fs = std::filesystem;

// Unpacks every entry of the archive under `folder`; false at the first
// entry that cannot be read or written, or whose name would leave the folder.
bool unpack(const std::string& archive, const fs::path& folder, std::string& why) {
  unzFile zip = unzOpen64(archive.c_str());
  if (!zip) {
    why = "not a zip archive";
    return false;
  }
  bool ok = true;
  for (int at = unzGoToFirstFile(zip); ok && at == UNZ_OK; at = unzGoToNextFile(zip)) {
    char name[4096];
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
      why = "an entry cannot be read";
      ok = false;
      break;
    }
    std::string entry(name);
    const bool isFolder = !entry.empty() && entry.back() == '/';
    if (isFolder) entry.pop_back();
    if (!isSafeZipEntryName(entry)) {
      why = "the entry \"" + std::string(name) + "\" would leave the plug-in folder";
      ok = false;
      break;
    }
    std::error_code error;
    fs::path target = folder / entry;
    fs::create_directories(isFolder ? target : target.parent_path(), error);
    if (error) {
      why = error.message();
      ok = false;
      break;
    }
    if (isFolder) continue;
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
      why = "the entry \"" + entry + "\" cannot be opened";
      ok = false;
      break;
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    char buffer[65536];
    int read = 0;
    while (out && (read = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) out.write(buffer, read);
    if (unzCloseCurrentFile(zip) != UNZ_OK || read < 0 || !out) {
      why = "the entry \"" + entry + "\" cannot be unpacked";
      ok = false;
    }
  }
  unzClose(zip);
  return ok;
}

// The downloaded archive replaces the installed bundle only once it is
// unpacked whole beside it, so a bad download never leaves the plug-in
// half installed or gone.
bool install(const rt::Value::Bytes& body, std::string& why) {
  const fs::path folder = ns::expandTilde(TPPluginUpdater::pluginFolder());
  const std::string name = TPPluginUpdater::pluginName();
  std::string pattern = (folder / ".zelto-update-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    why = "no staging folder in " + folder.string();
    return false;
  }
  const fs::path staging = pattern;
  struct CleanUp {
    fs::path path;
    ~CleanUp() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } cleanUp{staging};
  const fs::path archive = staging / "plugin.zip";
  {
    std::ofstream out(archive, std::ios::binary);
    out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
    if (!out) {
      why = "the archive cannot be written";
      return false;
    }
  }
  const fs::path unpacked = staging / "unpacked";
  if (!unpack(archive.string(), unpacked, why)) return false;
  if (!fs::is_directory(unpacked / name)) {
    why = "the archive holds no " + name;
    return false;
  }
  std::error_code error;
  const fs::path installed = folder / name;
  if (fs::exists(installed)) fs::rename(installed, staging / "previous", error);
  if (!error) fs::rename(unpacked / name, installed, error);
  if (error) {
    why = error.message();
    return false;
  }
  return true;
}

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

void TPPluginUpdater::performUpdate() {
  ns::URLRequest request;
  request.url = TPAPIClient::apiURL(kDownloadPath);
  request.maxResponseBytes = kMaxArchiveBytes;
  ns::dispatchGlobal([request] {
    tpProtect("+[TPPluginUpdater _performUpdate]", [&] {
      ns::URLResult result = ns::URLSession::shared().sendSynchronous(request, kDownloadTimeLimit);
      if (result.error || !result.response || result.response->statusCode != 200 || !result.data) return;
      std::string why;
      if (!install(*result.data, why)) {
        ns::RunLoop::main().async(
            [why] { TPLogging::shared()->logError("The plug-in update was not installed: " + why); });
        return;
      }
      ns::RunLoop::main().async(
          [] { ns::NotificationCenter::defaultCenter().post(kTPPluginUpdaterPerformedUpdate); });
    });
  });
}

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
