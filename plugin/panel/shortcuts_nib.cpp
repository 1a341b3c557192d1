// The settings window's nib, "TPSettingsPanel": its owner is the window
// controller, whose outlets it connects; one recorder row per shortcut.
#include <cctype>

#include "platform/appkit/color.h"
#include "platform/appkit/control.h"
#include "platform/appkit/hot_keys.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "plugin/panel/shortcuts.h"

namespace zelto {
namespace {

// Fixed dimensions of the settings window, in points: every frame below is derived from these
// three values.
constexpr double kShortcutsWidth = 420;
constexpr double kShortcutRowHeight = 28;
constexpr double kShortcutsMargin = 20;

// "com-zeltoapp-shortcut-pin_to_top" → "Pin to top".
std::string shortcutTitle(std::string_view defaultsKey) {
  // When the key has no '-', rfind returns npos and npos + 1 wraps to 0, so the whole key becomes
  // the title.
  std::string title(defaultsKey.substr(defaultsKey.rfind('-') + 1));
  for (auto& c : title)
    if (c == '_') c = ' ';
  if (!title.empty()) title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
  return title;
}

// Nib builder. It returns no objects, and connects nothing, when the owner is not a
// TPSettingsPanel. Otherwise it writes each view straight into the owner's outlets.
std::vector<rt::ObjectPtr> buildSettingsPanel(const rt::ObjectPtr& owner) {
  auto panel = std::dynamic_pointer_cast<TPSettingsPanel>(owner);
  if (!panel) return {};
  auto& o = panel->mutableOutlets();
  const double listHeight = kShortcutRowHeight * kShortcutCount;
  // With 15 rows of 28 points, the list is 420 high and the window is 420 + 3 * 20 + 28 = 508: one
  // margin under the buttons, one between the buttons and the list, and one above the list.
  const double height = listHeight + 3 * kShortcutsMargin + kShortcutRowHeight;
  o.window = appkit::NSWindow::make({0, 0, kShortcutsWidth, height}, "Keyboard Shortcuts");
  const auto& content = o.window->contentView();

  // The list starts at y = 2 * 20 + 28 = 68, which is just above the 28-point button row placed
  // one margin up.
  o.shortcutsContainer = std::make_shared<appkit::NSView>(
      gfx::Rect{kShortcutsMargin, 2 * kShortcutsMargin + kShortcutRowHeight, kShortcutsWidth - 2 * kShortcutsMargin, listHeight});
  o.shortcutsContainer->setIdentifier("shortcutsContainer");
  content->addSubview(o.shortcutsContainer);
  const auto& table = shortcutTable();
  const double innerWidth = kShortcutsWidth - 2 * kShortcutsMargin;
  for (std::size_t i = 0; i < kShortcutCount; ++i) {
    // Row 0 gets y = 420 - 28 = 392 and row 14 gets y = 0, so rows follow shortcut-table order
    // from the highest y down.
    const double y = listHeight - kShortcutRowHeight * static_cast<double>(i + 1);
    auto label = appkit::NSTextField::labelWithString(shortcutTitle(table[i].defaultsKey));
    label->setFrame({8, y + 4, innerWidth / 2 - 8, 20});
    label->setTextColor(appkit::NSColor::colorWithWhite(0.15));  // on the white list, whatever the theme
    auto recorder = std::make_shared<appkit::ShortcutRecorderView>(gfx::Rect{innerWidth / 2, y + 2, innerWidth / 2 - 8, 24});
    recorder->setIdentifier(table[i].recorderOutlet);
    // The recorder is stored at the same index as its table entry, which keeps outlets and
    // shortcutTable() aligned.
    o.recorders[i] = recorder;
    o.shortcutsContainer->addSubview(label);
    o.shortcutsContainer->addSubview(recorder);
  }
  // The lines between the groups of rows: screens, pins, page tools.
  int n = 0;
  for (auto* border : {&o.firstBorder, &o.secondBorder, &o.thirdBorder}) {
    // The three lines sit at y = 308, 112 and 56. Those are the lower edges of rows 3, 10 and 12,
    // so the groups are rows 0–3, 4–10, 11–12 and 13–14.
    const double y = listHeight - kShortcutRowHeight * (n == 0 ? 4 : n == 1 ? 11 : 13);
    *border = std::make_shared<appkit::NSView>(gfx::Rect{0, y, innerWidth, 1});
    (*border)->setIdentifier(n == 0 ? "firstBorder" : n == 1 ? "secondBorder" : "thirdBorder");
    o.shortcutsContainer->addSubview(*border);
    ++n;
  }

  // Both buttons send their action to the owner, so the owner's performAction must handle
  // "restoreDefaults:" and "closePressed:".
  auto restore = appkit::NSButton::buttonWithTitle("Restore Defaults", owner, "restoreDefaults:");
  restore->setIdentifier("restoreDefaultsButton");
  restore->setFrame({kShortcutsMargin, kShortcutsMargin, 140, kShortcutRowHeight});
  auto close = appkit::NSButton::buttonWithTitle("Close", owner, "closePressed:");
  close->setIdentifier("closeButton");
  // Right-aligned: x = 420 - 20 - 90 = 310.
  close->setFrame({kShortcutsWidth - kShortcutsMargin - 90, kShortcutsMargin, 90, kShortcutRowHeight});
  content->addSubview(restore);
  content->addSubview(close);
  // Only the window is returned as a top-level object; every other view is reached through it or
  // through the outlets.
  return {o.window};
}

}  // namespace

void registerSettingsPanelNibIfNeeded() {
  // A nib already registered under this name is kept, so repeated calls build nothing new.
  if (!appkit::NSNib::nibNamed(kSettingsPanelNibName))
    appkit::NSNib::registerNib(kSettingsPanelNibName, buildSettingsPanel);
}

}  // namespace zelto
