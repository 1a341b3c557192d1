/*
 * Tests the screen size tool over the fixture's page: matching artboard sizes to presets, resizing
 * selected artboards from its menu, the menu's layout, choosing platforms, and next and previous
 * shortcuts with their HUD. The tool reads platforms and presets from the stored table, keeps the
 * chosen platform both on the page and in user defaults, and answers shortcuts only in the current
 * document's window.
 */
#include "platform/foundation/user_defaults.h"
#include "tests/plugin/panel/screen_tools_fixture.h"

namespace zelto::test {
namespace {

// These identifiers are the strings the fixture's press posts as the shortcut.
constexpr const char* kNextScreenShortcut = "com-zeltoapp-shortcut-next_screen";
constexpr const char* kPrevScreenShortcut = "com-zeltoapp-shortcut-prev_screen";
constexpr const char* kPrevPlatformShortcut = "com-zeltoapp-shortcut-prev_platform";

using ScreenSizeToolTest = ScreenToolsTest;

TEST_F(ScreenSizeToolTest, ArtboardsMatchAPresetAtTheirScaleAndOrientation) {
  struct Case {
    gfx::Size artboard;
    gfx::Size preset;
    float scale;
    std::optional<bool> landscape;
  };
  const Case cases[] = {
      {{750, 1334}, {375, 667}, 0.5f, false},  // "iPhone 7" at 2x
      {{375, 2000}, {375, 667}, 1, false},     // a long page: the first upright fit
      {{667, 375}, {375, 667}, 1, true},       // on its side
      {{1125, 2001}, {375, 667}, 1.0f / 3, false},
      {{500, 500}, {0, 0}, 1, std::nullopt},  // none; an iPad is larger at 1x
      {{1500, 1500}, {0, 0}, 0.5f, std::nullopt},  // an iPad is larger at 0.5
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.artboard));
    // The result holds the matched preset size, the factor from artboard to preset, and an
    // optional landscape flag. For example, 1125 by 2001 times 1/3 gives 375 by 667 upright. When
    // nothing matches, the size is {0, 0} and landscape is empty.
    const auto match = tool->resSizeFromArtboardSize(c.artboard);
    EXPECT_EQ(match.size, c.preset);
    EXPECT_FLOAT_EQ(match.scale, c.scale);
    EXPECT_EQ(match.landscape, c.landscape);
  }
}

// A chosen preset keeps the artboard's scale and orientation. For example, 750 by 1334 at 2x
// choosing iPhone X becomes 750 by 1624, and 667 by 375 choosing iPhone 7+ becomes 736 by 414.
TEST_F(ScreenSizeToolTest, ChoosingAPresetResizesTheSelectedArtboardsWithoutAPopup) {
  struct Case {
    gfx::Size artboard;
    const char* preset;
    std::optional<gfx::Size> expected;  // none: the long-page rule
  };
  const Case cases[] = {
      {{750, 1334}, "iPhone X", gfx::Size{750, 1624}},
      {{667, 375}, "iPhone 7+", gfx::Size{736, 414}},
      {{375, 667}, "iPhone 7", gfx::Size{375, 667}},   // already there
      {{667, 375}, "iPhone 7", gfx::Size{667, 375}},   // set again on its side
      {{375, 2000}, "iPad Air", std::nullopt},
      {{375, 800}, "iPad Air", std::nullopt},
      {{500, 500}, "iPad Air", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.artboard) + " " + c.preset);
    auto artboard = screen(c.artboard);
    // The wrapped content height is measured before the resize because the long-page rule keeps
    // the space below the content.
    const double contentBefore = tp_wrappingContentHeight(artboard);
    choose(tool->screenSizeMenu(), {c.preset});
    if (c.expected) {
      EXPECT_EQ(sizeOf(artboard), *c.expected);
    } else {
      // Wider, keeping the space under the content, a point taller than the screen.
      const double expected =
          std::max(1025.0, c.artboard.height - contentBefore + tp_wrappingContentHeight(artboard));
      EXPECT_EQ(sizeOf(artboard), (gfx::Size{768, expected}));
    }
    // Each artboard is removed so the next case's screen is the only one selected.
    artboard->removeFromParent();
  }
  // Choosing from the menu shows no popup.
  EXPECT_FALSE(tool->hud());
}

