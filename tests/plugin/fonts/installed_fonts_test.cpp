// Installed fonts through fontconfig, over a configuration that knows only
// the fixture font, so the machine's own fonts do not matter.
#include "plugin/fonts/installed_fonts.h"

#include <gtest/gtest.h>

namespace zelto {
namespace {

const std::string kFixtureFont = std::string(ZELTO_TEST_DATA) + "/fonts/DejaVuSansMono-BoldOblique.ttf";

TEST(FontconfigInstalledFonts, FindsByPostScriptOrFullNameExactly) {
  auto fonts = FontconfigInstalledFonts::withFontFiles({kFixtureFont});
  ASSERT_TRUE(fonts);
  struct Case {
    const char* name;
    bool found;
  };
  const Case cases[] = {
      {"DejaVuSansMono-BoldOblique", true},
      {"DejaVu Sans Mono Bold Oblique", true},
      {"dejavusansmono-boldoblique", false},
      {"DejaVu Sans Mono", false},  // a family name is neither
      {"DejaVuSansMono-BoldOblique ", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto font = fonts->fontWithName(c.name, 16);
    ASSERT_EQ(font.has_value(), c.found);
    if (!font) continue;
    EXPECT_EQ(font->postScriptName, "DejaVuSansMono-BoldOblique");
    EXPECT_EQ(font->pointSize, 16);
    EXPECT_EQ(fonts->fontFilePath(*font), kFixtureFont);
  }
  EXPECT_FALSE(fonts->fontFilePath(InstalledFont{"Missing-Regular", 16}));
}

TEST(FontconfigInstalledFonts, AFileThatIsNoFontIsRefused) {
  EXPECT_FALSE(FontconfigInstalledFonts::withFontFiles({std::string(ZELTO_TEST_DATA) + "/fonts/DejaVu-LICENSE.txt"}));
}

TEST(FontconfigInstalledFonts, SharedResolverCanBeReplacedAndRestored) {
  auto original = InstalledFonts::shared();
  ASSERT_TRUE(original);
  auto mine = FontconfigInstalledFonts::withFontFiles({kFixtureFont});
  EXPECT_EQ(InstalledFonts::setShared(mine), original);
  EXPECT_EQ(InstalledFonts::shared(), mine);
  EXPECT_EQ(InstalledFonts::setShared(original), mine);
}

}  // namespace
}  // namespace zelto
