/*
 * Hover colours live in two fields that awakeFromNib may fill with defaults. setup is the one
 * place that installs tracking, paints the resting background, rounds the corners and sets the
 * press highlight. After that, mouse entry and exit swap between the two colours and notify the
 * delegate.
 */
#include "plugin/ui/create_link_button.h"

#include "platform/appkit/color.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/layer.h"
#include "plugin/ui/control_utils.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPCreateLinkButton, appkit::NSButton, "setup", "updateNotHovered", "updateHovered", "delegate",
                "setDelegate:", "hoveredColored", "setHoveredColored:", "nonHoveredColored",
                "setNonHoveredColored:", "didSetup")

namespace {
constexpr double kCornerRadius = 5;
// What a pressed button shows (the cell's highlight mask).
constexpr long kHighlightMask = 1;

std::shared_ptr<appkit::NSColor> defaultNonHoveredColor() {
  return appkit::NSColor::withColor(gfx::Color::fromRGB255(142, 131, 243, 0.8));
}
std::shared_ptr<appkit::NSColor> defaultHoveredColor() {
  return appkit::NSColor::withColor(gfx::Color::fromRGB255(50, 9, 232, 1.0));
}
}  // namespace

void TPCreateLinkButton::awakeFromNib() {
  NSButton::awakeFromNib();
  // Defaults must come before setup, because setup paints nonHoveredColored_ at once.
  if (!nonHoveredColored_) nonHoveredColored_ = defaultNonHoveredColor();
  if (!hoveredColored_) hoveredColored_ = defaultHoveredColor();
  setup();
}

void TPCreateLinkButton::setup() {
  if (didSetup_) return;
  didSetup_ = true;
  addHoverTracking(*this);
  updateNotHovered();
  // An empty title is left alone here; any title given later goes through setTitle, which makes it
  // white.
  if (!title().empty()) setTitleColor(*this, appkit::NSColor::whiteColor());
  setTnCornerRadius(*this, kCornerRadius);
  setHighlightsBy(kHighlightMask);
}

void TPCreateLinkButton::setTitle(std::string title) {
  NSButton::setTitle(std::move(title));
  setTitleColor(*this, appkit::NSColor::whiteColor());
}

void TPCreateLinkButton::updateNotHovered() { setTdBackgroundColor(*this, nonHoveredColored_); }

void TPCreateLinkButton::updateHovered() { setTdBackgroundColor(*this, hoveredColored_); }

void TPCreateLinkButton::mouseEntered(appkit::NSEvent&) {
  updateHovered();
  // The delegate is held weakly: once it is gone, lock yields null and the button only recolours.
  if (auto d = delegate()) d->mouseEnteredToButton(*this);
}

void TPCreateLinkButton::mouseExited(appkit::NSEvent&) {
  updateNotHovered();
  if (auto d = delegate()) d->mouseExitedFromButton(*this);
}

}  // namespace zelto
