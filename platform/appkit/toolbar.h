#pragma once
// Window toolbars and the window controllers a storyboard makes them with.
//
// Contract:
// - A toolbar holds its items in order (strongly) and a size mode. It is a
//   responder, so it can be the target of its own items' actions.
// - A window shows at most one toolbar (`NSWindow::setToolbar`, none
//   allowed). Setting one tells the toolbar its window (weakly) and tells
//   the toolbar it replaces that it is on no window any more; a toolbar
//   moved to another window leaves the first one without a toolbar.
// - A window controller owns its window; a storyboard builder fills it.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/responder.h"

namespace appkit {

class NSToolbarItem;
class NSWindow;

enum class NSToolbarSizeMode { Default = 0, Regular = 1, Small = 2 };

class NSToolbar : public NSResponder {
  RT_CLASS(NSToolbar)
 public:
  explicit NSToolbar(std::string identifier = "") : identifier_(std::move(identifier)) {}

  const std::string& identifier() const { return identifier_; }
  const std::vector<std::shared_ptr<NSToolbarItem>>& items() const { return items_; }
  // Inserts at `index` (clamped to the end).
  void insertItem(std::shared_ptr<NSToolbarItem> item, std::size_t index);
  void addItem(std::shared_ptr<NSToolbarItem> item) { insertItem(std::move(item), items_.size()); }
  void removeItemAtIndex(std::size_t index);
  // The first item with that identifier; null when none.
  std::shared_ptr<NSToolbarItem> itemWithIdentifier(const std::string& identifier) const;

  NSToolbarSizeMode sizeMode() const { return sizeMode_; }
  void setSizeMode(NSToolbarSizeMode mode) { sizeMode_ = mode; }
  // The window showing the toolbar now; null when none does.
  std::shared_ptr<NSWindow> window() const { return window_.lock(); }

 private:
  friend class NSWindow;
  std::string identifier_;
  std::vector<std::shared_ptr<NSToolbarItem>> items_;
  NSToolbarSizeMode sizeMode_ = NSToolbarSizeMode::Default;
  std::weak_ptr<NSWindow> window_;
};

class NSWindowController : public NSResponder {
  RT_CLASS(NSWindowController)
 public:
  explicit NSWindowController(std::shared_ptr<NSWindow> window = nullptr) : window_(std::move(window)) {}
  const std::shared_ptr<NSWindow>& window() const { return window_; }
  void setWindow(std::shared_ptr<NSWindow> window) { window_ = std::move(window); }

 private:
  std::shared_ptr<NSWindow> window_;
};

}  // namespace appkit
