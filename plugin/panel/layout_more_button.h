#pragma once
// The layout tab's "More" button. It owns the screen-size, orientation and
// arrange tools (placed in no view) and offers their commands in a pop-up
// menu built anew at every opening, so the "Screen Size" submenu shows the
// presets and platform as they are then.
#include <memory>

#include "platform/appkit/control.h"

namespace appkit {
class NSMenu;
class NSWindow;
}  // namespace appkit

namespace zelto {

class TPArrangeArtboardsButton;
class TPOrientationButton;
class TPScreenSizeButton;

class TPAutoLayoutMoreButton : public appkit::NSButton {
  RT_CLASS(TPAutoLayoutMoreButton)
 public:
  using NSButton::NSButton;
  void awakeFromNib() override;

  const std::shared_ptr<TPOrientationButton>& rotateButton() const { return rotateButton_; }
  const std::shared_ptr<TPScreenSizeButton>& screenSizeButton() const { return screenSizeButton_; }
  const std::shared_ptr<TPArrangeArtboardsButton>& arrangeButton() const { return arrangeButton_; }
  // The document window of the panel: its tools answer shortcuts only there.
  void setDisplayingWindow(const std::shared_ptr<appkit::NSWindow>& window);

  std::shared_ptr<appkit::NSMenu> autoLayoutMoreMenu();
  void showMenu();
  void rotatePressed();
  void arrangePressed();

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  std::shared_ptr<TPOrientationButton> rotateButton_;
  std::shared_ptr<TPScreenSizeButton> screenSizeButton_;
  std::shared_ptr<TPArrangeArtboardsButton> arrangeButton_;
};

}  // namespace zelto
