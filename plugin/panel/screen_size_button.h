#pragma once
// The screen-size tool of a window's layout panel: it keeps the platform
// chosen for the current page, resizes the selected artboards to that
// platform's presets (at the artboards' own scale and orientation), steps
// through presets and platforms on the keyboard shortcuts, and starts the
// overview document and the presets editor from its menu.
//
// Every panel has one; all of them hear every shortcut, and only the one
// whose `displayingWindow` is the current document's window acts.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/control.h"
#include "platform/foundation/notification_center.h"
#include "platform/runtime/value.h"
#include "plugin/layout/screen_match.h"

namespace appkit {
class NSMenu;
class NSWindow;
}  // namespace appkit

namespace zelto {

class TPPresetsEditor;
class TPProgressHUD;

inline constexpr const char* kSelectedPlatformKey = "com.zeltoapp.autolayout.selected_platform";
inline constexpr const char* kSelectedPresetsKey = "com.zeltoapp.autolayout.selected_presets";

class TPScreenSizeButton : public appkit::NSButton {
  RT_CLASS(TPScreenSizeButton)
 public:
  using NSButton::NSButton;
  // A tool already set up, as `new` gives it.
  static std::shared_ptr<TPScreenSizeButton> make();
  void awakeFromNib() override;
  void setup();

  std::shared_ptr<appkit::NSWindow> displayingWindow() const { return displayingWindow_.lock(); }
  void setDisplayingWindow(const std::shared_ptr<appkit::NSWindow>& window) { displayingWindow_ = window; }
  const rt::Value& platformsPresets() const { return platformsPresets_; }
  const std::optional<std::string>& selectedPlatform() const { return selectedPlatform_; }
  const rt::Value& lastSelectedPreset() const { return lastSelectedPreset_; }
  const std::shared_ptr<TPPresetsEditor>& presetsEditor() const { return presetsEditor_; }
  const std::shared_ptr<TPProgressHUD>& hud() const { return hud_; }

  // ---- the platform ----
  void loadSelectedPlatformIfExist();
  void loadSelectedPlatform();
  void selectPlatform(const std::string& platform);
  void userSelectedPlatform(const rt::ObjectPtr& menuItem);
  std::string selectedPlatformForLogging();

  // ---- the menu ----
  std::shared_ptr<appkit::NSMenu> screenSizeMenu();
  void showMenu();

  // ---- presets ----
  void selectPreset(const rt::Value& preset, bool showPopup = false);
  void userSelectedPreset(const rt::ObjectPtr& menuItem);
  void showNextPreset();
  void showPreviousPreset();
  void showNextPlatform();
  void showPreviousPlatform();
  void notificationKeyboardShortCutPressed(const ns::Notification& notification);
  void newPresetsSavedNotification(const ns::Notification& notification);

  // ---- matching artboards (loads the page's platform first) ----
  TPScreenMatch resSizeFromArtboardSize(gfx::Size size);
  // Loads the platform, then calls `block` with each preset's title and
  // size, in order, until it sets its stop flag.
  using PresetVisitor = std::function<void(const std::string& title, bool& stop, float width, float height)>;
  void enumeratePresetsForPlatform(const PresetVisitor& block);
  // The presets of the platform as last loaded.
  rt::Value::Array selectedPresets() const;

  void presentPresetsEditor(const rt::ObjectPtr& sender);
  void createAllSizesDoc(const rt::ObjectPtr& sender);
  void showPopupWithText(const std::string& text);

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  bool windowIsCurrent() const;
  void stepPreset(bool forward);
  void stepPlatform(bool forward);

  std::weak_ptr<appkit::NSWindow> displayingWindow_;
  rt::Value platformsPresets_;
  std::optional<std::string> selectedPlatform_;
  rt::Value lastSelectedPreset_;
  std::shared_ptr<TPPresetsEditor> presetsEditor_;
  std::shared_ptr<TPProgressHUD> hud_;
  std::vector<ns::NotificationCenter::Token> observers_;
};

}  // namespace zelto
