// Control utilities: button titles, underline, themed image tints and dark
// images, text and placeholder colours, the TP text fields and the
// integer-only formatter.
#include "plugin/ui/control_utils.h"

#include <gtest/gtest.h>

#include "platform/appkit/appearance.h"
#include "platform/appkit/application.h"
#include "platform/appkit/color.h"
#include "platform/appkit/image.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/responder.h"
#include "platform/foundation/bundle.h"
#include "plugin/entry/tp_sketch.h"
#include "plugin/ui/theme.h"
#include "tests/platform/graphics/pixels.h"

namespace zelto {
namespace {

using gfx::testing::near;

// Each test starts in the bright Aqua look with the plugin bundle path set, so bundled images such
// as the dark popup arrows can load. TearDown clears the application appearance.
class ControlUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    useLook(appkit::NSAppearanceNameAqua);
    ns::Bundle::setPluginBundlePath(ZELTO_BUNDLE_PATH);
  }
  void TearDown() override { appkit::NSApplication::shared().setAppearance(nullptr); }
  static void useLook(const char* name) {
    appkit::NSApplication::shared().setAppearance(appkit::NSAppearance::appearanceNamed(name));
  }
  // The shared theme follows the application appearance: type() is 0 in Aqua and 1 in DarkAqua.
  static TPUITheme& theme() { return *TPUITheme::sharedInstance(); }
  // A 4 × 4 opaque black image.
  static std::shared_ptr<appkit::NSImage> blackImage() {
    gfx::Bitmap bitmap(4, 4);
    bitmap.fill({0, 0, 0, 1});
    return appkit::NSImage::imageWithBitmap(bitmap);
  }
  // Samples pixel (2, 2), inside the 4 × 4 image and away from its edges.
  static gfx::Color centre(const appkit::NSImage& image) { return image.bitmapRepresentation().pixel(2, 2); }
};

// ---- button titles ----

TEST_F(ControlUtilsTest, TitleColourCarriesTheButtonsFontAlignmentAndExtras) {
  auto button = appkit::NSButton::buttonWithTitle("Save");
  button->setAlignment(appkit::NSTextAlignment::Center);
  button->setFont(appkit::NSFont::fontWithName("HelveticaNeue-Medium", 12));
  auto red = appkit::NSColor::colorWithRed(1, 0, 0);

  // setTitleColor builds the attributed title from the button's title, alignment and font, with a
  // clear background. The button's appearance ends up Aqua, the look SetUp chose.
  setTitleColor(*button, red);
  ASSERT_TRUE(button->hasAttributedTitle());
  auto title = button->attributedTitle();
  EXPECT_EQ(title->string(), "Save");
  auto a = title->attributesAtIndex(0);
  EXPECT_EQ(a.foregroundColor, red->CGColor());
  EXPECT_EQ(a.backgroundColor, appkit::NSColor::clearColor()->CGColor());
  EXPECT_EQ(a.alignment, appkit::NSTextAlignment::Center);
  EXPECT_EQ(a.font, button->font());
  EXPECT_FALSE(a.underline);
  EXPECT_EQ(button->appearance(), appkit::NSAppearance::appearanceNamed(appkit::NSAppearanceNameAqua));

  // Extras lay over by field; the text is the attributed title's.
  button->setAttributedTitle(std::make_shared<appkit::NSAttributedString>("Save as"));
  appkit::TextAttributes extra;
  extra.kern = 1.5;
  extra.foregroundColor = gfx::Color{0, 0, 1, 1};
  // Extras override field by field, so their blue foreground beats the red argument while the font
  // still comes from the button.
  setTitleColor(*button, red, &extra);
  a = button->attributedTitle()->attributesAtIndex(0);
  EXPECT_EQ(button->attributedTitle()->string(), "Save as");
  EXPECT_EQ(a.kern, 1.5);
  EXPECT_EQ(a.foregroundColor, (gfx::Color{0, 0, 1, 1}));
  EXPECT_EQ(a.font, button->font());

  // An underlined button keeps its underline through a colour change.
  setTnUnderline(*button, true);
  setTitleColor(*button, red);
  // The stored underline flag is re-applied when the title is rebuilt.
  EXPECT_TRUE(button->attributedTitle()->attributesAtIndex(0).underline);
}

