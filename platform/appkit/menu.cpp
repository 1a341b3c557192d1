/*
 * Keeps menus as ordered item lists, where each item owns its optional submenu. Every change goes
 * through insertItem, removeItemAtIndex or setSubmenu so that the weak item-to-menu and
 * submenu-to-supermenu links stay in step. update sets each item's enabled state from its action
 * and the target the application resolves for it. performKeyEquivalent walks the tree depth first,
 * validating each menu before matching the key press.
 */
#include "platform/appkit/menu.h"

#include <algorithm>
#include <cctype>

#include "platform/appkit/application.h"
#include "platform/appkit/event.h"

namespace appkit {

RT_DEFINE_CLASS(NSMenuItem, rt::Object, "title", "setTitle:", "isSeparatorItem", "submenu", "setSubmenu:",
                "hasSubmenu", "menu", "tag", "setTag:", "state", "setState:", "keyEquivalent", "setKeyEquivalent:",
                "isEnabled", "setEnabled:", "representedObject", "setRepresentedObject:", "target", "setTarget:",
                "action", "setAction:", "keyEquivalentModifierMask", "setKeyEquivalentModifierMask:", "image",
                "setImage:", "attributedTitle", "setAttributedTitle:", "isHidden", "setHidden:")

NSMenuItem::NSMenuItem(std::string title, Action action, std::string keyEquivalent)
    : title_(std::move(title)), keyEquivalent_(std::move(keyEquivalent)), action_(std::move(action)) {}

std::shared_ptr<NSMenuItem> NSMenuItem::make(std::string title, Action action, std::string keyEquivalent) {
  return std::make_shared<NSMenuItem>(std::move(title), std::move(action), std::move(keyEquivalent));
}

std::shared_ptr<NSMenuItem> NSMenuItem::separatorItem() {
  auto item = std::make_shared<NSMenuItem>();
  item->separator_ = true;
  item->enabled_ = false;
  return item;
}

void NSMenuItem::performAction() {
  auto self = shared_from_this();  // the action may remove the item
  if (action_) {
    // Runs a copy, so a block that replaces or clears this item's action while running does not
    // destroy the function being executed.
    auto action = action_;
    action(*this);
  }
  // The selector is read after the block ran, so a block that changes it decides what is sent; the
  // held self goes along as the sender.
  if (!selector_.empty()) NSApplication::shared().sendAction(selector_, target(), self);
}

void NSMenuItem::setSubmenu(std::shared_ptr<NSMenu> submenu) {
  // The outgoing submenu is detached from this item's menu. An item not yet in any menu leaves the
  // new submenu's link empty, and insertItem fills it in when the item is added.
  if (submenu_) submenu_->supermenu_.reset();
  submenu_ = std::move(submenu);
  if (submenu_) {
    if (auto m = menu_.lock()) submenu_->supermenu_ = m;
  }
}

RT_DEFINE_CLASS(NSMenu, rt::Object, "title", "setTitle:", "supermenu", "itemArray", "numberOfItems", "addItem:",
                "insertItem:atIndex:", "removeItem:", "removeItemAtIndex:", "removeAllItems", "itemWithTitle:",
                "autoenablesItems", "setAutoenablesItems:", "update",
                "itemWithTag:", "itemAtIndex:", "indexOfItem:", "indexOfItemWithTitle:", "performActionForItemAtIndex:",
                "performKeyEquivalent:")

void NSMenu::addItem(const std::shared_ptr<NSMenuItem>& item) { insertItem(item, numberOfItems()); }

void NSMenu::insertItem(const std::shared_ptr<NSMenuItem>& item, long index) {
  if (!item) return;
  // Removing first keeps the item in one menu only. When it was already here, the clamp uses the
  // shortened count: moving index 0 of three items to index 3 removes it, clamps 3 to 2 and
  // appends it.
  if (auto old = item->menu()) old->removeItem(item);
  index = std::clamp(index, 0L, numberOfItems());
  items_.insert(items_.begin() + index, item);
  // shared_from_this needs this menu to be owned by a shared_ptr, as make provides.
  auto self = std::static_pointer_cast<NSMenu>(shared_from_this());
  item->menu_ = self;
  if (item->submenu_) item->submenu_->supermenu_ = self;
}

void NSMenu::removeItem(const std::shared_ptr<NSMenuItem>& item) { removeItemAtIndex(indexOfItem(item)); }

void NSMenu::removeItemAtIndex(long index) {
  if (index < 0 || index >= numberOfItems()) return;
  // Copied before erasing so the item stays alive while its back links are cleared.
  auto item = items_[static_cast<std::size_t>(index)];
  items_.erase(items_.begin() + index);
  item->menu_.reset();
  if (item->submenu_) item->submenu_->supermenu_.reset();
}

void NSMenu::removeAllItems() {
  while (!items_.empty()) removeItemAtIndex(numberOfItems() - 1);
}

std::shared_ptr<NSMenuItem> NSMenu::itemWithTitle(std::string_view title) const {
  long i = indexOfItemWithTitle(title);
  return i < 0 ? nullptr : items_[static_cast<std::size_t>(i)];
}

std::shared_ptr<NSMenuItem> NSMenu::itemWithTag(long tag) const {
  for (const auto& item : items_)
    if (item->tag() == tag) return item;
  return nullptr;
}

std::shared_ptr<NSMenuItem> NSMenu::itemAtIndex(long index) const {
  if (index < 0 || index >= numberOfItems()) return nullptr;
  return items_[static_cast<std::size_t>(index)];
}

long NSMenu::indexOfItem(const std::shared_ptr<NSMenuItem>& item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<long>(it - items_.begin());
}

long NSMenu::indexOfItemWithTitle(std::string_view title) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (!items_[i]->isSeparatorItem() && items_[i]->title() == title) return static_cast<long>(i);
  return -1;
}


