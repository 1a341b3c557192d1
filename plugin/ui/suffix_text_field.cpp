/*
 * Implements a numeric text field that shows a unit suffix while handing out the bare text, caps
 * and floors its values, and steps them with the arrow keys. Also implements a variant with a
 * bottom bar and a cell with side insets. All displayed text passes through setStringValue, which
 * caps the value at maxValue, adds the suffix and skips unchanged text; stringValue strips the
 * suffix again. notifyAboutChange turns a value set from code, for example by the arrow keys or a
 * label drag, into the notification, target action, delegate calls and switched-on button that
 * finished typing brings.
 */
#include "plugin/ui/suffix_text_field.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "platform/appkit/application.h"
#include "platform/appkit/color.h"
#include "platform/appkit/drawing.h"
#include "platform/appkit/event.h"
#include "platform/appkit/layer.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "plugin/ui/theme.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TDSuffixTextField, appkit::NSTextField, "suffix", "setSuffix:", "buttonToSetOnChange",
                "setButtonToSetOnChange:", "forbidNegativeValues", "setForbidNegativeValues:", "allowUpDownArrows",
                "setAllowUpDownArrows:", "arrowsStep", "setArrowsStep:", "maxValue", "setMaxValue:",
                "allowLongFriction", "setAllowLongFriction:", "showMultipleValues", "setShowMultipleValues:",
                "setNumberValue:", "stringByAddingSuffix:", "notifyAboutChange", "isFirstResponder",
                "setFollowDarkMode:", "control:textShouldEndEditing:", "control:textView:doCommandBySelector:")
RT_DEFINE_CLASS(TPBorderColoredTextField, TDSuffixTextField, "bottomBorder", "enabledBorderColor",
                "setEnabledBorderColor:")
RT_DEFINE_CLASS(TPPropertyTextFieldCell, rt::Object, "drawingRectForBounds:")

