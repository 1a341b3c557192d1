#include "platform/appkit/view.h"

#include <algorithm>

#include "platform/appkit/application.h"
#include "platform/foundation/notification_center.h"

namespace appkit {

RT_DEFINE_CLASS(NSView, rt::Object, "frame", "setFrame:", "isHidden", "setHidden:", "identifier", "setIdentifier:",
                "subviews", "superview", "window", "addSubview:", "removeFromSuperview")

std::shared_ptr<NSWindow> NSView::window() const {
  if (auto w = window_.lock()) return w;
  if (auto s = superview_.lock()) return s->window();
  return nullptr;
}

void NSView::addSubview(const std::shared_ptr<NSView>& view) {
  if (!view || view.get() == this) return;
  view->removeFromSuperview();
  view->superview_ = std::static_pointer_cast<NSView>(shared_from_this());
  subviews_.push_back(view);
}

void NSView::removeFromSuperview() {
  auto parent = superview_.lock();
  superview_.reset();
  if (!parent) return;
  // Keep this view alive while it leaves its parent's list.
  auto self = shared_from_this();
  std::erase_if(parent->subviews_, [&](const std::shared_ptr<NSView>& v) { return v.get() == this; });
}

std::shared_ptr<NSView> NSView::viewWithIdentifier(const std::string& identifier) {
  if (identifier_ == identifier) return std::static_pointer_cast<NSView>(shared_from_this());
  for (const auto& v : subviews_)
    if (auto found = v->viewWithIdentifier(identifier)) return found;
  return nullptr;
}

RT_DEFINE_CLASS(NSWindow, rt::Object, "title", "setTitle:", "frame", "setFrame:", "contentView", "setContentView:",
                "makeKeyAndOrderFront:", "orderFront:", "isKeyWindow", "isVisible", "close", "delegate", "setDelegate:")

NSWindow::NSWindow(gfx::Rect frame, std::string title) : title_(std::move(title)), frame_(frame) {}

std::shared_ptr<NSWindow> NSWindow::make(gfx::Rect frame, std::string title) {
  auto w = std::make_shared<NSWindow>(frame, std::move(title));
  w->setContentView(std::make_shared<NSView>(gfx::Rect{0, 0, frame.width, frame.height}));
  return w;
}

void NSWindow::setContentView(std::shared_ptr<NSView> view) {
  if (contentView_) contentView_->window_.reset();
  contentView_ = std::move(view);
  if (contentView_) {
    contentView_->removeFromSuperview();
    contentView_->window_ = std::static_pointer_cast<NSWindow>(shared_from_this());
  }
}

void NSWindow::orderFront() { NSApplication::shared().addWindow(std::static_pointer_cast<NSWindow>(shared_from_this())); }

void NSWindow::makeKeyAndOrderFront() {
  auto self = std::static_pointer_cast<NSWindow>(shared_from_this());
  auto& app = NSApplication::shared();
  app.addWindow(self);
  if (app.keyWindow() == self) return;
  app.setKeyWindow(self);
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

}  // namespace appkit