TEST_F(ControlUtilsTest, UnderlineCoversTheWholeTitleAndIsNotRemovedByTurningItOff) {
  auto button = appkit::NSButton::buttonWithTitle("Learn more");
  EXPECT_FALSE(tnUnderline(*button));
  setTnUnderline(*button, true);
  EXPECT_TRUE(tnUnderline(*button));
  auto title = button->attributedTitle();
  EXPECT_EQ(title->string(), "Learn more");
  ASSERT_EQ(title->runs().size(), 1u);
  EXPECT_TRUE(title->runs()[0].attributes.underline);
  // A single run covering the whole length means every character is underlined.
  EXPECT_EQ(title->runs()[0].length, title->length());

  setTnUnderline(*button, false);
  EXPECT_FALSE(tnUnderline(*button));
  // Turning the flag off only changes what tnUnderline reports; the underline attribute stays in
  // the title.
  EXPECT_TRUE(button->attributedTitle()->attributesAtIndex(0).underline);
}

// ---- image tints and dark images ----

TEST_F(ControlUtilsTest, TintDarkOnlyKeepsTheImageInTheBrightThemeAndTintsInTheDark) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "bright");
    useLook(dark ? appkit::NSAppearanceNameDarkAqua : appkit::NSAppearanceNameAqua);
    ASSERT_EQ(theme().type(), dark ? 1 : 0);
    auto tint = theme().colorForName("panelSelectedIconTint");
    ASSERT_TRUE(tint);
    auto button = appkit::NSButton::buttonWithTitle("");
    auto image = blackImage();
    button->setImage(image);
    // Dark-only is set before the name. Bright keeps the same image pointer; dark replaces it with
    // a tinted copy.
    setTnThemeTintDarkOnly(*button, true);
    setTnThemeImageTintName(*button, "panelSelectedIconTint");
    EXPECT_EQ(tnThemeImageTintName(*button), "panelSelectedIconTint");
    EXPECT_TRUE(tnThemeTintDarkOnly(*button));
    if (dark) {
      ASSERT_NE(button->image(), image);
      // near allows for colour rounding in the tinted bitmap.
      EXPECT_TRUE(near(centre(*button->image()), tint->CGColor()));
    } else {
      EXPECT_EQ(button->image(), image);
    }
  }
}

TEST_F(ControlUtilsTest, TintsReachPopUpItemsImageViewsAndAlternateImages) {
  auto tint = theme().colorForName("panelSelectedIconTint");
  auto popUp = appkit::NSView::make<appkit::NSPopUpButton>(gfx::Rect{0, 0, 80, 20});
  popUp->addItemsWithTitles({"One", "Two"});
  popUp->selectItemAtIndex(1);
  popUp->setImage(blackImage());
  setTnThemeImageTintName(*popUp, "panelSelectedIconTint");
  EXPECT_TRUE(near(centre(*popUp->image()), tint->CGColor()));
  // Tinting a popup also gives its selected item the same tinted image.
  EXPECT_EQ(popUp->selectedItem()->image(), popUp->image());

  // Turning dark-only on re-applies the stored name (bright: no change now).
  auto button = appkit::NSButton::buttonWithTitle("");
  auto image = blackImage();
  button->setImage(image);
  setTnThemeTintDarkOnly(*button, true);
  EXPECT_EQ(button->image(), image);

  // No image: nothing to tint, the name is still kept.
  auto empty = appkit::NSButton::buttonWithTitle("");
  setTnThemeImageTintName(*empty, "panelSelectedIconTint");
  EXPECT_EQ(empty->image(), nullptr);
  EXPECT_EQ(tnThemeImageTintName(*empty), "panelSelectedIconTint");

  auto imageView = appkit::NSImageView::imageViewWithImage(blackImage());
  setTnThemeImageTintName(*imageView, "panelSelectedIconTint");
  EXPECT_TRUE(near(centre(*imageView->image()), tint->CGColor()));

  // Without an alternate image the image is the source.
  auto alt = appkit::NSButton::buttonWithTitle("");
  alt->setImage(blackImage());
  // With no alternate image set, the tinted alternate is made from the image, and the image itself
  // stays black.
  setTnThemeAltImageTintName(*alt, "panelSelectedIconTint");
  EXPECT_EQ(tnThemeAltImageTintName(*alt), "panelSelectedIconTint");
  ASSERT_TRUE(alt->alternateImage());
  EXPECT_TRUE(near(centre(*alt->alternateImage()), tint->CGColor()));
  EXPECT_TRUE(near(centre(*alt->image()), {0, 0, 0, 1}));
}

