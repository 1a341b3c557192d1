/*
 * A settings window for the plugin's keyboard shortcuts, plus the app-wide hot-key binding behind
 * them. A fixed table pairs each defaults key with a default key code and a recorder outlet name.
 * shortcuts and keyCodes read that table in order, and restoreDefaults writes it into user
 * defaults with control and command. load watches app activation: becoming active binds every key
 * to post kNotificationKeyboardShortCutPressed carrying that key, and resigning unbinds them. The
 * window is loaded from its nib on first use; the shared instance and the observer tokens live in
 * one static state that tests can reset.
 */
#include "plugin/panel/shortcuts.h"

#include "platform/appkit/application.h"
#include "platform/appkit/color.h"
#include "platform/appkit/hot_keys.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/string_object.h"
#include "platform/foundation/user_defaults.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"

namespace zelto {

// Registers the panel with the runtime as an NSResponder, together with these selector names.
RT_DEFINE_CLASS(TPSettingsPanel, appkit::NSResponder, "shortcuts", "keyCodes", "load", "applicationDidBecomeActive",
                "applicationDidResignActive", "sharedInstance", "windowNibName", "canBecomeKeyWindow", "showWindow:",
                "windowDidLoad", "closePressed:", "restoreDefaults:")

namespace {

// The modifiers used for every restored default: control and command together.
constexpr appkit::NSEventModifierFlags kDefaultModifiers =
    appkit::NSEventModifierFlagControl | appkit::NSEventModifierFlagCommand;
constexpr int kRecorderFlatStyle = 3;
constexpr const char* kRecorderPlaceholder = "Type New Shortcut";

// Process-wide state: the shared panel and the tokens of the activation observers.
struct SettingsState {
  std::shared_ptr<TPSettingsPanel> shared;
  std::vector<ns::NotificationCenter::Token> observers;
};
SettingsState& state() {
  static SettingsState s;
  return s;
}
// Removes the observers, drops the shared panel and resets the binder, so each test starts as if
// load had never run.
void resetSettingsState() {
  for (auto token : state().observers) ns::NotificationCenter::defaultCenter().removeObserver(token);
  state() = {};
  appkit::ShortcutBinder::shared().reset();
}
// The registration runs during static initialisation; the bool exists only to trigger it.
[[maybe_unused]] const bool kResetSettingsState = registerTestReset(&resetSettingsState);

gfx::Color white(double level) { return {level, level, level, 1}; }

}  // namespace

// Order matters: windowDidLoad pairs recorders[i] with table[i], so the recorder outlets must
// follow this order.
const std::array<TPShortcutEntry, kShortcutCount>& shortcutTable() {
  static const std::array<TPShortcutEntry, kShortcutCount> table = {{
      {"com-zeltoapp-shortcut-next_screen", 30, "nextScreenShortcutView"},
      {"com-zeltoapp-shortcut-prev_screen", 33, "prevScreenShortcutView"},
      {"com-zeltoapp-shortcut-next_platform", 39, "nextPlatformShortcutView"},
      {"com-zeltoapp-shortcut-prev_platform", 41, "prevPlatformShortcutView"},
      {"com-zeltoapp-shortcut-generate_overview", 5, "generateOverviewShortcutView"},
      {"com-zeltoapp-shortcut-pin_to_top", 126, "pinToTopShortcutView"},
      {"com-zeltoapp-shortcut-pin_to_right", 124, "pinToRightShortcutView"},
      {"com-zeltoapp-shortcut-pin_to_bottom", 125, "pinToBottomShortcutView"},
      {"com-zeltoapp-shortcut-pin_to_left", 123, "pinToLeftShortcutView"},
      {"com-zeltoapp-shortcut-center_horizontally", 4, "centerHorizontallyShortcutView"},
      {"com-zeltoapp-shortcut-center_vertically", 9, "centerVerticallyShortcutView"},
      {"com-zeltoapp-shortcut-toggle_orientation", 31, "toggleOrientationShortcutView"},
      {"com-zeltoapp-shortcut-arrange_artboards", 0, "arrangeShortcutView"},
      {"com-zeltoapp-shortcut-stack", 67, "stackShortcutView"},
      {"com-zeltoapp-shortcut-unstack", 75, "unstackShortcutView"},
  }};
  return table;
}

std::vector<std::string> TPSettingsPanel::shortcuts() {
  std::vector<std::string> keys;
  // Keys in table order; applicationDidBecomeActive binds exactly these.
  for (const auto& entry : shortcutTable()) keys.emplace_back(entry.defaultsKey);
  return keys;
}

std::vector<unsigned short> TPSettingsPanel::keyCodes() {
  std::vector<unsigned short> codes;
  for (const auto& entry : shortcutTable()) codes.push_back(entry.defaultKeyCode);
  return codes;
}

void TPSettingsPanel::load() {
  tpProtect("+[TPSettingsPanel load]", [] {
    auto& center = ns::NotificationCenter::defaultCenter();
    auto& observers = state().observers;
    // Loading again (a new host session) must not bind twice per activation.
    for (auto token : observers) center.removeObserver(token);
    // The list is replaced, so the removed tokens are not kept.
    observers = {
        center.addObserver(appkit::NSApplicationDidBecomeActiveNotification, nullptr,
                           [](const ns::Notification&) { applicationDidBecomeActive(); }),
        center.addObserver(appkit::NSApplicationDidResignActiveNotification, nullptr,
                           [](const ns::Notification&) { applicationDidResignActive(); }),
    };
    // Messages from the shortcut binder go to the error log.
    appkit::ShortcutBinder::shared().setLogHandler(
        [](const std::string& line) { TPLogging::shared()->logError(line); });
  });
}

void TPSettingsPanel::applicationDidBecomeActive() {
  tpProtect("+[TPSettingsPanel applicationDidBecomeActive]", [] {
    // Re-binds every key on each activation. Each binding captures its own key by value.
    for (const auto& key : shortcuts())
      appkit::ShortcutBinder::shared().bindShortcutWithDefaultsKey(key, [key] {
        // Observers run outside the hot-key handler, one turn later.
        ns::RunLoop::main().async([key] {
          // The key travels as the notification object, and the buttons read it back as a string.
          ns::NotificationCenter::defaultCenter().post(kNotificationKeyboardShortCutPressed,
                                                       ns::StringObject::make(key));
        });
      });
  });
}

void TPSettingsPanel::applicationDidResignActive() {
  tpProtect("+[TPSettingsPanel applicationDidResignActive]", [] {
    // Unbinds every table key when the app stops being active.
    for (const auto& key : shortcuts()) appkit::ShortcutBinder::shared().breakBindingWithDefaultsKey(key);
  });
}

std::shared_ptr<TPSettingsPanel> TPSettingsPanel::sharedInstance() {
  auto& shared = state().shared;
  // Created on first call and kept until the test reset.
  if (!shared) shared = std::make_shared<TPSettingsPanel>();
  return shared;
}

std::shared_ptr<appkit::NSWindow> TPSettingsPanel::window() {
  // On first access the nib is registered and instantiated with this object as owner, which fills
  // outlets_. windowDidLoad runs only if the nib set the window. If no nib is found, nothing is
  // cached and the next call tries again.
  if (!outlets_.window) {
    registerSettingsPanelNibIfNeeded();
    if (auto nib = appkit::NSNib::nibNamed(windowNibName())) {
      nib->instantiateWithOwner(shared_from_this());
      awakeFromNib();
      if (outlets_.window) windowDidLoad();
    }
  }
  return outlets_.window;
}

void TPSettingsPanel::showWindow(const rt::ObjectPtr&) {
  tpProtect("-[TPSettingsPanel showWindow:]", [&] {
    if (auto w = window()) w->makeKeyAndOrderFront();
  });
}

void TPSettingsPanel::awakeFromNib() {
  tpProtect("-[TPSettingsPanel awakeFromNib]", [&] {
    auto w = outlets_.window;
    if (!w) return;
    // No screens here: centred over the window in front, when there is one.
    auto front = appkit::NSApplication::shared().keyWindow();
    // With no key window, or when the key window is this panel, the frame from the nib is kept.
    if (!front || front == w) return;
    gfx::Rect over = front->frame(), frame = w->frame();
    // Example: a front window at x 100 that is 1000 wide, with a panel 400 wide, gives x = 100 +
    // (1000 − 400) / 2 = 400.
    frame.x = over.x + (over.width - frame.width) / 2;
    frame.y = over.y + (over.height - frame.height) / 2;
    w->setFrame(frame);
  });
}

void TPSettingsPanel::windowDidLoad() {
  tpProtect("-[TPSettingsPanel windowDidLoad]", [&] {
    const auto& table = shortcutTable();
    // Recorder i gets the defaults key of table[i]; a missing outlet is skipped.
    for (std::size_t i = 0; i < kShortcutCount; ++i)
      if (outlets_.recorders[i]) outlets_.recorders[i]->setAssociatedUserDefaultsKey(table[i].defaultsKey);
    for (const auto& recorder : outlets_.recorders)
      tpProtect("-[TPSettingsPanel windowDidLoad]_recorder", [&] {
        if (!recorder) return;
        recorder->setStyle(kRecorderFlatStyle);
        recorder->setValueForKey(kRecorderPlaceholder, "shortcutPlaceholder");
      });
    // A white fill with a 1-point border in grey 164/255.
    if (auto container = outlets_.shortcutsContainer) {
      container->setWantsLayer(true);
      container->layer()->backgroundColor = white(1);
      container->layer()->borderColor = white(164.0 / 255);
      container->layer()->borderWidth = 1;
    }
    // Missing border outlets are skipped; the others get a light grey 224/255 fill.
    for (const auto& border : {outlets_.firstBorder, outlets_.secondBorder, outlets_.thirdBorder}) {
      if (!border) continue;
      border->setWantsLayer(true);
      border->layer()->backgroundColor = white(224.0 / 255);
    }
  });
}

void TPSettingsPanel::closePressed(const rt::ObjectPtr&) {
  tpProtect("-[TPSettingsPanel closePressed:]", [&] {
    if (outlets_.window) outlets_.window->close();
  });
}

void TPSettingsPanel::restoreDefaults(const rt::ObjectPtr&) {
  tpProtect("-[TPSettingsPanel restoreDefaults:]", [] {
    auto& defaults = ns::UserDefaults::standard();
    // Overwrites every shortcut, including ones the user changed, with its table key code plus
    // control and command.
    for (const auto& entry : shortcutTable())
      defaults.setObject(entry.defaultsKey,
                         appkit::archivedShortcut(appkit::Shortcut::shortcutWithKeyCode(entry.defaultKeyCode,
                                                                                       kDefaultModifiers)));
  });
}

// Handles the two button actions; any other action goes to NSResponder.
bool TPSettingsPanel::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  if (action == "closePressed:") {
    closePressed(sender);
    return true;
  }
  if (action == "restoreDefaults:") {
    restoreDefaults(sender);
    return true;
  }
  return NSResponder::performAction(action, sender);
}

}  // namespace zelto
