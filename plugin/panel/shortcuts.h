#pragma once
// The plug-in's fifteen global keyboard shortcuts and the settings window
// in which the user records them.
//
// A press calls no tool: one main-queue turn later it posts
// kNotificationKeyboardShortCutPressed with the shortcut's defaults key as
// object, and the tools that know that key act. Hot keys exist only while
// the host is active: bound on every activation, broken on every
// deactivation. Nothing registers default values, so a fresh installation
// has no shortcut until the user records one or restores the defaults.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/appkit/responder.h"
#include "platform/foundation/notification_center.h"

namespace appkit {
class NSView;
class NSWindow;
class ShortcutRecorderView;
}  // namespace appkit

namespace zelto {

inline constexpr const char* kNotificationKeyboardShortCutPressed = "kNotificationKeyboardShortCutPressed";
inline constexpr const char* kSettingsPanelNibName = "TPSettingsPanel";
inline constexpr std::size_t kShortcutCount = 15;

// One shortcut: its defaults key, its default virtual key code and the
// settings window's recorder outlet that edits it.
struct TPShortcutEntry {
  const char* defaultsKey;
  unsigned short defaultKeyCode;
  const char* recorderOutlet;
};
const std::array<TPShortcutEntry, kShortcutCount>& shortcutTable();

struct TPSettingsPanelOutlets {
  std::shared_ptr<appkit::NSWindow> window;
  // In the order of the shortcut table.
  std::array<std::shared_ptr<appkit::ShortcutRecorderView>, kShortcutCount> recorders;
  std::shared_ptr<appkit::NSView> shortcutsContainer, firstBorder, secondBorder, thirdBorder;
};

class TPSettingsPanel : public appkit::NSResponder {
  RT_CLASS(TPSettingsPanel)
 public:
  static std::vector<std::string> shortcuts();
  static std::vector<unsigned short> keyCodes();
  // The class-load step: follows the host becoming and resigning active.
  static void load();
  static void applicationDidBecomeActive();
  static void applicationDidResignActive();
  static std::shared_ptr<TPSettingsPanel> sharedInstance();

  static std::string windowNibName() { return kSettingsPanelNibName; }
  static bool canBecomeKeyWindow() { return true; }
  // Loads the window from its nib the first time.
  std::shared_ptr<appkit::NSWindow> window();
  void showWindow(const rt::ObjectPtr& sender);
  void windowDidLoad();
  void awakeFromNib() override;
  void closePressed(const rt::ObjectPtr& sender);
  void restoreDefaults(const rt::ObjectPtr& sender);

  const TPSettingsPanelOutlets& outlets() const { return outlets_; }
  TPSettingsPanelOutlets& mutableOutlets() { return outlets_; }

  TPSettingsPanel() = default;

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  TPSettingsPanelOutlets outlets_;
};

// Registers the settings window's nib unless one of that name is there.
void registerSettingsPanelNibIfNeeded();

}  // namespace zelto
