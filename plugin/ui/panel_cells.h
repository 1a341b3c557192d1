#pragma once
// Controls that change where a standard control places its title or image.
//
// The kit has no cell objects: each class is the control its cell would sit
// in, and the cell's geometry is a member (`titleRectForBounds`,
// `imageRectForBounds`, `highlightsBy`) that the control's drawing uses
// where the kit lets it.
#include <memory>

#include "platform/appkit/attributed_string.h"
#include "platform/appkit/control.h"
#include "platform/appkit/text_field.h"

namespace zelto {

// What a button shows while pressed (bits of a mask, as the host's cells).
enum NSCellStyleMask : unsigned {
  NSNoCellMask = 0,
  NSContentsCellMask = 1,
  NSPushInCellMask = 2,
  NSChangeGrayCellMask = 4,
  NSChangeBackgroundCellMask = 8,
};

// A button that highlights by pushing in only, set on waking from its nib.
class TPButtonCell : public appkit::NSButton {
  RT_CLASS(TPButtonCell)
 public:
  using NSButton::NSButton;
  unsigned highlightsBy() const { return highlightsBy_; }
  void setHighlightsBy(unsigned mask) { highlightsBy_ = mask; }
  void awakeFromNib() override;

 private:
  unsigned highlightsBy_ = NSPushInCellMask | NSChangeGrayCellMask | NSChangeBackgroundCellMask;
};

// The same, with its title pushed 10 points down.
class TPPaddedButtonCell : public TPButtonCell {
  RT_CLASS(TPPaddedButtonCell)
 public:
  using TPButtonCell::TPButtonCell;
  static gfx::Rect titleRectForBounds(const gfx::Rect& bounds);
  bool isFlipped() const override { return true; }
  // The bezel and image as the kit draws them, the title in its rectangle.
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;
};

// A preview button whose 14 × 14 image starts where the title would.
class TDPreviewButtonCell : public appkit::NSButton {
  RT_CLASS(TDPreviewButtonCell)
 public:
  using NSButton::NSButton;
  // `standardTitleRect`: where the kit puts the title for the same bounds.
  static gfx::Rect imageRectForBounds(const gfx::Rect& bounds, const gfx::Rect& standardTitleRect);
  gfx::Rect imageRectForBounds(const gfx::Rect& bounds) const;
  bool isFlipped() const override { return true; }
  // The bezel and title as the kit draws them, the image in its rectangle.
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;
};

// The vertical centre of a title: the standard title rectangle with its y
// moved so that text `textHeight` high sits half a point above the middle
// of `bounds`.
gfx::Rect middleAlignedTitleRect(const gfx::Rect& standardTitleRect, const gfx::Rect& bounds, double textHeight);

// A text field whose text is centred vertically; it draws its text and
// nothing else (no bezel, no background).
class MiddleAlignedTextFieldCell : public appkit::NSTextField {
  RT_CLASS(MiddleAlignedTextFieldCell)
 public:
  using NSTextField::NSTextField;
  // The text as drawn: the attributed value, else the string in the field's font
  // and alignment.
  std::shared_ptr<appkit::NSAttributedString> displayedAttributedString() const;
  gfx::Rect titleRectForBounds(const gfx::Rect& bounds) const;
  bool isFlipped() const override { return true; }
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;
};

// A segmented control drawn as its string value centred vertically, and
// nothing else.
class MiddleAlignedSegmentedCell : public appkit::NSSegmentedControl {
  RT_CLASS(MiddleAlignedSegmentedCell)
 public:
  using NSSegmentedControl::NSSegmentedControl;
  std::shared_ptr<appkit::NSAttributedString> displayedAttributedString() const;
  gfx::Rect titleRectForBounds(const gfx::Rect& bounds) const;
  bool isFlipped() const override { return true; }
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;
};

}  // namespace zelto
