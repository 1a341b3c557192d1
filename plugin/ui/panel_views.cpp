/*
 * Implements the proxy button's dispatch and the gradient view's layer handling. The proxy button
 * targets itself in awakeFromNib and catches its own `pressed:` in performAction. It then re-sends
 * the action of the first visible, enabled button among its three weak target buttons. The
 * gradient view keeps one CAGradientLayer: update rebuilds it with the current colours, and
 * setFrame and updateInternalViewFrame refit it without animation.
 */
#include "plugin/ui/panel_views.h"

#include "plugin/foundation/logging.h"

namespace zelto {

RT_DEFINE_CLASS(TPProxyButton, appkit::NSButton, "pressed:", "targetButton", "secondaryTargetButton",
                "thirdTargetButton", "toggleTargetState", "setToggleTargetState:")
RT_DEFINE_CLASS(TPGradient, appkit::NSView, "gradientLayer", "presentedColor1", "setPresentedColor1:",
                "presentedColor2", "setPresentedColor2:", "update", "updateInternalViewFrame")
RT_DEFINE_CLASS(TPBlockMouseView, appkit::NSView)
RT_DEFINE_CLASS(TPActionsCell, appkit::NSTableCellView, "publishButton")

namespace {
constexpr const char* kPressed = "pressed:";
}

// ---- TPProxyButton ----

void TPProxyButton::awakeFromNib() {
  tpProtect("-[TPProxyButton awakeFromNib]", [&] {
    setTarget(shared_from_this());
    setAction(kPressed);
  });
}

bool TPProxyButton::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  if (action == kPressed) {
    pressed(sender);
    return true;
  }
  return NSButton::performAction(action, sender);
}

void TPProxyButton::pressed(const rt::ObjectPtr&) {
  tpProtect("-[TPProxyButton pressed:]", [&] {
    std::shared_ptr<appkit::NSButton> picked;
    // Order decides: the primary wins whenever it is usable. For example, a hidden primary and an
    // enabled secondary send the secondary's action, and the third button is not looked at.
    for (const auto& candidate : {targetButton(), secondaryTargetButton(), thirdTargetButton()})
      if (candidate && !candidate->isHidden() && candidate->isEnabled()) {
        picked = candidate;
        break;
      }
    if (!picked) return;
    if (toggleTargetState_)
      picked->setState(picked->state() == appkit::NSControlStateValueOn ? appkit::NSControlStateValueOff
                                                                        : appkit::NSControlStateValueOn);
    // Sent by the picked button itself, so its target sees it as the sender.
    picked->sendAction(picked->action(), picked->target());
  });
}

// ---- TPGradient ----

void TPGradient::awakeFromNib() { update(); }

void TPGradient::update() {
  setWantsLayer(true);
  // The layer is created once and reused, so later updates only change its colours and frame.
  if (!gradientLayer_) gradientLayer_ = std::make_shared<appkit::CAGradientLayer>();
  // An unset colour is transparent rather than a shorter gradient.
  auto components = [](const std::shared_ptr<appkit::NSColor>& color) {
    return color ? color->CGColor() : gfx::Color{0, 0, 0, 0};
  };
  gradientLayer_->colors = {components(presentedColor1_), components(presentedColor2_)};
  // Both points have y = 1, so the colours change only from left to right across the width.
  gradientLayer_->startPoint = {0, 1};
  gradientLayer_->endPoint = {1, 1};
  layer()->addSublayer(gradientLayer_);
  gradientLayer_->frame = {0, 0, layer()->frame.width, layer()->frame.height};
  gradientLayer_->contentsGravity = appkit::kCAGravityResize;
  // Removing the implicit animations keeps the new colours and frame from sliding in.
  gradientLayer_->removeAllAnimations();
}

void TPGradient::setFrame(const gfx::Rect& frame) {
  NSView::setFrame(frame);
  // Until update has made the view layer-backed there is no layer, and nothing is refitted.
  if (layer()) refit({0, 0, layer()->frame.width, layer()->frame.height});
}

void TPGradient::updateInternalViewFrame() { refit(bounds()); }

void TPGradient::refit(const gfx::Rect& frame) {
  // There is nothing to fit until update has created the gradient layer.
  if (!gradientLayer_) return;
  gradientLayer_->frame = frame;
  gradientLayer_->removeAllAnimations();
}

}  // namespace zelto
