#pragma once
// Menus popped up for a view at a mouse event.
//
// Contract: headless, a popped-up menu is recorded as the menu on screen
// with the event's location in the window and the view; it stays there
// until `dismissPoppedUpMenu` or the next pop-up. Choosing one of its items
// is the caller's `performAction` on the item (as the user's click would
// be). Nothing here runs a modal loop.
#include <memory>
#include <optional>

#include "platform/graphics/geometry.h"

namespace appkit {

class NSEvent;
class NSMenu;
class NSView;

struct PoppedUpMenu {
  std::shared_ptr<NSMenu> menu;
  gfx::Point locationInWindow;
  std::weak_ptr<NSView> view;
};

// `+[NSMenu popUpContextMenu:withEvent:forView:]`.
void popUpContextMenu(const std::shared_ptr<NSMenu>& menu, const NSEvent& event, const std::shared_ptr<NSView>& view);
// The menu on screen, if any.
const std::optional<PoppedUpMenu>& poppedUpMenu();
void dismissPoppedUpMenu();

}  // namespace appkit