void NSMenu::update() {
  if (!autoenablesItems_) return;
  // Iterates a copy so a validator that changes this menu does not disturb the loop.
  for (const auto& item : std::vector(items_)) {
    if (item->isSeparatorItem()) continue;
    if (!item->hasAction()) {
      item->setEnabled(item->hasSubmenu());
      continue;
    }
    rt::ObjectPtr target = item->actionSelector().empty()
                               ? item->target()
                               : NSApplication::shared().targetForAction(item->actionSelector(), item->target());
    // A block-only item is enabled even without a target; a selector item needs a resolved one.
    // Either way, a target that validates menu items decides last.
    bool enabled = target || item->actionSelector().empty();
    if (auto* validator = dynamic_cast<NSMenuItemValidation*>(target.get())) enabled = validator->validateMenuItem(*item);
    item->setEnabled(enabled);
  }
}

void NSMenu::performActionForItemAtIndex(long index) {
  auto item = itemAtIndex(index);
  if (!item || !item->hasAction()) return;
  item->performAction();
}

bool NSMenu::performKeyEquivalent(const NSEvent& event) {
  const std::string& key = event.charactersIgnoringModifiers();
  // Only these four modifiers count, so other flag bits in the event cannot spoil an exact mask
  // match.
  auto flags = event.modifierFlags() & (NSEventModifierFlagShift | NSEventModifierFlagControl |
                                        NSEventModifierFlagOption | NSEventModifierFlagCommand);
  // With Shift the key arrives in upper case; the item names its lower-case letter.
  std::string lowered = key;
  if (flags & NSEventModifierFlagShift)
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  update();
  for (const auto& item : std::vector(items_)) {
    // A submenu is searched before its own item is tested, whatever that item's state; the
    // recursion validates the submenu too.
    if (item->submenu() && item->submenu()->performKeyEquivalent(event)) return true;
    if (!item->isEnabled() || !item->hasAction() || item->isHidden() || key.empty()) continue;
    // Example: Shift-Command-S gives key "S" and lowered "s", so an item with key "s" and mask
    // Shift|Command matches, and one with mask Command alone does not.
    if (item->keyEquivalent() != key && item->keyEquivalent() != lowered) continue;
    if (item->keyEquivalentModifierMask() != flags) continue;
    item->performAction();
    return true;
  }
  return false;
}

}  // namespace appkit
