/*
 * Theme-aware looks for AppKit controls. Tint names, dark-image names, underline flags,
 * text-colour names and placeholder colours are stored on each control as associated objects,
 * keyed by the addresses of file-local chars. Each setter stores its value, then applies the look
 * at once from TPUITheme's current type and colours. Button titles are rebuilt as attributed
 * strings from the control's font and alignment, with optional extra attributes laid over them.
 * Two text-field subclasses reapply a stored placeholder colour after nib loading, and a number
 * formatter accepts only optionally signed digit strings.
 */
#include "plugin/ui/control_utils.h"

#include <cctype>

#include "platform/appkit/appearance.h"
#include "platform/appkit/color.h"
#include "platform/appkit/image.h"
#include "platform/appkit/responder.h"
#include "plugin/host/host_access.h"
#include "plugin/ui/image_utils.h"
#include "plugin/ui/theme.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

namespace {

// Each key is identified by its address, which differs for every variable.
const char underlineKey = 0;
const char imageTintNameKey = 0;
const char altImageTintNameKey = 0;
const char tintDarkOnlyKey = 0;
const char darkImageNameKey = 0;
const char themeTextColorNameKey = 0;
const char placeholderColorKey = 0;

constexpr int kDarkTheme = 1;

bool isDarkTheme() { return TPUITheme::sharedInstance()->type() == kDarkTheme; }

std::shared_ptr<appkit::NSColor> themeColor(const std::optional<std::string>& name) {
  return TPUITheme::sharedInstance()->colorForName(name);
}

// The plug-in's image of that name for the dark theme; null when not dark,
// no name is given, or the bundle has no such image.
std::shared_ptr<appkit::NSImage> darkImage(const std::optional<std::string>& name) {
  if (!name || !isDarkTheme()) return nullptr;
  return TPHostAccess::imageWithName(*name);
}

// The attributes a coloured title or placeholder carries before extras.
appkit::TextAttributes colouredAttributes(const appkit::NSControl& control,
                                          const std::shared_ptr<appkit::NSColor>& color) {
  appkit::TextAttributes attributes;
  // A null colour leaves the foreground unset.
  if (color) attributes.foregroundColor = color->CGColor();
  attributes.alignment = control.alignment();
  attributes.backgroundColor = appkit::NSColor::clearColor()->CGColor();
  attributes.font = control.font();
  return attributes;
}

// Lays the fields of `extra` that differ from their defaults over `base`.
void layOver(appkit::TextAttributes& base, const appkit::TextAttributes& extra) {
  // Fields of `extra` equal to a default-constructed value are ignored, so `extra` cannot set a
  // field back to its default (for example bold false over bold true).
  const appkit::TextAttributes defaults;
  if (extra.font != defaults.font) base.font = extra.font;
  if (extra.bold != defaults.bold) base.bold = extra.bold;
  if (extra.italic != defaults.italic) base.italic = extra.italic;
  if (extra.underline != defaults.underline) base.underline = extra.underline;
  if (extra.link != defaults.link) base.link = extra.link;
  if (extra.alignment != defaults.alignment) base.alignment = extra.alignment;
  if (extra.foregroundColor != defaults.foregroundColor) base.foregroundColor = extra.foregroundColor;
  if (extra.backgroundColor != defaults.backgroundColor) base.backgroundColor = extra.backgroundColor;
  if (extra.kern != defaults.kern) base.kern = extra.kern;
  if (extra.truncatesTail != defaults.truncatesTail) base.truncatesTail = extra.truncatesTail;
}

std::shared_ptr<appkit::NSMutableAttributedString> mutableCopy(const appkit::NSAttributedString& text) {
  auto copy = std::make_shared<appkit::NSMutableAttributedString>();
  // Copies each run's substring with its own attributes, keeping the per-run styling.
  for (const auto& run : text.runs())
    copy->append(std::string_view(text.string()).substr(run.location, run.length), run.attributes);
  return copy;
}

}  // namespace

// ---- buttons ----

void setTitleColor(appkit::NSButton& button, const std::shared_ptr<appkit::NSColor>& color) {
  setTitleColor(button, color, nullptr);
}