namespace {

bool endsWith(const std::string& text, const std::string& end) {
  // False when end is longer than text, so a short text never matches a longer suffix.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The field stands in for the text argument where the delegate protocol
// wants a text object and no field editor is at work.
std::shared_ptr<appkit::NSTextView> textStandIn(const std::string& text) {
  auto view = std::make_shared<appkit::NSTextView>();
  view->setString(text);
  return view;
}

}  // namespace

// ---- TDSuffixTextField ----

TDSuffixTextField::TDSuffixTextField(gfx::Rect frame) : NSTextField(frame) {}

void TDSuffixTextField::becomeOwnDelegateIfNone() {
  // A delegate set by the nib or by the caller is kept; otherwise the field answers its own
  // delegate calls, such as Return.
  if (hasDelegate()) return;
  auto self = std::static_pointer_cast<TDSuffixTextField>(shared_from_this());
  // The same aliasing as asTextFieldDelegate: owned together with the field, typed as its delegate
  // base.
  setDelegate(std::shared_ptr<appkit::NSTextFieldDelegate>(self, static_cast<appkit::NSTextFieldDelegate*>(this)));
}

void TDSuffixTextField::switchOnChangeButton() {
  if (buttonToSetOnChange_) buttonToSetOnChange_->setState(appkit::NSControlStateValueOn);
}

void TDSuffixTextField::awakeFromNib() {
  NSTextField::awakeFromNib();
  becomeOwnDelegateIfNone();
}

std::string TDSuffixTextField::stringByAddingSuffix(const std::string& text) const {
  // Empty text stays empty, so a cleared field or an empty placeholder shows no lone suffix.
  if (text.empty()) return {};
  std::string result = text;
  // With negatives forbidden, a text whose leading number is negative becomes "0" before the
  // suffix is added.
  if (forbidNegativeValues_ && appkit::leadingNumber(result) < 0) result = "0";
  // Text already ending in the suffix is not suffixed twice: with suffix " px", "12" becomes "12
  // px" and "12 px" stays as it is.
  if (!suffix_.empty() && endsWith(result, suffix_)) return result;
  return result + suffix_;
}

void TDSuffixTextField::setStringValue(const std::string& value) {
  // A maxValue of 0 or less means no cap. A larger value is replaced by maxValue, formatted by
  // setNumberValue, which calls back here with the capped number.
  if (maxValue_ > 0 && appkit::leadingNumber(value) > maxValue_) {
    setNumberValue(maxValue_);
    return;
  }
  std::string suffixed = stringByAddingSuffix(value);
  // Only a changed text reaches the base setter.
  if (suffixed != rawText()) NSTextField::setStringValue(suffixed);
}

std::string TDSuffixTextField::stringValue() const {
  std::string text = rawText();
  // Strips the suffix once, so "12 px" reads "12"; text without the suffix comes back as it was
  // typed.
  if (!suffix_.empty() && endsWith(text, suffix_)) text.resize(text.size() - suffix_.size());
  return text;
}

void TDSuffixTextField::setPlaceholderString(std::string placeholder) {
  NSTextField::setPlaceholderString(stringByAddingSuffix(placeholder));
}

void TDSuffixTextField::setShowMultipleValues(bool on) {
  // Setting the same state again does nothing, so repeated calls don't clear the text again.
  if (on == showMultipleValues_) return;
  showMultipleValues_ = on;
  if (on) {
    // The placeholder goes through stringByAddingSuffix, so it shows with the suffix appended.
    setPlaceholderString("Multiple");
    // Through the own setter, so a subclass sees the text go.
    setStringValue("");
  } else {
    setPlaceholderString("");
  }
}

void TDSuffixTextField::setNumberValue(std::optional<double> number) {
  // No number clears the text but leaves the multiple-values state as it is.
  if (!number) {
    setStringValue("");
    return;
  }
  double capped = *number;
  if (maxValue_ > 0 && capped > maxValue_) capped = maxValue_;
  // A concrete number ends the multiple-values display.
  if (showMultipleValues_) setShowMultipleValues(false);
  // Single precision on purpose: the panels hold 32-bit values, and 12.26
  // must read 12.3, not 12.26 rounded from a double.
  float v = static_cast<float>(capped);
  float fraction = std::fabs(v - std::round(v));
  // Near-whole values lose their decimals: 12.04 and 11.96 read "12", 12.26 reads "12.3", or
  // "12.26" with allowLongFriction.
  const char* format = fraction < 0.06f ? "%.0f" : (allowLongFriction_ ? "%.2f" : "%.1f");
  char text[64];
  std::snprintf(text, sizeof text, format, static_cast<double>(v));
  // A small negative value rounds to zero, which reads "0", not "-0".
  setStringValue(std::string_view(text) == "-0" ? "0" : text);
}

bool TDSuffixTextField::isFirstResponder() const {
  // Only a field in the key window can count as focused.
  auto window = appkit::NSApplication::shared().keyWindow();
  if (!window) return false;
  auto responder = window->firstResponder();
  // While the user is editing, the first responder is the field editor, placed inside the field or
  // one view deeper, so those cases count too.
  if (responder.get() == this) return true;
  auto view = std::dynamic_pointer_cast<appkit::NSView>(responder);
  if (!view) return false;
  auto parent = view->superview();
  return parent && (parent.get() == this || parent->superview().get() == this);
}

bool TDSuffixTextField::performKeyEquivalent(appkit::NSEvent& event) {
  // Without arrow stepping, or without focus, the key goes to the normal handling.
  if (!allowUpDownArrows_ || !isFirstResponder()) return NSTextField::performKeyEquivalent(event);
  float step = arrowsStep_ > 0 ? arrowsStep_ : 1;
  // The step is arrowsStep, or 1 when that is 0 or less, and ten times that with Shift: arrowsStep
  // 2 with Shift and Down subtracts 20.
  if (event.modifierFlags() & appkit::NSEventModifierFlagShift) step *= 10;
  const std::string& key = event.charactersIgnoringModifiers();
  auto startsWith = [&](const char* prefix) { return key.rfind(prefix, 0) == 0; };
  if (startsWith(appkit::NSDownArrowFunctionKey))
    step = -step;
  else if (!startsWith(appkit::NSUpArrowFunctionKey))
    return NSTextField::performKeyEquivalent(event);
  setFloatValue(floatValue() + step);
  // The floor at 0 is applied after the step, so 3 minus 10 gives 0.
  if (forbidNegativeValues_ && floatValue() < 0) setFloatValue(0);
  notifyAboutChange();
  return true;
}

void TDSuffixTextField::notifyAboutChange() {
  auto self = std::static_pointer_cast<TDSuffixTextField>(shared_from_this());
  // Posted first, with the field as the object, as an end-editing notification.
  ns::NotificationCenter::defaultCenter().post(appkit::NSControlTextDidEndEditingNotification, self);
  if (auto t = target()) {
    std::weak_ptr<TDSuffixTextField> weakSelf = self;
    std::weak_ptr<rt::Object> weakTarget = t;
    // The action is sent on a later turn of the main run loop, and only if the field and the
    // target both still exist; the weak captures keep the pending block from holding either.
    ns::RunLoop::main().async([weakSelf, weakTarget] {
      auto field = weakSelf.lock();
      auto receiver = weakTarget.lock();
      if (field && receiver) field->sendAction(field->action(), receiver);
    });
  }
  auto d = delegate();
  if (d) {
    auto editor = currentEditor();
    // A delegate that stores on end-editing, as the property views do, writes the new value here.
    d->controlTextShouldEndEditing(*this, editor ? *editor : *textStandIn(rawText()));
  }
  // The change button is switched on before the delegate hears controlTextDidChange.
  switchOnChangeButton();
  if (d) d->controlTextDidChange({appkit::NSControlTextDidChangeNotification, self, rt::Value()});
}

void TDSuffixTextField::textDidChange(appkit::NSTextView& text) {
  becomeOwnDelegateIfNone();
  // Typing a negative number replaces the whole text with "0" at once.
  if (forbidNegativeValues_ && floatValue() < 0) setStringValue("0");
  NSTextField::textDidChange(text);
  switchOnChangeButton();
}

bool TDSuffixTextField::textShouldEndEditing(appkit::NSTextView& text) {
  // Without a suffix or a positive cap there is nothing to reapply.
  if (!suffix_.empty() || maxValue_ > 0) {
    std::weak_ptr<TDSuffixTextField> weakSelf = std::static_pointer_cast<TDSuffixTextField>(shared_from_this());
    // After the editor has handed its text back: the typed text gets its
    // suffix and cap again.
    ns::RunLoop::main().async([weakSelf] {
      if (auto field = weakSelf.lock()) field->setStringValue(field->rawText());
    });
  }
  return NSTextField::textShouldEndEditing(text);
}

bool TDSuffixTextField::controlDoCommandBySelector(appkit::NSControl&, appkit::NSTextView&,
                                                   std::string_view selector) {
  // Only Return is handled: it ends editing by clearing the first responder. Other commands return
  // false and go to the default handling.
  if (selector != "insertNewline:") return false;
  if (auto w = window()) w->makeFirstResponder(nullptr);
  return true;
}

void TDSuffixTextField::setFollowDarkMode(bool follow) {
  zelto::setFollowDarkMode(static_cast<appkit::NSView&>(*this), follow);
  auto theme = TPUITheme::sharedInstance();
  setBackgroundColor(theme->textPropertyBackground());
  setTextColor(theme->textPropertyText());
  // The background is drawn only when the theme supplies a color for it.
  if (backgroundColor()) setDrawsBackground(true);
}

// ---- TPBorderColoredTextField ----

const std::shared_ptr<appkit::NSView>& TPBorderColoredTextField::bottomBorder() {
  // Made on first access from the bounds at that moment: 2 points high, inset 1 point at each
  // side.
  if (!bottomBorder_) {
    gfx::Rect b = bounds();
    // The bottom edge, whichever way the field's space runs.
    double y = isFlipped() ? b.height - 2 : 0;
    bottomBorder_ = std::make_shared<appkit::NSView>(gfx::Rect{1, y, b.width - 2, 2});
    setTdBackgroundColor(*bottomBorder_, enabledBorderColor_);
    addSubview(bottomBorder_);
    // The field is made layer-backed first, because masksToBounds needs a layer.
    setWantsLayer(true);
    layer()->masksToBounds = true;
  }
  return bottomBorder_;
}

void TPBorderColoredTextField::setStringValue(const std::string& value) {
  TDSuffixTextField::setStringValue(value);
  // An integer value above 0, read without converting huge numbers.
  bool show = !value.empty() && appkit::leadingNumber(value) >= 1;
  bottomBorder()->setHidden(!show);
}

// ---- TPPropertyTextFieldCell ----

gfx::Rect TPPropertyTextFieldCell::drawingRectForBounds(const gfx::Rect& bounds) const {
  // Insets the text 2 points on the left and right at full height, so bounds 80 points wide draw
  // 76 points wide starting at x 2.
  return {2, 0, bounds.width - 4, bounds.height};
}

}  // namespace zelto
