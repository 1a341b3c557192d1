/*
 * Tests for the plugin's global keyboard shortcuts: how stored bindings become hot keys, when
 * those are registered, how the settings window records and restores them, and how the menu
 * command shows that window. The fixture observes the shortcut-pressed notification and keeps each
 * posted key name, while press sends a key through the shortcut binder and drains the run loop,
 * because the notification arrives a turn after the hot-key handler. Bindings live in the standard
 * user defaults, one key per shortcut, and the binder registers them only while the application is
 * active, so tests resign and reactivate to make it read them again.
 */
#include "platform/appkit/hot_keys.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/menu.h"
#include "platform/foundation/string_object.h"
#include "plugin/entry/host_menu.h"
#include "plugin/panel/shortcuts.h"
#include "tests/plugin/panel/panel_fixture.h"

namespace zelto::test {
namespace {

// Restored defaults bind every shortcut with both of these modifiers together.
constexpr appkit::NSEventModifierFlags kCtrlCmd = appkit::NSEventModifierFlagControl | appkit::NSEventModifierFlagCommand;
constexpr const char* kNextScreen = "com-zeltoapp-shortcut-next_screen";
constexpr const char* kArrange = "com-zeltoapp-shortcut-arrange_artboards";

class ShortcutsTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    // The token is kept so TearDown can remove the observer; a notification whose object is not a
    // string is recorded as "?".
    pressed = ns::NotificationCenter::defaultCenter().addObserver(
        kNotificationKeyboardShortCutPressed, nullptr,
        [this](const ns::Notification& n) { keys.push_back(ns::stringOfObject(n.object).value_or("?")); });
    // The binder registers hot keys only for an active application, so each test starts with them
    // bound.
    appkit::NSApplication::shared().activate();
  }
  void TearDown() override {
    // Removed before the base teardown because the block captures this fixture and would otherwise
    // outlive it.
    ns::NotificationCenter::defaultCenter().removeObserver(pressed);
    PanelTest::TearDown();
  }
  // A press, then the turns it takes to be announced.
  std::vector<std::string> press(unsigned short keyCode, appkit::NSEventModifierFlags flags = kCtrlCmd) {
    // Cleared first so the returned list holds only what this one press announced.
    keys.clear();
    appkit::ShortcutBinder::shared().pressKey(keyCode, flags);
    ns::RunLoop::main().runUntilIdle();
    return keys;
  }
  std::shared_ptr<appkit::NSWindow> settingsWindow() { return TPSettingsPanel::sharedInstance()->window(); }
  void clickSettingsButton(const char* identifier) {
    auto button = std::dynamic_pointer_cast<appkit::NSButton>(
        settingsWindow()->contentView()->viewWithIdentifier(identifier));
    ASSERT_TRUE(button) << identifier;
    button->performClick(nullptr);
  }
  // Recorders are in the same order as TPSettingsPanel::shortcuts() and keyCodes(), as the restore
  // test checks index by index.
  const appkit::ShortcutRecorderView& recorder(std::size_t index) {
    return *TPSettingsPanel::sharedInstance()->outlets().recorders.at(index);
  }

  ns::NotificationCenter::Token pressed = 0;
  std::vector<std::string> keys;
};

TEST_F(ShortcutsTest, AFreshInstallHasNoShortcutUntilTheDefaultsAreRestored) {
  // Nothing is stored on a fresh install, so no key is bound.
  EXPECT_TRUE(press(30).empty());
  clickSettingsButton("restoreDefaultsButton");
  EXPECT_EQ(ns::UserDefaults::standard().objectForKey(kNextScreen),
            rt::Value::dictOf({{"KeyCode", 30}, {"ModifierFlags", 1310720}}));
  keys.clear();
  appkit::ShortcutBinder::shared().pressKey(30, kCtrlCmd);
  EXPECT_TRUE(keys.empty());  // not inside the hot-key handler
  // A single turn of the run loop is enough to deliver the announcement.
  ns::RunLoop::main().runTurn();
  EXPECT_EQ(keys, std::vector<std::string>{kNextScreen});
  EXPECT_EQ(press(0), std::vector<std::string>{kArrange});
  // The key code alone does not match: the modifiers must match too.
  EXPECT_TRUE(press(30, appkit::NSEventModifierFlagCommand).empty());
}

TEST_F(ShortcutsTest, HotKeysExistOnlyWhileTheHostIsActive) {
  TPSettingsPanel::sharedInstance()->restoreDefaults(nullptr);
  // Resigning unregisters every hot key, even with defaults stored.
  appkit::NSApplication::shared().resignActive();
  EXPECT_TRUE(appkit::ShortcutBinder::shared().registeredHotKeys().empty());
  EXPECT_FALSE(appkit::ShortcutBinder::shared().isBound(kArrange));
  EXPECT_TRUE(press(0).empty());
  appkit::NSApplication::shared().activate();
  // Reactivating registers one hot key per shortcut.
  EXPECT_EQ(appkit::ShortcutBinder::shared().registeredHotKeys().size(), kShortcutCount);
  EXPECT_EQ(press(0), std::vector<std::string>{kArrange});
}

