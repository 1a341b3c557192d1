// The theme: its colour table in both looks, following the application's
// appearance with one notification per change of look, and look-up by name.
#include "plugin/ui/theme.h"

#include <gtest/gtest.h>

#include <map>
#include <variant>

#include "platform/appkit/appearance.h"
#include "platform/appkit/application.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/process_info.h"
#include "platform/graphics/context.h"
#include "tests/plugin/host/host_fixture.h"

namespace zelto {
namespace {

using appkit::NSAppearance;
using appkit::NSApplication;
using Getter = const std::shared_ptr<appkit::NSColor>& (TPUITheme::*)() const;

// Every colour property by name, from the same list the theme declares.
const std::map<std::string, Getter>& allGetters() {
  // Built once from the theme's ZELTO_TPUITHEME_COLORS list. Each entry maps the stringised
  // property name to its getter, so a colour added to the theme's list appears here without
  // editing this file.
  static const std::map<std::string, Getter> getters = {
#define ZELTO_TEST_GETTER(name, setter) {#name, &TPUITheme::name},
      ZELTO_TPUITHEME_COLORS(ZELTO_TEST_GETTER)
#undef ZELTO_TEST_GETTER
  };
  return getters;
}

class ThemeTest : public test::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // A recent system version is fixed so the theme follows appearances; with older versions it
    // stays bright.
    ns::ProcessInfo::setOperatingSystemVersion("14.2");
    useSystemLook(appkit::NSAppearanceNameAqua);
    // The system version is read when the theme is rebuilt.
    TPUITheme::sharedInstance()->updateAccordingToApp();
    // With a null object the observer hears every theme update. It counts the posts and records
    // the theme's type at the moment of each one.
    token = ns::NotificationCenter::defaultCenter().addObserver(kTPUIThemeUpdatedNotification, nullptr,
                                                               [this](const ns::Notification& n) {
                                                                 ++updates;
                                                                 EXPECT_FALSE(n.object);
                                                                 typesSeen.push_back(TPUITheme::sharedInstance()->type());
                                                               });
  }
  void TearDown() override {
    ns::NotificationCenter::defaultCenter().removeObserver(token);
    // Later tests of this program expect the shared theme bright.
    ns::ProcessInfo::resetOperatingSystemVersion();
    NSApplication::shared().setAppearance(nullptr);
    useSystemLook(appkit::NSAppearanceNameAqua);
    HostTest::TearDown();
  }
  static void useSystemLook(const char* name) {
    NSApplication::shared().setSystemAppearance(NSAppearance::appearanceNamed(name));
  }

  ns::NotificationCenter::Token token = 0;
  int updates = 0;
  std::vector<int> typesSeen;
};

