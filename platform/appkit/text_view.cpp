/*
 * Implements an editable text view whose text is a UTF-8 byte string and whose selection is a byte
 * range into it. Every edit, whether typed, deleted or quote-substituted, goes through replace.
 * replace lets the delegate veto the proposed text, then stores it, moves the caret, redraws,
 * posts a change notification and tells the delegate. Key events are sorted into commands,
 * deletion, caret moves or typed text. Commands go to the delegate first, then to built-in
 * handling that differs for field editors. A field editor posts no notifications and draws neither
 * background nor text.
 */
#include "platform/appkit/text_view.h"

#include <algorithm>
#include <cctype>

#include "platform/appkit/color.h"
#include "platform/appkit/drawing.h"
#include "platform/appkit/event.h"
#include "platform/foundation/notification_center.h"

namespace appkit {

RT_DEFINE_CLASS(NSTextView, NSView, "string", "setString:", "isEditable", "setEditable:", "isSelectable",
                "setSelectable:", "isFieldEditor", "setFieldEditor:", "font", "setFont:", "textColor",
                "setTextColor:", "backgroundColor", "setBackgroundColor:", "drawsBackground", "setDrawsBackground:",
                "delegate", "setDelegate:", "selectedRange", "setSelectedRange:", "selectAll:", "insertText:",
                "deleteBackward:", "alignment", "setAlignment:")

NSTextView::NSTextView(gfx::Rect frame) : NSView(frame) {}

void NSTextView::setString(std::string text) {
  text_ = std::move(text);
  // The caret goes to the end with nothing selected, so the next typing appends.
  selection_ = {text_.size(), 0};
  setNeedsDisplay();
}

void NSTextView::setSelectedRange(NSRange range) {
  // Clamps the range into the text: with 5 bytes, {7,3} becomes {5,0} and {3,10} becomes {3,2}.
  // The location is clamped first so the subtraction below cannot wrap.
  range.location = std::min(range.location, text_.size());
  range.length = std::min(range.length, text_.size() - range.location);
  selection_ = range;
}

void NSTextView::selectAll() { selection_ = {0, text_.size()}; }

bool NSTextView::replace(NSRange range, std::string_view text) {
  // The edit is built on a copy so a delegate refusal leaves both text and selection untouched.
  std::string proposed = text_;
  proposed.replace(range.location, range.length, text);
  auto d = delegate();
  if (d && !d->textShouldChange(*this, proposed)) return false;
  text_ = std::move(proposed);
  // The caret lands just after the inserted bytes with an empty selection; replacing {2,3} with
  // two bytes leaves it at 4.
  selection_ = {range.location + text.size(), 0};
  setNeedsDisplay();
  // Field editors post no notification, though the delegate is still told below.
  if (!fieldEditor_) ns::NotificationCenter::defaultCenter().post(NSTextDidChangeNotification, shared_from_this());
  if (d) d->textDidChange(*this);
  return true;
}

namespace {

// Straight quotes typed after a space, an opening bracket or at the start
// open; others close.
std::string curlyQuotes(std::string_view text, std::string_view before) {
  std::string out;
  // With nothing before the insertion point the previous character counts as a space, so a quote
  // at the very start opens.
  char previous = before.empty() ? ' ' : before.back();
  for (char c : text) {
    const bool opens = std::isspace(static_cast<unsigned char>(previous)) || previous == '(' || previous == '[';
    if (c == '"') out += opens ? "\u201C" : "\u201D";
    else if (c == '\'') out += opens ? "\u2018" : "\u2019";
    else out += c;
    // Each typed character becomes the context for the next, so typing a quote, h, i, quote after
    // a space gives an opening then a closing curly quote.
    previous = c;
  }
  return out;
}

}  // namespace

void NSTextView::insertText(std::string_view text) {
  if (!editable_) return;
  // The stored selection is clamped first, since replace hands its range straight to
  // std::string::replace.
  setSelectedRange(selection_);
  // The text before the caret decides whether the first quote opens.
  if (quoteSubstitution_) return (void)replace(selection_, curlyQuotes(text, std::string_view(text_).substr(0, selection_.location)));
  replace(selection_, text);
}

void NSTextView::deleteBackward() {
  if (!editable_) return;
  setSelectedRange(selection_);
  NSRange range = selection_;
  // An empty selection deletes the code point before the caret; a non-empty one is deleted whole.
  if (range.length == 0) {
    if (range.location == 0) return;
    // Back over one whole UTF-8 code point.
    std::size_t start = range.location - 1;
    while (start > 0 && (static_cast<unsigned char>(text_[start]) & 0xC0) == 0x80) --start;
    // Steps back over UTF-8 continuation bytes (top bits 10): for a two-byte character with the
    // caret at 2, start moves from 1 to 0 and the range becomes {0,2}.
    range = {start, range.location - start};
  }
  replace(range, "");
}

bool NSTextView::becomeFirstResponder() {
  auto d = delegate();
  if (d && !d->textShouldBeginEditing(*this)) return false;
  if (!fieldEditor_) ns::NotificationCenter::defaultCenter().post(NSTextDidBeginEditingNotification, shared_from_this());
  if (d) d->textDidBeginEditing(*this);
  return true;
}

bool NSTextView::resignFirstResponder() {
  // Holds a strong reference to this view so delegate callbacks that drop its other owners cannot
  // destroy it before this returns.
  auto keep = shared_from_this();
  auto d = delegate();
  // A refusal returns false with no notification, which keeps the editor first responder.
  if (d && !d->textShouldEndEditing(*this)) return false;
  if (!fieldEditor_) ns::NotificationCenter::defaultCenter().post(NSTextDidEndEditingNotification, shared_from_this());
  if (d) d->textDidEndEditing(*this);
  return true;
}

void NSTextView::keyDown(NSEvent& event) {
  const std::string& c = event.characters();
  // A key matches either by its characters or by its key code.
  if (c == "\r" || event.keyCode() == kVK_Return) {
    doCommandBySelector("insertNewline:");
  } else if (c == "\t" || event.keyCode() == kVK_Tab) {
    doCommandBySelector("insertTab:");
  } else if (c == "\x1b" || event.keyCode() == kVK_Escape) {
    doCommandBySelector("cancelOperation:");
  } else if (c == "\x7f" || event.keyCode() == kVK_Delete) {
    deleteBackward();
  } else if (c == NSUpArrowFunctionKey || c == NSDownArrowFunctionKey || c == NSLeftArrowFunctionKey ||
             c == NSRightArrowFunctionKey) {
    // Left collapses the selection to one byte before its start, stopping at 0; right collapses to
    // one byte past its end, clamped to the text length by setSelectedRange. Up and down are taken
    // here and leave the selection as it is.
    if (c == NSLeftArrowFunctionKey) setSelectedRange({selection_.location > 0 ? selection_.location - 1 : 0, 0});
    if (c == NSRightArrowFunctionKey) setSelectedRange({selection_.location + selection_.length + 1, 0});
  } else if (!c.empty() && (event.modifierFlags() & (NSEventModifierFlagCommand | NSEventModifierFlagControl)) == 0) {
    insertText(c);
  } else {
    NSView::keyDown(event);
  }
}

bool NSTextView::doCommandBySelector(std::string_view selector) {
  // The delegate sees every command first; a true answer stops all built-in handling.
  if (auto d = delegate(); d && d->textViewDoCommandBySelector(*this, selector)) return true;
  if (selector == "insertNewline:" && !fieldEditor_) {
    insertText("\n");
    return true;
  }
  if (selector == "insertTab:" && !fieldEditor_) {
    insertText("\t");
    return true;
  }
  // A field editor ends editing on Return, Tab or Escape by clearing the window's first responder;
  // outside a field editor cancelOperation: falls through to false.
  if (fieldEditor_ && (selector == "insertNewline:" || selector == "insertTab:" || selector == "cancelOperation:")) {
    if (auto w = window()) w->makeFirstResponder(nullptr);
    return true;
  }
  return false;
}

gfx::Size NSTextView::intrinsicContentSize() const {
  auto attrs = textAttributes(font_, gfx::Color::black());
  // Wraps at the frame width, or at a very large width when the frame has none, so an unsized view
  // measures as one unwrapped run.
  return gfx::measureText(text_, attrs, frame().width > 0 ? frame().width : 1e9);
}

void NSTextView::drawRect(gfx::Context& context, const gfx::Rect&) {
  const auto& colors = systemColors(*this);
  gfx::Rect b = bounds();
  if (drawsBackground_ && !fieldEditor_) {
    // A set background colour wins over the system text background colour.
    context.setFillColor(backgroundColor_ ? backgroundColor_->CGColor() : colors.textBackground);
    context.fillRect(b);
  }
  if (fieldEditor_) return;  // the field being edited draws the text
  auto attrs = textAttributes(font_, textColor_ ? textColor_->CGColor() : colors.label, alignment_);
  // Text is inset 5 points horizontally plus the container inset's width, and by the container
  // inset's height vertically.
  context.drawText(text_, attrs, b.insetBy(5 + inset_.width, inset_.height));
}

}  // namespace appkit
