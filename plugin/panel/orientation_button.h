#pragma once
// Two small tools of the layout panel, made by its More menu and placed in
// no view: one turns the selected artboards between portrait and landscape
// (also on its keyboard shortcut, in the current document's window only),
// the other arranges the current page's layers in rows.
#include <memory>
#include <optional>
#include <vector>

#include "platform/appkit/control.h"
#include "platform/foundation/notification_center.h"

namespace appkit {
class NSWindow;
}
namespace sketch {
class MSLayer;
}

namespace zelto {

inline constexpr const char* kToggleOrientationShortcutKey = "com-zeltoapp-shortcut-toggle_orientation";

class TPOrientationButton : public appkit::NSButton {
  RT_CLASS(TPOrientationButton)
 public:
  using NSButton::NSButton;
  static std::shared_ptr<TPOrientationButton> make();
  void awakeFromNib() override;
  void setup();

  // The document window whose panel holds the tool.
  std::shared_ptr<appkit::NSWindow> displayingWindow() const { return displayingWindow_.lock(); }
  void setDisplayingWindow(const std::shared_ptr<appkit::NSWindow>& window) { displayingWindow_ = window; }

  void selectedArtboardsToggleOrientation();
  void toggleArtboardOrientation(const std::shared_ptr<sketch::MSLayer>& artboard);
  void notificationKeyboardShortCutPressed(const ns::Notification& notification);

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  std::weak_ptr<appkit::NSWindow> displayingWindow_;
  std::optional<ns::NotificationCenter::Token> shortcutObserver_;
};

class TPArrangeArtboardsButton : public appkit::NSButton {
  RT_CLASS(TPArrangeArtboardsButton)
 public:
  using NSButton::NSButton;
  static std::shared_ptr<TPArrangeArtboardsButton> make();
  void awakeFromNib() override;
  void setup();
  // The current page's layers in rows, 100 points apart.
  void arrangeArtboards();

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;
};

}  // namespace zelto
