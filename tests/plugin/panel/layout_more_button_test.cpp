/*
 * Checks the layout More menu of the screen tools fixture. It covers the menu's three items and
 * the Screen Size submenu, which is rebuilt at each opening from the presets stored in user
 * defaults. It also checks that Arrange Artboards gives the same arrangement as the arrange
 * button, that Portrait/Landscape turns the selected artboards, and that the orientation shortcut
 * acts on the current window's document.
 */
#include "platform/foundation/user_defaults.h"
#include "tests/plugin/panel/screen_tools_fixture.h"

namespace zelto::test {
namespace {

using LayoutMoreMenuTest = ScreenToolsTest;

TEST_F(LayoutMoreMenuTest, TheMenuOffersArrangeOrientationAndTheScreenSizesAsTheyAreNow) {
  auto menu = openMoreMenu();
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->title(), "More");
  EXPECT_EQ(titles(*menu), (std::vector<std::string>{"Arrange Artboards", "Portrait/Landscape", "Screen Size"}));
  EXPECT_EQ(appkit::menuUp()->view.lock(), more);
  EXPECT_EQ(menu->itemWithTitle("Screen Size")->submenu()->itemAtIndex(0)->title(), "iPhone 4S");

  // A preset saved since the last opening shows at the next one.
  auto table = builtInPresets();
  auto presets = table["presets"];
  auto ios = presets["iOS"].array();
  ios.insert(ios.begin(), rt::Value::dictOf({{"title", "Watch"}, {"width", 184}, {"height", 224}}));
  presets.set("iOS", ios);
  table.set("presets", presets);
  ns::UserDefaults::standard().setObject(kAutoLayoutPlatformsDefaultsKey, table);
  ns::NotificationCenter::defaultCenter().post(kAutoLayoutNewPresetsSavedNotification, nullptr);
  EXPECT_EQ(openMoreMenu()->itemWithTitle("Screen Size")->submenu()->itemAtIndex(0)->title(), "Watch");
}

TEST_F(LayoutMoreMenuTest, ArrangeFromTheMenuIsAClickOnTheArrangeTool) {
  auto b = page->artboards().at(1);
  b->setFrame({0, 0, 200, 100});
  const auto before = b->frame();
  choose(openMoreMenu(), {"Arrange Artboards"});
  const auto arranged = b->frame();
  EXPECT_NE(arranged, before);
  // Clicking the arrange button after the menu item moves nothing further, which shows both give
  // the same arrangement.
  more->arrangeButton()->performClick(nullptr);
  EXPECT_EQ(b->frame(), arranged);
}

TEST_F(LayoutMoreMenuTest, PortraitLandscapeTurnsTheSelectedArtboardsKeepingTheirDevice) {
  struct Case {
    gfx::Size artboard;
    std::vector<gfx::Size> toggles;
  };
  // 375x667 turns to 667x375 and back, and a 2x screen turns the same way. A 375x2000 page becomes
  // 667 wide and keeps its 2000 height. A 500x500 square matches no device and becomes 500x501.
  const Case cases[] = {
      {{375, 667}, {{667, 375}, {375, 667}}},
      {{667, 375}, {{375, 667}}},
      {{750, 1334}, {{1334, 750}, {750, 1334}}},  // drawn at 2x: still a screen
      {{375, 2000}, {{667, 2000}}},                // a long page keeps its height
      {{500, 500}, {{500, 501}}},                  // no device: a point taller than square
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.artboard));
    auto artboard = screen(c.artboard);
    for (const auto& expected : c.toggles) {
      choose(openMoreMenu(), {"Portrait/Landscape"});
      EXPECT_EQ(sizeOf(artboard), expected);
    }
    artboard->removeFromParent();
  }
  EXPECT_EQ(events().back(), "Pressed Toggle Orientation");
}

TEST_F(LayoutMoreMenuTest, TheOrientationShortcutTurnsTheCurrentWindowsArtboardsOnce) {
  auto other = openDocument();
  ns::RunLoop::main().advance(1);  // past the bridge's memory of the current document
  ASSERT_NE(TPPanelController::panelForWindow(other->window()), panel);
  auto artboard = other->currentPage()->artboards().at(0);
  artboard->setFrame({0, 0, 375, 667});
  sketch::UserActions(other).selectLayers({artboard});
  ns::RunLoop::main().runUntilIdle();
  // Only the other window's artboard is selected, and one press turns it once, to 667x375.
  press(kToggleOrientationShortcutKey);
  EXPECT_EQ(sizeOf(artboard), (gfx::Size{667, 375}));
}

}  // namespace
}  // namespace zelto::test