void setTitleColor(appkit::NSButton& button, const std::shared_ptr<appkit::NSColor>& color,
                   const appkit::TextAttributes* extra) {
  appkit::TextAttributes attributes = colouredAttributes(button, color);
  if (extra) layOver(attributes, *extra);
  // The stored underline flag is reapplied, so recolouring keeps an underline set through
  // `setTnUnderline`.
  if (tnUnderline(button)) attributes.underline = true;
  // Only the text of an existing attributed title survives; its attributes are replaced.
  std::string text = button.hasAttributedTitle() ? button.attributedTitle()->string() : button.title();
  button.setAppearance(appkit::NSAppearance::appearanceNamed(appkit::NSAppearanceNameAqua));
  button.setAttributedTitle(std::make_shared<appkit::NSAttributedString>(std::move(text), attributes));
}

bool checkboxIsOn(const std::shared_ptr<appkit::NSButton>& box) {
  return box && box->state() == appkit::NSControlStateValueOn;
}

void setTnUnderline(appkit::NSButton& button, bool underline) {
  // Turning the flag off only clears it. An underline already in the title stays until the title
  // is rebuilt, for example by `setTitleColor`.
  button.setAssociatedObject(&underlineKey, underline);
  if (!underline) return;
  auto title = mutableCopy(*button.attributedTitle());
  title->applyAttributes(0, title->length(), [](appkit::TextAttributes& a) { a.underline = true; });
  button.setAttributedTitle(title);
}

bool tnUnderline(const appkit::NSButton& button) { return button.associated<bool>(&underlineKey, false); }

void setTnThemeTintDarkOnly(appkit::NSButton& button, bool darkOnly) {
  button.setAssociatedObject(&tintDarkOnlyKey, darkOnly);
  // Re-runs the tint under the stored name, so the new flag is applied to the current image.
  if (auto name = tnThemeImageTintName(button)) setTnThemeImageTintName(button, name);
}

bool tnThemeTintDarkOnly(const appkit::NSButton& button) { return button.associated<bool>(&tintDarkOnlyKey, false); }

void setTnThemeImageTintName(appkit::NSButton& button, const std::optional<std::string>& name) {
  // The name is stored even when no colour or image is found, so the getter still returns it.
  setAssociatedName(button, &imageTintNameKey, name);
  auto color = themeColor(name);
  if (!color || !button.image()) return;
  // In a light theme, a dark-only tint leaves the image untouched.
  if (!isDarkTheme() && tnThemeTintDarkOnly(button)) return;
  // The current image is tinted, so tinting twice starts from the already tinted image.
  auto tinted = imageTintedWithColor(*button.image(), color);
  button.setImage(tinted);
  // A pop-up button shows its selected item's image, so the item gets the tinted image too.
  if (auto* popUp = dynamic_cast<appkit::NSPopUpButton*>(&button))
    if (auto item = popUp->selectedItem()) item->setImage(tinted);
}

void setTnThemeImageTintName(appkit::NSImageView& view, const std::optional<std::string>& name) {
  setAssociatedName(view, &imageTintNameKey, name);
  auto color = themeColor(name);
  if (color && view.image()) view.setImage(imageTintedWithColor(*view.image(), color));
}

void setTnThemeAltImageTintName(appkit::NSButton& button, const std::optional<std::string>& name) {
  setAssociatedName(button, &altImageTintNameKey, name);
  auto color = themeColor(name);
  // The alternate image is tinted from itself, or from the main image when there is none.
  auto source = button.alternateImage() ? button.alternateImage() : button.image();
  if (color && source) button.setAlternateImage(imageTintedWithColor(*source, color));
}

std::optional<std::string> tnThemeImageTintName(const appkit::NSButton& button) {
  return associatedName(button, &imageTintNameKey);
}

std::optional<std::string> tnThemeImageTintName(const appkit::NSImageView& view) {
  return associatedName(view, &imageTintNameKey);
}

std::optional<std::string> tnThemeAltImageTintName(const appkit::NSButton& button) {
  return associatedName(button, &altImageTintNameKey);
}

