#pragma once
// The borderless button every "point at a target" overlay is made of: it
// changes its background while the mouse is over it and tells its delegate
// when the mouse enters and leaves.
//
// Contract:
// - `setup` runs once per button (later calls do nothing). It tracks the
//   mouse over the bounds the button has at that moment, whether or not the
//   window is key; a later resize does not move that area.
// - A button from a nib gets the default colours where the nib set none,
//   then `setup`, when it wakes. A button made in code (`initWithFrame`) is
//   set up at once and gets no colours: its owner or subclass gives the
//   looks.
// - Every title it is given is white.
#include <memory>
#include <string>

#include "platform/appkit/control.h"

namespace appkit {
class NSColor;
}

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
  using NSButton::NSButton;

  // A button of class T (this class or a subclass) with the frame, set up.
  template <class T = TPCreateLinkButton>
  static std::shared_ptr<T> initWithFrame(gfx::Rect frame) {
    auto button = std::make_shared<T>();
    button->setFrame(frame);
    button->setup();
    return button;
  }

  void awakeFromNib() override;
  virtual void setup();
  virtual void updateNotHovered();
  virtual void updateHovered();

  void setTitle(std::string title) override;
  void mouseEntered(appkit::NSEvent& event) override;
  void mouseExited(appkit::NSEvent& event) override;

  std::shared_ptr<TPCreateLinkButtonDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TPCreateLinkButtonDelegate>& delegate) { delegate_ = delegate; }
  // Null: none set (a nib button then gets the default when it wakes).
  const std::shared_ptr<appkit::NSColor>& hoveredColored() const { return hoveredColored_; }
  void setHoveredColored(std::shared_ptr<appkit::NSColor> color) { hoveredColored_ = std::move(color); }
  const std::shared_ptr<appkit::NSColor>& nonHoveredColored() const { return nonHoveredColored_; }
  void setNonHoveredColored(std::shared_ptr<appkit::NSColor> color) { nonHoveredColored_ = std::move(color); }
  bool didSetup() const { return didSetup_; }

 private:
  std::weak_ptr<TPCreateLinkButtonDelegate> delegate_;
  std::shared_ptr<appkit::NSColor> hoveredColored_;
  std::shared_ptr<appkit::NSColor> nonHoveredColored_;
  bool didSetup_ = false;
};

}  // namespace zelto
