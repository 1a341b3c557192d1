/*
 * Implements formatters that turn values into text and back, and text fields that show, edit,
 * measure and draw that text. A field keeps its text in the control and, while it is first
 * responder, edits through the window's field editor, acting as the editor's delegate. Editing
 * runs as `becomeFirstResponder`, then `textShouldChange`/`textDidChange` for each change, then
 * `textShouldEndEditing` and `textDidEndEditing`. The pair `editing_` and `editor_` marks the
 * session. Secure fields differ only in the text they draw.
 */
#include "platform/appkit/text_field.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/appkit/color.h"
#include "platform/appkit/drawing.h"
#include "platform/appkit/key_value_observing.h"

namespace appkit {

RT_DEFINE_CLASS(NSFormatter, rt::Object, "stringForObjectValue:", "getObjectValue:forString:errorDescription:",
                "isPartialStringValid:newEditingString:errorDescription:")
RT_DEFINE_CLASS(NSNumberFormatter, NSFormatter, "numberStyle", "setNumberStyle:", "minimum", "setMinimum:",
                "maximum", "setMaximum:", "maximumFractionDigits", "setMaximumFractionDigits:")
RT_DEFINE_CLASS(NSTextField, NSControl, "placeholderString", "setPlaceholderString:", "placeholderAttributedString",
                "setPlaceholderAttributedString:", "attributedStringValue", "setAttributedStringValue:",
                "objectValue", "setObjectValue:", "isEditable", "setEditable:", "isSelectable", "setSelectable:",
                "isBezeled", "setBezeled:", "isBordered", "setBordered:", "drawsBackground", "setDrawsBackground:",
                "backgroundColor", "setBackgroundColor:", "textColor", "setTextColor:", "formatter", "setFormatter:",
                "delegate", "setDelegate:", "currentEditor", "selectText:", "lineBreakMode", "setLineBreakMode:",
                "preferredMaxLayoutWidth", "setPreferredMaxLayoutWidth:", "textShouldEndEditing:",
                "textDidChange:", "textDidEndEditing:")
RT_DEFINE_CLASS(NSSecureTextField, NSTextField)

// ---- formatters ----

std::string NSFormatter::stringForObjectValue(const rt::Value& value) const {
  // Null becomes empty text. Strings pass unchanged, and other values use their description.
  if (value.isNull()) return {};
  return value.isString() ? value.string() : value.description();
}

// The base formatter accepts any text as its own string value and never fails.
bool NSFormatter::getObjectValue(const std::string& text, rt::Value& value, std::string*) const {
  value = text;
  return true;
}

bool NSFormatter::isPartialStringValid(const std::string&, std::string*, std::string*) const { return true; }

std::string NSNumberFormatter::stringForObjectValue(const rt::Value& value) const {
  if (!value.isNumber()) return {};
  char buf[64];
  // Printed with the fraction digits, which are 0 in Style::None, then trimmed. With 3 digits, 2.5
  // prints "2.500" and becomes "2.5", and 3.0 becomes "3".
  std::snprintf(buf, sizeof buf, "%.*f", maximumFractionDigits(), value.doubleValue());
  std::string s = buf;
  // Trimming runs only when a point is present, so "100" from zero digits keeps its zeros.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A small negative such as -0.0001 prints "-0.000", trims to "-0", and shows as "0".
  if (s == "-0") s = "0";
  return s;
}

bool NSNumberFormatter::getObjectValue(const std::string& text, rt::Value& value, std::string* error) const {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  // Only spaces and tabs are trimmed. Text made only of them is valid and stands for null.
  std::size_t a = text.find_first_not_of(" \t"), b = text.find_last_not_of(" \t");
  if (a == std::string::npos) {
    value = nullptr;
    return true;
  }
  std::string trimmed = text.substr(a, b - a + 1);
  char* end = nullptr;
  double number = std::strtod(trimmed.c_str(), &end);
  // The whole trimmed text must parse, so "12abc" fails. "inf" and "nan" parse but are refused as
  // not finite.
  if (end != trimmed.c_str() + trimmed.size() || !std::isfinite(number)) return fail("Invalid number");
  // Without floats, 2.5 is refused but "2.0" passes.
  if (!allowsFloats && number != std::floor(number)) return fail("Invalid number");
  // Both limits are inclusive.
  if (minimum && number < *minimum) return fail("Value too small");
  if (maximum && number > *maximum) return fail("Value too large");
  value = number;
  return true;
}

// ---- NSTextField ----

NSTextField::NSTextField(gfx::Rect frame) : NSControl(frame) {}

std::shared_ptr<NSTextField> NSTextField::labelWithString(std::string text) {
  auto label = std::make_shared<NSTextField>();
  // Editing, selection, bezel and background are turned off before the text is set and the field
  // sized.
  label->setEditable(false);
  label->setSelectable(false);
  label->setBezeled(false);
  label->setDrawsBackground(false);
  label->setStringValue(text);
  label->sizeToFit();
  return label;
}

std::shared_ptr<NSTextField> NSTextField::textFieldWithString(std::string text) {
  auto field = std::make_shared<NSTextField>();
  field->setStringValue(text);
  field->sizeToFit();
  return field;
}

std::string NSTextField::stringValue() const {
  // While editing, the editor's live text is the value.
  if (auto editor = currentEditor()) return editor->string();
  return stringValue_;
}

void NSTextField::setStringValue(const std::string& value) {
  // A plain set drops any attributed form. The editor is rewritten only when its text differs.
  attributedValue_.reset();
  if (auto editor = currentEditor(); editor && editor->string() != value) editor->setString(value);
  NSControl::setStringValue(value);
  // Announced on every set, equal text or not, as observers of the host's
  // fields expect.
  didChangeValueForKey(*this, "stringValue");
}

void NSTextField::setAttributedStringValue(std::shared_ptr<NSAttributedString> value) {
  // A null attributed string sets empty text.
  std::string text = value ? value->string() : std::string();
  if (auto editor = currentEditor(); editor && editor->string() != text) editor->setString(text);
  NSControl::setStringValue(text);
  attributedValue_ = std::move(value);
  setNeedsDisplay();
  didChangeValueForKey(*this, "stringValue");
}

rt::Value NSTextField::objectValue() const {
  // With a formatter, text it cannot parse reads as an empty Value. Without one, the value is the
  // string itself.
  if (!formatter_) return stringValue();
  rt::Value value;
  return formatter_->getObjectValue(stringValue(), value, nullptr) ? value : rt::Value();
}

void NSTextField::setObjectValue(const rt::Value& value) {
  // Without a formatter, a default NSFormatter renders the value, so null shows as empty.
  setStringValue(formatter_ ? formatter_->stringForObjectValue(value) : NSFormatter().stringForObjectValue(value));
}

void NSTextField::setPlaceholderString(std::string placeholder) {
  placeholder_ = std::move(placeholder);
  // The plain and attributed placeholders exclude each other. Setting one clears the other, though
  // a null attributed one leaves the plain text.
  placeholderAttributed_.reset();
  setNeedsDisplay();
}

void NSTextField::setPlaceholderAttributedString(std::shared_ptr<NSAttributedString> placeholder) {
  placeholderAttributed_ = std::move(placeholder);
  if (placeholderAttributed_) placeholder_.clear();
  setNeedsDisplay();
}

void NSTextField::selectText(const rt::ObjectPtr&) {
  // Does nothing outside a window. Otherwise the window decides on first responder.
  if (auto w = window()) w->makeFirstResponder(std::static_pointer_cast<NSResponder>(shared_from_this()));
}

bool NSTextField::becomeFirstResponder() {
  auto w = window();
  // Refused with no window or when neither selectable nor editable.
  if (!w || !isSelectable()) return false;
  auto editor = w->fieldEditor(true);
  auto self = std::static_pointer_cast<NSTextField>(shared_from_this());
  // Aliasing constructor: the delegate pointer shares ownership of the field while pointing at its
  // NSTextViewDelegate part.
  editor->setDelegate(std::shared_ptr<NSTextViewDelegate>(self, static_cast<NSTextViewDelegate*>(this)));
  // The editor starts from the stored text, as the field is not yet editing.
  editor->setString(stringValue_);
  editor->setEditable(editable_);
  editor->setFont(font());
  editor->setAlignment(alignment());
  editor->setFrame(bounds());
  addSubview(editor);
  editor->selectAll();
  // The session state is set before the editor takes first responder, so `currentEditor` already
  // answers. The reset flag makes the first change post the begin notification.
  editor_ = editor;
  editing_ = true;
  changedWhileEditing_ = false;
  w->setFirstResponderDirectly(editor);
  return true;
}

ns::Notification NSTextField::notification(const std::string& name, NSTextView* editor) const {
  rt::Value info = rt::Value::dictOf();
  if (editor) info.set("NSFieldEditor", rt::Value(editor->shared_from_this()));
  // The object is always the field, and the editor is added under "NSFieldEditor" when given.
  return {name, std::const_pointer_cast<rt::Object>(shared_from_this()), info};
}

bool NSTextField::textShouldChange(NSTextView& text, const std::string& proposed) {
  (void)text;
  // Without a formatter every change stands. The formatter's proposed replacement and error are
  // not used.
  if (!formatter_) return true;
  std::string replacement, error;
  if (formatter_->isPartialStringValid(proposed, &replacement, &error)) return true;
  return false;
}

void NSTextField::textDidChange(NSTextView& text) {
  auto& center = ns::NotificationCenter::defaultCenter();
  // The begin notification goes out once per session, just before the first change notification.
  // The delegate hears each one after the notification centre.
  if (!changedWhileEditing_) {
    changedWhileEditing_ = true;
    auto began = notification(NSControlTextDidBeginEditingNotification, &text);
    center.post(began.name, began.object, began.userInfo);
    if (auto d = delegate()) d->controlTextDidBeginEditing(began);
  }
  // This calls the base setter, so no editor write-back, no "stringValue" announcement and no drop
  // of the attributed form happen.
  NSControl::setStringValue(text.string());
  auto changed = notification(NSControlTextDidChangeNotification, &text);
  center.post(changed.name, changed.object, changed.userInfo);
  if (auto d = delegate()) d->controlTextDidChange(changed);
}

bool NSTextField::textShouldEndEditing(NSTextView& text) {
  // The delegate's veto comes first. Only then must a formatter parse the text, so "abc" under a
  // number formatter beeps and keeps editing.
  if (auto d = delegate(); d && !d->controlTextShouldEndEditing(*this, text)) return false;
  if (formatter_) {
    rt::Value value;
    if (!formatter_->getObjectValue(text.string(), value, nullptr)) {
      NSBeep();
      return false;
    }
  }
  return true;
}

void NSTextField::textDidEndEditing(NSTextView& text) {
  // A strong reference keeps the field alive while it tears down the editor and notifies.
  auto keep = shared_from_this();
  std::string final = text.string();
  if (formatter_) {
    rt::Value value;
    // Parsed text is rewritten in the formatter's form, so " 2.500 " ends as "2.5". Unparseable
    // text is kept as typed.
    if (formatter_->getObjectValue(final, value, nullptr)) final = formatter_->stringForObjectValue(value);
  }
  // The session is cleared before the value is stored and anyone is told, so `stringValue` then
  // reads the stored text.
  editing_ = false;
  editor_.reset();
  text.setDelegate({});
  text.removeFromSuperview();
  NSControl::setStringValue(final);
  auto ended = notification(NSControlTextDidEndEditingNotification, &text);
  ns::NotificationCenter::defaultCenter().post(ended.name, ended.object, ended.userInfo);
  if (auto d = delegate()) d->controlTextDidEndEditing(ended);
  // The action is sent last, after the delegate has heard of the end.
  if (sendsActionOnEndEditing_) sendAction();
}

bool NSTextField::textViewDoCommandBySelector(NSTextView& text, std::string_view selector) {
  // A delegate that handles any command takes it over entirely.
  if (auto d = delegate(); d && d->controlDoCommandBySelector(*this, text, selector)) return true;
  if (selector == "insertNewline:") {
    sendAction();
    // The text is reselected only if the field is still being edited after the action ran.
    if (currentEditor()) text.selectAll();
    return true;
  }
  return false;
}

gfx::Size NSTextField::intrinsicContentSize() const {
  // Empty text measures the placeholder instead.
  std::string text = stringValue_.empty() ? placeholder_ : stringValue_;
  auto attrs = textAttributes(font(), gfx::Color::black());
  // With no preferred width, the text is measured unbounded and clipped, as a single run.
  // Otherwise the 4 points added back below are taken off first.
  double maxWidth = preferredMaxWidth_ > 0 ? preferredMaxWidth_ - 4 : std::numeric_limits<double>::infinity();
  if (preferredMaxWidth_ <= 0) attrs.lineBreak = gfx::LineBreakMode::Clip;
  gfx::Size size = gfx::measureText(text, attrs, maxWidth);
  double pad = bezeled_ || bordered_ ? 6 : 0;
  // Text 50 by 14 in a bezeled field gives {54, 20}.
  return {std::ceil(size.width + 4), std::ceil(size.height + pad)};
}

namespace {
gfx::LineBreakMode drawnLineBreak(NSLineBreakMode mode) {
  switch (mode) {
    case NSLineBreakMode::WordWrapping: return gfx::LineBreakMode::WordWrap;
    case NSLineBreakMode::CharWrapping: return gfx::LineBreakMode::CharWrap;
    case NSLineBreakMode::TruncatingHead: return gfx::LineBreakMode::TruncateHead;
    case NSLineBreakMode::TruncatingTail: return gfx::LineBreakMode::TruncateTail;
    case NSLineBreakMode::TruncatingMiddle: return gfx::LineBreakMode::TruncateMiddle;
    case NSLineBreakMode::Clipping: break;
  }
  // Clipping, and any mode not listed, draws clipped.
  return gfx::LineBreakMode::Clip;
}
}  // namespace

double NSTextField::fittingHeightForWidth(double width) const {
  TextAttributes style;
  style.font = font();
  // The style comes from the attributed value's first character when there is one, else just the
  // field's font.
  if (attributedValue_ && attributedValue_->length() > 0) style = attributedValue_->attributesAtIndex(0);
  gfx::LineBreakMode mode = drawnLineBreak(lineBreak_);
  auto attrs = textAttributes(style, gfx::Color::black(), mode);
  std::string text = stringValue();
  auto lines = gfx::layoutLines(text, attrs, std::max(width, 0.0));
  // At least one line counts even for empty text. Zero maximum lines means no limit, and
  // single-line mode forces one.
  std::size_t count = std::max<std::size_t>(lines.size(), 1);
  long limit = singleLineMode_ ? 1 : maximumNumberOfLines_;
  if (limit > 0) count = std::min<std::size_t>(count, static_cast<std::size_t>(limit));
  double line = gfx::lineHeight(attrs.size);
  if (style.minimumLineHeight > 0) line = std::max(line, style.minimumLineHeight);
  if (style.maximumLineHeight > 0) line = std::min(line, style.maximumLineHeight);
  auto paragraphs = static_cast<double>(std::count(text.begin(), text.end(), '\n'));
  // Spacing applies between paragraphs shown, capped at lines minus one. Line height 17, three
  // lines and one newline with spacing 4 give 51 + 4 = 55.
  return count * line + std::min<double>(paragraphs, count - 1) * style.paragraphSpacing;
}

void NSTextField::drawRect(gfx::Context& context, const gfx::Rect&) {
  const auto& colors = systemColors(*this);
  gfx::Rect b = bounds();
  if (drawsBackground_ || bezeled_) {
    gfx::Color bg = backgroundColor_ ? backgroundColor_->CGColor() : colors.textBackground;
    // A bezeled field without `drawsBackground` fills the default text background only when no
    // colour is set. With a colour set, it fills nothing.
    if (drawsBackground_ || !backgroundColor_) {
      context.setFillColor(bg);
      context.fillRect(b);
    }
  }
  // Inset by half a point so the 1-point stroke lies inside the bounds.
  if (bezeled_ || bordered_) context.strokeRect(b.insetBy(0.5, 0.5), 1, colors.controlBorder);
  gfx::LineBreakMode mode = drawnLineBreak(lineBreak_);
  // The 2 and 3 point insets mirror the 4 and 6 added in `intrinsicContentSize`.
  double pad = bezeled_ || bordered_ ? 3 : 0;
  gfx::Rect textRect = b.insetBy(2, pad);
  gfx::Color color = textColor_ ? textColor_->CGColor() : colors.label;
  // Disabled text is drawn at half its alpha.
  if (!isEnabled()) color = color.withAlpha(color.alpha * 0.5);
  // Placeholders show only when the displayed text is empty. A non-empty attributed placeholder
  // takes precedence over the plain one.
  std::string shown = displayedText();
  if (!shown.empty()) {
    if (attributedValue_) {
      drawAttributedString(context, *attributedValue_, textRect, color, mode);
    } else {
      context.drawText(shown, textAttributes(font(), color, alignment(), mode), textRect);
    }
  } else if (placeholderAttributed_ && placeholderAttributed_->length() > 0) {
    drawAttributedString(context, *placeholderAttributed_, textRect, colors.secondaryLabel, mode);
  } else if (!placeholder_.empty()) {
    context.drawText(placeholder_, textAttributes(font(), colors.secondaryLabel, alignment(), mode), textRect);
  }
}

std::string NSSecureTextField::displayedText() const {
  std::string dots;
  // Bytes of the form 10xxxxxx continue a UTF-8 sequence and are skipped, so a two-byte character
  // yields a single dot.
  for (unsigned char c : stringValue())
    if ((c & 0xC0) != 0x80) dots += "\xE2\x80\xA2";  // one bullet per code point
  return dots;
}

}  // namespace appkit
