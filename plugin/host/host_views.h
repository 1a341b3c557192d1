#pragma once
// Reaching into the host's windows: finding a view of a class in a view
// tree, and the translucent message popup shown over the document window.
#include <memory>
#include <string>

#include "platform/appkit/view.h"

namespace rt {
class Class;
}
namespace appkit {
class NSButton;
class NSTextField;
}  // namespace appkit

namespace zelto {

// The first view that is a kind of `cls`: the root first, then its
// subviews in order, depth first. Null for a null class or root, or when
// there is none.
std::shared_ptr<appkit::NSView> findViewOfClass(const rt::Class* cls, const std::shared_ptr<appkit::NSView>& root);

// The first NSButton whose title equals `title`, same search order.
std::shared_ptr<appkit::NSButton> findButtonWithTitle(const std::string& title,
                                                      const std::shared_ptr<appkit::NSView>& root);

// The overlay of a message popup: as large as the window's content view,
// black at half alpha, the message centred in it. A click on it hides it.
class TPPopupView : public appkit::NSView {
  RT_CLASS(TPPopupView)
 public:
  static std::shared_ptr<TPPopupView> make(gfx::Rect frame, std::string text);
  TPPopupView(gfx::Rect frame, std::string text);
  const std::string& text() const { return text_; }
  const std::shared_ptr<appkit::NSTextField>& label() const { return label_; }
  void mouseDown(appkit::NSEvent& event) override;

 private:
  std::string text_;
  std::shared_ptr<appkit::NSTextField> label_;
};

// Seconds a popup stays when no positive delay is given.
inline constexpr double kPopupDefaultDelay = 10;
// Seconds a short notice (nothing selected, a setting changed) stays.
inline constexpr double kPopupShortDelay = 3;

// `showPopupWithText(text, delay)` with the default delay.
void showPopupWithText(const std::string& text);
// Replaces the popup shown, if any, with one over the current document's
// window. It goes after `delay` seconds (the default for 0 or less); that
// removal takes away only this popup, not one shown after it. Without a
// document window the popup is made but shown nowhere.
void showPopupWithText(const std::string& text, double delay);
// Removes the popup shown last, if any, and forgets it.
void hidePopup();
// The popup shown last, until it is hidden or replaced.
std::shared_ptr<TPPopupView> shownPopup();

}  // namespace zelto