TEST_F(ScreenSizeToolTest, TheMenuListsThePlatformsPresetsThenTheOverviewThenThePlatforms) {
  tool->showMenu();
  ASSERT_TRUE(appkit::menuUp());
  auto menu = appkit::menuUp()->menu;
  EXPECT_EQ(menu->title(), "Screen Size");
  // With iOS selected, the menu lists its nine presets, a separator, Generate Overview, another
  // separator and the Platform submenu. Each preset's attributed title adds a second line with its
  // size and scale.
  EXPECT_EQ(titles(*menu), (std::vector<std::string>{"iPhone 4S", "iPhone SE", "iPhone 7", "iPhone 7+", "iPhone 8",
                                                     "iPhone 8+", "iPhone X", "iPad Air", "iPad Pro", "-",
                                                     "Generate Overview", "-", "Platform"}));
  EXPECT_EQ(menu->itemWithTitle("iPhone 7")->attributedTitle()->string(), "iPhone 7\n375 x 667 @2x");
  EXPECT_EQ(titles(*menu->itemWithTitle("Platform")->submenu()),
            (std::vector<std::string>{"iOS", "Android", "Web", "-", "Custom"}));
  EXPECT_EQ(events().back(), "Pressed Screen Size Menu");

  // Choosing Android stores it on the page and in defaults, and the rebuilt menu then starts with
  // Android Phone.
  choose(menu, {"Platform", "Android"});
  EXPECT_EQ(TPHostAccess::valueForKey(kSelectedPlatformKey, page), rt::Value("Android"));
  EXPECT_EQ(ns::UserDefaults::standard().stringForKey(kSelectedPlatformKey), "Android");
  EXPECT_EQ(titles(*tool->screenSizeMenu()).front(), "Android Phone");

  // A platform the table no longer holds stays chosen for its page.
  TPHostAccess::setValue("Gone", kSelectedPlatformKey, page);
  // A platform missing from the table lists no presets, so the menu starts with the separator and
  // Generate Overview comes second.
  EXPECT_EQ(titles(*tool->screenSizeMenu()).at(1), "Generate Overview");
  EXPECT_EQ(tool->selectedPlatform(), "Gone");
}

TEST_F(ScreenSizeToolTest, WithNoChoiceStoredTheFirstListedPlatformWithPresetsIsSelected) {
  auto table = builtInPresets();
  table.set("platforms", rt::Value::arrayOf({"Empty", "Web", "iOS"}));
  auto presets = table["presets"];
  presets.set("Empty", rt::Value::Array{});
  table.set("presets", presets);
  ns::UserDefaults::standard().setObject(kAutoLayoutPlatformsDefaultsKey, table);
  // The saved notification makes the tool read the new table. With platforms Empty, Web and iOS
  // and no choice stored, Empty is skipped because its list is empty, and Web is chosen.
  ns::NotificationCenter::defaultCenter().post(kAutoLayoutNewPresetsSavedNotification, nullptr);
  tool->loadSelectedPlatform();
  EXPECT_EQ(tool->selectedPlatform(), "Web");
  EXPECT_EQ(tool->selectedPlatformForLogging(), "Web");
}

TEST_F(ScreenSizeToolTest, ShortcutsStepThroughPresetsAndPlatformsWithAPopup) {
  auto artboard = screen({375, 667});
  struct Step {
    const char* key;
    gfx::Size size;
    const char* popup;
  };
  // The artboard starts at 375 by 667, but no preset has been applied yet, so previous goes to the
  // last preset. Next from the last wraps to the first, and previous platform from iOS goes to Web
  // and applies its first preset.
  const Step steps[] = {
      {kPrevScreenShortcut, {1024, 1366}, "iPad Pro (1024 x 1366)"},  // none applied yet: the last
      {kPrevScreenShortcut, {768, 1024}, "iPad Air (768 x 1024)"},
      {kNextScreenShortcut, {1024, 1366}, "iPad Pro (1024 x 1366)"},
      {kNextScreenShortcut, {320, 480}, "iPhone 4S (320 x 480)"},  // wraps
      {kPrevPlatformShortcut, {1440, 1025}, "Desktop HD (1440 x 1024)"},  // "iOS" → "Web", its first preset
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.popup);
    press(step.key);
    EXPECT_EQ(sizeOf(artboard), step.size);
    ASSERT_TRUE(tool->hud());
    EXPECT_EQ(tool->hud()->labelText(), step.popup);
  }
  EXPECT_EQ(tool->selectedPlatform(), "Web");
  EXPECT_EQ(TPHostAccess::valueForKey(kSelectedPlatformKey, page), rt::Value("Web"));
  // The popup goes after two seconds.
  auto hud = tool->hud();
  // Waits past the two-second display, after which the HUD has left its superview.
  ns::RunLoop::main().advance(2.5);
  EXPECT_FALSE(hud->superview());
}

// After another document becomes current, the next-screen key resizes that document's selected
// artboard from 375 by 667 to the first preset, 320 by 480. The first tool's last selected preset
// stays null.
TEST_F(ScreenSizeToolTest, OnlyTheToolOfTheCurrentDocumentsWindowAnswersAShortcut) {
  auto first = tool;
  auto other = openDocument();
  ns::RunLoop::main().advance(1);  // past the bridge's memory of the current document
  auto otherPanel = TPPanelController::panelForWindow(other->window());
  ASSERT_NE(otherPanel, panel);
  auto otherTool = otherPanel->outlets().screenSizeButton;
  auto artboard = other->currentPage()->artboards().at(0);
  artboard->setFrame({0, 0, 375, 667});
  sketch::UserActions(other).selectLayers({artboard});
  ns::RunLoop::main().runUntilIdle();
  press(kNextScreenShortcut);
  EXPECT_EQ(sizeOf(artboard), (gfx::Size{320, 480}));
  EXPECT_TRUE(first->lastSelectedPreset().isNull());
  EXPECT_EQ(presetTitle(otherTool->lastSelectedPreset()), "iPhone 4S");
}

}  // namespace
}  // namespace zelto::test
