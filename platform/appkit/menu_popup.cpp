/*
 * Holds the pop-up menu that is up in one process-wide slot, which choosing an item by title or
 * closing clears. Showing validates the menu and every submenu. The waiting variant records each
 * menu it shows and then consumes one queued answer from the front. An empty answer closes the
 * menu, and a title chooses that item; if no item matches, the menu closes and the call throws.
 */
#include "platform/appkit/menu_popup.h"

#include <deque>
#include <optional>

#include "platform/appkit/event.h"
#include "platform/appkit/view.h"
#include "platform/runtime/exception.h"

namespace appkit {
namespace {

std::optional<MenuUp>& current() {
  static std::optional<MenuUp> up;
  return up;
}

// A menu up is validated, and each submenu as the pointer opens it.
void validate(NSMenu& menu) {
  menu.update();
  for (const auto& item : menu.items())
    if (item->submenu()) validate(*item->submenu());
}

}  // namespace

bool popUpMenu(const std::shared_ptr<NSMenu>& menu, const std::shared_ptr<NSMenuItem>& positioningItem,
               gfx::Point location, const std::shared_ptr<NSView>& view) {
  if (!menu) return false;
  validate(*menu);
  // Replaces whatever menu was up before.
  current() = MenuUp{menu, positioningItem, location, view};
  return true;
}

void popUpContextMenu(const std::shared_ptr<NSMenu>& menu, const NSEvent& event, const std::shared_ptr<NSView>& view) {
  // With no view the window location is kept as it is.
  gfx::Point location = view ? view->convertPoint(event.locationInWindow(), nullptr) : event.locationInWindow();
  popUpMenu(menu, nullptr, location, view);
}

const MenuUp* menuUp() { return current() ? &*current() : nullptr; }

std::shared_ptr<NSMenuItem> enabledItemWithTitle(const NSMenu& menu, std::string_view title) {
  for (const auto& item : menu.items()) {
    // A hidden or disabled item is skipped together with its submenu. An item's own title is
    // checked before its submenu, which is searched before later siblings.
    if (item->isHidden() || !item->isEnabled() || item->isSeparatorItem()) continue;
    if (item->title() == title) return item;
    if (item->submenu())
      if (auto found = enabledItemWithTitle(*item->submenu(), title)) return found;
  }
  return nullptr;
}

bool chooseFromMenuUp(std::string_view title) {
  if (!current()) return false;
  auto item = enabledItemWithTitle(*current()->menu, title);
  if (!item) return false;
  // Cleared before the action runs, so the action may pop up another menu without that menu being
  // closed afterwards.
  current().reset();
  item->performAction();
  return true;
}

void closeMenuUp() { current().reset(); }

namespace {

std::deque<std::optional<std::string>>& menuAnswers() {
  static std::deque<std::optional<std::string>> answers;
  return answers;
}

std::vector<MenuUp>& waited() {
  static std::vector<MenuUp> menus;
  return menus;
}

}  // namespace

void pushMenuAnswer(std::optional<std::string> title) { menuAnswers().push_back(std::move(title)); }

std::size_t pendingMenuAnswers() { return menuAnswers().size(); }

bool popUpMenuAndWait(const std::shared_ptr<NSMenu>& menu, const std::shared_ptr<NSMenuItem>& positioningItem,
                      gfx::Point location, const std::shared_ptr<NSView>& view) {
  if (!popUpMenu(menu, positioningItem, location, view)) return false;
  // Recorded before any answer is taken, so a menu shows up in waitedMenus even when its choice
  // throws.
  waited().push_back(*current());
  std::optional<std::string> answer;
  if (!menuAnswers().empty()) {
    answer = std::move(menuAnswers().front());
    menuAnswers().pop_front();
  }
  if (!answer) {
    closeMenuUp();
    return true;
  }
  if (!chooseFromMenuUp(*answer)) {
    closeMenuUp();
    throw rt::Exception("NSInvalidArgumentException", "no enabled menu item \"" + *answer + "\" to choose");
  }
  return true;
}

const std::vector<MenuUp>& waitedMenus() { return waited(); }

void resetWaitedMenus() {
  menuAnswers().clear();
  waited().clear();
}

}  // namespace appkit
