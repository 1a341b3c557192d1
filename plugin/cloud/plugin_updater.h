#pragma once
// Where the plug-in is installed, which version it is, update checks and
// the host restart.
#include <optional>
#include <string>

#include "platform/runtime/object.h"

namespace zelto {

// Posted with the plug-in's config record from the versions file as user
// info (null when it has none).
inline constexpr const char* kTPPluginUpdaterUpdateAvailable = "kTPPluginUpdaterUpdateAvailable";
inline constexpr const char* kTPPluginUpdaterPerformedUpdate = "kTPPluginUpdaterPerformedUpdate";

class TPPluginUpdater {
 public:
  // Locations, computed afresh on every call from the bundle that holds the
  // plug-in's classes.
  static std::string pluginBaseName();
  static std::string pluginName();
  static std::string pluginFolder();  // trailing "/" included
  static std::string pluginPath();
  static std::string manifestPath();

  static std::optional<std::string> pluginVersion();

  // A background check, skipped when the last one is less than 18,000 s old.
  static void checkForUpdate();
  static void checkForUpdateAndShowIfNone();
  // Downloads the newest bundle in the background and puts it in place of
  // the installed one; posts kTPPluginUpdaterPerformedUpdate on the main
  // queue once it is there. A download that fails changes nothing; an
  // archive that cannot be unpacked whole is logged and leaves the
  // installed bundle as it was, with no notification.
  static void performUpdate();
  // Relaunches the host, or refuses with an alert while a document has
  // unsaved changes.
  static void performRestart();

  static void resetForTesting();
};

class TPUpdatePanel : public rt::Object {
  RT_CLASS(TPUpdatePanel)
 public:
  static std::shared_ptr<TPUpdatePanel> sharedInstance();
  // Shows the new-version window unless the user muted it recently.
  void showIfNeeded();
  bool isShown() const { return shown_; }

 private:
  bool shown_ = false;
};

class TPChangeLogPanel : public rt::Object {
  RT_CLASS(TPChangeLogPanel)
 public:
  static std::shared_ptr<TPChangeLogPanel> sharedInstance();
  void showWindow();
  bool isShown() const { return shown_; }

 private:
  bool shown_ = false;
};

}  // namespace zelto
