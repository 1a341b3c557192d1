/*
 * Holds at most one popped-up menu in a single shared slot: popping up replaces it, and dismissing
 * clears it.
 */
#include "platform/appkit/context_menu.h"

#include "platform/appkit/event.h"

namespace appkit {
namespace {

std::optional<PoppedUpMenu>& onScreen() {
  static std::optional<PoppedUpMenu> menu;
  return menu;
}

}  // namespace

void popUpContextMenu(const std::shared_ptr<NSMenu>& menu, const NSEvent& event, const std::shared_ptr<NSView>& view) {
  // A null menu leaves whatever is on screen unchanged.
  if (!menu) return;
  onScreen() = PoppedUpMenu{menu, event.locationInWindow(), view};
}

const std::optional<PoppedUpMenu>& poppedUpMenu() { return onScreen(); }

void dismissPoppedUpMenu() { onScreen().reset(); }

}  // namespace appkit
