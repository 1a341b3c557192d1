#pragma once
// Where the plug-in is installed, which version it is, update checks, the
// verified install of a new version, the host restart, and the update and
// change-log windows.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/control.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/appkit/wk_web_view.h"
#include "platform/foundation/error.h"
#include "platform/foundation/url_session.h"
#include "platform/runtime/object.h"

namespace zelto {

// Posted with the plug-in's config record from the versions file as user
// info (null when it has none).
inline constexpr const char* kTPPluginUpdaterUpdateAvailable = "kTPPluginUpdaterUpdateAvailable";
inline constexpr const char* kTPPluginUpdaterPerformedUpdate = "kTPPluginUpdaterPerformedUpdate";
inline constexpr const char* kTPMuteUpdatePanelKey = "com.zeltoapp.mute-update-panel";

// Negative, zero or positive as `a` is older than, the same as or newer
// than `b` ("1.4.10" is newer than "1.4.9"; a pre-release is older than
// its release).
int compareSemanticVersions(const std::string& a, const std::string& b);

class TPPluginUpdater {
 public:
  // Locations, computed afresh on every call from the bundle that holds the
  // plug-in's classes.
  static std::string pluginBaseName();
  static std::string pluginName();
  static std::string pluginFolder();  // trailing "/" included
  static std::string pluginPath();
  static std::string manifestPath();
  // Caches folder / "sketchPlugin<host build>", and the plug-in inside it.
  static std::string tempPluginFolder();
  static std::string tempPluginPath();

  static std::optional<std::string> pluginVersion();
  // The version in the manifest of the bundle at `bundlePath`.
  static std::optional<std::string> pluginVersion(const std::string& bundlePath);

  // A check, skipped when the last one is less than 18,000 s old. It
  // returns at once; the answer is read on the main queue.
  static void checkForUpdate();
  // The same, never skipped, and "You are up to date!" when nothing newer exists.
  static void checkForUpdateAndShowIfNone();
  // The body of both; `forced` skips the throttle and shows the alert.
  static void checkForUpdateNow(bool forced);
  // Whole seconds since 1970 of the last check that passed the throttle; 0: never.
  static std::int64_t lastCheckTime();

  // Downloads, verifies and installs the newest bundle; the disk work runs
  // in the background. Posts kTPPluginUpdaterPerformedUpdate on the main
  // queue once the bundle is in place. Any failure is logged and leaves
  // the installed bundle as it was, with no notification.
  static void performUpdate();
  // One GET without headers; the completion runs on the main queue.
  static void downloadPlugin(const std::string& url,
                             std::function<void(const std::optional<rt::Value::Bytes>& body,
                                                const std::optional<ns::HTTPResponse>& response,
                                                const std::optional<ns::Error>& error)> completion);
  // Relaunches the host, or refuses with an alert while a document has
  // unsaved changes.
  static void performRestart();
  // Runs a program (argv[0], found on PATH) without a shell and answers
  // what it wrote to its standard output.
  static std::string runCommand(const std::vector<std::string>& argv);

  // Tests: the rename the install swaps bundles with (null: the system's).
  using Rename = std::function<bool(const std::string& from, const std::string& to)>;
  static void setRenameForTesting(Rename rename);
  static void resetForTesting();
};

class TPUpdatePanel : public rt::Object {
  RT_CLASS(TPUpdatePanel)
 public:
  ~TPUpdatePanel() override;
  static std::shared_ptr<TPUpdatePanel> sharedInstance();
  static std::string windowNibName() { return "TPUpdatePanel"; }
  // Shows the new-version window unless the user muted it in the last 14
  // days or closed it earlier in this run.
  void showIfNeeded();
  bool isShown() const { return window_ && window_->isVisible(); }
  bool userPickedLater() const { return userPickedLater_; }

  void closePressed();
  void updatePressed();
  void restartPressed();
  void openCommunity();
  void muteFor2WeeksClicked();
  void performedUpdate();

  const std::shared_ptr<appkit::NSWindow>& window() const { return window_; }
  const std::shared_ptr<appkit::NSTextField>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<appkit::NSButton>& updateButton() const { return updateButton_; }
  const std::shared_ptr<appkit::NSButton>& restartButton() const { return restartButton_; }
  const std::shared_ptr<appkit::NSTextField>& infoLabel() const { return infoLabel_; }
  const std::shared_ptr<appkit::WKWebView>& webView() const { return webView_; }

 private:
  void windowDidLoad();

  std::shared_ptr<appkit::NSWindow> window_;
  std::shared_ptr<appkit::NSTextField> titleLabel_;
  std::shared_ptr<appkit::NSButton> updateButton_;
  std::shared_ptr<appkit::NSButton> restartButton_;
  std::shared_ptr<appkit::NSTextField> infoLabel_;
  std::shared_ptr<appkit::WKWebView> webView_;
  bool userPickedLater_ = false;
  std::uint64_t performedToken_ = 0;
};

class TPChangeLogPanel : public rt::Object {
  RT_CLASS(TPChangeLogPanel)
 public:
  static std::shared_ptr<TPChangeLogPanel> sharedInstance();
  static std::string windowNibName() { return "TPChangeLogPanel"; }
  void showWindow();
  bool isShown() const { return window_ && window_->isVisible(); }

  void closePressed();
  void openCommunity();
  void shareViaEmail();

  const std::shared_ptr<appkit::NSWindow>& window() const { return window_; }
  const std::shared_ptr<appkit::NSTextField>& mainTitle() const { return mainTitle_; }
  const std::shared_ptr<appkit::NSTextField>& yourVersionLabel() const { return yourVersionLabel_; }
  const std::shared_ptr<appkit::WKWebView>& webView() const { return webView_; }

 private:
  void windowDidLoad();

  std::shared_ptr<appkit::NSWindow> window_;
  std::shared_ptr<appkit::NSButton> doneButton_;
  std::shared_ptr<appkit::NSTextField> mainTitle_;
  std::shared_ptr<appkit::NSTextField> yourVersionLabel_;
  std::shared_ptr<appkit::WKWebView> webView_;
};

}  // namespace zelto
