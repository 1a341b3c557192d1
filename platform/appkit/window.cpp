/*
 * Implements the headless window: it owns the content view tree and the frame, holds the first
 * responder weakly, and reads its key and visible state from the NSApplication window list.
 * sendEvent is the one entry point for input: it sets the current event, runs local monitors, lays
 * out the tree, then dispatches by event type. Mouse moves and drags also update tracking areas
 * and cursor rectangles. Sheets are kept as a list of attached windows plus a parallel list of
 * completions, matched by window.
 */
#include "platform/appkit/window.h"

#include <algorithm>

#include "platform/appkit/appearance.h"
#include "platform/appkit/application.h"
#include "platform/appkit/color.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/event.h"
#include "platform/appkit/event_monitor.h"
#include "platform/appkit/gesture_recognizer.h"
#include "platform/appkit/key_value_observing.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/popover.h"
#include "platform/appkit/text_view.h"
#include "platform/appkit/view_controller.h"
#include "platform/foundation/notification_center.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/context.h"

namespace appkit {

RT_DEFINE_CLASS(NSWindow, NSResponder, "title", "setTitle:", "frame", "setFrame:", "contentView", "setContentView:",
                "contentViewController", "setContentViewController:", "makeKeyAndOrderFront:", "orderFront:",
                "isKeyWindow", "isVisible", "close", "delegate", "setDelegate:", "firstResponder",
                "makeFirstResponder:", "fieldEditor:forObject:", "sendEvent:", "beginSheet:completionHandler:",
                "endSheet:returnCode:", "attachedSheet", "sheetParent", "appearance", "setAppearance:",
                "effectiveAppearance", "backingScaleFactor", "invalidateCursorRectsForView:", "endEditingFor:")

NSWindow::NSWindow(gfx::Rect frame, std::string title) : title_(std::move(title)), frame_(frame) {}

std::shared_ptr<NSWindow> NSWindow::make(gfx::Rect frame, std::string title) {
  auto w = std::make_shared<NSWindow>(frame, std::move(title));
  // The content view starts at the origin with the frame's size, since it lives in window
  // coordinates; a frame of {100, 50, 640, 480} gives a content view of {0, 0, 640, 480}.
  w->setContentView(std::make_shared<NSView>(gfx::Rect{0, 0, frame.width, frame.height}));
  return w;
}

void NSWindow::setFrame(const gfx::Rect& frame) {
  // The content view is resized on every call, but key-value observers of "frame" hear only a real
  // change.
  const bool changed = frame != frame_;
  frame_ = frame;
  if (contentView_) contentView_->setFrame({0, 0, frame.width, frame.height});
  if (changed) didChangeValueForKey(*this, "frame");
}

void NSWindow::setContentView(std::shared_ptr<NSView> view) {
  // The old view first gives up first responder if it or a subview holds it, while it still
  // reports this window; only then does it lose its window and get told so.
  if (contentView_) {
    viewWillLeaveTree(*contentView_);
    contentView_->window_.reset();
    contentView_->notifyMovedToWindow();
  }
  contentView_ = std::move(view);
  if (contentView_) {
    contentView_->removeFromSuperview();
    contentView_->window_ = std::static_pointer_cast<NSWindow>(shared_from_this());
    contentView_->setFrame({0, 0, frame_.width, frame_.height});
    contentView_->notifyMovedToWindow();
  }
  cursorRectsValid_ = false;
}

void NSWindow::setContentViewController(std::shared_ptr<NSViewController> controller) {
  contentViewController_ = std::move(controller);
  if (contentViewController_) {
    auto view = contentViewController_->view();
    // The window takes the view's size, keeping its origin, before setContentView sizes the view
    // to the window, so the view keeps its own size; a null view leaves the frame alone and clears
    // the content view.
    if (view) frame_.setSize(view->frame().size());
    setContentView(view);
  }
}

void NSWindow::orderFront() { NSApplication::shared().addWindow(std::static_pointer_cast<NSWindow>(shared_from_this())); }

void NSWindow::makeKeyAndOrderFront() {
  auto self = std::static_pointer_cast<NSWindow>(shared_from_this());
  auto& app = NSApplication::shared();
  app.addWindow(self);
  auto previous = app.keyWindow();
  if (previous == self) return;
  becomeKeyAfter(previous);
}

void NSWindow::becomeKeyAfter(const std::shared_ptr<NSWindow>& previous) {
  auto self = std::static_pointer_cast<NSWindow>(shared_from_this());
  NSApplication::shared().setKeyWindow(self);
  if (previous) ns::NotificationCenter::defaultCenter().post(NSWindowDidResignKeyNotification, previous);
  ns::NotificationCenter::defaultCenter().post(NSWindowDidBecomeKeyNotification, self);
  if (auto d = delegate()) d->windowDidBecomeKey(*this);
}

bool NSWindow::isKeyWindow() const { return NSApplication::shared().keyWindow().get() == this; }

bool NSWindow::isVisible() const {
  const auto& ws = NSApplication::shared().windows();
  return std::any_of(ws.begin(), ws.end(), [&](const auto& w) { return w.get() == this; });
}

void NSWindow::close() {
  auto self = std::static_pointer_cast<NSWindow>(shared_from_this());  // alive through the close
  ns::NotificationCenter::defaultCenter().post(NSWindowWillCloseNotification, self);
  if (auto d = delegate()) d->windowWillClose(*this);
  NSApplication::shared().removeWindow(*this);
}

void NSWindow::setAppearance(std::shared_ptr<NSAppearance> appearance) {
  appearance_ = std::move(appearance);
  if (contentView_ && !contentView_->appearance()) contentView_->setAppearance(nullptr);  // tells the tree
}

// A sheet with no appearance of its own inherits its parent's, recursively, before falling back to
// the application's.
std::shared_ptr<NSAppearance> NSWindow::effectiveAppearance() const {
  if (appearance_) return appearance_;
  if (auto parent = sheetParent()) return parent->effectiveAppearance();
  return NSApplication::shared().effectiveAppearance();
}

std::shared_ptr<NSResponder> NSWindow::firstResponder() const {
  if (auto r = firstResponder_.lock()) return r;
  return std::const_pointer_cast<NSResponder>(std::static_pointer_cast<const NSResponder>(shared_from_this()));
}

bool NSWindow::makeFirstResponder(const std::shared_ptr<NSResponder>& responder) {
  auto current = firstResponder_.lock();
  // Asking for the window is stored as an empty first responder, which firstResponder reads back
  // as the window itself.
  auto target = responder.get() == this ? nullptr : responder;
  if (current == target) return true;
  // A resign or become callback that tries to change the first responder again is refused rather
  // than nested.
  if (changingFirstResponder_) return false;
  changingFirstResponder_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{changingFirstResponder_};
  // A current responder that refuses to resign keeps the role, and the call answers false.
  if (current && !current->resignFirstResponder()) return false;
  firstResponder_.reset();
  if (!target) return true;
  firstResponder_ = target;
  // The old responder has already resigned by this point, so a target that refuses leaves the
  // window itself as first responder.
  if (!target->becomeFirstResponder()) {
    firstResponder_.reset();
    return false;
  }
  return true;
}

void NSWindow::viewWillLeaveTree(const NSView& view) {
  // Only a view first responder inside the leaving subtree matters; a responder that is not a view
  // gives null here and is kept.
  auto* held = dynamic_cast<NSView*>(firstResponder_.lock().get());
  if (!held || !held->isDescendantOf(view)) return;
  // When called in the middle of a change, such as while the held view resigns, it just drops the
  // reference. Otherwise it asks for a normal resign, and forgets the view even if it refuses,
  // since the view is leaving the tree.
  if (changingFirstResponder_)
    firstResponder_.reset();  // already resigning: just forget it
  else if (!makeFirstResponder(nullptr))
    firstResponder_.reset();
}

std::shared_ptr<NSTextView> NSWindow::fieldEditor(bool create) {
  if (!fieldEditor_ && create) {
    fieldEditor_ = std::make_shared<NSTextView>();
    fieldEditor_->setFieldEditor(true);
  }
  return fieldEditor_;
}

bool NSWindow::endEditingFor() {
  auto current = firstResponder_.lock();
  // Only editing through the field editor is ended; any other first responder, or none, counts as
  // success.
  if (!current || current != fieldEditor_) return true;
  return makeFirstResponder(nullptr);
}

namespace {
bool isMouseEvent(NSEventType type) {
  switch (type) {
    case NSEventType::LeftMouseDown:
    case NSEventType::LeftMouseUp:
    case NSEventType::LeftMouseDragged:
    case NSEventType::RightMouseDown:
    case NSEventType::RightMouseUp:
    case NSEventType::MouseMoved:
      return true;
    default:
      return false;
  }
}

// Preorder walk in which a hidden view skips its whole subtree. Subviews are iterated from a copy,
// so the block may add or remove views without disturbing the loop.
void eachView(NSView& view, const std::function<void(NSView&)>& block) {
  if (view.isHidden()) return;
  block(view);
  for (const auto& v : std::vector(view.subviews())) eachView(*v, block);
}

bool keyEquivalentInTree(NSView& view, NSEvent& event) {
  if (view.isHidden()) return false;
  // The view is asked before its subviews, and the first view that handles the event ends the
  // search.
  if (view.performKeyEquivalent(event)) return true;
  for (const auto& v : std::vector(view.subviews()))
    if (keyEquivalentInTree(*v, event)) return true;
  return false;
}
}  // namespace

bool NSWindow::performKeyEquivalent(NSEvent& event) {
  if (contentView_ && keyEquivalentInTree(*contentView_, event)) return true;
  if (auto menu = NSApplication::shared().mainMenu()) return menu->performKeyEquivalent(event);
  return false;
}

void NSWindow::sendEvent(NSEvent& event) {
  auto self = std::static_pointer_cast<NSWindow>(shared_from_this());
  if (!event.window()) event.setWindow(self);
  // Null when the event is not owned by a shared_ptr; the current event is then null during
  // dispatch, and local monitors are skipped.
  auto shared = std::static_pointer_cast<NSEvent>(event.weak_from_this().lock());
  // The event is the application's current one, for the monitors too, until dispatch ends.
  struct CurrentEvent {
    // The default member initializer runs before the constructor body, so the outer current event
    // is saved before it is replaced. It is restored on every return, nested dispatches included.
    std::shared_ptr<NSEvent> previous = NSApplication::shared().currentEvent();
    explicit CurrentEvent(std::shared_ptr<NSEvent> event) { NSApplication::shared().setCurrentEvent(std::move(event)); }
    ~CurrentEvent() { NSApplication::shared().setCurrentEvent(previous); }
  } current{shared};
  if (isMouseEvent(event.type()))
    NSEvent::setMouseLocation(event.locationInWindow() + frame_.origin());
  if (shared && !NSEventMonitor::runLocalMonitors(shared)) return;  // a monitor swallowed it
  if (contentView_) contentView_->layoutSubtreeIfNeeded();
  gfx::Point location = event.locationInWindow();
  auto hit = [&]() -> std::shared_ptr<NSView> { return contentView_ ? contentView_->hitTest(location) : nullptr; };
  switch (event.type()) {
    case NSEventType::LeftMouseDown: {
      NSPopover::closeTransientPopovers(*this);
      // Bit 1 marks the left button: a mask of 2 becomes 3 here, and goes back to 2 on the
      // mouse-up.
      NSEvent::setPressedMouseButtons(NSEvent::pressedMouseButtons() | 1);
      auto view = hit();
      // Recorded even when nothing was hit, so the drag and mouse-up that follow reach no other
      // view.
      mouseDownView_ = view;
      if (!view) break;
      if (view->acceptsFirstResponder()) makeFirstResponder(view);
      view->mouseDown(event);
      break;
    }
    case NSEventType::LeftMouseDragged:
      updateTracking(event);
      // Drags go to the view that took the mouse-down, not to the view now under the pointer.
      if (auto view = mouseDownView_.lock()) view->mouseDragged(event);
      break;
    case NSEventType::LeftMouseUp:
      NSEvent::setPressedMouseButtons(NSEvent::pressedMouseButtons() & ~std::uint64_t{1});
      if (auto view = mouseDownView_.lock()) {
        view->mouseUp(event);
        recognizeClick(view, event);
      }
      mouseDownView_.reset();
      break;
    case NSEventType::RightMouseDown:
      NSPopover::closeTransientPopovers(*this);
      if (auto view = hit()) view->rightMouseDown(event);
      break;
    case NSEventType::RightMouseUp:
      if (auto view = hit()) view->rightMouseUp(event);
      break;
    case NSEventType::MouseMoved:
      updateTracking(event);
      updateCursor(location);
      break;
    case NSEventType::KeyDown:
      // Key presses no key equivalent claimed go to the first responder, which at worst is the
      // window itself.
      if (!performKeyEquivalent(event)) firstResponder()->keyDown(event);
      break;
    case NSEventType::KeyUp:
      firstResponder()->keyUp(event);
      break;
    case NSEventType::FlagsChanged:
      firstResponder()->flagsChanged(event);
      break;
    case NSEventType::ScrollWheel:
      if (auto view = hit()) view->scrollWheel(event);
      break;
    case NSEventType::Magnify:
      if (auto view = hit()) view->magnifyWithEvent(event);
      break;
    case NSEventType::Rotate:
      if (auto view = hit()) view->rotateWithEvent(event);
      break;
    case NSEventType::Swipe:
      if (auto view = hit()) view->swipeWithEvent(event);
      break;
    case NSEventType::BeginGesture:
      if (auto view = hit()) view->beginGestureWithEvent(event);
      break;
    case NSEventType::EndGesture:
      if (auto view = hit()) view->endGestureWithEvent(event);
      break;
    case NSEventType::Gesture:
    case NSEventType::MouseEntered:
    case NSEventType::MouseExited:
      break;
  }
}

void NSWindow::updateTracking(NSEvent& event) {
  if (!contentView_) return;
  eachView(*contentView_, [&](NSView& view) { trackView(view, event); });
}

void NSWindow::trackView(NSView& view, NSEvent& event) {
  bool dragging = event.type() == NSEventType::LeftMouseDragged;
  for (const auto& area : std::vector(view.trackingAreas())) {
    auto options = area->options();
    // An area is active when any one of its activation options holds right now; an area with none
    // of them is skipped.
    bool active = (options & NSTrackingActiveAlways) || ((options & NSTrackingActiveInKeyWindow) && isKeyWindow()) ||
                  ((options & NSTrackingActiveInActiveApp) && NSApplication::shared().isActive()) ||
                  ((options & NSTrackingActiveWhenFirstResponder) && firstResponder().get() == &view);
    // During a drag, only areas that opt in to drags are tracked.
    if (!active || (dragging && !(options & NSTrackingEnabledDuringMouseDrag))) continue;
    gfx::Rect rect = (options & NSTrackingInVisibleRect) ? view.visibleRect() : area->rect();
    bool inside = rect.contains(event.locationInView(&view));
    auto owner = area->owner();
    // Entered and exited fire only when the stored inside state changes, and that state is updated
    // even when no owner hears it.
    if (inside != area->mouseInside()) {
      area->setMouseInside(inside);
      if (owner && (options & NSTrackingMouseEnteredAndExited)) {
        auto e = NSEvent::mouseEvent(inside ? NSEventType::MouseEntered : NSEventType::MouseExited,
                                     event.locationInWindow(), event.modifierFlags(), 0, event.window());
        e->setTrackingArea(area);
        inside ? owner->mouseEntered(*e) : owner->mouseExited(*e);
      }
    }
    if (inside && owner && (options & NSTrackingMouseMoved) && !dragging) owner->mouseMoved(event);
  }
}

void NSWindow::invalidateCursorRectsForView(NSView&) { cursorRectsValid_ = false; }

void NSWindow::resetCursorRects() {
  if (contentView_)
    eachView(*contentView_, [](NSView& view) {
      view.discardCursorRects();
      view.resetCursorRects();
    });
  cursorRectsValid_ = true;
}

void NSWindow::updateCursor(gfx::Point location) {
  if (!cursorRectsEnabled_) return;
  if (!cursorRectsValid_) resetCursorRects();
  // Searches from the deepest view under the pointer up through its superviews; the innermost view
  // with a matching rectangle wins.
  for (auto view = contentView_ ? contentView_->hitTest(location) : nullptr; view; view = view->superview()) {
    gfx::Point local = view->convertPoint(location, nullptr);
    const auto& rects = view->cursorRects();
    // Within one view the rectangle added last wins, so the search runs backwards.
    for (auto it = rects.rbegin(); it != rects.rend(); ++it)
      if (it->rect.contains(local)) {
        it->cursor->set();
        return;
      }
  }
  NSCursor::arrowCursor()->set();
}

void NSWindow::beginSheet(const std::shared_ptr<NSWindow>& sheet, std::function<void(NSModalResponse)> completion) {
  if (!sheet) return;
  sheet->sheetParent_ = std::static_pointer_cast<NSWindow>(shared_from_this());
  sheets_.push_back(sheet);
  sheetCompletions_.push_back({sheet, std::move(completion)});
  // The sheet takes the key state (its parent stays the main window).
  if (isKeyWindow()) sheet->becomeKeyAfter(std::static_pointer_cast<NSWindow>(shared_from_this()));
  // A window shows its content controller's view: the controller hears it
  // appear, unless a presenting controller tells it itself.
  if (auto content = sheet->contentViewController(); content && !content->presentingViewController()) {
    content->viewWillAppear();
    content->viewDidAppear();
  }
}

void NSWindow::endSheet(const std::shared_ptr<NSWindow>& sheet, NSModalResponse code) {
  // A window that is not an attached sheet is ignored, and no completion runs for it.
  auto it = std::find(sheets_.begin(), sheets_.end(), sheet);
  if (it == sheets_.end()) return;
  sheets_.erase(it);
  std::function<void(NSModalResponse)> completion;
  // The completion is moved out and its entry erased before it is called, so the callback can
  // begin or end sheets without disturbing this list.
  for (auto c = sheetCompletions_.begin(); c != sheetCompletions_.end(); ++c)
    if (c->window == sheet) {
      completion = std::move(c->completion);
      sheetCompletions_.erase(c);
      break;
    }
  sheet->sheetParent_.reset();
  // Key returns to the parent only when the sheet still holds it; the sheet then posts its resign.
  if (sheet->isKeyWindow()) becomeKeyAfter(sheet);
  if (completion) completion(code);
}

std::shared_ptr<NSWindow> NSWindow::attachedSheet() const { return sheets_.empty() ? nullptr : sheets_.back(); }

gfx::Bitmap NSWindow::snapshot(int scale) {
  gfx::Bitmap bitmap = gfx::Bitmap::withPointSize(frame_.size(), scale);
  if (contentView_) contentView_->layoutSubtreeIfNeeded();
  // An explicit background colour wins; otherwise the fill is a fixed dark or light grey, chosen
  // by the effective appearance.
  gfx::Color background = backgroundColor_ ? backgroundColor_->CGColor()
                          : effectiveAppearance()->isDark() ? gfx::Color{50 / 255.0, 50 / 255.0, 50 / 255.0, 1}
                                                            : gfx::Color{236 / 255.0, 236 / 255.0, 236 / 255.0, 1};
  bitmap.fill(background);
  if (!contentView_) return bitmap;
  gfx::Context context(bitmap);
  context.flip(frame_.height);  // the window's space has y up
  const gfx::Rect& f = contentView_->unrotatedFrame();
  // The content view is drawn at its unrotated origin, and a flipped content view gets a second
  // flip over its own height, so its y runs down from its top.
  context.translate(f.x, f.y);
  if (contentView_->isFlipped()) context.flip(f.height);
  contentView_->displayIn(context);
  return bitmap;
}

}  // namespace appkit