TEST_F(ControlUtilsTest, DarkImagesOnlyInTheDarkThemeAndOnlyWhenTheBundleHasThem) {
  auto bundled = TPSketch::imageWithName("dark_panel_popup_button_arrows");
  ASSERT_TRUE(bundled);
  auto original = blackImage();

  auto button = appkit::NSButton::buttonWithTitle("");
  button->setImage(original);
  // In the bright look the name is stored but the image stays unchanged.
  setTnDarkImageName(*button, "dark_panel_popup_button_arrows");  // bright: unchanged
  EXPECT_EQ(button->image(), original);
  EXPECT_EQ(tnDarkImageName(*button), "dark_panel_popup_button_arrows");

  useLook(appkit::NSAppearanceNameDarkAqua);
  setTnDarkImageName(*button, "dark_panel_popup_button_arrows");
  EXPECT_EQ(button->image(), bundled);
  // An unknown name leaves the current dark image in place rather than clearing it.
  setTnDarkImageName(*button, "no_such_image");
  EXPECT_EQ(button->image(), bundled);

  auto popUp = appkit::NSView::make<appkit::NSPopUpButton>(gfx::Rect{0, 0, 80, 20});
  popUp->addItemsWithTitles({"One"});
  popUp->selectItemAtIndex(0);
  setTnDarkImageName(*popUp, "dark_panel_popup_button_arrows");
  EXPECT_EQ(popUp->selectedItem()->image(), bundled);

  auto imageView = appkit::NSImageView::imageViewWithImage(original);
  setTnDarkImageName(*imageView, "dark_panel_popup_button_arrows");
  EXPECT_EQ(imageView->image(), bundled);
  EXPECT_EQ(tnDarkImageName(*imageView), "dark_panel_popup_button_arrows");

  // Toolbar items take the same setter: an unknown name keeps the original, and a known one swaps
  // in the bundled image.
  appkit::NSToolbarItem item("tool");
  item.setImage(original);
  setTnDarkImageName(item, "no_such_image");
  EXPECT_EQ(item.image(), original);
  setTnDarkImageName(item, "dark_panel_popup_button_arrows");
  EXPECT_EQ(item.image(), bundled);
  EXPECT_EQ(tnDarkImageName(item), "dark_panel_popup_button_arrows");
}

// ---- text fields ----

TEST_F(ControlUtilsTest, ThemeTextColourOrTheCurrentOne) {
  auto field = appkit::NSTextField::labelWithString("Name");
  setThemeTextColorName(*field, "panelBackground");
  EXPECT_EQ(themeTextColorName(*field), "panelBackground");
  // With the theme colour present, the text colour equals it.
  EXPECT_TRUE(field->textColor()->isEqual(*theme().panelBackground()));

  auto kept = theme().panelBackground();
  auto green = appkit::NSColor::colorWithRed(0, 1, 0);
  field->setTextColor(green);
  // A null theme colour makes the setter keep the field's current green. The colour is restored
  // before the assertion so later tests see the full theme.
  theme().setPanelBackground(nullptr);
  setThemeTextColorName(*field, "panelBackground");
  theme().setPanelBackground(kept);
  EXPECT_EQ(field->textColor(), green);
}

