#pragma once
// Popping a tool's menu up just below its bottom-left corner, as if the
// user had pressed the mouse there.
#include <memory>

namespace appkit {
class NSMenu;
class NSView;
class NSWindow;
}  // namespace appkit

namespace zelto {

// The point (-5, h + 5) of `view` in the content view of `window` (the
// view's own window when null) becomes a synthetic left-mouse-down, and
// the menu pops up for the view with it.
void popUpMenuBelowView(const std::shared_ptr<appkit::NSMenu>& menu, const std::shared_ptr<appkit::NSView>& view,
                        const std::shared_ptr<appkit::NSWindow>& window = nullptr);

}  // namespace zelto
