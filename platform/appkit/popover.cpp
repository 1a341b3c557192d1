/*
 * Shows a popover's content controller in a window of its own, placed beside a rectangle of a
 * view, and closes it again. showRelativeToRect makes that window when none exists and, on
 * becoming shown, keeps a strong reference in a process-wide list. close undoes both and tells the
 * content controller and the delegate. closeTransientPopovers walks that list to dismiss popovers
 * whose behavior is not application-defined.
 */
#include "platform/appkit/popover.h"

#include <algorithm>

#include "platform/appkit/appearance.h"

namespace appkit {

RT_DEFINE_CLASS(NSPopover, NSResponder, "contentViewController", "setContentViewController:", "contentSize",
                "setContentSize:", "behavior", "setBehavior:", "animates", "setAnimates:", "appearance",
                "setAppearance:", "delegate", "setDelegate:", "showRelativeToRect:ofView:preferredEdge:", "close",
                "performClose:", "isShown", "positioningRect")

namespace {
// Shown popovers stay alive while shown, as the system keeps them.
std::vector<std::shared_ptr<NSPopover>>& shownList() {
  static auto* list = new std::vector<std::shared_ptr<NSPopover>>;
  return *list;
}
}  // namespace

gfx::Size NSPopover::contentSize() const {
  // A content size set explicitly wins; else the frame size of the loaded content view; else the
  // empty stored size.
  if (!contentSize_.isEmpty() || !content_) return contentSize_;
  return content_->isViewLoaded() ? content_->view()->frame().size() : contentSize_;
}

void NSPopover::showRelativeToRect(const gfx::Rect& rect, const std::shared_ptr<NSView>& ofView,
                                   NSRectEdge preferredEdge) {
  // Without a content controller nothing is recorded or shown.
  if (!content_) return;
  // Taken first so the new window can hand unhandled events on to this popover and so the shown
  // list can own it.
  auto self = std::static_pointer_cast<NSPopover>(shared_from_this());
  positioningRect_ = rect;
  positioningView_ = ofView;
  edge_ = preferredEdge;
  gfx::Size size = contentSize();
  if (size.isEmpty()) size = content_->view()->frame().size();
  // Where it appears on the screen: next to the rectangle, on the preferred edge.
  gfx::Rect anchor = ofView ? ofView->convertRectToView(rect, nullptr) : rect;
  // Adding the window's origin turns window coordinates into screen coordinates.
  if (auto w = ofView ? ofView->window() : nullptr) anchor = anchor.offsetBy(w->frame().x, w->frame().y);
  gfx::Point origin;
  switch (preferredEdge) {
    // E.g. an anchor spanning x 100 to 120 and y 50 to 70, with size 40 by 30: origin (60, 45), so
    // the right edge touches the anchor and the popover is centered on it vertically.
    case NSRectEdge::MinX: origin = {anchor.minX() - size.width, anchor.midY() - size.height / 2}; break;
    case NSRectEdge::MaxX: origin = {anchor.maxX(), anchor.midY() - size.height / 2}; break;
    case NSRectEdge::MinY: origin = {anchor.midX() - size.width / 2, anchor.minY() - size.height}; break;
    case NSRectEdge::MaxY: origin = {anchor.midX() - size.width / 2, anchor.maxY()}; break;
  }
  if (!window_) {
    window_ = std::make_shared<NSWindow>(gfx::Rect{origin, size});
    window_->setNextResponder(self);
    window_->setAppearance(appearance_);
    content_->viewWillAppear();
    window_->setContentViewController(content_);
  }
  window_->setFrame({origin, size});
  // A second show while shown only moves the window; list entry, appear call and delegate call
  // happen once per showing.
  if (!shown_) {
    shown_ = true;
    shownList().push_back(self);
    content_->viewDidAppear();
    if (auto d = delegate()) d->popoverDidShow(*this);
  }
}

void NSPopover::close() {
  if (!shown_) return;
  // Keeps this popover alive while it removes itself from the shown list, which may hold its last
  // reference.
  auto self = shared_from_this();
  shown_ = false;
  std::erase_if(shownList(), [&](const auto& p) { return p.get() == this; });
  if (content_) content_->viewWillDisappear();
  if (window_) window_->setContentView(nullptr);
  window_.reset();
  if (content_) {
    content_->viewDidDisappear();
    // The presentation is undone only while the content controller still points at this popover.
    if (content_->popover_.get() == this) {
      content_->popover_.reset();
      if (auto presenter = content_->presentingViewController()) presenter->dismissViewController(content_);
    }
  }
  if (auto d = delegate()) d->popoverDidClose(*this);
}

void NSPopover::performClose(const rt::ObjectPtr&) {
  if (auto d = delegate(); d && !d->popoverShouldClose(*this)) return;
  close();
}

std::vector<std::shared_ptr<NSPopover>> NSPopover::shownPopovers() { return shownList(); }
void NSPopover::forgetShownPopovers() { shownList().clear(); }

void NSPopover::closeTransientPopovers(const NSWindow& window) {
  // shownPopovers hands back a copy, so performClose can remove entries safely while looping;
  // popovers in the clicked window stay open.
  for (const auto& p : shownPopovers())
    if (p->behavior_ != NSPopoverBehavior::ApplicationDefined && p->window_.get() != &window) p->performClose(nullptr);
}

}  // namespace appkit
