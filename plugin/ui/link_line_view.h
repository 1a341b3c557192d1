#pragma once
// Draws the link being made: the origin frame and a line from its origin
// to the mouse, clipped out of the origin and target frames. Clicks pass
// through it.
#include <memory>
#include <optional>

#include "platform/appkit/view.h"
#include "platform/graphics/color.h"

namespace appkit {
class NSTrackingArea;
}

namespace zelto {

class TPLinkLineView : public appkit::NSView {
  RT_CLASS(TPLinkLineView)
 public:
  explicit TPLinkLineView(gfx::Rect frame = {}) : NSView(frame) {}

  void setLineOrigin(gfx::Point origin) { lineOrigin_ = origin; }
  gfx::Point lineOrigin() const { return lineOrigin_; }
  void setLineOriginFrame(gfx::Rect frame) { lineOriginFrame_ = frame; }
  gfx::Rect lineOriginFrame() const { return lineOriginFrame_; }
  // The zero rectangle for none.
  void setTargetArtboardFrame(gfx::Rect frame) { targetFrame_ = frame; }
  gfx::Rect targetArtboardFrame() const { return targetFrame_; }
  void setTargetArtboardFrameRadius(double radius) { targetRadius_ = radius; }
  double targetArtboardFrameRadius() const { return targetRadius_; }
  void setRoundedFillColor(gfx::Color color) { fill_ = color; }
  gfx::Color roundedFillColor() const { return fill_; }
  void setRoundedBorderColor(gfx::Color color) { border_ = color; }
  gfx::Color roundedBorderColor() const { return border_; }
  // The last mouse position in this view's coordinates; none until the
  // mouse has moved over the window.
  std::optional<gfx::Point> mouseLocation() const { return mouse_; }
  // One tracking area over the window's whole content view, reporting
  // moves while the window is key.
  void updateTrackingArea();

  std::shared_ptr<appkit::NSView> hitTest(gfx::Point point) override;
  void mouseMoved(appkit::NSEvent& event) override;
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;

 private:
  gfx::Point lineOrigin_;
  gfx::Rect lineOriginFrame_;
  gfx::Rect targetFrame_;
  double targetRadius_ = 0;
  gfx::Color fill_ = gfx::Color::clear();
  gfx::Color border_ = gfx::Color::black();
  std::optional<gfx::Point> mouse_;
  std::shared_ptr<appkit::NSTrackingArea> trackingArea_;
};

}  // namespace zelto
