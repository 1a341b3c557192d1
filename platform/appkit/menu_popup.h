#pragma once
// Pop-up menus: a menu shown at a point of a view stays up (one at a time)
// until an item of it is chosen, it is closed, or another menu pops up.
// Headless, so "showing" is only remembering; a test or the simulator then
// chooses an item by title the way a user's click would.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/appkit/menu.h"
#include "platform/graphics/geometry.h"

namespace appkit {

class NSEvent;
class NSView;

struct MenuUp {
  std::shared_ptr<NSMenu> menu;
  std::shared_ptr<NSMenuItem> positioningItem;  // null: none preselected
  gfx::Point location;                          // in the view's coordinates
  std::weak_ptr<NSView> view;
};

// Shows the menu; answers true, as a pop-up whose menu opened does.
bool popUpMenu(const std::shared_ptr<NSMenu>& menu, const std::shared_ptr<NSMenuItem>& positioningItem,
               gfx::Point location, const std::shared_ptr<NSView>& view);
// `+[NSMenu popUpContextMenu:withEvent:forView:]`: up at the event's location.
void popUpContextMenu(const std::shared_ptr<NSMenu>& menu, const NSEvent& event, const std::shared_ptr<NSView>& view);
// The menu up, if any.
const MenuUp* menuUp();
// Closes the menu up, then runs its first enabled item of that title
// (submenus searched in order). Answers whether there was one (with no
// such item the menu stays up).
bool chooseFromMenuUp(std::string_view title);
// The same search in any menu.
std::shared_ptr<NSMenuItem> enabledItemWithTitle(const NSMenu& menu, std::string_view title);
void closeMenuUp();

// Pop-ups that wait (`popUpMenuPositioningItem:atLocation:inView:` as the
// host's modal menu tracking runs it): the call returns only once the menu
// has closed, after the chosen item's action ran. Headless, the user's
// answer is queued beforehand: an item title, or none to close the menu
// without a choice. With nothing queued the menu closes unchosen, as a
// click elsewhere does, so it never blocks. A queued title that names no
// enabled item of the menu is a mistake in the script: the menu closes and
// the call throws rt::Exception (NSInvalidArgumentException).
void pushMenuAnswer(std::optional<std::string> title);
std::size_t pendingMenuAnswers();
bool popUpMenuAndWait(const std::shared_ptr<NSMenu>& menu, const std::shared_ptr<NSMenuItem>& positioningItem,
                      gfx::Point location, const std::shared_ptr<NSView>& view);
// Every menu shown by `popUpMenuAndWait`, as shown, in order.
const std::vector<MenuUp>& waitedMenus();
// Tests: forget queued answers and shown menus.
void resetWaitedMenus();

}  // namespace appkit
