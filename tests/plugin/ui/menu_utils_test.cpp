// Menu utilities: titled items with subtitles, bold items, plain items and
// the look-ups by title and by represented object.
#include "plugin/ui/menu_utils.h"

#include <gtest/gtest.h>

#include "platform/appkit/image.h"
#include "platform/foundation/bundle.h"
#include "plugin/entry/tp_sketch.h"

namespace zelto {
namespace {

// Sets the bundle path so named menu images resolve, and clears the cached title fonts before and
// after each test, since textWithTitle keeps the fonts chosen by its first call.
class MenuUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ns::Bundle::setPluginBundlePath(ZELTO_BUNDLE_PATH);
    resetMenuTitleFontsForTesting();
  }
  void TearDown() override { resetMenuTitleFontsForTesting(); }
  // Reads the font at one character index of an attributed title.
  static appkit::NSFont font(const appkit::NSAttributedString& text, std::size_t at) {
    return text.attributesAtIndex(at).font;
  }
};

TEST_F(MenuUtilsTest, TitleAndSubtitleTakeTheFontsOfTheFirstCall) {
  const auto medium = appkit::NSFont::fontWithName("HelveticaNeue-Medium", 11);
  const auto regular = appkit::NSFont::fontWithName("Helvetica Neue", 11);
  const auto light = appkit::NSFont::fontWithName("HelveticaNeue-Light", 10);

  // The first call in this test has a subtitle, so it fixes the medium title font and the light
  // subtitle font for the calls after it.
  auto text = textWithTitle("Share", "Send a link");
  EXPECT_EQ(text->string(), "Share\nSend a link");
  EXPECT_EQ(font(*text, 0), medium);
  EXPECT_EQ(font(*text, 4), medium);
  // Index 5 is the line break between "Share" and "Send a link"; it takes the subtitle's font, not
  // the title's.
  EXPECT_EQ(font(*text, 5), light);  // the line break too
  EXPECT_EQ(font(*text, 6), light);

  auto plain = textWithTitle("Share", "");  // later calls keep the first call's title font
  EXPECT_EQ(plain->string(), "Share");
  // An empty subtitle adds no line break, so the whole string is a single run.
  EXPECT_EQ(plain->runs().size(), 1u);
  EXPECT_EQ(font(*plain, 0), medium);

  resetMenuTitleFontsForTesting();
  // After a reset, a first call without a subtitle fixes the regular font instead; the later call
  // with a subtitle keeps it for the title while its subtitle is still light.
  EXPECT_EQ(font(*textWithTitle("Share", ""), 0), regular);
  auto later = textWithTitle("Share", "Send a link");
  EXPECT_EQ(font(*later, 0), regular);
  EXPECT_EQ(font(*later, 6), light);

  auto bold = boldTextWithTitle("Bold");
  EXPECT_EQ(bold->string(), "Bold");
  // The bold item uses its own 11-point bold font, whatever the cache holds.
  EXPECT_EQ(font(*bold, 0), appkit::NSFont::fontWithName("HelveticaNeue-Bold", 11));
}

