/*
 * Searches host view trees depth first and manages one translucent message overlay over the
 * current document window. showPopupWithText builds a TPPopupView, adds it to the window's content
 * view, keeps it in one process-wide slot and schedules its removal. hidePopup, also reached by a
 * click on the overlay, takes it down and clears the slot. The slot holds at most one popup, so a
 * new popup first hides the old one.
 */
#include "plugin/host/host_views.h"

#include <utility>

#include "platform/appkit/color.h"
#include "platform/appkit/control.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/text_field.h"
#include "platform/foundation/run_loop.h"
#include "platform/sketch/document.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/host_access.h"

namespace zelto {
namespace {

constexpr double kPopupFontSize = 23;

// Main thread only: the popups are UI.
std::shared_ptr<TPPopupView>& popupSlot() {
  // Allocated once and never freed, so the slot is never destroyed during static teardown while a
  // popup may still be held in it.
  static auto* popup = new std::shared_ptr<TPPopupView>;
  return *popup;
}

}  // namespace

RT_DEFINE_CLASS(TPPopupView, appkit::NSView, "text")

std::shared_ptr<appkit::NSView> findViewOfClass(const rt::Class* cls, const std::shared_ptr<appkit::NSView>& root) {
  if (!cls || !root) return nullptr;
  if (root->isKindOfClass(cls)) return root;
  for (const auto& subview : root->subviews())
    if (auto found = findViewOfClass(cls, subview)) return found;
  return nullptr;
}

std::shared_ptr<appkit::NSButton> findButtonWithTitle(const std::string& title,
                                                      const std::shared_ptr<appkit::NSView>& root) {
  if (!root) return nullptr;
  if (auto button = std::dynamic_pointer_cast<appkit::NSButton>(root); button && button->title() == title) return button;
  for (const auto& subview : root->subviews())
    if (auto found = findButtonWithTitle(title, subview)) return found;
  return nullptr;
}

TPPopupView::TPPopupView(gfx::Rect frame, std::string text)
    : appkit::NSView(frame), text_(std::move(text)), label_(appkit::NSTextField::labelWithString(text_)) {}

std::shared_ptr<TPPopupView> TPPopupView::make(gfx::Rect frame, std::string text) {
  auto popup = std::make_shared<TPPopupView>(frame, std::move(text));
  popup->setWantsLayer(true);
  popup->layer()->backgroundColor = gfx::Color{0, 0, 0, 0.5};
  auto& label = popup->label_;
  label->setFont(appkit::NSFont::systemFontOfSize(kPopupFontSize));
  label->setTextColor(appkit::NSColor::whiteColor());
  label->setBezeled(false);
  label->setDrawsBackground(false);
  label->setEditable(false);
  label->setSelectable(false);
  label->sizeToFit();
  gfx::Rect size = label->frame();
  // Centres the label in the overlay: with an 800×600 frame and a 200×30 label, the origin is
  // (300, 285).
  label->setFrame({frame.width / 2 - size.width / 2, frame.height / 2 - size.height / 2, size.width, size.height});
  popup->addSubview(label);
  return popup;
}

// A click anywhere on the overlay dismisses it.
void TPPopupView::mouseDown(appkit::NSEvent&) { hidePopup(); }

void showPopupWithText(const std::string& text) { showPopupWithText(text, -1); }

void showPopupWithText(const std::string& text, double delay) {
  tpProtect("+[TPSketch showPopupWithText:hideAfterDelay:]", [&] {
    if (popupSlot()) hidePopup();
    auto document = TPHostAccess::currentDocument();
    auto window = document ? document->window() : nullptr;
    auto content = window ? window->contentView() : nullptr;
    // Without a content view the overlay gets an empty frame and is stored in the slot but added
    // to no view.
    auto popup = TPPopupView::make(content ? content->bounds() : gfx::Rect{}, text);
    if (content) content->addSubview(popup);
    popupSlot() = popup;
    // The timer holds only a weak reference, so it does not keep a replaced popup alive. It also
    // leaves the slot alone, so shownPopup still answers the timed-out popup until it is hidden or
    // replaced.
    std::weak_ptr<TPPopupView> scheduled = popup;
    ns::RunLoop::main().after(delay > 0 ? delay : kPopupDefaultDelay, [scheduled] {
      if (auto shown = scheduled.lock()) shown->removeFromSuperview();
    });
  });
}

void hidePopup() {
  tpProtect("+[TPSketch hidePopup]", [] {
    if (auto popup = std::exchange(popupSlot(), nullptr)) popup->removeFromSuperview();
  });
}

std::shared_ptr<TPPopupView> shownPopup() { return popupSlot(); }

namespace {

// Kept only for its side effect: the registration at static initialisation makes each test reset
// hide any popup.
[[maybe_unused]] const bool kHidePopupRegistered = registerTestReset(&hidePopup);
}  // namespace

}  // namespace zelto
