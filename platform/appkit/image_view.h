#pragma once
// Image views and progress indicators.
//
// Contract: an image view draws its image by its scaling inside its bounds,
// centred; proportional scaling keeps the aspect ratio (the down-only mode
// never enlarges). A content tint colour draws the image in that colour,
// keeping its alpha. A progress indicator only records its state and draws
// it; `startAnimation` / `stopAnimation` switch `isAnimating`.
#include <memory>

#include "platform/appkit/view.h"

namespace appkit {

class NSImage;
class NSColor;

enum class NSImageScaling { ProportionallyDown = 0, AxesIndependently = 1, None = 2, ProportionallyUpOrDown = 3 };

class NSImageView : public NSView {
  RT_CLASS(NSImageView)
 public:
  using NSView::NSView;
  static std::shared_ptr<NSImageView> imageViewWithImage(std::shared_ptr<NSImage> image);

  const std::shared_ptr<NSImage>& image() const { return image_; }
  virtual void setImage(std::shared_ptr<NSImage> image);
  NSImageScaling imageScaling() const { return scaling_; }
  void setImageScaling(NSImageScaling scaling) { scaling_ = scaling; setNeedsDisplay(); }
  const std::shared_ptr<NSColor>& contentTintColor() const { return tint_; }
  void setContentTintColor(std::shared_ptr<NSColor> color) { tint_ = std::move(color); setNeedsDisplay(); }
  bool isEditable() const { return editable_; }
  void setEditable(bool on) { editable_ = on; }

  // Where the image lands in the bounds.
  gfx::Rect imageRect() const;
  gfx::Size intrinsicContentSize() const override;
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;

 private:
  std::shared_ptr<NSImage> image_;
  NSImageScaling scaling_ = NSImageScaling::ProportionallyDown;
  std::shared_ptr<NSColor> tint_;
  bool editable_ = false;
};

enum class NSProgressIndicatorStyle { Bar = 0, Spinning = 1 };

class NSProgressIndicator : public NSView {
  RT_CLASS(NSProgressIndicator)
 public:
  using NSView::NSView;

  NSProgressIndicatorStyle style() const { return style_; }
  void setStyle(NSProgressIndicatorStyle style) { style_ = style; }
  bool isIndeterminate() const { return indeterminate_; }
  void setIndeterminate(bool on) { indeterminate_ = on; }
  double minValue() const { return min_; }
  void setMinValue(double v) { min_ = v; }
  double maxValue() const { return max_; }
  void setMaxValue(double v) { max_ = v; }
  double doubleValue() const { return value_; }
  void setDoubleValue(double v) { value_ = v; setNeedsDisplay(); }
  bool isDisplayedWhenStopped() const { return displayedWhenStopped_; }
  void setDisplayedWhenStopped(bool on) { displayedWhenStopped_ = on; }

  void startAnimation(const rt::ObjectPtr& sender) { (void)sender; animating_ = true; setNeedsDisplay(); }
  void stopAnimation(const rt::ObjectPtr& sender) { (void)sender; animating_ = false; setNeedsDisplay(); }
  bool isAnimating() const { return animating_; }

  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;

 private:
  NSProgressIndicatorStyle style_ = NSProgressIndicatorStyle::Bar;
  bool indeterminate_ = true;
  double min_ = 0;
  double max_ = 100;
  double value_ = 0;
  bool displayedWhenStopped_ = true;
  bool animating_ = false;
};

}  // namespace appkit
