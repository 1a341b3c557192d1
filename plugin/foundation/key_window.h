#pragma once
// The window the user works in while a sheet may be up.
#include <memory>

namespace appkit {
class NSWindow;
}

namespace zelto {

// The key window, or the window it is attached to when the key window is a
// sheet; null when no window is key.
std::shared_ptr<appkit::NSWindow> keyDocumentWindow();

}  // namespace zelto
