/*
 * Tests hot-key shortcuts. It covers the archived form stored in user defaults, a ShortcutBinder
 * that follows a defaults key as its value changes, presses that count only while the application
 * is active, values that fail to decode, and a recorder view that edits the stored value. SetUp
 * points defaults at a fresh temporary file and resets the application and the shared binder, so
 * each test starts unbound. It also collects the binder's log lines.
 */
#include <gtest/gtest.h>

#include "platform/appkit/application.h"
#include "platform/appkit/hot_keys.h"
#include "platform/foundation/user_defaults.h"
#include "tests/support/test_env.h"

namespace {

using namespace appkit;

constexpr NSEventModifierFlags kCtrlCmd = NSEventModifierFlagControl | NSEventModifierFlagCommand;

class HotKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ns::UserDefaults::setStandardPath(zelto::test::makeTempDir("hotkeys") + "/defaults.json");
    NSApplication::shared().reset();
    NSApplication::shared().activate();
    // The binder is process-wide, so it is reset before each test and again in TearDown.
    binder().reset();
    binder().setLogHandler([this](const std::string& line) { logged.push_back(line); });
  }
  void TearDown() override { binder().reset(); }
  static ShortcutBinder& binder() { return ShortcutBinder::shared(); }
  static void store(const char* key, rt::Value value) { ns::UserDefaults::standard().setObject(key, std::move(value)); }

  std::vector<std::string> logged;
  int presses = 0;
};

TEST_F(HotKeysTest, AnArchiveHoldsExactlyKeyCodeAndModifierFlags) {
  rt::Value archive = archivedShortcut({30, kCtrlCmd});
  // The archive is a two-key dictionary, with the flags stored as the plain integer value of
  // kCtrlCmd.
  EXPECT_EQ(archive, rt::Value::dictOf({{"KeyCode", 30}, {"ModifierFlags", 1310720}}));
  EXPECT_EQ(unarchivedShortcut(archive), (Shortcut{30, kCtrlCmd}));
  EXPECT_EQ(shortcutDescription({30, kCtrlCmd}), "\u2303\u2318]");
  EXPECT_EQ(shortcutDescription({126, NSEventModifierFlagShift}), "\u21E7\u2191");
  // Each entry is refused: null, a string, a missing flags key, an extra key, a key code given as
  // a string, a key code the decoder rejects as too large, and negative flags.
  const rt::Value bad[] = {
      rt::Value(),
      rt::Value("KeyCode 30"),
      rt::Value::dictOf({{"KeyCode", 30}}),
      rt::Value::dictOf({{"KeyCode", 30}, {"ModifierFlags", 0}, {"Extra", 1}}),
      rt::Value::dictOf({{"KeyCode", "30"}, {"ModifierFlags", 0}}),
      rt::Value::dictOf({{"KeyCode", 70000}, {"ModifierFlags", 0}}),
      rt::Value::dictOf({{"KeyCode", 30}, {"ModifierFlags", -1}}),
  };
  for (const auto& value : bad) EXPECT_FALSE(unarchivedShortcut(value)) << value;
}

TEST_F(HotKeysTest, ABindingFollowsTheStoredValueAtOnce) {
  binder().bindShortcutWithDefaultsKey("k", [this] { ++presses; });
  EXPECT_FALSE(binder().pressKey(30, kCtrlCmd));  // nothing stored: nothing registered
  store("k", archivedShortcut({30, kCtrlCmd}));
  // Caps Lock is ignored when matching. A press missing Control does not match.
  EXPECT_TRUE(binder().pressKey(30, kCtrlCmd | NSEventModifierFlagCapsLock));
  EXPECT_FALSE(binder().pressKey(30, NSEventModifierFlagCommand));
  // Storing a new value re-registers the binding at once, with no call to the binder.
  store("k", archivedShortcut({0, kCtrlCmd}));
  EXPECT_FALSE(binder().pressKey(30, kCtrlCmd));
  EXPECT_TRUE(binder().pressKey(0, kCtrlCmd));
  EXPECT_EQ(presses, 2);
  binder().breakBindingWithDefaultsKey("k");
  EXPECT_FALSE(binder().pressKey(0, kCtrlCmd));
  EXPECT_TRUE(binder().registeredHotKeys().empty());
}

TEST_F(HotKeysTest, PressesReachHotKeysOnlyWhileTheApplicationIsActive) {
  store("k", archivedShortcut({0, kCtrlCmd}));
  binder().bindShortcutWithDefaultsKey("k", [this] { ++presses; });
  NSApplication::shared().resignActive();
  EXPECT_FALSE(binder().pressKey(0, kCtrlCmd));
  NSApplication::shared().activate();
  EXPECT_TRUE(binder().pressKey(0, kCtrlCmd));
  EXPECT_EQ(presses, 1);
}

TEST_F(HotKeysTest, AValueThatDoesNotDecodeBindsNothingAndIsLoggedOnce) {
  // The dictionary lacks ModifierFlags, so nothing is registered. The one log line names the key
  // in quotes.
  store("k", rt::Value::dictOf({{"KeyCode", 30}}));
  binder().bindShortcutWithDefaultsKey("k", [this] { ++presses; });
  EXPECT_FALSE(binder().pressKey(30, 0));
  EXPECT_TRUE(binder().registeredHotKeys().empty());
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("\"k\""), std::string::npos);
  // A valid value stored later under the same key registers without binding again.
  store("k", archivedShortcut({30, 0}));
  EXPECT_EQ(binder().registeredHotKeys().at("k"), (Shortcut{30, 0}));
  EXPECT_EQ(presses, 0);
}

TEST_F(HotKeysTest, TheRecorderEditsTheValueUnderItsKey) {
  ShortcutRecorderView view;
  view.setAssociatedUserDefaultsKey("k");
  // Recording writes the archived form under the associated key.
  view.recordShortcut({5, kCtrlCmd});
  EXPECT_EQ(ns::UserDefaults::standard().objectForKey("k"), archivedShortcut({5, kCtrlCmd}));
  store("k", archivedShortcut({4, kCtrlCmd}));
  EXPECT_EQ(view.shortcutValue(), (Shortcut{4, kCtrlCmd}));
  view.clearShortcut();
  EXPECT_TRUE(ns::UserDefaults::standard().objectForKey("k").isNull());
  // setValueForKey takes the value first and the key second. An unknown key throws.
  view.setValueForKey("Type", "shortcutPlaceholder");
  EXPECT_EQ(view.shortcutPlaceholder(), "Type");
  EXPECT_THROW(view.setValueForKey("x", "placeholder"), rt::Exception);
}

}  // namespace
