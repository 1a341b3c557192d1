#include "platform/appkit/register_classes.h"

#include "platform/appkit/alert.h"
#include "platform/appkit/application.h"
#include "platform/appkit/attributed_string.h"
#include "platform/appkit/event.h"
#include "platform/appkit/image.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/view.h"

namespace appkit {

void registerClasses() {
  NSView::staticClass();
  NSWindow::staticClass();
  NSApplication::staticClass();
  NSMenu::staticClass();
  NSMenuItem::staticClass();
  NSAlert::staticClass();
  NSEvent::staticClass();
  NSImage::staticClass();
  NSAttributedString::staticClass();
  NSMutableAttributedString::staticClass();
}

}  // namespace appkit
