/*
 * Creates a controller's view on first use and links that view back to it, so the view can name
 * the controller as its next responder. The controller sits in the responder chain between its
 * view and the view's superview, popover or window. Presenting another controller records it in
 * `presented_` and sets that controller's `presenting_` plus either `sheetWindow_` or `popover_`;
 * dismissal reads those same fields to undo it. `dismissController` finds its own way out through
 * them.
 */
#include "platform/appkit/view_controller.h"

#include <algorithm>

#include "platform/appkit/popover.h"

namespace appkit {

RT_DEFINE_CLASS(NSViewController, NSResponder, "view", "setView:", "loadView", "viewDidLoad", "viewWillAppear",
                "viewDidAppear", "viewWillDisappear", "viewDidDisappear", "title", "setTitle:", "representedObject",
                "setRepresentedObject:", "storyboard", "presentViewControllerAsSheet:",
                "presentViewController:asPopoverRelativeToRect:ofView:preferredEdge:behavior:",
                "dismissViewController:", "dismissController:", "presentingViewController", "presentedViewControllers")

const std::shared_ptr<NSView>& NSViewController::view() {
  // Loads only once: `loadView` may install a view through `setView`; if it does not, an empty
  // view is installed so `viewDidLoad` runs with a view in place.
  if (!view_) {
    loadView();
    if (!view_) setView(std::make_shared<NSView>());
    viewDidLoad();
  }
  return view_;
}

void NSViewController::setView(std::shared_ptr<NSView> view) {
  // The old view drops its back link so it no longer names this controller; `shared_from_this`
  // requires the controller to be owned by a shared_ptr here.
  if (view_) view_->viewController_.reset();
  view_ = std::move(view);
  if (view_) view_->viewController_ = std::static_pointer_cast<NSViewController>(shared_from_this());
}

void NSViewController::loadView() {}

std::shared_ptr<NSResponder> NSViewController::nextResponder() const {
  // An explicit next responder wins, then the superview; only a window's root view goes on to the
  // popover or window.
  if (auto explicitNext = NSResponder::nextResponder()) return explicitNext;
  if (!view_) return nullptr;
  if (auto s = view_->superview()) return s;
  if (auto w = view_->window()) {
    // The content controller of a popover's window: keys go on to the popover.
    if (popover_) return popover_;
    return w;
  }
  return nullptr;
}

void NSViewController::presentViewControllerAsSheet(const std::shared_ptr<NSViewController>& controller) {
  if (!controller) return;
  auto parent = view() ? view()->window() : nullptr;
  // Reading `controller->view()` loads the presented view first; with no parent window the sheet
  // is built but never begun.
  auto sheet = std::make_shared<NSWindow>(gfx::Rect{{0, 0}, controller->view()->frame().size()});
  controller->presenting_ = std::static_pointer_cast<NSViewController>(shared_from_this());
  controller->sheetWindow_ = sheet;
  presented_.push_back(controller);
  controller->viewWillAppear();
  sheet->setContentViewController(controller);
  if (parent) parent->beginSheet(sheet);
  controller->viewDidAppear();
}

void NSViewController::presentViewController(const std::shared_ptr<NSViewController>& controller,
                                             const gfx::Rect& positioningRect, const std::shared_ptr<NSView>& ofView,
                                             NSRectEdge preferredEdge, NSPopoverBehavior behavior) {
  if (!controller) return;
  auto popover = std::make_shared<NSPopover>();
  popover->setBehavior(behavior);
  popover->setContentViewController(controller);
  controller->presenting_ = std::static_pointer_cast<NSViewController>(shared_from_this());
  controller->popover_ = popover;
  presented_.push_back(controller);
  popover->showRelativeToRect(positioningRect, ofView, preferredEdge);
}

void NSViewController::dismissViewController(const std::shared_ptr<NSViewController>& controller) {
  if (!controller) return;
  auto it = std::find(presented_.begin(), presented_.end(), controller);
  if (it == presented_.end()) return;
  // Holds a reference so erasing the controller from `presented_` cannot free it before its
  // callbacks run.
  auto keep = controller;
  presented_.erase(it);
  controller->viewWillDisappear();
  if (auto sheet = controller->sheetWindow_) {
    controller->sheetWindow_.reset();
    if (auto parent = sheet->sheetParent()) parent->endSheet(sheet);
    sheet->setContentView(nullptr);
  }
  if (auto popover = controller->popover_) {
    controller->popover_.reset();
    popover->close();
  }
  controller->presenting_.reset();
  controller->viewDidDisappear();
}

void NSViewController::dismissController(const rt::ObjectPtr&) {
  // A presented controller asks its presenter, so `presented_` stays in step; otherwise it closes
  // its own popover.
  if (auto presenter = presenting_.lock()) {
    presenter->dismissViewController(std::static_pointer_cast<NSViewController>(shared_from_this()));
    return;
  }
  if (popover_) {
    auto popover = popover_;
    popover_.reset();
    popover->close();
    return;
  }
  // Shown as a window's sheet by whoever began it: ending that sheet is the
  // only way back.
  auto window = view_ ? view_->window() : nullptr;
  if (auto parent = window ? window->sheetParent() : nullptr) parent->endSheet(window);
}

}  // namespace appkit
