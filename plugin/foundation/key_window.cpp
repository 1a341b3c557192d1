/*
 * Finds the window the user is working in by looking through a sheet to its parent window.
 */
#include "plugin/foundation/key_window.h"

#include "platform/appkit/application.h"
#include "platform/appkit/window.h"

namespace zelto {

std::shared_ptr<appkit::NSWindow> keyDocumentWindow() {
  auto key = appkit::NSApplication::shared().keyWindow();
  if (auto parent = key ? key->sheetParent() : nullptr) return parent;
  return key;
}

}  // namespace zelto
