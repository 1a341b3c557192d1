#pragma once
// Text views, and the field editor that text fields edit through.
//
// Contract: typing (`insertText`, or key-down events) replaces the
// selected range; a new editor session selects everything, so typing
// replaces the old text. After each change the delegate's `textDidChange`
// runs. Return, Tab and Escape become the commands "insertNewline:",
// "insertTab:" and "cancelOperation:", offered to the delegate first; a
// field editor ends editing on them when nobody handled them. Resigning
// first responder asks the delegate `textShouldEndEditing` (a refusal
// keeps the editor first responder), then tells it `textDidEndEditing`.
#include <memory>
#include <string>
#include <string_view>

#include "platform/appkit/attributed_string.h"
#include "platform/appkit/view.h"

namespace appkit {

class NSTextView;
class NSColor;

inline constexpr const char* NSTextDidBeginEditingNotification = "NSTextDidBeginEditingNotification";
inline constexpr const char* NSTextDidChangeNotification = "NSTextDidChangeNotification";
inline constexpr const char* NSTextDidEndEditingNotification = "NSTextDidEndEditingNotification";

class NSTextViewDelegate {
 public:
  virtual ~NSTextViewDelegate() = default;
  virtual bool textShouldBeginEditing(NSTextView& text) { (void)text; return true; }
  virtual void textDidBeginEditing(NSTextView& text) { (void)text; }
  // Whether a typed change may replace the text (formatters refuse here).
  virtual bool textShouldChange(NSTextView& text, const std::string& proposed) { (void)text; (void)proposed; return true; }
  virtual void textDidChange(NSTextView& text) { (void)text; }
  virtual bool textShouldEndEditing(NSTextView& text) { (void)text; return true; }
  virtual void textDidEndEditing(NSTextView& text) { (void)text; }
  // Answers whether the command was handled.
  virtual bool textViewDoCommandBySelector(NSTextView& text, std::string_view selector) {
    (void)text;
    (void)selector;
    return false;
  }
};

struct NSRange {
  std::size_t location = 0;
  std::size_t length = 0;
  bool operator==(const NSRange&) const = default;
};

class NSTextView : public NSView {
  RT_CLASS(NSTextView)
 public:
  explicit NSTextView(gfx::Rect frame = {});

  const std::string& string() const { return text_; }
  void setString(std::string text);
  bool isEditable() const { return editable_; }
  void setEditable(bool on) { editable_ = on; }
  bool isSelectable() const { return selectable_ || editable_; }
  void setSelectable(bool on) { selectable_ = on; }
  bool isFieldEditor() const { return fieldEditor_; }
  void setFieldEditor(bool on) { fieldEditor_ = on; }
  const NSFont& font() const { return font_; }
  void setFont(const NSFont& font) { font_ = font; }
  const std::shared_ptr<NSColor>& textColor() const { return textColor_; }
  void setTextColor(std::shared_ptr<NSColor> color) { textColor_ = std::move(color); }
  const std::shared_ptr<NSColor>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::shared_ptr<NSColor> color) { backgroundColor_ = std::move(color); }
  bool drawsBackground() const { return drawsBackground_; }
  void setDrawsBackground(bool on) { drawsBackground_ = on; }
  NSTextAlignment alignment() const { return alignment_; }
  void setAlignment(NSTextAlignment alignment) { alignment_ = alignment; }
  // Space between the view's edges and its text.
  gfx::Size textContainerInset() const { return inset_; }
  void setTextContainerInset(gfx::Size inset) { inset_ = inset; }
  // When on, typed straight quotes become curly ones.
  bool isAutomaticQuoteSubstitutionEnabled() const { return quoteSubstitution_; }
  void setAutomaticQuoteSubstitutionEnabled(bool on) { quoteSubstitution_ = on; }

  std::shared_ptr<NSTextViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NSTextViewDelegate> delegate) { delegate_ = std::move(delegate); }

  NSRange selectedRange() const { return selection_; }
  void setSelectedRange(NSRange range);
  void selectAll();
  // Typing: replaces the selection and leaves the caret after the text.
  void insertText(std::string_view text);
  void deleteBackward();

  bool acceptsFirstResponder() const override { return isSelectable(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  void keyDown(NSEvent& event) override;
  bool doCommandBySelector(std::string_view selector) override;
  bool isFlipped() const override { return true; }
  gfx::Size intrinsicContentSize() const override;
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;

 private:
  bool replace(NSRange range, std::string_view text);
  std::string text_;
  NSRange selection_;
  bool editable_ = true;
  bool selectable_ = true;
  bool fieldEditor_ = false;
  NSFont font_ = NSFont::systemFont();
  std::shared_ptr<NSColor> textColor_;
  std::shared_ptr<NSColor> backgroundColor_;
  bool drawsBackground_ = true;
  NSTextAlignment alignment_ = NSTextAlignment::Natural;
  gfx::Size inset_;
  bool quoteSubstitution_ = false;
  std::weak_ptr<NSTextViewDelegate> delegate_;
};

}  // namespace appkit