void setTnDarkImageName(appkit::NSButton& button, const std::optional<std::string>& name) {
  setAssociatedName(button, &darkImageNameKey, name);
  // Outside the dark theme the name is only stored; the image is unchanged.
  if (!name || !isDarkTheme()) return;
  auto image = darkImage(name);
  // When the bundle lacks the named image, the current image is kept.
  if (!image) image = button.image();
  button.setImage(image);
  if (auto* popUp = dynamic_cast<appkit::NSPopUpButton*>(&button))
    if (auto item = popUp->selectedItem()) item->setImage(image);
}

std::optional<std::string> tnDarkImageName(const appkit::NSButton& button) {
  return associatedName(button, &darkImageNameKey);
}

void setTnDarkImageName(appkit::NSImageView& view, const std::optional<std::string>& name) {
  setAssociatedName(view, &darkImageNameKey, name);
  if (!name || !isDarkTheme()) return;
  auto image = darkImage(name);
  view.setImage(image ? image : view.image());
}

std::optional<std::string> tnDarkImageName(const appkit::NSImageView& view) {
  return associatedName(view, &darkImageNameKey);
}

void setTnDarkImageName(appkit::NSToolbarItem& item, const std::optional<std::string>& name) {
  setAssociatedName(item, &darkImageNameKey, name);
  if (!name || !isDarkTheme()) return;
  auto image = darkImage(name);
  item.setImage(image ? image : item.image());
}

std::optional<std::string> tnDarkImageName(const appkit::NSToolbarItem& item) {
  return associatedName(item, &darkImageNameKey);
}

// ---- text fields ----

void setThemeTextColorName(appkit::NSTextField& field, const std::optional<std::string>& name) {
  setAssociatedName(field, &themeTextColorNameKey, name);
  auto color = themeColor(name);
  // An unknown name keeps the field's current colour.
  field.setTextColor(color ? color : field.textColor());
}

std::optional<std::string> themeTextColorName(const appkit::NSTextField& field) {
  return associatedName(field, &themeTextColorNameKey);
}

void setPlaceholderColor(appkit::NSTextField& field, const std::shared_ptr<appkit::NSColor>& color) {
  // A null colour stores an empty value, so `placeholderColor` gives null afterwards.
  field.setAssociatedObject(&placeholderColorKey, color ? std::any(color) : std::any());
  std::string text = field.placeholderString();
  // The text comes from the plain placeholder or, when that is empty, from the attributed one.
  if (text.empty() && field.placeholderAttributedString()) text = field.placeholderAttributedString()->string();
  field.setPlaceholderAttributedString(
      std::make_shared<appkit::NSAttributedString>(std::move(text), colouredAttributes(field, color)));
}

std::shared_ptr<appkit::NSColor> placeholderColor(const appkit::NSTextField& field) {
  return field.associated<std::shared_ptr<appkit::NSColor>>(&placeholderColorKey);
}

RT_DEFINE_CLASS(TPTextField, appkit::NSTextField)
RT_DEFINE_CLASS(TPSecuredTextField, appkit::NSSecureTextField)
RT_DEFINE_CLASS(OnlyIntegerValueFormatter, appkit::NSNumberFormatter)

void TPTextField::awakeFromNib() {
  NSTextField::awakeFromNib();
  // A colour stored before the nib loaded is applied again to the loaded placeholder.
  if (auto color = placeholderColor(*this)) setPlaceholderColor(*this, color);
}

void TPSecuredTextField::awakeFromNib() {
  NSSecureTextField::awakeFromNib();
  if (auto color = placeholderColor(*this)) setPlaceholderColor(*this, color);
}

bool OnlyIntegerValueFormatter::isPartialStringValid(const std::string& partial, std::string* newString,
                                                     std::string* error) const {
  (void)newString;
  (void)error;
  // An empty string is accepted, so the field can be cleared.
  if (partial.empty()) return true;
  std::size_t i = 0;
  while (i < partial.size() && std::isspace(static_cast<unsigned char>(partial[i]))) ++i;
  if (i < partial.size() && (partial[i] == '+' || partial[i] == '-')) ++i;
  std::size_t digitsStart = i;
  while (i < partial.size() && std::isdigit(static_cast<unsigned char>(partial[i]))) ++i;
  // At least one digit is required, and nothing may follow the digits.
  if (i > digitsStart && i == partial.size()) return true;
  // Each rejected edit beeps.
  appkit::NSBeep();
  return false;
}

}  // namespace zelto
