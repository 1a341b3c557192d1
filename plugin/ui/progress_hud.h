#pragma once
// Progress HUDs: a spinner or a short text in a rounded box over a view.
//
// `ProgressHUDView` is the plain HUD (the role the host platform's HUD
// view plays): it covers its superview's bounds and draws its box centred,
// moved down by `yOffset`. `hide` fades it out (or hides it at once) and,
// with `removeFromSuperViewOnHide`, takes it out of the view tree.
// `TPProgressHUD` lets every click through to the views below it.
#include <memory>
#include <string>

#include "platform/appkit/view.h"

namespace zelto {

class ProgressHUDView : public appkit::NSView {
  RT_CLASS(ProgressHUDView)
 public:
  enum class Mode { Indeterminate, Text };
  static constexpr double kFadeDuration = 0.3;

  explicit ProgressHUDView(gfx::Rect frame = {});
  // A HUD of `HUDClass` covering `view`, shown on top of its subviews.
  template <class HUDClass = ProgressHUDView>
  static std::shared_ptr<HUDClass> showHUDAddedTo(const std::shared_ptr<appkit::NSView>& view) {
    auto hud = std::make_shared<HUDClass>(view ? view->bounds() : gfx::Rect{});
    if (view) view->addSubview(hud);
    return hud;
  }

  Mode mode() const { return mode_; }
  void setMode(Mode mode) { mode_ = mode; setNeedsDisplay(); }
  const std::string& labelText() const { return labelText_; }
  void setLabelText(std::string text) { labelText_ = std::move(text); setNeedsDisplay(); }
  // Space between the box's edge and its content.
  double margin() const { return margin_; }
  void setMargin(double margin) { margin_ = margin; setNeedsDisplay(); }
  // How far the box sits below the centre, in points.
  double yOffset() const { return yOffset_; }
  void setYOffset(double offset) { yOffset_ = offset; setNeedsDisplay(); }
  bool removeFromSuperViewOnHide() const { return removeOnHide_; }
  void setRemoveFromSuperViewOnHide(bool on) { removeOnHide_ = on; }

  void hide(bool animated);
  // Hides after `delay` seconds on the main run loop, unless hidden before.
  void hide(bool animated, double delay);

  // Where the box is drawn, in the bounds.
  gfx::Rect boxRect() const;
  bool isFlipped() const override { return true; }
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;

 private:
  void finishHiding();
  Mode mode_ = Mode::Indeterminate;
  std::string labelText_;
  double margin_ = 20;
  double yOffset_ = 0;
  bool removeOnHide_ = false;
  bool hiding_ = false;
};

class TPProgressHUD : public ProgressHUDView {
  RT_CLASS(TPProgressHUD)
 public:
  using ProgressHUDView::ProgressHUDView;
  // No view: clicks reach whatever lies below.
  std::shared_ptr<appkit::NSView> hitTest(gfx::Point point) override;

  // A short text over the current document window's content, hiding
  // `previous` first; it fades out after 2 s and leaves the view tree.
  static std::shared_ptr<TPProgressHUD> showTextOverCurrentWindow(const std::string& text,
                                                                  const std::shared_ptr<TPProgressHUD>& previous);
};

}  // namespace zelto