TEST_F(ThemeTest, ColourTableOfBothLooks) {
  // A value is the colour, "=name" for the very object of another property,
  // or nothing for an absent colour.
  using Value = std::variant<gfx::Color, const char*, std::nullptr_t>;
  // Alpha defaults to 1; the rows give a fraction only for see-through colours.
  auto rgb = [](int r, int g, int b, double a = 1) { return Value(gfx::Color::fromRGB255(r, g, b, a)); };
  auto white = [](int w) { return Value(gfx::Color::fromWhite255(w)); };
  struct Row {
    const char* name;
    Value bright;
    Value dark;
  };
  const Row rows[] = {
      {"barsBorderColor", rgb(216, 217, 220, 0), rgb(216, 217, 220, 0)},
      {"topBarBgColor", rgb(245, 245, 245), rgb(245, 245, 245)},
      {"topBarButtonsColor", rgb(125, 128, 130), rgb(125, 128, 130)},
      {"actionsBarBgColor", rgb(255, 255, 255), rgb(255, 255, 255)},
      {"actionsBarSelectedBgColor", rgb(244, 242, 253), rgb(244, 242, 253)},
      {"animationBarBgColor", rgb(26, 26, 26), rgb(26, 26, 26)},
      {"animationBarAlternateColor", rgb(35, 35, 35), rgb(35, 35, 35)},
      {"animationBarTextColor", rgb(255, 255, 255), rgb(255, 255, 255)},
      {"animationNoteColor", rgb(85, 85, 85), rgb(85, 85, 85)},
      {"rightClickImagesTintColor", rgb(102, 106, 109), rgb(102, 106, 109)},
      {"buttonsTint", rgb(83, 10, 147), rgb(83, 10, 147)},
      {"timeCorsurColor", rgb(4, 122, 255), rgb(4, 122, 255)},
      {"selectedTimelineCellBgColor", rgb(222, 236, 255), rgb(222, 236, 255)},
      {"hoverBorderColor", rgb(69, 192, 255), rgb(69, 192, 255)},
      {"hoverFillColor", rgb(69, 192, 255, 0.3), rgb(69, 192, 255, 0.3)},
      {"notificationColor", rgb(64, 175, 255), rgb(64, 175, 255)},
      {"tduiTextFieldBorderColor", rgb(200, 201, 202), rgb(200, 201, 202)},
      {"placeholderViewBorderColor", rgb(200, 201, 202, 0.5), rgb(200, 201, 202, 0.5)},
      {"animationSelectedTint", rgb(255, 255, 255), rgb(255, 255, 255)},
      {"animationUnselectedTint", rgb(80, 167, 247), rgb(80, 167, 247)},
      {"panelBackground", white(242), rgb(47, 47, 47)},
      {"panelSecondaryBackground", rgb(230, 230, 230), "=panelBackground"},
      {"panelBorder", white(217), rgb(67, 67, 67)},
      {"panelBoldContent", rgb(81, 81, 81), rgb(230, 230, 230)},
      {"panelSemiBoldContent", "=panelBoldContent", rgb(177, 177, 177)},
      {"panelMediumContent", "=panelBoldContent", rgb(155, 155, 155)},
      {"panelContent", white(106), white(145)},
      {"panelSelectedTab", "=panelBackground", "=panelBorder"},
      {"panelUnselectedTab", white(228), "=panelBackground"},
      {"panelTopBar", white(255), "=panelBorder"},
      {"panelPolarBackground", rgb(255, 255, 255), rgb(0, 0, 0)},
      {"panelSelectedIconTint", rgb(0, 122, 255), rgb(0, 122, 255)},
      {"textPropertyBackground", rgb(255, 255, 255), nullptr},
      {"textPropertyText", rgb(0, 0, 0), rgb(255, 255, 255)},
      {"sketchBarsBorderColor", rgb(184, 184, 184), rgb(0, 0, 0)},
      {"layerListArtboadCell", rgb(250, 250, 250), rgb(69, 70, 71)},
      {"layerListArtboadBorder", rgb(204, 204, 204), rgb(87, 88, 89)},
      {"layerListCellOdd", rgb(240, 240, 240), rgb(46, 47, 48)},
      {"layerListCellEven", rgb(240, 240, 240), rgb(46, 47, 48)},
      {"layerListSelection", rgb(0, 122, 255), rgb(0, 122, 255)},
      {"canvasBackground", rgb(230, 230, 230), rgb(29, 30, 31)},
      {"panelMainHeader", white(118), white(177)},
      {"panelMainHeaderDisabled", white(182), white(105)},
      {"panelLabel", white(0), white(215)},
      {"panelControlBorder", white(201), white(87)},
      {"panelPropertyBackground", white(255), white(69)},
  };
  // Both counts must be 46, so the table covers every getter; a colour added to the theme's list
  // fails here until a row is added.
  ASSERT_EQ(std::size(rows), 46u);
  ASSERT_EQ(allGetters().size(), 46u);

  auto theme = TPUITheme::sharedInstance();
  for (const char* look : {appkit::NSAppearanceNameAqua, appkit::NSAppearanceNameDarkAqua}) {
    // Changing the system look drives the shared theme, and the type is checked before any colour.
    useSystemLook(look);
    bool dark = look == std::string(appkit::NSAppearanceNameDarkAqua);
    ASSERT_EQ(theme->type(), dark ? TPUITheme::Dark : TPUITheme::Bright);
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (dark ? " (dark)" : " (bright)"));
      ASSERT_TRUE(allGetters().count(row.name));
      // Calls the getter through its member pointer on the raw theme pointer.
      const auto& colour = (theme.get()->*allGetters().at(row.name))();
      // The name reaches the very object the getter answers.
      EXPECT_EQ(theme->colorForName(row.name), colour);
      const Value& expected = dark ? row.dark : row.bright;
      if (auto* value = std::get_if<gfx::Color>(&expected)) {
        ASSERT_TRUE(colour);
        EXPECT_EQ(colour->CGColor(), *value);
      } else if (auto* other = std::get_if<const char*>(&expected)) {
        // Adding 1 skips the leading '=' to reach the other property's name; the two must be the
        // very same object.
        EXPECT_EQ(colour, (theme.get()->*allGetters().at(*other + 1))());
        EXPECT_TRUE(colour);
      } else {
        EXPECT_FALSE(colour);
      }
    }
  }
  // In the bright look the three content greys are one object; in the dark
  // look they are three colours.
  useSystemLook(appkit::NSAppearanceNameDarkAqua);
  // In the dark look semi-bold differs from bold as an object, and medium differs from semi-bold
  // in value.
  EXPECT_NE(theme->panelSemiBoldContent(), theme->panelBoldContent());
  EXPECT_NE(theme->panelMediumContent()->CGColor(), theme->panelSemiBoldContent()->CGColor());
}

