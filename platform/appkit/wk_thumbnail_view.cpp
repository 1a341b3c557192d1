/*
 * Shows the picture of a page reached through an older web view. The page is looked up once at
 * construction, `supported` asks that page whether it has thumbnail snapshots, and
 * `requestSnapshot` delivers each answer to `_didTakeSnapshot` on a later turn.
 */
#include "platform/appkit/wk_thumbnail_view.h"

#include "platform/foundation/run_loop.h"

namespace appkit {

RT_DEFINE_CLASS(WKView, rt::Object, "window", "_thumbnailView", "pageRef")
RT_DEFINE_CLASS_NAMED(WKThumbnailView, "_WKThumbnailView", NSView, "initWithFrame:fromWKView:",
                      "setExclusivelyUsesSnapshot:", "requestSnapshot", "_didTakeSnapshot:")

WKThumbnailView::WKThumbnailView(gfx::Rect frame, std::shared_ptr<WKView> wkView) : NSView(frame) {
  // A null `wkView` leaves `page_` empty, so `supported` answers false and every request answers
  // none.
  if (wkView) page_ = wkView->pageRef();
}

bool WKThumbnailView::supported() const {
  auto page = page_.page();
  return page && page->supportsThumbnailSnapshots();
}

void WKThumbnailView::requestSnapshot() {
  // `shared_from_this` requires this view to be owned by a `std::shared_ptr`. The weak capture
  // means a view destroyed before the answer arrives gets nothing.
  std::weak_ptr<WKThumbnailView> weakSelf = std::static_pointer_cast<WKThumbnailView>(shared_from_this());
  auto deliver = [weakSelf](std::optional<gfx::Bitmap> image) {
    if (auto self = weakSelf.lock()) self->_didTakeSnapshot(std::move(image));
  };
  auto page = page_.page();
  if (!page) {
    // Posted rather than called directly, so even a page that is already gone answers on a later
    // turn.
    ns::RunLoop::main().async([deliver] { deliver(std::nullopt); });
    return;
  }
  page->takeThumbnailSnapshot(deliver);
}

}  // namespace appkit
