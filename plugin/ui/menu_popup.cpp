/*
 * Turns a point just outside a view's bottom-left corner into a synthetic left-mouse-down and pops
 * the menu up for the view with that event.
 */
#include "plugin/ui/menu_popup.h"

#include "platform/appkit/menu_popup.h"
#include "platform/appkit/event.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"

namespace zelto {

void popUpMenuBelowView(const std::shared_ptr<appkit::NSMenu>& menu, const std::shared_ptr<appkit::NSView>& view,
                        const std::shared_ptr<appkit::NSWindow>& window) {
  // A null menu or view does nothing.
  if (!menu || !view) return;
  auto target = window ? window : view->window();
  // In the view's own coordinates: a view 20 high gives (-5, 25).
  const gfx::Point below{-5, view->frame().height + 5};
  const auto& content = target ? target->contentView() : nullptr;
  // With no window or content view, the point is passed on unconverted.
  const gfx::Point location = content ? content->convertPoint(below, view.get()) : below;
  auto event = appkit::NSEvent::mouseEvent(appkit::NSEventType::LeftMouseDown, location, 0, 1, view->window());
  appkit::popUpContextMenu(menu, *event, view);
}

}  // namespace zelto