TEST_F(ShortcutsTest, ARecordedShortcutWorksAtOnceAndRestoreReplacesEveryRecording) {
  auto window = settingsWindow();
  TPSettingsPanel::sharedInstance()->restoreDefaults(nullptr);
  // The recorder getter returns a const reference, so the cast is needed to record into it; the
  // assertion pins index 12 to the arrange shortcut.
  auto& arrange = const_cast<appkit::ShortcutRecorderView&>(recorder(12));
  ASSERT_EQ(arrange.associatedUserDefaultsKey(), kArrange);
  arrange.recordShortcut({1, appkit::NSEventModifierFlagOption});
  // The new recording replaces the old binding at once, with no reactivation.
  EXPECT_TRUE(press(0).empty());
  EXPECT_EQ(press(1, appkit::NSEventModifierFlagOption), std::vector<std::string>{kArrange});
  // Clearing a second recorder shows that restoring also refills a recording that was emptied.
  const_cast<appkit::ShortcutRecorderView&>(recorder(5)).clearShortcut();
  clickSettingsButton("restoreDefaultsButton");
  const auto keys = TPSettingsPanel::shortcuts();
  const auto codes = TPSettingsPanel::keyCodes();
  ASSERT_EQ(keys.size(), kShortcutCount);
  for (std::size_t i = 0; i < kShortcutCount; ++i) {
    // After restoring, each recorder shows its default key code with both modifiers and stays tied
    // to its own defaults key.
    EXPECT_EQ(recorder(i).shortcutValue(), (appkit::Shortcut{codes[i], kCtrlCmd})) << keys[i];
    EXPECT_EQ(recorder(i).associatedUserDefaultsKey(), keys[i]);
  }
  EXPECT_EQ(press(0), std::vector<std::string>{kArrange});
}

TEST_F(ShortcutsTest, AStoredValueThatDoesNotDecodeBindsNothingAndIsLogged) {
  appkit::NSApplication::shared().resignActive();
  // Written while inactive, so the next activation reads it; the dictionary lacks modifier flags
  // and so does not decode.
  ns::UserDefaults::standard().setObject(kNextScreen, rt::Value::dictOf({{"KeyCode", 30}}));
  // Cleared so the log read below holds only what this activation wrote.
  posts.clear();
  appkit::NSApplication::shared().activate();
  EXPECT_FALSE(appkit::ShortcutBinder::shared().registeredHotKeys().count(kNextScreen));
  EXPECT_TRUE(press(30).empty());
  auto lines = logLines();
  // Exactly one line is logged, and it names the binding that failed.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(kNextScreen), std::string::npos);
}

TEST_F(ShortcutsTest, TheMenuCommandShowsTheSettingsWindowSetUp) {
  auto menu = pluginSubmenu(*pluginMenuTitle());
  ASSERT_TRUE(menu);
  long index = menu->indexOfItemWithTitle("Keyboard Shortcuts");
  ASSERT_GE(index, 0);
  posts.clear();
  // Choosing the item records one event and brings the settings window up as key.
  menu->performActionForItemAtIndex(index);
  EXPECT_EQ(events(), std::vector<std::string>{"Pressed 'Keyboard Shortcuts' in Sketch top menu"});
  auto panel = TPSettingsPanel::sharedInstance();
  ASSERT_TRUE(panel->outlets().window);
  EXPECT_TRUE(panel->outlets().window->isKeyWindow());
  for (const auto& r : panel->outlets().recorders) {
    EXPECT_EQ(r->style(), 3);
    EXPECT_EQ(r->shortcutPlaceholder(), "Type New Shortcut");
  }
  const auto& container = *panel->outlets().shortcutsContainer->layer();
  EXPECT_EQ(container.backgroundColor, gfx::Color::white());
  // The container's border is a mid grey, and the divider below is a lighter grey.
  EXPECT_EQ(container.borderColor, (gfx::Color{164.0 / 255, 164.0 / 255, 164.0 / 255, 1}));
  EXPECT_EQ(container.borderWidth, 1);
  EXPECT_EQ(panel->outlets().thirdBorder->layer()->backgroundColor,
            (gfx::Color{224.0 / 255, 224.0 / 255, 224.0 / 255, 1}));
  clickSettingsButton("closeButton");
  EXPECT_FALSE(panel->outlets().window->isVisible());
  // Shown again, the window is the one made first.
  auto first = panel->outlets().window;
  menu->performActionForItemAtIndex(index);
  EXPECT_EQ(panel->outlets().window, first);
  EXPECT_TRUE(first->isVisible());
}

}  // namespace
}  // namespace zelto::test