TEST_F(ThemeTest, FollowsTheAppearanceAndPostsOnlyWhenTheLookChanges) {
  auto theme = TPUITheme::sharedInstance();
  ASSERT_EQ(theme->type(), TPUITheme::Bright);

  // Between two light appearances the colours are rebuilt, nothing posted.
  auto before = theme->panelBackground();
  // Aqua and the vibrant light look are both bright. The colours are rebuilt as new objects with
  // the same values, and nothing is posted.
  useSystemLook(appkit::NSAppearanceNameVibrantLight);
  EXPECT_EQ(updates, 0);
  EXPECT_EQ(theme->type(), TPUITheme::Bright);
  EXPECT_NE(theme->panelBackground(), before);
  EXPECT_EQ(theme->panelBackground()->CGColor(), before->CGColor());

  // Light to dark: exactly one notification, seen with the new look in place.
  useSystemLook(appkit::NSAppearanceNameDarkAqua);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(typesSeen, std::vector<int>{TPUITheme::Dark});
  EXPECT_EQ(theme->panelBackground()->CGColor(), gfx::Color::fromRGB255(47, 47, 47));

  // The application's own appearance wins over the system's.
  NSApplication::shared().setAppearance(NSAppearance::appearanceNamed(appkit::NSAppearanceNameAqua));
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(theme->type(), TPUITheme::Bright);
  NSApplication::shared().setAppearance(NSAppearance::appearanceNamed(appkit::NSAppearanceNameAqua));
  EXPECT_EQ(updates, 2);
  NSApplication::shared().setAppearance(nullptr);
  EXPECT_EQ(updates, 3);
  EXPECT_EQ(typesSeen, (std::vector<int>{TPUITheme::Dark, TPUITheme::Bright, TPUITheme::Dark}));
}

