#pragma once
// Text fields, labels, secure fields and formatters.
//
// Contract:
// - A selectable field that becomes first responder edits through its
//   window's field editor: the editor joins the field as a subview with
//   the field's text, all selected, and becomes the window's first
//   responder. While editing, `stringValue` reads the editor's text.
// - Each typed change is offered to the formatter (`isPartialStringValid`;
//   a refusal keeps the old text), then copies the text into the field,
//   posts "NSControlTextDidBeginEditingNotification" on the first change and
//   "NSControlTextDidChangeNotification" on every one (object: the field),
//   telling the delegate likewise.
// - Ending editing (another first responder, Tab, Escape) asks the delegate
//   `controlTextShouldEndEditing` and then the formatter (`getObjectValue`,
//   a failure beeps); either refusal keeps the editing going. Then the
//   field takes the editor's text (as the formatter writes it), removes
//   the editor, posts "NSControlTextDidEndEditingNotification" and tells
//   the delegate; with `sendsActionOnEndEditing` it also sends its action.
// - Return sends the action (after the delegate's `controlDoCommandBySelector`
//   declined "insertNewline:") and keeps editing with the text selected.
// - Sizes come from the deterministic text measure: a label's intrinsic
//   width is its text's plus 4, a bezeled field's height one line plus 6.
// - `fittingHeightForWidth` measures the text as drawn (its attributed
//   form when set): lines wrapped by the line-break mode, at most the
//   maximum number of lines (one in single-line mode), each line bounded
//   by the paragraph style's line heights, the paragraph spacing between
//   paragraphs.
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/control.h"
#include "platform/appkit/text_view.h"
#include "platform/foundation/notification_center.h"

namespace appkit {

class NSTextField;
class NSColor;

inline constexpr const char* NSControlTextDidBeginEditingNotification = "NSControlTextDidBeginEditingNotification";
inline constexpr const char* NSControlTextDidChangeNotification = "NSControlTextDidChangeNotification";
inline constexpr const char* NSControlTextDidEndEditingNotification = "NSControlTextDidEndEditingNotification";

class NSFormatter : public rt::Object {
  RT_CLASS(NSFormatter)
 public:
  virtual std::string stringForObjectValue(const rt::Value& value) const;
  // The value the text stands for; false (with a reason) when it stands for none.
  virtual bool getObjectValue(const std::string& text, rt::Value& value, std::string* error) const;
  // Whether a partly typed text may stand; may propose a replacement.
  virtual bool isPartialStringValid(const std::string& partial, std::string* newString, std::string* error) const;
};

class NSNumberFormatter : public NSFormatter {
  RT_CLASS(NSNumberFormatter)
 public:
  enum class Style { None = 0, Decimal = 1 };
  Style numberStyle() const { return style_; }
  void setNumberStyle(Style style) { style_ = style; }
  std::optional<double> minimum;
  std::optional<double> maximum;
  int maximumFractionDigits() const { return style_ == Style::None ? 0 : maxFraction_; }
  void setMaximumFractionDigits(int digits) { maxFraction_ = digits < 0 ? 0 : digits; }
  bool allowsFloats = true;

  std::string stringForObjectValue(const rt::Value& value) const override;
  // Empty text is no number and valid; other text must be one whole number
  // within the limits.
  bool getObjectValue(const std::string& text, rt::Value& value, std::string* error) const override;

 private:
  Style style_ = Style::None;
  int maxFraction_ = 3;
};

class NSTextFieldDelegate {
 public:
  virtual ~NSTextFieldDelegate() = default;
  virtual bool controlTextShouldBeginEditing(NSControl& control, NSTextView& text) { (void)control; (void)text; return true; }
  virtual bool controlTextShouldEndEditing(NSControl& control, NSTextView& text) { (void)control; (void)text; return true; }
  virtual void controlTextDidBeginEditing(const ns::Notification& notification) { (void)notification; }
  virtual void controlTextDidChange(const ns::Notification& notification) { (void)notification; }
  virtual void controlTextDidEndEditing(const ns::Notification& notification) { (void)notification; }
  virtual bool controlDoCommandBySelector(NSControl& control, NSTextView& text, std::string_view selector) {
    (void)control;
    (void)text;
    (void)selector;
    return false;
  }
};

enum class NSLineBreakMode { WordWrapping = 0, CharWrapping = 1, Clipping = 2, TruncatingHead = 3,
                             TruncatingTail = 4, TruncatingMiddle = 5 };

class NSTextField : public NSControl, public NSTextViewDelegate {
  RT_CLASS(NSTextField)
 public:
  explicit NSTextField(gfx::Rect frame = {});
  // A non-editable, non-bezeled label sized to its text.
  static std::shared_ptr<NSTextField> labelWithString(std::string text);
  // An editable bezeled field sized to its text.
  static std::shared_ptr<NSTextField> textFieldWithString(std::string text);

  std::string stringValue() const override;
  void setStringValue(const std::string& value) override;
  // The text with its attributes, when set with them (null otherwise).
  const std::shared_ptr<NSAttributedString>& attributedStringValue() const { return attributedValue_; }
  virtual void setAttributedStringValue(std::shared_ptr<NSAttributedString> value);
  rt::Value objectValue() const;
  void setObjectValue(const rt::Value& value);

