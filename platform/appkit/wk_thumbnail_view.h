#pragma once
// The engine's thumbnail view (runtime name "_WKThumbnailView"): a view
// that shows a page's picture, made from the older kind of web view
// (`WKView`). Older systems photograph web views through it.
//
// Contract:
// - It reaches its page through the `WKView` it was made from, once, at
//   creation (`pageRef`); `window` and `_thumbnailView` are what else the
//   engine may ask of that view.
// - Its calls exist only where the page's engine supports thumbnail
//   snapshots: callers ask `canUseSnapshotExclusively` /
//   `canRequestSnapshot` first, the way they would ask a view whether it
//   answers a call.
// - `requestSnapshot` answers through `_didTakeSnapshot` on a later turn,
//   exactly once per request: a picture at the engine's pixel size, or none
//   when the page cannot give one (unsupported, gone, failed). Subclasses
//   override `_didTakeSnapshot` to receive it.
#include <memory>
#include <optional>

#include "platform/appkit/view.h"
#include "platform/appkit/wk_web_view.h"
#include "platform/graphics/bitmap.h"

namespace appkit {

class NSWindow;

// What a thumbnail view asks of the web view it shows.
class WKView : public rt::Object {
  RT_CLASS(WKView)
 public:
  virtual std::shared_ptr<NSWindow> window() const = 0;
  // The thumbnail view already showing this view's page, if any.
  virtual std::shared_ptr<NSView> _thumbnailView() const = 0;
  virtual WKPageRef pageRef() const = 0;
};

class WKThumbnailView : public NSView {
  RT_CLASS(WKThumbnailView)
 public:
  // initWithFrame:fromWKView:
  WKThumbnailView(gfx::Rect frame, std::shared_ptr<WKView> wkView);

  bool canUseSnapshotExclusively() const { return supported(); }
  void setExclusivelyUsesSnapshot(bool on) { exclusivelyUsesSnapshot_ = on; }
  bool exclusivelyUsesSnapshot() const { return exclusivelyUsesSnapshot_; }

  bool canRequestSnapshot() const { return supported(); }
  void requestSnapshot();

  // Where the picture arrives (nothing happens here by default).
  virtual void _didTakeSnapshot(std::optional<gfx::Bitmap> image) { (void)image; }

 private:
  bool supported() const;
  WKPageRef page_;
  bool exclusivelyUsesSnapshot_ = false;
};

}  // namespace appkit