TEST_F(MenuUtilsTest, AddedItemsCarryTheirTitleImageActionAndObject) {
  auto menu = appkit::NSMenu::make();
  // With no image name the item still gets the placeholder image named "empty_menu_item"; no key
  // equivalent and no target are set.
  auto item = addItemWithTitle(*menu, "Export", "As code", std::nullopt, "exportCode:", rt::Value("code"));
  ASSERT_EQ(menu->numberOfItems(), 1);
  EXPECT_EQ(menu->itemAtIndex(0), item);
  EXPECT_EQ(item->title(), "Export");
  EXPECT_EQ(item->attributedTitle()->string(), "Export\nAs code");
  EXPECT_EQ(item->actionSelector(), "exportCode:");
  EXPECT_EQ(item->keyEquivalent(), "");
  EXPECT_EQ(item->target(), nullptr);
  EXPECT_EQ(item->representedObject(), rt::Value("code"));
  ASSERT_TRUE(item->image());
  EXPECT_EQ(item->image(), TPSketch::imageWithName("empty_menu_item"));

  // A given image name is looked up through the same image loader as the placeholder.
  auto named = addItemWithTitle(*menu, "Arrows", "", std::string("panel_popup_button_arrows"), "a:", {});
  EXPECT_EQ(named->image(), TPSketch::imageWithName("panel_popup_button_arrows"));

  auto plain = addItemWithTitleWithNoCustomFont(*menu, "Plain", "plain:", rt::Value(3));
  // The no-custom-font variant sets neither an attributed title nor an image, only the plain
  // title, action and object.
  EXPECT_EQ(plain->attributedTitle(), nullptr);
  EXPECT_EQ(plain->image(), nullptr);
  EXPECT_EQ(plain->representedObject(), rt::Value(3));

  // The bold variant also falls back to the placeholder image and accepts an empty action.
  auto bold = addBoldItemWithTitle(*menu, "Heading", std::nullopt, "");
  EXPECT_EQ(bold->attributedTitle()->string(), "Heading");
  EXPECT_EQ(bold->image(), TPSketch::imageWithName("empty_menu_item"));
  EXPECT_EQ(menu->numberOfItems(), 4);

  item->setUserInfo(rt::Value("info"));
  EXPECT_EQ(item->userInfo(), rt::Value("info"));
  // Items are made as TPMenuItem, which is what carries the user info.
  EXPECT_TRUE(item->isKindOfClass("TPMenuItem"));
}

TEST_F(MenuUtilsTest, LookUpsByTitleAndRepresentedObject) {
  auto menu = appkit::NSMenu::make();
  for (const char* title : {"Export Selected…", "Zeplin Tools", "Export with ZELTO"})
    menu->addItem(appkit::NSMenuItem::make(title));
  // Matching ignores case and accepts any substring; "EXPORT" hits items 0 and 2, and the first
  // one in menu order wins.
  EXPECT_EQ(itemWithTitleContains(*menu, "zeplin"), menu->itemAtIndex(1));
  EXPECT_EQ(itemWithTitleContains(*menu, "Zelto"), menu->itemAtIndex(2));
  EXPECT_EQ(itemWithTitleContains(*menu, "EXPORT"), menu->itemAtIndex(0));
  EXPECT_EQ(itemWithTitleContains(*menu, "Sketch"), nullptr);

  auto objects = appkit::NSMenu::make();
  // Two items carry an empty value, at indices 1 and 3, to show which duplicate a look-up returns.
  const rt::Value represented[] = {rt::Value(1), rt::Value(), rt::Value("two"), rt::Value(), rt::Value(2.0)};
  for (const auto& value : represented) {
    auto item = appkit::NSMenuItem::make("item");
    item->setRepresentedObject(value);
    objects->addItem(item);
  }
  struct Case {
    rt::Value object;
    long index;
  };
  // An empty value finds the first empty one (1), and the integer 2 finds the double 2.0 (4), so
  // numbers match across int and double; an absent value gives null.
  const Case cases[] = {
      {rt::Value(), 1}, {rt::Value(1), 0}, {rt::Value("two"), 2}, {rt::Value(2), 4}, {rt::Value("none"), -1},
  };
  for (const auto& c : cases) {
    auto found = itemWithRepresentedObject(*objects, c.object);
    EXPECT_EQ(found, c.index < 0 ? nullptr : objects->itemAtIndex(c.index)) << c.index;
  }
  // An empty menu answers null even for the empty value.
  EXPECT_EQ(itemWithRepresentedObject(*appkit::NSMenu::make(), rt::Value()), nullptr);
}

TEST_F(MenuUtilsTest, PlainItemWithKeyAndModifier) {
  // Builds a standalone item; the modifier mask is passed through unchanged.
  auto item = itemWithTitle("Copy", "copy:", "c", 1 << 17);
  EXPECT_EQ(item->title(), "Copy");
  EXPECT_EQ(item->actionSelector(), "copy:");
  EXPECT_EQ(item->keyEquivalent(), "c");
  EXPECT_EQ(item->keyEquivalentModifierMask(), 1u << 17);
}

}  // namespace
}  // namespace zelto
