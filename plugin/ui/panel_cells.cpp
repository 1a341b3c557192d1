/*
 * Controls whose drawing lets the kit draw part of the control and then places the remaining title
 * or image, or only text, itself. The buttons call drawButtonWithImagePosition so the kit draws
 * with the image position changed just for that call, then draw the left-out part in their own
 * rectangle. The text field and segmented control skip the kit's drawing and draw one attributed
 * string, vertically centred by middleAlignedTitleRect.
 */
#include "plugin/ui/panel_cells.h"

#include <limits>

#include "platform/appkit/color.h"
#include "platform/appkit/drawing.h"
#include "platform/appkit/image.h"
#include "platform/graphics/context.h"

namespace zelto {

RT_DEFINE_CLASS(TPButtonCell, appkit::NSButton, "highlightsBy", "setHighlightsBy:")
RT_DEFINE_CLASS(TPPaddedButtonCell, TPButtonCell, "titleRectForBounds:")
RT_DEFINE_CLASS(TDPreviewButtonCell, appkit::NSButton, "imageRectForBounds:")
RT_DEFINE_CLASS(MiddleAlignedTextFieldCell, appkit::NSTextField, "titleRectForBounds:")
RT_DEFINE_CLASS(MiddleAlignedSegmentedCell, appkit::NSSegmentedControl, "titleRectForBounds:")

namespace {

// Passed as the measuring bound so that no finite width limits the text whose height is taken.
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// Draws the kit's button with the image position swapped for the call, so
// a subclass can place the part the kit would have drawn itself.
void drawButtonWithImagePosition(appkit::NSButton& button, appkit::NSCellImagePosition position,
                                 gfx::Context& context, const gfx::Rect& dirtyRect) {
  appkit::NSCellImagePosition kept = button.imagePosition();
  button.setImagePosition(position);
  // The qualified call runs the kit's drawing directly; a virtual call would come back into the
  // subclass's drawRect.
  button.appkit::NSButton::drawRect(context, dirtyRect);
  // Restored before returning, so callers that read imagePosition afterwards get the caller's
  // value.
  button.setImagePosition(kept);
}

// A plain value as the host's cells style it: the control's font and alignment.
std::shared_ptr<appkit::NSAttributedString> plainText(const appkit::NSControl& control) {
  appkit::TextAttributes attributes;
  attributes.font = control.font();
  attributes.alignment = control.alignment();
  return std::make_shared<appkit::NSAttributedString>(control.stringValue(), attributes);
}

}  // namespace

// Replaces the default mask of push-in, change-gray and change-background (14) with push-in alone
// (2).
void TPButtonCell::awakeFromNib() { highlightsBy_ = NSPushInCellMask; }

gfx::Rect TPPaddedButtonCell::titleRectForBounds(const gfx::Rect& bounds) {
  // For bounds 100 × 40 this gives (0, 10, 100, 40): the full height starting 10 points down in
  // the flipped view.
  return {0, 10, bounds.width, bounds.height};
}

void TPPaddedButtonCell::drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) {
  gfx::Context::State state(context);
  // ImageOnly makes the kit draw the bezel and image but no title.
  drawButtonWithImagePosition(*this, appkit::NSCellImagePosition::ImageOnly, context, dirtyRect);
  // With an empty title, only the kit's part is drawn.
  if (title().empty()) return;
  // A disabled button draws its title at half the current alpha.
  if (!isEnabled()) context.setAlpha(context.alpha() * 0.5);
  appkit::drawAttributedString(context, *attributedTitle(), titleRectForBounds(bounds()),
                               appkit::systemColors(*this).label, gfx::LineBreakMode::TruncateTail);
}

gfx::Rect TDPreviewButtonCell::imageRectForBounds(const gfx::Rect& bounds, const gfx::Rect& standardTitleRect) {
  // Bounds 20 high give y = (20 - 14) / 2 - 1 = 2; x is taken from the title rectangle.
  return {standardTitleRect.x, (bounds.height - 14) / 2 - 1, 14, 14};
}

// The kit lays a button's title out within its bounds.
gfx::Rect TDPreviewButtonCell::imageRectForBounds(const gfx::Rect& bounds) const {
  // The bounds stand for the title rectangle, so the image starts at bounds.x.
  return imageRectForBounds(bounds, bounds);
}

void TDPreviewButtonCell::drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) {
  gfx::Context::State state(context);
  // NoImage makes the kit draw the bezel and title but no image.
  drawButtonWithImagePosition(*this, appkit::NSCellImagePosition::NoImage, context, dirtyRect);
  // Read after the kit's drawing has restored the position, so a button set to NoImage draws no
  // image at all.
  auto image = imagePosition() == appkit::NSCellImagePosition::NoImage ? nullptr : displayedImage();
  if (!image) return;
  if (!isEnabled()) context.setAlpha(context.alpha() * 0.5);
  image->drawInRect(context, imageRectForBounds(bounds()));
}

gfx::Rect middleAlignedTitleRect(const gfx::Rect& standardTitleRect, const gfx::Rect& bounds, double textHeight) {
  gfx::Rect r = standardTitleRect;
  // Bounds at y 0 and 22 high with text 14 high give 0 - 0.5 + 4 = 3.5; x and width stay those of
  // the standard rectangle.
  r.y = bounds.y - 0.5 + (bounds.height - textHeight) / 2;
  return r;
}

// ---- MiddleAlignedTextFieldCell ----

std::shared_ptr<appkit::NSAttributedString> MiddleAlignedTextFieldCell::displayedAttributedString() const {
  // A null attributed value falls back to the plain string value.
  if (const auto& value = attributedStringValue()) return value;
  return plainText(*this);
}

gfx::Rect MiddleAlignedTextFieldCell::titleRectForBounds(const gfx::Rect& bounds) const {
  // The kit's text fields inset their text 2 points, and 3 more vertically
  // inside a bezel or border.
  gfx::Rect standard = bounds.insetBy(2, isBezeled() || isBordered() ? 3 : 0);
  // The height of the text as measured; the inset rectangle supplies only x and width.
  double height = appkit::measureAttributedString(*displayedAttributedString(), kUnbounded).height;
  return middleAlignedTitleRect(standard, bounds, height);
}

void MiddleAlignedTextFieldCell::drawRect(gfx::Context& context, const gfx::Rect&) {
  // With no text colour set, the label colour of the system colours is used.
  gfx::Color color = textColor() ? textColor()->CGColor() : appkit::systemColors(*this).label;
  appkit::drawAttributedString(context, *displayedAttributedString(), titleRectForBounds(bounds()), color,
                               gfx::LineBreakMode::Clip);
}

// ---- MiddleAlignedSegmentedCell ----

std::shared_ptr<appkit::NSAttributedString> MiddleAlignedSegmentedCell::displayedAttributedString() const {
  return plainText(*this);
}

gfx::Rect MiddleAlignedSegmentedCell::titleRectForBounds(const gfx::Rect& bounds) const {
  double height = appkit::measureAttributedString(*displayedAttributedString(), kUnbounded).height;
  // No inset here: the bounds themselves give x and width.
  return middleAlignedTitleRect(bounds, bounds, height);
}

void MiddleAlignedSegmentedCell::drawRect(gfx::Context& context, const gfx::Rect&) {
  appkit::drawAttributedString(context, *displayedAttributedString(), titleRectForBounds(bounds()),
                               appkit::systemColors(*this).label, gfx::LineBreakMode::Clip);
}

}  // namespace zelto
