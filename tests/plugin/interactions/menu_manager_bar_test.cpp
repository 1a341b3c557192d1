// The editor's main menu bar: put up, given back, rebuilt, and its items.
#include <gtest/gtest.h>

#include <functional>

#include "plugin/cloud/api_client.h"
#include "tests/plugin/interactions/menu_manager_fixture.h"

namespace zelto {
namespace {

const std::vector<std::string> kMenuManagerEditorBar{"Sketch", "File",  "Edit",           "View",  "Layer", "Transition",
                                                     "Plugin", "Learn", "Back to Sketch", "Login", "Window", "Help"};
const std::vector<std::string> kMenuManagerHostBar{"Sketch", "File", "Edit", "View", "Plugins", "Window", "Help"};

using MenuManagerBarTest = MenuManagerEditorTest;

// Opening is expected to keep the host's Sketch, File, Window and Help items as the very same
// objects, put the editor's submenus under the host's Edit and View titles, drop Plugins, and
// place the editor's own menus between View and Window.
TEST_F(MenuManagerBarTest, OpeningPutsUpTheEditorsBarBetweenTheHostsOwnMenus) {
  // Asserted rather than expected, so every later check runs against the host bar that the
  // fixture's SetUp captured in hostItems.
  ASSERT_EQ(barTitles(), kMenuManagerHostBar);
  open();
  EXPECT_TRUE(editor->menuManager->isSetUp());
  EXPECT_EQ(barTitles(), kMenuManagerEditorBar);
  // The host's kept menus are its very items, submenus and all.
  for (const auto& host : hostItems)
    if (host->title() != "Edit" && host->title() != "View" && host->title() != "Plugins")
      EXPECT_EQ(bar()->itemWithTitle(host->title()), host) << host->title();
  // Here "-" is how the fixture's titles() reports a separator item, so these lists pin separators
  // by position as well as titles.
  EXPECT_EQ(titles(*item({"Edit"})->submenu()), (std::vector<std::string>{"Undo", "Redo"}));
  EXPECT_EQ(titles(*item({"View"})->submenu()), (std::vector<std::string>{"Zoom In", "Zoom Out", "Zoom To"}));
  EXPECT_EQ(titles(*item({"View", "Zoom To"})->submenu()), (std::vector<std::string>{"Actual Size", "Fit Canvas"}));
  EXPECT_EQ(titles(*item({"Layer"})->submenu()), (std::vector<std::string>{"Show/Hide", "Rotate", "Scale"}));
  EXPECT_EQ(titles(*item({"Transition"})->submenu()),
            (std::vector<std::string>{"Play", "Play All", "-", "Duplicate First Keyframe", "Duplicate Last Keyframe",
                                      "Delete Keyframe", "-", "Change Duration", "Change Delay"}));
  EXPECT_EQ(titles(*item({"Plugin"})->submenu()),
            (std::vector<std::string>{"Export GIF", "Export Video", "Share Link", "-", "Close Zelto Editor"}));
  EXPECT_EQ(titles(*item({"Learn"})->submenu()),
            (std::vector<std::string>{"Beginner Video", "Beginner Tutorial", "-", "Documentation"}));
  EXPECT_EQ(titles(*item({"Back to Sketch"})->submenu()), (std::vector<std::string>{"Close Zelto Editor"}));
  // Login is offered because the fixture's SetUp clears the access token, so no named account is
  // signed in.
  EXPECT_EQ(titles(*item({"Login"})->submenu()), (std::vector<std::string>{"Login to Zelto"}));
}

TEST_F(MenuManagerBarTest, EveryEditorItemTargetsTheManagerAndStaysEnabledWithNothingToUndo) {
  open();
  // This confirms the precondition: with nothing to undo, the enabled checks below would catch an
  // Undo or Redo item that turns itself off.
  ASSERT_FALSE(undo().canUndo());
  int checked = 0;
  // The lambda is held in a std::function because it must call itself for nested submenus such as
  // View > Zoom To, and a lambda cannot otherwise name itself.
  std::function<void(const appkit::NSMenu&)> visit = [&](const appkit::NSMenu& menu) {
    for (const auto& entry : menu.items()) {
      if (entry->isSeparatorItem()) continue;
      if (entry->submenu()) {
        visit(*entry->submenu());
        // An item that only opens a submenu must have neither an action nor a key equivalent;
        // ADD_FAILURE records this and lets the walk go on.
        if (entry->hasAction() || !entry->keyEquivalent().empty()) ADD_FAILURE() << entry->title();
        continue;
      }
      // Only leaf items are counted and checked; separators and submenu holders are skipped above.
      ++checked;
      EXPECT_EQ(entry->target(), editor->menuManager) << entry->title();
      EXPECT_TRUE(entry->showsEnabled()) << entry->title();
    }
  };
  // Sketch, File, Window and Help are left out because they hold the host's own items, which the
  // manager does not target.
  for (const char* title : {"Edit", "View", "Layer", "Transition", "Plugin", "Learn", "Back to Sketch", "Login"})
    visit(*item({title})->submenu());
  // The leaf count is 2 Edit, 4 View (Zoom In, Zoom Out, Actual Size, Fit Canvas), 3 Layer, 7
  // Transition, 4 Plugin, 3 Learn, 1 Back to Sketch and 1 Login, which makes 25.
  EXPECT_EQ(checked, 25);
}

TEST_F(MenuManagerBarTest, KeyEquivalentsAreTheListedKeysAndModifiers) {
  open();
  struct Row {
    std::initializer_list<const char*> path;
    const char* key;
    appkit::NSEventModifierFlags mask;
  };
  // An empty key means the item must have no key equivalent; for those rows the mask is never
  // compared.
  for (const Row& row : std::initializer_list<Row>{{{"Edit", "Undo"}, "z", kCmd},
                                                   {{"Edit", "Redo"}, "z", kShiftCmd},
                                                   {{"View", "Zoom In"}, "+", kCmd},
                                                   {{"View", "Zoom Out"}, "-", kCmd},
                                                   {{"View", "Zoom To", "Actual Size"}, "0", kCmd},
                                                   {{"View", "Zoom To", "Fit Canvas"}, "1", kCmd},
                                                   {{"Layer", "Show/Hide"}, "h", kShiftCmd},
                                                   {{"Layer", "Rotate"}, "r", kShiftCmd},
                                                   {{"Layer", "Scale"}, "k", kCmd},
                                                   {{"Transition", "Play"}, "", kCmd},
                                                   {{"Plugin", "Export GIF"}, "", kCmd}}) {
    auto found = item(row.path);
    // The test stops at the first missing path and names the path's last title, since found would
    // be null.
    ASSERT_TRUE(found) << *(row.path.end() - 1);
    EXPECT_EQ(found->keyEquivalent(), row.key) << found->title();
    // Here *row.key is false only for an empty key string, so the modifier mask is checked only
    // where a key exists.
    if (*row.key) EXPECT_EQ(found->keyEquivalentModifierMask(), row.mask) << found->title();
  }
}

TEST_F(MenuManagerBarTest, TheWindowLosingKeyGivesTheHostsBarBackAndRegainingItRebuildsTheEditors) {
  open();
  // This keeps the Edit item so identity can show that the next setup builds new items rather than
  // reusing these ones.
  auto editBefore = item({"Edit"});
  auto other = appkit::NSWindow::make({0, 0, 100, 100});
  other->makeKeyAndOrderFront();
  // Items are compared by pointer, so the host's own objects must be back in their order, not
  // look-alikes.
  EXPECT_EQ(bar()->items(), hostItems);
  EXPECT_FALSE(editor->menuManager->isSetUp());
  // Making the editor's window key again sets the editor bar up again.
  window->makeKeyAndOrderFront();
  EXPECT_EQ(barTitles(), kMenuManagerEditorBar);
  EXPECT_NE(item({"Edit"}), editBefore);  // built afresh
  // Done gives the host's bar back for good.
  editor->close();
  EXPECT_EQ(bar()->items(), hostItems);
  // Once the editor is closed, later key changes must not put the editor bar back.
  other->makeKeyAndOrderFront();
  window->makeKeyAndOrderFront();
  EXPECT_EQ(bar()->items(), hostItems);
}

TEST_F(MenuManagerBarTest, LoginIsOfferedUntilANamedAccountIsSignedInAtTheNextRebuild) {
  open();
  EXPECT_TRUE(item({"Login"}));
  // The token is set while the bar is up, so the Login item must stay until a rebuild happens.
  TPAPIClient::sharedClient()->setAccessToken("named-account-token");
  EXPECT_TRUE(item({"Login"}));  // found at each setup, not before
  // Taking key away and giving it back forces the rebuild that reads the signed-in state again.
  auto other = appkit::NSWindow::make({0, 0, 100, 100});
  other->makeKeyAndOrderFront();
  window->makeKeyAndOrderFront();
  EXPECT_FALSE(item({"Login"}));
  EXPECT_EQ(barTitles().back(), "Help");
  // Without Login the bar has 11 titles, and the third from the end (index 8) is Back to Sketch,
  // still just before Window and Help.
  EXPECT_EQ(*(barTitles().end() - 3), "Back to Sketch");
}

TEST_F(MenuManagerBarTest, TearDownAfterRepeatedSetupsLeavesTheBarAsAtTheFirstSetup) {
  open();
  auto& manager = *editor->menuManager;
  // These are two more setups on top of the one open() did, while the editor bar is already
  // showing.
  manager.setup();
  manager.setup();
  // The static list must still hold the host's items from the first setup, not the editor bar seen
  // by the later setups.
  EXPECT_EQ(TPInteractionsMenuManager::originalItems(), hostItems);
  manager.tearDown();
  EXPECT_EQ(bar()->items(), hostItems);
  for (const auto& host : hostItems) {
    // Each item's menu and submenu back-links must point at the bar again, so they are not left
    // tied to a discarded editor menu.
    EXPECT_EQ(host->menu(), bar()) << host->title();
    if (host->submenu()) EXPECT_EQ(host->submenu()->supermenu(), bar()) << host->title();
  }
  // hostItems.at(3) is View, because the host bar is Sketch, File, Edit, View; its original first
  // item must be reachable again.
  EXPECT_EQ(item({"View", "Center Canvas"}), hostItems.at(3)->submenu()->itemAtIndex(0));
  manager.tearDown();  // twice is harmless
  EXPECT_EQ(bar()->items(), hostItems);
}

TEST_F(MenuManagerBarTest, TearDownBeforeAnySetupLeavesTheHostsBarAlone) {
  // This manager has never been set up, so it has captured no host items to restore.
  auto manager = std::make_shared<TPInteractionsMenuManager>();
  manager->tearDown();
  EXPECT_EQ(bar()->items(), hostItems);
}

TEST_F(MenuManagerBarTest, AHostMenuThatIsMissingIsLeftOut) {
  // Sketch and Help are removed before opening, so the editor must not add them back when it
  // builds its bar.
  bar()->removeItem(bar()->itemWithTitle("Sketch"));
  bar()->removeItem(bar()->itemWithTitle("Help"));
  auto withoutTwo = bar()->items();
  open();
  auto expected = kMenuManagerEditorBar;
  // Sketch is dropped from the front and Help from the back of the expected editor bar, which
  // leaves 10 titles.
  expected.erase(expected.begin());
  expected.pop_back();
  EXPECT_EQ(barTitles(), expected);
  editor->close();
  // Closing the editor must restore exactly the reduced bar, without the two removed menus.
  EXPECT_EQ(bar()->items(), withoutTwo);
}

TEST_F(MenuManagerBarTest, WithoutAMainMenuSetupAndTearDownDoNothing) {
  // Without a main menu there is no bar to capture or replace.
  appkit::NSApplication::shared().setMainMenu(nullptr);
  auto manager = std::make_shared<TPInteractionsMenuManager>();
  manager->setup();
  manager->tearDown();
  EXPECT_FALSE(bar());
  // The static list of original items stays empty because setup found no bar.
  EXPECT_TRUE(TPInteractionsMenuManager::originalItems().empty());
}

}  // namespace
}  // namespace zelto
