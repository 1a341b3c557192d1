#pragma once
// A clip view that keeps a document smaller than the visible area centred
// (a zoomed-out canvas) instead of pinned to the lower-left corner, and
// swallows presses on itself. Interface definitions install it as a scroll
// view's clip view; nothing else creates one.
#include "platform/appkit/scroll_view.h"

namespace zelto {

class TDClipView : public appkit::NSClipView {
  RT_CLASS(TDClipView)
 public:
  using NSClipView::NSClipView;
  // On each axis where the proposed size is at least the document's, the
  // origin centres the document, rounded down to whole points; the size
  // stays the base class's.
  gfx::Rect constrainBoundsRect(const gfx::Rect& proposed) const override;
  void mouseDown(appkit::NSEvent&) override {}
  void mouseDragged(appkit::NSEvent&) override {}
  void rightMouseDown(appkit::NSEvent&) override {}
};

}  // namespace zelto
