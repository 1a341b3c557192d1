#pragma once
// A transparent view over a whole overlay that draws the link being made: a
// frame around its origin, a frame around the hovered target and a line
// from the origin to the mouse, kept out of both frames. It never takes a
// click: everything goes to the views underneath.
//
// Nothing is drawn while the mouse location's x is exactly 0, which is the
// case until the first mouse move inside the window. Setting a geometry
// field does not redisplay; owners mark the view for redisplay.
#include <memory>

#include "platform/appkit/view.h"

namespace appkit {
class NSColor;
class NSTrackingArea;
}  // namespace appkit

namespace zelto {

class TPLinkLineView : public appkit::NSView {
  RT_CLASS(TPLinkLineView)
 public:
  using NSView::NSView;

  // Layer-backed, with the default colours where the nib set none.
  void awakeFromNib() override;
  // One area over the window's whole content view, reporting mouse moves
  // while the window is key; replaces the previous one. Owners call it after
  // placing the view (moving the frame calls it too).
  void updateTrackingArea();
  void setFrame(const gfx::Rect& frame) override;
  void mouseMoved(appkit::NSEvent& event) override;
  std::shared_ptr<appkit::NSView> hitTest(gfx::Point point) override;
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;

  gfx::Point lineOrigin() const { return lineOrigin_; }
  void setLineOrigin(gfx::Point origin) { lineOrigin_ = origin; }
  gfx::Point mouseLocation() const { return mouseLocation_; }
  void setMouseLocation(gfx::Point location) { mouseLocation_ = location; }
  gfx::Rect lineOriginFrame() const { return lineOriginFrame_; }
  void setLineOriginFrame(gfx::Rect frame) { lineOriginFrame_ = frame; }
  // The zero rectangle when there is no target.
  gfx::Rect targetArtboardFrame() const { return targetArtboardFrame_; }
  void setTargetArtboardFrame(gfx::Rect frame) { targetArtboardFrame_ = frame; }
  // Off: the target frame is not drawn, it only keeps the line out.
  bool drawTargetFrame() const { return drawTargetFrame_; }
  void setDrawTargetFrame(bool draw) { drawTargetFrame_ = draw; }
  // The target frame's corner radius while it is not drawn.
  double targetArtboardFrameRadius() const { return targetArtboardFrameRadius_; }
  void setTargetArtboardFrameRadius(double radius) { targetArtboardFrameRadius_ = radius; }
  const std::shared_ptr<appkit::NSTrackingArea>& trackingArea() const { return trackingArea_; }
  // Null: none set (a nib view then gets the default when it wakes; a view
  // made in code draws nothing in that colour).
  const std::shared_ptr<appkit::NSColor>& roundedBorderColor() const { return roundedBorderColor_; }
  void setRoundedBorderColor(std::shared_ptr<appkit::NSColor> color) { roundedBorderColor_ = std::move(color); }
  const std::shared_ptr<appkit::NSColor>& roundedFillColor() const { return roundedFillColor_; }
  void setRoundedFillColor(std::shared_ptr<appkit::NSColor> color) { roundedFillColor_ = std::move(color); }

 private:
  gfx::Point lineOrigin_;
  gfx::Point mouseLocation_;
  gfx::Rect lineOriginFrame_;
  gfx::Rect targetArtboardFrame_;
  bool drawTargetFrame_ = false;
  double targetArtboardFrameRadius_ = 0;
  std::shared_ptr<appkit::NSTrackingArea> trackingArea_;
  std::shared_ptr<appkit::NSColor> roundedBorderColor_;
  std::shared_ptr<appkit::NSColor> roundedFillColor_;
};

}  // namespace zelto
