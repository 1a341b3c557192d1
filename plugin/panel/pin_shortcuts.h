#pragma once
// What the side panel does with the plug-in's keyboard shortcuts: the six
// pin keys click a pin of the panel's pin panel and say the outcome in a
// short overlay message; the overview key makes the overview document and
// the arrange key lays out the current page. The handler itself is
// `TPPanelController::notificationKeyboardShortCutPressed`.
#include <array>

#include "plugin/panel/pin_panel.h"

namespace zelto {

// One pin key: the pin it clicks and what the overlay says after.
struct TPPinShortcut {
  const char* defaultsKey;
  std::shared_ptr<TPPinButton> TPPinPanel::*pin;
  const char* pinnedMessage;
  const char* unpinnedMessage;
};
const std::array<TPPinShortcut, 6>& pinShortcutTable();

inline constexpr const char* kPinShortcutNoLayerMessage = "No layer selected";
inline constexpr const char* kPinShortcutArtboardMessage = "Can't pin an artboard, only layers and groups";
inline constexpr const char* kGenerateOverviewShortcutKey = "com-zeltoapp-shortcut-generate_overview";
inline constexpr const char* kArrangeArtboardsShortcutKey = "com-zeltoapp-shortcut-arrange_artboards";

}  // namespace zelto
