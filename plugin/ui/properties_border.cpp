/*
 * Gives a properties box a filled background, one-point top and bottom border lines and a gradient
 * fill, each drawn by a CAGradientLayer. setupLayers builds the layers once from the current
 * bounds; it is called from awakeFromNib, on moving to a superview and on every layout. Later size
 * changes only move the layers, through setFrame and updateFrames.
 */
#include "plugin/ui/properties_border.h"

namespace zelto {

RT_DEFINE_CLASS(TPPropertiesBorder, appkit::NSView, "setupLayers", "updateFrames")

namespace {

std::shared_ptr<appkit::CAGradientLayer> horizontalGradient(gfx::Rect frame, gfx::Color from, gfx::Color to,
                                                            bool hidden) {
  // Using the same colour at both ends gives a solid line; start and end points at mid-height make
  // any gradient horizontal.
  auto layer = std::make_shared<appkit::CAGradientLayer>();
  layer->frame = frame;
  layer->colors = {from, to};
  layer->startPoint = {0, 0.5};
  layer->endPoint = {1, 0.5};
  layer->hidden = hidden;
  return layer;
}

}  // namespace

gfx::Color TPPropertiesBorder::borderColor() { return gfx::Color::fromWhite255(209); }
gfx::Color TPPropertiesBorder::fillColor() { return gfx::Color::fromWhite255(241); }

void TPPropertiesBorder::awakeFromNib() {
  setWantsLayer(true);
  layer()->backgroundColor = fillColor();
  setupLayers();
}

void TPPropertiesBorder::viewDidMoveToSuperview() { setupLayers(); }

void TPPropertiesBorder::layout() { setupLayers(); }

void TPPropertiesBorder::setupLayers() {
  // A set topBorderLayer_ means setup has already run, so repeated calls from layout do nothing
  // after the first.
  if (!layer() || topBorderLayer_) return;
  const gfx::Rect b = bounds();
  const gfx::Color border = borderColor();
  // The three hide flags are read only here, when the layers are made.
  topBorderLayer_ = horizontalGradient({b.x, b.height - 1, b.width, 1}, border, border, hideTopBorder);
  layer()->addSublayer(topBorderLayer_);
  // A view 2 points high or less gets only the top line.
  if (b.height <= 2) return;
  bottomBorderLayer_ = horizontalGradient({b.x, 0, b.width, 1}, border, border, hideBottomBorder);
  // Both layers are inserted at index 0, so the fill ends up below the bottom line and both sit
  // below the top line.
  layer()->insertSublayer(bottomBorderLayer_, 0);
  fillLayer_ = horizontalGradient({b.x, 0, b.width, b.height}, fillColor(), border, hideFill);
  layer()->insertSublayer(fillLayer_, 0);
}

void TPPropertiesBorder::setFrame(const gfx::Rect& frame) {
  NSView::setFrame(frame);
  updateFrames();
}

void TPPropertiesBorder::updateFrames() {
  const gfx::Rect b = bounds();
  // A layer that was never built, such as the bottom line of a short view, is skipped.
  if (topBorderLayer_) topBorderLayer_->frame = {b.x, b.height - 1, b.width, 1};
  if (fillLayer_) fillLayer_->frame = {b.x, 1, b.width, b.height - 2};
  if (bottomBorderLayer_) bottomBorderLayer_->frame = {b.x, 0, b.width, 1};
}

}  // namespace zelto