  const std::string& placeholderString() const { return placeholder_; }
  virtual void setPlaceholderString(std::string placeholder);
  const std::shared_ptr<NSAttributedString>& placeholderAttributedString() const { return placeholderAttributed_; }
  void setPlaceholderAttributedString(std::shared_ptr<NSAttributedString> placeholder);

  bool isEditable() const { return editable_; }
  void setEditable(bool on) { editable_ = on; }
  bool isSelectable() const { return selectable_ || editable_; }
  void setSelectable(bool on) { selectable_ = on; }
  bool isBezeled() const { return bezeled_; }
  void setBezeled(bool on) { bezeled_ = on; invalidateIntrinsicContentSize(); }
  bool isBordered() const { return bordered_; }
  void setBordered(bool on) { bordered_ = on; invalidateIntrinsicContentSize(); }
  bool drawsBackground() const { return drawsBackground_; }
  void setDrawsBackground(bool on) { drawsBackground_ = on; }
  const std::shared_ptr<NSColor>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::shared_ptr<NSColor> color) { backgroundColor_ = std::move(color); setNeedsDisplay(); }
  const std::shared_ptr<NSColor>& textColor() const { return textColor_; }
  void setTextColor(std::shared_ptr<NSColor> color) { textColor_ = std::move(color); setNeedsDisplay(); }
  NSLineBreakMode lineBreakMode() const { return lineBreak_; }
  void setLineBreakMode(NSLineBreakMode mode) { lineBreak_ = mode; }
  double preferredMaxLayoutWidth() const { return preferredMaxWidth_; }
  void setPreferredMaxLayoutWidth(double width) { preferredMaxWidth_ = width; invalidateIntrinsicContentSize(); }
  // 0: no limit.
  long maximumNumberOfLines() const { return maximumNumberOfLines_; }
  void setMaximumNumberOfLines(long lines) { maximumNumberOfLines_ = lines < 0 ? 0 : lines; }
  bool usesSingleLineMode() const { return singleLineMode_; }
  void setUsesSingleLineMode(bool on) { singleLineMode_ = on; }
  double fittingHeightForWidth(double width) const;
  bool sendsActionOnEndEditing() const { return sendsActionOnEndEditing_; }
  void setSendsActionOnEndEditing(bool on) { sendsActionOnEndEditing_ = on; }

  const std::shared_ptr<NSFormatter>& formatter() const { return formatter_; }
  void setFormatter(std::shared_ptr<NSFormatter> formatter) { formatter_ = std::move(formatter); }
  std::shared_ptr<NSTextFieldDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NSTextFieldDelegate> delegate) { delegate_ = std::move(delegate); }
  bool hasDelegate() const { return !delegate_.expired(); }

  // The field editor while this field is edited, else null.
  std::shared_ptr<NSTextView> currentEditor() const { return editing_ ? editor_.lock() : nullptr; }
  // Starts editing with everything selected (as a click or tab into it).
  void selectText(const rt::ObjectPtr& sender);

  bool acceptsFirstResponder() const override { return isSelectable() && isEnabled(); }
  bool becomeFirstResponder() override;
  gfx::Size intrinsicContentSize() const override;
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;

  // NSTextViewDelegate: the field editor's reports.
  bool textShouldChange(NSTextView& text, const std::string& proposed) override;
  void textDidChange(NSTextView& text) override;
  bool textShouldEndEditing(NSTextView& text) override;
  void textDidEndEditing(NSTextView& text) override;
  bool textViewDoCommandBySelector(NSTextView& text, std::string_view selector) override;

 protected:
  // The text as drawn: the field's own text, whatever a subclass answers as
  // its value (secure fields hide it).
  virtual std::string displayedText() const { return NSTextField::stringValue(); }
  ns::Notification notification(const std::string& name, NSTextView* editor) const;

 private:
  std::shared_ptr<NSAttributedString> attributedValue_;
  std::string placeholder_;
  std::shared_ptr<NSAttributedString> placeholderAttributed_;
  bool editable_ = true;
  bool selectable_ = true;
  bool bezeled_ = true;
  bool bordered_ = false;
  bool drawsBackground_ = true;
  std::shared_ptr<NSColor> backgroundColor_;
  std::shared_ptr<NSColor> textColor_;
  NSLineBreakMode lineBreak_ = NSLineBreakMode::Clipping;
  double preferredMaxWidth_ = 0;
  long maximumNumberOfLines_ = 0;
  bool singleLineMode_ = false;
  bool sendsActionOnEndEditing_ = false;
  std::shared_ptr<NSFormatter> formatter_;
  std::weak_ptr<NSTextFieldDelegate> delegate_;
  std::weak_ptr<NSTextView> editor_;
  bool editing_ = false;
  bool changedWhileEditing_ = false;
};

class NSSecureTextField : public NSTextField {
  RT_CLASS(NSSecureTextField)
 public:
  using NSTextField::NSTextField;

 protected:
  std::string displayedText() const override;
};

}  // namespace appkit
