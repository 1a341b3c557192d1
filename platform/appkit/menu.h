#pragma once
// Menus and menu items.
//
// Contract: a menu owns its items and an item owns its submenu; the item's
// `menu()` and the submenu's `supermenu()` are weak back links. An item
// belongs to one menu at a time: adding it elsewhere takes it out of its old
// menu. Indexes are positions in `items()`; a lookup that finds nothing
// answers null / -1. `performActionForItemAtIndex` runs the item's action
// (when it has one) with the item; an index out of range does nothing.
// `target` is weak, as the host's is. An item may carry a block action, a
// selector action (sent to its target, or with none along the key window's
// responder chain), or both (the block runs first). Key equivalents match
// the key's characters ignoring modifiers and the item's modifier mask
// exactly (Command by default), through submenus, enabled items only; a
// letter typed with Shift matches the lower-case key too. As with menus
// that enable their items automatically, an item with neither an action
// nor a submenu shows disabled (`showsEnabled`) and takes no key.
//
// Validation: a menu that enables its items automatically (the default)
// sets each item's enabled state in `update`, which runs before the menu
// shows and before a key equivalent is looked up: an item with a selector
// action is enabled when a target answers it (its own target, else the
// first of the key window's responder chain and the application), and
// then only if that target, when it validates menu items, agrees; a block
// action has its own target; an item without an action is enabled only
// when it has a submenu. A menu that does not enable automatically keeps
// what was set.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/object.h"

namespace appkit {

class NSMenu;
class NSImage;
class NSAttributedString;
class NSEvent;

enum NSControlStateValue : int { NSControlStateValueOff = 0, NSControlStateValueOn = 1 };

class NSMenuItem;

// What a target that validates its menu items adopts: asked, once a target
// answers the item's action, whether the item is enabled.
class NSMenuItemValidation {
 public:
  virtual ~NSMenuItemValidation() = default;
  virtual bool validateMenuItem(NSMenuItem& item) = 0;
};

class NSMenuItem : public rt::Object {
  RT_CLASS(NSMenuItem)
 public:
  using Action = std::function<void(NSMenuItem&)>;

  NSMenuItem(std::string title = "", Action action = {}, std::string keyEquivalent = "");
  static std::shared_ptr<NSMenuItem> make(std::string title, Action action = {}, std::string keyEquivalent = "");
  static std::shared_ptr<NSMenuItem> separatorItem();

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  bool isSeparatorItem() const { return separator_; }

  const std::shared_ptr<NSMenu>& submenu() const { return submenu_; }
  void setSubmenu(std::shared_ptr<NSMenu> submenu);
  bool hasSubmenu() const { return submenu_ != nullptr; }
  std::shared_ptr<NSMenu> menu() const { return menu_.lock(); }

  long tag() const { return tag_; }
  void setTag(long tag) { tag_ = tag; }
  int state() const { return state_; }
  void setState(int state) { state_ = state; }
  const std::string& keyEquivalent() const { return keyEquivalent_; }
  void setKeyEquivalent(std::string key) { keyEquivalent_ = std::move(key); }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  const rt::Value& representedObject() const { return representedObject_; }
  void setRepresentedObject(rt::Value value) { representedObject_ = std::move(value); }
  rt::ObjectPtr target() const { return target_.lock(); }
  void setTarget(const rt::ObjectPtr& target) { target_ = target; }
  const Action& action() const { return action_; }
  void setAction(Action action) { action_ = std::move(action); }
  const std::string& actionSelector() const { return selector_; }
  void setActionSelector(std::string selector) { selector_ = std::move(selector); }
  bool hasAction() const { return action_ || !selector_.empty(); }
  // How the menu shows it: enabled, and with an action or a submenu.
  bool showsEnabled() const { return enabled_ && !separator_ && (hasAction() || submenu_); }
  // What choosing the item does: the block, then the selector action.
  void performAction();

  std::uint64_t keyEquivalentModifierMask() const { return modifierMask_; }
  void setKeyEquivalentModifierMask(std::uint64_t mask) { modifierMask_ = mask; }
  const std::shared_ptr<NSImage>& image() const { return image_; }
  void setImage(std::shared_ptr<NSImage> image) { image_ = std::move(image); }
  // The styled title; null when the item shows its plain title.
  const std::shared_ptr<NSAttributedString>& attributedTitle() const { return attributedTitle_; }
  void setAttributedTitle(std::shared_ptr<NSAttributedString> title) { attributedTitle_ = std::move(title); }
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  const std::string& toolTip() const { return toolTip_; }
  void setToolTip(std::string tip) { toolTip_ = std::move(tip); }

 private:
  friend class NSMenu;
  std::string title_;
  bool separator_ = false;
  std::shared_ptr<NSMenu> submenu_;
  std::weak_ptr<NSMenu> menu_;
  long tag_ = 0;
  int state_ = NSControlStateValueOff;
  std::string keyEquivalent_;
  bool enabled_ = true;
  rt::Value representedObject_;
  std::weak_ptr<rt::Object> target_;
  Action action_;
  std::string selector_;
  std::uint64_t modifierMask_ = 1 << 20;  // Command
  std::shared_ptr<NSImage> image_;
  std::shared_ptr<NSAttributedString> attributedTitle_;
  bool hidden_ = false;
  std::string toolTip_;
};

class NSMenu : public rt::Object {
  RT_CLASS(NSMenu)
 public:
  explicit NSMenu(std::string title = "") : title_(std::move(title)) {}
  static std::shared_ptr<NSMenu> make(std::string title = "") { return std::make_shared<NSMenu>(std::move(title)); }

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  std::shared_ptr<NSMenu> supermenu() const { return supermenu_.lock(); }

  const std::vector<std::shared_ptr<NSMenuItem>>& items() const { return items_; }
  long numberOfItems() const { return static_cast<long>(items_.size()); }
  void addItem(const std::shared_ptr<NSMenuItem>& item);
  // `index` is clamped to [0, numberOfItems()].
  void insertItem(const std::shared_ptr<NSMenuItem>& item, long index);
  void removeItem(const std::shared_ptr<NSMenuItem>& item);
  void removeItemAtIndex(long index);
  void removeAllItems();

  std::shared_ptr<NSMenuItem> itemWithTitle(std::string_view title) const;
  std::shared_ptr<NSMenuItem> itemWithTag(long tag) const;
  std::shared_ptr<NSMenuItem> itemAtIndex(long index) const;
  long indexOfItem(const std::shared_ptr<NSMenuItem>& item) const;
  long indexOfItemWithTitle(std::string_view title) const;

  bool autoenablesItems() const { return autoenablesItems_; }
  void setAutoenablesItems(bool on) { autoenablesItems_ = on; }
  // Validates the items (see above); submenus are validated when they show.
  void update();

  void performActionForItemAtIndex(long index);
  // Runs the enabled item (here or in a submenu) whose key equivalent the
  // key press is; answers whether there was one.
  bool performKeyEquivalent(const NSEvent& event);

 private:
  friend class NSMenuItem;
  std::string title_;
  std::vector<std::shared_ptr<NSMenuItem>> items_;
  std::weak_ptr<NSMenu> supermenu_;
  bool autoenablesItems_ = true;
};

}  // namespace appkit
