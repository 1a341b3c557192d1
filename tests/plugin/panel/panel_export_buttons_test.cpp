/*
 * Tests that choosing Clear Export Cache from the plugin menu re-enables the panel's preview, sync
 * and export buttons and deletes the exported package. Export files go to a fresh temporary folder
 * set up for each test. A window without a panel must not get one from the same menu item.
 */
#include <filesystem>

#include "platform/appkit/control.h"
#include "platform/appkit/menu.h"
#include "plugin/entry/host_menu.h"
#include "plugin/export/tp_export.h"
#include "tests/plugin/panel/panel_fixture.h"

namespace zelto::test {
namespace {

namespace fs = std::filesystem;

class PanelExportButtonsTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    TPExport::setTemporaryDirectory(makeTempDir("export-buttons"));
  }
  // Fails the test when the plugin submenu or the item is missing, then performs the item and
  // drains the run loop so the panel's update has run.
  void chooseClearExportCache() {
    auto menu = pluginSubmenu(*pluginMenuTitle());
    ASSERT_TRUE(menu);
    long index = menu->indexOfItemWithTitle("Clear Export Cache");
    ASSERT_GE(index, 0);
    menu->performActionForItemAtIndex(index);
    ns::RunLoop::main().runUntilIdle();
  }
  static std::vector<bool> enabled(const TPPanelController& panel) {
    const auto& o = panel.outlets();
    return {o.previewInBrowserButton->isEnabled(), o.syncSpecsButton->isEnabled(), o.exportCodeButton->isEnabled()};
  }
};

TEST_F(PanelExportButtonsTest, ClearingTheCacheFromTheMenuGivesTheExportButtonsBack) {
  auto panel = shownPanel();
  ASSERT_TRUE(panel);
  std::string package = TPExport::exportPathForSelectedPageOf(document);
  panel->enablePreviewAndSync(false);
  ASSERT_EQ(enabled(*panel), (std::vector<bool>{false, false, false}));
  chooseClearExportCache();
  EXPECT_EQ(enabled(*panel), (std::vector<bool>{true, true, true}));
  EXPECT_FALSE(fs::exists(package));
}

// The menu action must not create a panel for a window that has none.
TEST_F(PanelExportButtonsTest, AWindowWithoutAPanelGetsNone) {
  ASSERT_FALSE(TPPanelController::currentWindowHasPanel());
  chooseClearExportCache();
  EXPECT_FALSE(TPPanelController::currentWindowHasPanel());
}

}  // namespace
}  // namespace zelto::test
