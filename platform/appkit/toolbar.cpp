/*
 * Keeps a toolbar's ordered item list and the two-way link between a window and the toolbar it
 * shows. The window holds its toolbar strongly and the toolbar holds its window weakly. setToolbar
 * updates both sides, so each toolbar is shown by at most one window.
 */
#include "platform/appkit/toolbar.h"

#include <algorithm>

#include "platform/appkit/toolbar_item.h"
#include "platform/appkit/window.h"

namespace appkit {

RT_DEFINE_CLASS(NSToolbar, NSResponder, "identifier", "items", "insertItemWithItemIdentifier:atIndex:",
                "removeItemAtIndex:", "sizeMode", "setSizeMode:")
RT_DEFINE_CLASS(NSWindowController, NSResponder, "window", "setWindow:")

void NSToolbar::insertItem(std::shared_ptr<NSToolbarItem> item, std::size_t index) {
  if (!item) return;
  // An index past the end appends, so addItem and any large index behave alike.
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(std::min(index, items_.size())), std::move(item));
}

void NSToolbar::removeItemAtIndex(std::size_t index) {
  if (index < items_.size()) items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::shared_ptr<NSToolbarItem> NSToolbar::itemWithIdentifier(const std::string& identifier) const {
  for (const auto& item : items_)
    if (item->itemIdentifier() == identifier) return item;
  return nullptr;
}

// The window's side lives here, beside the toolbar it keeps in step.
void NSWindow::setToolbar(std::shared_ptr<NSToolbar> toolbar) {
  if (toolbar == toolbar_) return;
  // The old toolbar is unlinked only if it still points back at this window.
  if (toolbar_ && toolbar_->window_.lock().get() == this) toolbar_->window_.reset();
  if (toolbar) {
    // The toolbar's previous window loses it before the link to this window is set.
    if (auto previous = toolbar->window(); previous && previous.get() != this) previous->toolbar_.reset();
    toolbar->window_ = std::static_pointer_cast<NSWindow>(shared_from_this());
  }
  toolbar_ = std::move(toolbar);
}

}  // namespace appkit
