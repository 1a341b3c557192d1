#include "plugin/ui/link_line_view.h"

#include "platform/appkit/cursor.h"
#include "platform/appkit/event.h"
#include "platform/appkit/window.h"
#include "platform/graphics/context.h"

namespace zelto {

RT_DEFINE_CLASS(TPLinkLineView, appkit::NSView, "setLineOrigin:", "setLineOriginFrame:", "lineOriginFrame",
                "setTargetArtboardFrame:", "setTargetArtboardFrameRadius:", "setRoundedFillColor:",
                "setRoundedBorderColor:", "mouseLocation", "updateTrackingArea")

namespace {
constexpr double kLineWidth = 2;
constexpr double kDot = 6;
}  // namespace

void TPLinkLineView::updateTrackingArea() {
  auto win = window();
  auto content = win ? win->contentView() : nullptr;
  if (trackingArea_ && content) content->removeTrackingArea(trackingArea_);
  trackingArea_.reset();
  if (!content) return;
  trackingArea_ = std::make_shared<appkit::NSTrackingArea>(
      content->bounds(), appkit::NSTrackingMouseMoved | appkit::NSTrackingActiveInKeyWindow,
      std::static_pointer_cast<appkit::NSResponder>(shared_from_this()));
  content->addTrackingArea(trackingArea_);
}

std::shared_ptr<appkit::NSView> TPLinkLineView::hitTest(gfx::Point) { return nullptr; }

void TPLinkLineView::mouseMoved(appkit::NSEvent& event) {
  mouse_ = event.locationInView(this);
  setNeedsDisplay();
}

void TPLinkLineView::drawRect(gfx::Context& context, const gfx::Rect&) {
  if (!mouse_) return;
  context.save();
  gfx::Rect grown{lineOriginFrame_.x - 2, lineOriginFrame_.y - 2, lineOriginFrame_.width + 4,
                  lineOriginFrame_.height + 4};
  context.setFillColor(fill_);
  context.fillRoundedRect(grown, 2);
  context.strokeRoundedRect(grown, 2, 1, border_);
  context.restore();

  // The line shows only between the two frames: everything outside them.
  context.save();
  context.moveTo({bounds().x, bounds().y});
  context.lineTo({bounds().x + bounds().width, bounds().y});
  context.lineTo({bounds().x + bounds().width, bounds().y + bounds().height});
  context.lineTo({bounds().x, bounds().y + bounds().height});
  context.closePath();
  auto hole = [&](gfx::Rect r) {  // wound the other way, so the nonzero rule cuts it out
    context.moveTo({r.x, r.y});
    context.lineTo({r.x, r.y + r.height});
    context.lineTo({r.x + r.width, r.y + r.height});
    context.lineTo({r.x + r.width, r.y});
    context.closePath();
  };
  hole(grown);
  if (targetFrame_.width > 0 && targetFrame_.height > 0) hole(targetFrame_);
  context.clipToPath();
  context.setStrokeColor(border_);
  context.setLineWidth(kLineWidth);
  context.strokeLine(lineOrigin_, *mouse_);
  context.restore();
  context.setFillColor(border_);
  context.fillEllipse({mouse_->x - kDot / 2, mouse_->y - kDot / 2, kDot, kDot});
}

}  // namespace zelto
