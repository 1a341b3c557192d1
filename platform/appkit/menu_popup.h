#pragma once
// Pop-up menus: a menu shown at a point of a view stays up (one at a time)
// until an item of it is chosen, it is closed, or another menu pops up.
// Headless, so "showing" is only remembering; a test or the simulator then
// chooses an item by title the way a user's click would.
#include <memory>
#include <string_view>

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

}  // namespace appkit
