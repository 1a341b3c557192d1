#include "plugin/ui/create_link_button.h"

#include "platform/appkit/attributed_string.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/layer.h"

namespace zelto {

RT_DEFINE_CLASS(TPCreateLinkButton, appkit::NSButton, "updateHovered", "updateNotHovered", "setHoveredColored:",
                "setNonHoveredColored:", "delegate", "setDelegate:")

std::shared_ptr<TPCreateLinkButton> TPCreateLinkButton::make(gfx::Rect frame) {
  return makeAs<TPCreateLinkButton>(frame);
}

void TPCreateLinkButton::setUp() {
  setWantsLayer(true);
  layer()->cornerRadius = 5;
  layer()->masksToBounds = true;
  addTrackingArea(std::make_shared<appkit::NSTrackingArea>(
      bounds(), appkit::NSTrackingMouseEnteredAndExited | appkit::NSTrackingActiveAlways,
      std::static_pointer_cast<appkit::NSResponder>(shared_from_this())));
  setTitleColor(gfx::Color::white());
}

void TPCreateLinkButton::setTitleColor(gfx::Color color) {
  appkit::TextAttributes attributes;
  attributes.foregroundColor = color;
  appkit::NSButton::setAttributedTitle(std::make_shared<appkit::NSAttributedString>(title(), attributes));
}

void TPCreateLinkButton::setTitle(std::string title) {
  appkit::NSButton::setTitle(std::move(title));
  setTitleColor(gfx::Color::white());
}

void TPCreateLinkButton::updateHovered() {
  setWantsLayer(true);
  layer()->backgroundColor = hovered_;
}

void TPCreateLinkButton::updateNotHovered() {
  setWantsLayer(true);
  layer()->backgroundColor = nonHovered_;
}

void TPCreateLinkButton::mouseEntered(appkit::NSEvent&) {
  updateHovered();
  if (auto d = delegate()) d->mouseEnteredToButton(*this);
}

void TPCreateLinkButton::mouseExited(appkit::NSEvent&) {
  updateNotHovered();
  if (auto d = delegate()) d->mouseExitedFromButton(*this);
}

}  // namespace zelto