TEST_F(ControlUtilsTest, PlaceholderColourRebuildsThePlaceholder) {
  auto red = appkit::NSColor::colorWithRed(1, 0, 0);
  auto field = appkit::NSTextField::textFieldWithString("");
  field->setAlignment(appkit::NSTextAlignment::Right);
  field->setPlaceholderAttributedString(std::make_shared<appkit::NSAttributedString>("Search"));
  // The placeholder is rebuilt from its text, the field's alignment and font, the colour and a
  // clear background.
  setPlaceholderColor(*field, red);
  EXPECT_EQ(placeholderColor(*field), red);
  auto placeholder = field->placeholderAttributedString();
  ASSERT_TRUE(placeholder);
  EXPECT_EQ(placeholder->string(), "Search");
  auto a = placeholder->attributesAtIndex(0);
  EXPECT_EQ(a.foregroundColor, red->CGColor());
  EXPECT_EQ(a.alignment, appkit::NSTextAlignment::Right);
  EXPECT_EQ(a.font, field->font());
  EXPECT_EQ(a.backgroundColor, appkit::NSColor::clearColor()->CGColor());

  // Once a plain placeholder string is set, the rebuilt placeholder uses its text, "Find", not the
  // older attributed "Search".
  field->setPlaceholderString("Find");  // the plain placeholder wins
  setPlaceholderColor(*field, red);
  EXPECT_EQ(field->placeholderAttributedString()->string(), "Find");
}

TEST_F(ControlUtilsTest, TPFieldsApplyTheirPlaceholderColourAgainWhenAwake) {
  auto red = appkit::NSColor::colorWithRed(1, 0, 0);
  // The nib sets the colour before the font and placeholder. The expected 15-point red placeholder
  // therefore shows both field classes apply the colour again after loading.
  appkit::NSNib::registerNib("ControlUtilsTestFields", [red](const rt::ObjectPtr&) {
    // As a nib decodes: the colour first, the font and placeholder later.
    auto field = appkit::NSView::make<TPTextField>(gfx::Rect{0, 0, 100, 22});
    auto secure = appkit::NSView::make<TPSecuredTextField>(gfx::Rect{0, 0, 100, 22});
    for (appkit::NSTextField* f : {static_cast<appkit::NSTextField*>(field.get()),
                                   static_cast<appkit::NSTextField*>(secure.get())}) {
      setPlaceholderColor(*f, red);
      f->setFont(appkit::NSFont::fontWithName("HelveticaNeue", 15));
      f->setPlaceholderString("Password");
    }
    return std::vector<rt::ObjectPtr>{field, secure};
  });
  auto nib = appkit::NSNib::nibNamed("ControlUtilsTestFields");
  auto objects = nib->instantiateWithOwner(nullptr);
  // Unregistered right after instantiation, so the nib is gone before the assertions can end the
  // test.
  appkit::NSNib::unregisterNib("ControlUtilsTestFields");
  ASSERT_EQ(objects.size(), 2u);
  for (const auto& object : objects) {
    auto field = std::dynamic_pointer_cast<appkit::NSTextField>(object);
    ASSERT_TRUE(field);
    auto placeholder = field->placeholderAttributedString();
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->string(), "Password");
    EXPECT_EQ(placeholder->attributesAtIndex(0).font.pointSize, 15);
    EXPECT_EQ(placeholder->attributesAtIndex(0).foregroundColor, red->CGColor());
  }
}

// ---- integer-only formatter ----

TEST_F(ControlUtilsTest, OnlyIntegersMayBeTyped) {
  struct Case {
    const char* text;
    bool valid;
  };
  // Empty text, one leading sign and leading spaces pass. Decimals, letters, a lone sign and
  // trailing spaces fail.
  const Case cases[] = {
      {"", true},   {"-12", true},  {"12", true},  {"+7", true},  {"  42", true},
      {"1.5", false}, {"12a", false}, {"-", false}, {"a", false}, {"12 ", false},
  };
  OnlyIntegerValueFormatter formatter;
  for (const auto& c : cases) {
    // The beep count is reset per case, so each rejected string should beep exactly once and each
    // accepted one never.
    appkit::resetBeepCount();
    std::string replacement;
    std::string error;
    EXPECT_EQ(formatter.isPartialStringValid(c.text, &replacement, &error), c.valid) << '"' << c.text << '"';
    EXPECT_EQ(appkit::beepCount(), c.valid ? 0 : 1) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace zelto
