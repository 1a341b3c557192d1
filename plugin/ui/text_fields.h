#pragma once
// Small text classes used next to the numeric fields of the panels: the
// hover border around a property row, letter-spaced labels, fields that
// report becoming first responder, clickable fields, a text view that
// reports when editing begins, and the cell border of property rows.
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/cursor.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/text_view.h"
#include "platform/appkit/view.h"

namespace zelto {

// Shows a 1-point border while the mouse is over it (window key,
// application active). The tracking area covers the bounds the view had on
// waking and is not refitted on resizing.
class TPPropertyLabelBorder : public appkit::NSView {
  RT_CLASS(TPPropertyLabelBorder)
 public:
  using NSView::NSView;
  const std::shared_ptr<appkit::NSTrackingArea>& mouseEnterTrackingArea() const { return mouseEnterTrackingArea_; }

  void awakeFromNib() override;
  void mouseEntered(appkit::NSEvent& event) override;
  void mouseExited(appkit::NSEvent& event) override;

 private:
  std::shared_ptr<appkit::NSTrackingArea> mouseEnterTrackingArea_;
};

// A label drawn with extra letter spacing, always in the bright look.
class TDKernTextField : public appkit::NSTextField {
  RT_CLASS(TDKernTextField)
 public:
  using NSTextField::NSTextField;

  double letterSpacing() const { return letterSpacing_; }
  void setLetterSpacing(double spacing) { letterSpacing_ = spacing; }
  std::optional<std::string> themeTextColorName() const;
  // The text field's theme colour name, then the text drawn again in it.
  void setThemeTextColorName(const std::optional<std::string>& name);

  // The text becomes attributed: colour, alignment, font and kern of the field.
  void setStringValue(const std::string& value) override;
  void awakeFromNib() override;

 private:
  double letterSpacing_ = 0;
};

class TDTextField;

class TDTextFieldDelegate : public appkit::NSTextFieldDelegate {
 public:
  virtual void textFieldDidBecomeFirstResponder(TDTextField& field) = 0;
};

// Tells its delegate (when that is a TDTextFieldDelegate) before it becomes
// first responder.
class TDTextField : public appkit::NSTextField {
  RT_CLASS(TDTextField)
 public:
  using NSTextField::NSTextField;
  bool becomeFirstResponder() override;
};

// A field used as a link: the pointing hand over it, and a mouse-down sends
// "clickAction:" to its target (with none, along the responder chain).
class TDPointerTextField : public appkit::NSTextField {
  RT_CLASS(TDPointerTextField)
 public:
  using NSTextField::NSTextField;
  void resetCursorRects() override;
  void mouseDown(appkit::NSEvent& event) override;
};

// Posts NSControlTextDidBeginEditingNotification (object: the view) each
// time it is asked to become first responder, whatever the answer.
class TPTextView : public appkit::NSTextView {
  RT_CLASS(TPTextView)
 public:
  using NSTextView::NSTextView;
  bool becomeFirstResponder() override;
};

// The separator of property rows, in the theme's bars border colour.
class TDPropertiesCellBorder : public appkit::NSView {
  RT_CLASS(TDPropertiesCellBorder)
 public:
  using NSView::NSView;
  void awakeFromNib() override;
};

}  // namespace zelto
