#pragma once
// Buttons, image views, toolbar items and text fields styled by theme
// names: images tinted with a theme colour or swapped for dark variants,
// button title colour and underline, text and placeholder colours; and the
// text fields and formatter the plug-in's nibs use.
//
// Every name, flag and colour set here reads back as last set. The look is
// applied once, when the value is set; a later theme change does not
// re-apply it.
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/attributed_string.h"
#include "platform/appkit/control.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/toolbar_item.h"

namespace appkit {
class NSColor;
}

namespace zelto {

// ---- buttons ----

// Colours the title: foreground the colour, the button's alignment and font,
// a clear background, underlined when tnUnderline is set. The fields of
// `extra` that differ from a default TextAttributes are laid over these.
// The button is forced bright so that the colour shows as given.
void setTitleColor(appkit::NSButton& button, const std::shared_ptr<appkit::NSColor>& color);
void setTitleColor(appkit::NSButton& button, const std::shared_ptr<appkit::NSColor>& color,
                   const appkit::TextAttributes* extra);
// Setting it underlines the whole title; clearing it leaves the title as is.
// Whether the checkbox is on; false for none.
bool checkboxIsOn(const std::shared_ptr<appkit::NSButton>& box);
void setTnUnderline(appkit::NSButton& button, bool underline);
bool tnUnderline(const appkit::NSButton& button);

// Tints the image with the theme colour of the name (not in the bright
// theme when tnThemeTintDarkOnly is set); a pop-up's selected item too.
void setTnThemeImageTintName(appkit::NSButton& button, const std::optional<std::string>& name);
std::optional<std::string> tnThemeImageTintName(const appkit::NSButton& button);
void setTnThemeImageTintName(appkit::NSImageView& view, const std::optional<std::string>& name);
std::optional<std::string> tnThemeImageTintName(const appkit::NSImageView& view);
// The alternate image becomes the alternate image (or, without one, the
// image) tinted with the theme colour of the name.
void setTnThemeAltImageTintName(appkit::NSButton& button, const std::optional<std::string>& name);
std::optional<std::string> tnThemeAltImageTintName(const appkit::NSButton& button);
// Re-applies the stored tint name with the new rule.
void setTnThemeTintDarkOnly(appkit::NSButton& button, bool darkOnly);
bool tnThemeTintDarkOnly(const appkit::NSButton& button);

// In the dark theme the image becomes the plug-in's image of that name
// (when there is one); the bright theme keeps the image.
void setTnDarkImageName(appkit::NSButton& button, const std::optional<std::string>& name);
std::optional<std::string> tnDarkImageName(const appkit::NSButton& button);
void setTnDarkImageName(appkit::NSImageView& view, const std::optional<std::string>& name);
std::optional<std::string> tnDarkImageName(const appkit::NSImageView& view);
void setTnDarkImageName(appkit::NSToolbarItem& item, const std::optional<std::string>& name);
std::optional<std::string> tnDarkImageName(const appkit::NSToolbarItem& item);

// ---- text fields ----

// The text colour becomes the theme colour of the name (unchanged when the
// theme has none).
void setThemeTextColorName(appkit::NSTextField& field, const std::optional<std::string>& name);
std::optional<std::string> themeTextColorName(const appkit::NSTextField& field);
// Rebuilds the attributed placeholder in the colour with the field's font
// and alignment.
void setPlaceholderColor(appkit::NSTextField& field, const std::shared_ptr<appkit::NSColor>& color);
std::shared_ptr<appkit::NSColor> placeholderColor(const appkit::NSTextField& field);

// Fields whose placeholder colour is applied again once awake: a nib may
// set it before the field's font, alignment and placeholder are final.
class TPTextField : public appkit::NSTextField {
  RT_CLASS(TPTextField)
 public:
  using NSTextField::NSTextField;
  void awakeFromNib() override;
};

class TPSecuredTextField : public appkit::NSSecureTextField {
  RT_CLASS(TPSecuredTextField)
 public:
  using NSSecureTextField::NSSecureTextField;
  void awakeFromNib() override;
};

// Lets only whole integers be typed: an empty text, or an optional sign
// and digits (leading blanks allowed). Anything else beeps and is refused.
class OnlyIntegerValueFormatter : public appkit::NSNumberFormatter {
  RT_CLASS(OnlyIntegerValueFormatter)
 public:
  bool isPartialStringValid(const std::string& partial, std::string* newString, std::string* error) const override;
};

}  // namespace zelto
