#pragma once
// Small views of the panels and sheets: a button standing in for up to
// three others, a horizontal gradient, a view that swallows clicks, and
// the row view of the site versions list.
#include <memory>
#include <string_view>

#include "platform/appkit/color.h"
#include "platform/appkit/control.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/toolbar_item.h"
#include "platform/appkit/view.h"

namespace zelto {

// A large clickable area (a row, a label) acting as the first usable of up
// to three alternative buttons: a click is sent as if that button had been
// clicked, with that button as the sender.
class TPProxyButton : public appkit::NSButton {
  RT_CLASS(TPProxyButton)
 public:
  using NSButton::NSButton;

  std::shared_ptr<appkit::NSButton> targetButton() const { return targetButton_.lock(); }
  void setTargetButton(const std::shared_ptr<appkit::NSButton>& button) { targetButton_ = button; }
  std::shared_ptr<appkit::NSButton> secondaryTargetButton() const { return secondaryTargetButton_.lock(); }
  void setSecondaryTargetButton(const std::shared_ptr<appkit::NSButton>& button) { secondaryTargetButton_ = button; }
  std::shared_ptr<appkit::NSButton> thirdTargetButton() const { return thirdTargetButton_.lock(); }
  void setThirdTargetButton(const std::shared_ptr<appkit::NSButton>& button) { thirdTargetButton_ = button; }
  // Flip the picked button's state before sending its action.
  bool toggleTargetState() const { return toggleTargetState_; }
  void setToggleTargetState(bool on) { toggleTargetState_ = on; }

  // Makes the button its own target with `pressed:`.
  void awakeFromNib() override;
  // Nothing happens when every target button is missing, hidden or disabled.
  void pressed(const rt::ObjectPtr& sender);

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  std::weak_ptr<appkit::NSButton> targetButton_;
  std::weak_ptr<appkit::NSButton> secondaryTargetButton_;
  std::weak_ptr<appkit::NSButton> thirdTargetButton_;
  bool toggleTargetState_ = false;
};

// A left-to-right gradient between two colours, in a sublayer refitted
// without animation whenever the view's size changes.
class TPGradient : public appkit::NSView {
  RT_CLASS(TPGradient)
 public:
  using NSView::NSView;

  const std::shared_ptr<appkit::CAGradientLayer>& gradientLayer() const { return gradientLayer_; }
  const std::shared_ptr<appkit::NSColor>& presentedColor1() const { return presentedColor1_; }
  void setPresentedColor1(std::shared_ptr<appkit::NSColor> color) { presentedColor1_ = std::move(color); }
  const std::shared_ptr<appkit::NSColor>& presentedColor2() const { return presentedColor2_; }
  void setPresentedColor2(std::shared_ptr<appkit::NSColor> color) { presentedColor2_ = std::move(color); }

  void awakeFromNib() override;
  // Makes the view layer-backed and (re)installs the gradient with the
  // presented colours.
  void update();
  void setFrame(const gfx::Rect& frame) override;
  // Refits the gradient to the view's bounds.
  void updateInternalViewFrame();

 private:
  void refit(const gfx::Rect& frame);

  std::shared_ptr<appkit::CAGradientLayer> gradientLayer_;
  std::shared_ptr<appkit::NSColor> presentedColor1_;
  std::shared_ptr<appkit::NSColor> presentedColor2_;
};

// Clicks and drags on it never reach the views behind it or the window.
class TPBlockMouseView : public appkit::NSView {
  RT_CLASS(TPBlockMouseView)
 public:
  using NSView::NSView;
  void mouseDown(appkit::NSEvent&) override {}
  void mouseDragged(appkit::NSEvent&) override {}
  void rightMouseDown(appkit::NSEvent&) override {}
};

// A row of the site versions list, exposing its publish button.
class TPActionsCell : public appkit::NSTableCellView {
  RT_CLASS(TPActionsCell)
 public:
  using NSTableCellView::NSTableCellView;
  std::shared_ptr<appkit::NSButton> publishButton() const { return publishButton_.lock(); }
  void setPublishButton(const std::shared_ptr<appkit::NSButton>& button) { publishButton_ = button; }

 private:
  std::weak_ptr<appkit::NSButton> publishButton_;
};

}  // namespace zelto
