/*
 * Implements the small text helpers; each class overrides one or two AppKit hooks and otherwise
 * behaves as its base. Most of the setup happens on waking from the nib: the hover tracking area,
 * the letter-spaced attributed text and the border colour taken from the theme. The remaining
 * overrides pass a moment, becoming first responder or a click, on to a delegate, a target or the
 * notification center.
 */
#include "plugin/ui/text_fields.h"

#include "platform/appkit/appearance.h"
#include "platform/appkit/attributed_string.h"
#include "platform/appkit/color.h"
#include "platform/appkit/event.h"
#include "platform/foundation/notification_center.h"
#include "plugin/foundation/logging.h"
#include "plugin/ui/control_utils.h"
#include "plugin/ui/theme.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPPropertyLabelBorder, appkit::NSView, "mouseEnterTrackingArea", "mouseEntered:", "mouseExited:")
RT_DEFINE_CLASS(TDKernTextField, appkit::NSTextField, "letterSpacing", "setLetterSpacing:", "themeTextColorName",
                "setThemeTextColorName:")
RT_DEFINE_CLASS(TDTextField, appkit::NSTextField, "becomeFirstResponder")
RT_DEFINE_CLASS(TDPointerTextField, appkit::NSTextField, "resetCursorRects", "mouseDown:")
RT_DEFINE_CLASS(TPTextView, appkit::NSTextView, "becomeFirstResponder")
RT_DEFINE_CLASS(TDPropertiesCellBorder, appkit::NSView)

// ---- TPPropertyLabelBorder ----

void TPPropertyLabelBorder::awakeFromNib() {
  NSView::awakeFromNib();
  // The view itself receives the enter and exit events, and the area takes the bounds the view has
  // at this moment.
  tpProtect("-[TPPropertyLabelBorder awakeFromNib]", [this] {
    auto owner = std::static_pointer_cast<appkit::NSResponder>(shared_from_this());
    auto area = std::make_shared<appkit::NSTrackingArea>(
        bounds(), appkit::NSTrackingMouseEnteredAndExited | appkit::NSTrackingActiveInKeyWindow, owner);
    addTrackingArea(area);
    mouseEnterTrackingArea_ = area;
  });
}

void TPPropertyLabelBorder::mouseEntered(appkit::NSEvent&) { setTnBorderWidth(*this, 1); }

void TPPropertyLabelBorder::mouseExited(appkit::NSEvent&) { setTnBorderWidth(*this, 0); }

// ---- TDKernTextField ----

std::optional<std::string> TDKernTextField::themeTextColorName() const { return zelto::themeTextColorName(*this); }

void TDKernTextField::setThemeTextColorName(const std::optional<std::string>& name) {
  zelto::setThemeTextColorName(*this, name);
  // Setting the plain text again rebuilds the attributed string, which picks up the text colour
  // just applied.
  setStringValue(stringValue());
}

void TDKernTextField::setStringValue(const std::string& value) {
  appkit::TextAttributes attributes;
  attributes.font = font();
  attributes.alignment = alignment();
  // Without a text colour the attributes carry no foreground colour at all.
  if (textColor()) attributes.foregroundColor = textColor()->CGColor();
  attributes.backgroundColor = gfx::Color::clear();
  attributes.kern = letterSpacing_;
  // The colour is given for the bright look; a dark appearance would
  // otherwise draw the label in its own colours.
  setAppearance(appkit::NSAppearance::appearanceNamed(appkit::NSAppearanceNameAqua));
  setAttributedStringValue(std::make_shared<appkit::NSAttributedString>(value, attributes));
}

void TDKernTextField::awakeFromNib() {
  NSTextField::awakeFromNib();
  // Text loaded from the nib is plain; passing it through the override gives it the kern, font and
  // colour attributes.
  setStringValue(stringValue());
}

// ---- TDTextField ----

bool TDTextField::becomeFirstResponder() {
  // The delegate hears first, before the base class decides, so it is told even when becoming
  // first responder then fails.
  if (auto d = std::dynamic_pointer_cast<TDTextFieldDelegate>(delegate())) d->textFieldDidBecomeFirstResponder(*this);
  return NSTextField::becomeFirstResponder();
}

// ---- TDPointerTextField ----

void TDPointerTextField::resetCursorRects() { addCursorRect(bounds(), appkit::NSCursor::pointingHandCursor()); }

// The base mouseDown is never called, so a click does not start editing or selection in the field.
void TDPointerTextField::mouseDown(appkit::NSEvent&) { sendAction("clickAction:", target()); }

// ---- TPTextView ----

bool TPTextView::becomeFirstResponder() {
  bool became = NSTextView::becomeFirstResponder();
  ns::NotificationCenter::defaultCenter().post(appkit::NSControlTextDidBeginEditingNotification, shared_from_this());
  return became;
}

// ---- TDPropertiesCellBorder ----

void TDPropertiesCellBorder::awakeFromNib() {
  NSView::awakeFromNib();
  // The colour is read from the theme once, on waking.
  setTdBackgroundColor(*this, TPUITheme::sharedInstance()->barsBorderColor());
}

}  // namespace zelto
