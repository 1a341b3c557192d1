/*
 * Defines the runtime classes for toolbar items and table cell views, and implements a toolbar
 * item's press.
 */
#include "platform/appkit/toolbar_item.h"

#include "platform/appkit/application.h"

namespace appkit {

RT_DEFINE_CLASS(NSToolbarItem, rt::Object, "itemIdentifier", "label", "setLabel:", "image", "setImage:", "view",
                "setView:", "isEnabled", "setEnabled:", "toolTip", "setToolTip:", "target", "setTarget:", "action",
                "setAction:")
RT_DEFINE_CLASS(NSTableCellView, NSView, "textField", "setTextField:", "imageView", "setImageView:", "objectValue",
                "setObjectValue:")

bool NSToolbarItem::sendAction() {
  // A disabled item, or one without an action, returns false without reaching the application; an
  // expired target is passed on as null.
  if (!enabled_ || action_.empty()) return false;
  return NSApplication::shared().sendAction(action_, target(), shared_from_this());
}

}  // namespace appkit