TEST_F(ThemeTest, SystemsBeforeAppearancesStayBright) {
  auto theme = TPUITheme::sharedInstance();
  // On 10.13.6 a dark system look is ignored: the type stays bright and nothing is posted.
  ns::ProcessInfo::setOperatingSystemVersion("10.13.6");
  useSystemLook(appkit::NSAppearanceNameDarkAqua);
  EXPECT_EQ(theme->type(), TPUITheme::Bright);
  useSystemLook(appkit::NSAppearanceNameAqua);
  EXPECT_EQ(updates, 0);
  // 10.14 itself has appearances; an unreadable version counts as recent.
  for (std::optional<std::string> version : {std::optional<std::string>("10.14"), std::optional<std::string>()}) {
    ns::ProcessInfo::setOperatingSystemVersion(version);
    // The version is read when the theme is rebuilt, so each version is applied here while the
    // look is Aqua.
    theme->updateAccordingToApp();
    EXPECT_EQ(theme->type(), TPUITheme::Bright);
    useSystemLook(appkit::NSAppearanceNameDarkAqua);
    EXPECT_EQ(theme->type(), TPUITheme::Dark) << version.value_or("unknown");
    useSystemLook(appkit::NSAppearanceNameAqua);
  }
}

TEST_F(ThemeTest, ColourForNameFallsBackToThePanelBackground) {
  auto theme = TPUITheme::sharedInstance();
  EXPECT_EQ(theme->colorForName("panelBorder"), theme->panelBorder());

  // A missing name answers the panel background without logging anything.
  EXPECT_EQ(theme->colorForName(std::nullopt), theme->panelBackground());
  EXPECT_TRUE(logLines().empty());

  for (const char* name : {"", "notAColour"}) {
    // Clearing the fixture's posts lets each name's log line be counted on its own.
    posts.clear();
    EXPECT_EQ(theme->colorForName(name), theme->panelBackground()) << name;
    auto lines = logLines();
    ASSERT_EQ(lines.size(), 1u) << name;
    EXPECT_EQ(lines[0].rfind("[ERROR] -[TPUITheme colorForName:] [Line ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("] Exception: "), std::string::npos) << lines[0];
  }

  // An absent colour is answered as absent, not as a failure.
  useSystemLook(appkit::NSAppearanceNameDarkAqua);
  posts.clear();
  EXPECT_FALSE(theme->colorForName("textPropertyBackground"));
  EXPECT_TRUE(logLines().empty());
}

// A theme of its own rather than the shared one: setType swaps the palette without posting. A
// colour that is the same in both looks keeps its object.
TEST_F(ThemeTest, SetTypeSetsTheLooksColoursWithoutPosting) {
  TPUITheme theme;
  ASSERT_EQ(theme.type(), TPUITheme::Bright);
  auto fixed = theme.buttonsTint();
  theme.setType(TPUITheme::Dark);
  EXPECT_EQ(theme.type(), TPUITheme::Dark);
  EXPECT_EQ(theme.panelBackground()->CGColor(), gfx::Color::fromRGB255(47, 47, 47));
  EXPECT_EQ(theme.buttonsTint(), fixed);
  // Any value but bright is dark.
  theme.setType(0);
  EXPECT_EQ(theme.panelBackground()->CGColor(), gfx::Color::fromWhite255(242));
  theme.setType(7);
  EXPECT_EQ(theme.type(), 7);
  EXPECT_FALSE(theme.textPropertyBackground());
  EXPECT_EQ(updates, 0);
}

// The bars border colour has alpha 0 in both looks, so filling a 4×4 bitmap with it leaves a
// pixel's alpha at 0.
TEST_F(ThemeTest, ATransparentBorderColourDrawsNothing) {
  auto theme = TPUITheme::sharedInstance();
  for (const char* look : {appkit::NSAppearanceNameAqua, appkit::NSAppearanceNameDarkAqua}) {
    useSystemLook(look);
    gfx::Bitmap bitmap(4, 4);
    gfx::Context context(bitmap);
    context.setFillColor(theme->barsBorderColor()->CGColor());
    context.fillRect({0, 0, 4, 4});
    EXPECT_EQ(bitmap.pixel(2, 2).alpha, 0) << look;
  }
}

}  // namespace
}  // namespace zelto
