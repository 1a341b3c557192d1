/*
 * Centres a document smaller than the visible area by shifting the constrained bounds origin, and
 * registers the overridden selectors with the runtime.
 */
#include "plugin/preview/clip_view.h"

#include <cmath>

namespace zelto {

RT_DEFINE_CLASS(TDClipView, appkit::NSClipView, "constrainBoundsRect:", "mouseDown:", "mouseDragged:",
                "rightMouseDown:")

gfx::Rect TDClipView::constrainBoundsRect(const gfx::Rect& proposed) const {
  gfx::Rect result = NSClipView::constrainBoundsRect(proposed);
  auto document = documentView();
  gfx::Rect doc = document ? document->frame() : gfx::Rect{};
  // For example, a proposed width of 800 and a document 600 wide give x = floor(200 × -0.5) =
  // -100.
  if (proposed.width >= doc.width) result.x = std::floor((proposed.width - doc.width) * -0.5);
  if (proposed.height >= doc.height) result.y = std::floor((proposed.height - doc.height) * -0.5);
  return result;
}

}  // namespace zelto
