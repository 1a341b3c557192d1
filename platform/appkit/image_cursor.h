#pragma once
// A cursor drawn from an image, with the hot spot (in the image's points,
// from its top-left corner) that marks the pointer's position.
#include <memory>

#include "platform/appkit/cursor.h"
#include "platform/appkit/image.h"

namespace appkit {

class NSImageCursor : public NSCursor {
  RT_CLASS(NSImageCursor)
 public:
  NSImageCursor(std::shared_ptr<NSImage> image, gfx::Point hotSpot)
      : NSCursor("image"), image_(std::move(image)), hotSpot_(hotSpot) {}
  const std::shared_ptr<NSImage>& image() const { return image_; }
  gfx::Point hotSpot() const { return hotSpot_; }

 private:
  std::shared_ptr<NSImage> image_;
  gfx::Point hotSpot_;
};

}  // namespace appkit
