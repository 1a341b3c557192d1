// Installed fonts through fontconfig, over a configuration that knows only
// the fixture font, so the machine's own fonts do not matter.
#include "plugin/fonts/installed_fonts.h"

#include <gtest/gtest.h>

namespace zelto {
namespace {

const std::string kFontFile = std::string(ZELTO_TEST_DATA) + "/fonts/DejaVuSansMono-BoldOblique.ttf";

TEST(FontconfigInstalledFonts, FindsByPostScriptOrFullNameExactly) {
  auto fonts = FontconfigInstalledFonts::withFontFiles({kFontFile});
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
    EXPECT_EQ(fonts->fontFilePath(*font), kFontFile);
  }
  EXPECT_FALSE(fonts->fontFilePath(InstalledFont{"Missing-Regular", 16}));
}

// The machine's configuration, through the same calls; DejaVu Sans is one
// of the packages the set-up script installs.
TEST(FontconfigInstalledFonts, CurrentConfigurationFindsAnInstalledFont) {
  FontconfigInstalledFonts fonts;
  auto font = fonts.fontWithName("DejaVuSans", 16);
  if (!font) GTEST_SKIP() << "DejaVu Sans is not installed";
  auto path = fonts.fontFilePath(*font);
  ASSERT_TRUE(path);
  EXPECT_TRUE(path->ends_with("/DejaVuSans.ttf")) << *path;
  EXPECT_EQ(fonts.fontWithName("DejaVu Sans", 16)->postScriptName, "DejaVuSans");
}

TEST(FontconfigInstalledFonts, AFileThatIsNoFontIsRefused) {
  EXPECT_FALSE(FontconfigInstalledFonts::withFontFiles({std::string(ZELTO_TEST_DATA) + "/fonts/DejaVu-LICENSE.txt"}));
}

TEST(FontconfigInstalledFonts, SharedResolverCanBeReplacedAndRestored) {
  auto original = InstalledFonts::shared();
  ASSERT_TRUE(original);
  auto mine = FontconfigInstalledFonts::withFontFiles({kFontFile});
  EXPECT_EQ(InstalledFonts::setShared(mine), original);
  EXPECT_EQ(InstalledFonts::shared(), mine);
  EXPECT_EQ(InstalledFonts::setShared(original), mine);
}

}  // namespace
}  // namespace zelto
