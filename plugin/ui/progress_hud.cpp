/*
 * Draws and hides progress HUD views. boxRect sizes a box from the spinner (in indeterminate mode)
 * and the measured label plus margins, centres it in the bounds and shifts it by yOffset. drawRect
 * fills that box and lays out the spinner above the text. hide uses hiding_ to guard against
 * repeats, fades alpha to 0 when animated and ends in finishHiding. TPProgressHUD adds a helper
 * that shows a text toast over the current document window.
 */
#include "plugin/ui/progress_hud.h"

#include <algorithm>

#include "platform/appkit/animation.h"
#include "platform/appkit/drawing.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/context.h"
#include "platform/graphics/text.h"
#include "platform/sketch/document.h"
#include "plugin/host/host_access.h"

namespace zelto {

RT_DEFINE_CLASS(ProgressHUDView, appkit::NSView, "hide:", "hide:afterDelay:", "setLabelText:", "setMode:",
                "setMargin:", "setYOffset:", "setRemoveFromSuperViewOnHide:")
RT_DEFINE_CLASS(TPProgressHUD, ProgressHUDView, "hitTest:")

namespace {
constexpr double kSpinnerSize = 37;
constexpr double kLabelFontSize = 16;
constexpr double kCornerRadius = 10;

appkit::NSFont labelFont() { return appkit::NSFont::boldSystemFontOfSize(kLabelFontSize); }
}  // namespace

ProgressHUDView::ProgressHUDView(gfx::Rect frame) : NSView(frame) {
  setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
}

void ProgressHUDView::hide(bool animated) {
  // hiding_ keeps a second call from starting another fade while one is running; a HUD that is
  // already hidden is left as it is.
  if (hiding_ || isHidden()) return;
  hiding_ = true;
  if (!animated) {
    finishHiding();
    return;
  }
  // The completion block captures a strong reference, so the HUD stays alive until finishHiding
  // runs.
  auto self = std::static_pointer_cast<ProgressHUDView>(shared_from_this());
  appkit::NSAnimationContext::runAnimationGroup(
      [&](appkit::NSAnimationContext& context) {
        context.setDuration(kFadeDuration);
        appkit::animator(self).setAlphaValue(0);
      },
      [self] { self->finishHiding(); });
}

void ProgressHUDView::hide(bool animated, double delay) {
  // The capture is weak: if the HUD is destroyed before the delay ends, the timer does nothing.
  std::weak_ptr<ProgressHUDView> weakSelf = std::static_pointer_cast<ProgressHUDView>(shared_from_this());
  ns::RunLoop::main().after(delay, [weakSelf, animated] {
    if (auto self = weakSelf.lock()) self->hide(animated);
  });
}

void ProgressHUDView::finishHiding() {
  setHidden(true);
  // Alpha goes back to 1 after hiding, so a HUD that is shown again appears opaque.
  setAlphaValue(1);
  hiding_ = false;
  if (removeOnHide_) removeFromSuperview();
}

gfx::Rect ProgressHUDView::boxRect() const {
  gfx::Size content;
  if (mode_ == Mode::Indeterminate) content = {kSpinnerSize, kSpinnerSize};
  if (!labelText_.empty()) {
    gfx::Size text = gfx::measureText(labelText_, appkit::textAttributes(labelFont(), gfx::Color::white()));
    content.width = std::max(content.width, text.width);
    // In indeterminate mode, half a margin separates the spinner from the text. For example, with
    // margin 20 and text 100×19, the content is 100×(37+19+10) = 100×66 and the box is 140×106.
    content.height += text.height + (mode_ == Mode::Indeterminate ? margin_ / 2 : 0);
  }
  gfx::Rect b = bounds();
  double width = content.width + 2 * margin_;
  double height = content.height + 2 * margin_;
  // The view is flipped, so a positive yOffset moves the box down.
  return {b.midX() - width / 2, b.midY() - height / 2 + yOffset_, width, height};
}

void ProgressHUDView::drawRect(gfx::Context& context, const gfx::Rect&) {
  gfx::Rect box = boxRect();
  context.setFillColor({0, 0, 0, 0.8});
  context.fillRoundedRect(box, kCornerRadius);
  gfx::Rect inner = box.insetBy(margin_, margin_);
  if (mode_ == Mode::Indeterminate) {
    gfx::Rect spinner{inner.midX() - kSpinnerSize / 2, inner.y, kSpinnerSize, kSpinnerSize};
    context.setStrokeColor(gfx::Color::white());
    context.setLineWidth(3);
    context.strokeEllipse(spinner.insetBy(2, 2));
    // The text area starts half a margin below the spinner and takes the rest of the inner height.
    inner = {inner.x, spinner.maxY() + margin_ / 2, inner.width, inner.maxY() - spinner.maxY() - margin_ / 2};
  }
  if (!labelText_.empty())
    context.drawText(labelText_,
                     appkit::textAttributes(labelFont(), gfx::Color::white(), appkit::NSTextAlignment::Center), inner);
}

std::shared_ptr<appkit::NSView> TPProgressHUD::hitTest(gfx::Point) { return nullptr; }

std::shared_ptr<TPProgressHUD> TPProgressHUD::showTextOverCurrentWindow(const std::string& text,
                                                                        const std::shared_ptr<TPProgressHUD>& previous) {
  // Fading out the old toast first keeps two texts from stacking on top of each other.
  if (previous) previous->hide(true);
  auto document = TPHostAccess::currentDocument();
  auto window = document ? document->window() : nullptr;
  // Without a document window, the HUD gets an empty frame and is never added to any view.
  auto hud = showHUDAddedTo<TPProgressHUD>(window ? window->contentView() : nullptr);
  hud->setMode(Mode::Text);
  hud->setLabelText(text);
  hud->setMargin(10);
  hud->setYOffset(250);
  hud->setRemoveFromSuperViewOnHide(true);
  hud->setWantsLayer(true);
  // The delayed hide holds the HUD only weakly: if nothing else keeps it alive for those 2 s, no
  // hide runs.
  hud->hide(true, 2.0);
  return hud;
}

}  // namespace zelto
