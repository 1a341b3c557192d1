#pragma once
// Popovers: a content controller shown next to a view in a window of its
// own.
//
// Contract: `showRelativeToRect` shows the popover (its content view gets
// the content size) and records where; `close` hides it and tells the
// delegate; closing a closed popover does nothing. A transient or
// semi-transient popover closes when the user presses the mouse in any
// other window. The popover's window hands unhandled keys to the popover
// (`keyDown`), whose default ignores them.
#include <memory>
#include <vector>

#include "platform/appkit/view_controller.h"

namespace appkit {

class NSAppearance;

class NSPopoverDelegate {
 public:
  virtual ~NSPopoverDelegate() = default;
  virtual bool popoverShouldClose(class NSPopover& popover) { (void)popover; return true; }
  virtual void popoverDidShow(NSPopover& popover) { (void)popover; }
  virtual void popoverDidClose(NSPopover& popover) { (void)popover; }
};

class NSPopover : public NSResponder {
  RT_CLASS(NSPopover)
 public:
  const std::shared_ptr<NSViewController>& contentViewController() const { return content_; }
  void setContentViewController(std::shared_ptr<NSViewController> controller) { content_ = std::move(controller); }
  gfx::Size contentSize() const;
  void setContentSize(gfx::Size size) { contentSize_ = size; }
  NSPopoverBehavior behavior() const { return behavior_; }
  void setBehavior(NSPopoverBehavior behavior) { behavior_ = behavior; }
  bool animates() const { return animates_; }
  void setAnimates(bool animates) { animates_ = animates; }
  const std::shared_ptr<NSAppearance>& appearance() const { return appearance_; }
  void setAppearance(std::shared_ptr<NSAppearance> appearance) { appearance_ = std::move(appearance); }
  std::shared_ptr<NSPopoverDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NSPopoverDelegate> delegate) { delegate_ = std::move(delegate); }

  void showRelativeToRect(const gfx::Rect& rect, const std::shared_ptr<NSView>& ofView, NSRectEdge preferredEdge);
  void close();
  // As the user's dismissal: asks the delegate first.
  void performClose(const rt::ObjectPtr& sender);
  bool isShown() const { return shown_; }

  gfx::Rect positioningRect() const { return positioningRect_; }
  std::shared_ptr<NSView> positioningView() const { return positioningView_.lock(); }
  NSRectEdge preferredEdge() const { return edge_; }
  // The window the content shows in, while shown.
  const std::shared_ptr<NSWindow>& popoverWindow() const { return window_; }

  // Every popover shown now, oldest first.
  static std::vector<std::shared_ptr<NSPopover>> shownPopovers();
  // Tests: none is shown any more (closing nothing).
  static void forgetShownPopovers();
  // A click in `window`: closes the transient popovers shown in other windows.
  static void closeTransientPopovers(const NSWindow& window);

 private:
  std::shared_ptr<NSViewController> content_;
  gfx::Size contentSize_;
  NSPopoverBehavior behavior_ = NSPopoverBehavior::ApplicationDefined;
  bool animates_ = true;
  std::shared_ptr<NSAppearance> appearance_;
  std::weak_ptr<NSPopoverDelegate> delegate_;
  bool shown_ = false;
  gfx::Rect positioningRect_;
  std::weak_ptr<NSView> positioningView_;
  NSRectEdge edge_ = NSRectEdge::MaxY;
  std::shared_ptr<NSWindow> window_;
};

}  // namespace appkit
