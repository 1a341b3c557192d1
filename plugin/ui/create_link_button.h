#pragma once
// A rounded button with a white title that shows a hovered look while the
// mouse is over the area it covered when it was set up, and tells its
// delegate after each change of look.
#include <memory>
#include <string>

#include "platform/appkit/control.h"
#include "platform/graphics/color.h"

namespace zelto {

class TPCreateLinkButton;

class TPCreateLinkButtonDelegate {
 public:
  virtual ~TPCreateLinkButtonDelegate() = default;
  virtual void mouseEnteredToButton(TPCreateLinkButton& button) = 0;
  virtual void mouseExitedFromButton(TPCreateLinkButton& button) = 0;
};

class TPCreateLinkButton : public appkit::NSButton {
  RT_CLASS(TPCreateLinkButton)
 public:
  // Call once the button has its frame (a builder does so after making it).
  static std::shared_ptr<TPCreateLinkButton> make(gfx::Rect frame);
  template <class T>
  static std::shared_ptr<T> makeAs(gfx::Rect frame) {
    auto button = std::make_shared<T>();
    button->setFrame(frame);
    button->setUp();
    return button;
  }
  // Layer-backed with radius 5, clipped; tracks enter and exit over the
  // present bounds (a later resize leaves that area as it is).
  void setUp();

  void setTitle(std::string title) override;
  virtual void updateHovered();
  virtual void updateNotHovered();
  void setHoveredColored(gfx::Color color) { hovered_ = color; }
  void setNonHoveredColored(gfx::Color color) { nonHovered_ = color; }
  std::shared_ptr<TPCreateLinkButtonDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TPCreateLinkButtonDelegate>& delegate) { delegate_ = delegate; }

  void mouseEntered(appkit::NSEvent& event) override;
  void mouseExited(appkit::NSEvent& event) override;

 protected:
  void setTitleColor(gfx::Color color);

 private:
  gfx::Color hovered_ = gfx::Color::clear();
  gfx::Color nonHovered_ = gfx::Color::clear();
  std::weak_ptr<TPCreateLinkButtonDelegate> delegate_;
};

}  // namespace zelto
