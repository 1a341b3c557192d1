/*
 * Turns the plug-in's shortcut notifications into side-panel actions. A static table links each
 * pin key to a pin outlet of the pin panel and to two overlay messages, and a lookup finds a key's
 * entry. The handler acts only in the current document's window. For a pin key it refuses, with a
 * beep and a message, when no layer or a lone artboard is selected; otherwise it presses the pin
 * and reports the pin's new state. The overview key builds the screen-sizes document, and the
 * arrange key lays out the current page's layers.
 */
#include "plugin/panel/pin_shortcuts.h"

#include "platform/appkit/responder.h"
#include "platform/appkit/window.h"
#include "platform/foundation/string_object.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_access.h"
#include "plugin/layout/view_type.h"
#include "plugin/panel/create_screen_sizes_doc.h"
#include "plugin/panel/panel_controller.h"

namespace zelto {

// The table is a function-local static, built on first call and returned by reference. That keeps
// its entries at fixed addresses, so the pointers pinShortcutFor hands out stay valid.
const std::array<TPPinShortcut, 6>& pinShortcutTable() {
  static const std::array<TPPinShortcut, 6> table = {{
      {"com-zeltoapp-shortcut-pin_to_top", &TPPinPanel::topCheckbox, "Pinned to top", "Unpinned from top"},
      {"com-zeltoapp-shortcut-pin_to_right", &TPPinPanel::rightCheckbox, "Pinned to right", "Unpinned from right"},
      {"com-zeltoapp-shortcut-pin_to_bottom", &TPPinPanel::bottomCheckbox, "Pinned to bottom",
       "Unpinned from bottom"},
      {"com-zeltoapp-shortcut-pin_to_left", &TPPinPanel::leftCheckbox, "Pinned to left", "Unpinned from left"},
      {"com-zeltoapp-shortcut-center_horizontally", &TPPinPanel::centerHorizontallyCheckbox,
       "Centered horinzontally", "No longer centered horinzontally"},
      {"com-zeltoapp-shortcut-center_vertically", &TPPinPanel::centerVerticallyCheckbox, "Centered vertically",
       "No longer centered vertically"},
  }};
  return table;
}

namespace {

// A linear search over the six entries. A key such as the overview or arrange key matches none and
// gives nullptr, which sends the handler to its other branches.
const TPPinShortcut* pinShortcutFor(const std::string& key) {
  for (const auto& entry : pinShortcutTable())
    if (key == entry.defaultsKey) return &entry;
  return nullptr;
}

// Only a selection of exactly one artboard counts. An artboard among several layers, or a single
// null entry, gives false.
bool isSingleArtboard(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers) {
  return layers.size() == 1 && layers[0] && layers[0]->isKindOfClass(rt::NSClassFromString("MSArtboardGroup"));
}

}  // namespace

void TPPanelController::notificationKeyboardShortCutPressed(const ns::Notification& notification) {
  tpProtect("-[TPPanelController notificationKeyboardShortCutPressed:]", [&] {
    // Every window's panel hears each press; only the current one acts.
    auto document = TPHostAccess::currentDocument();
    auto window = viewWindow();
    if (!window || !document || document->window() != window) return;
    const std::string key = ns::stringOfObject(notification.object).value_or("");
    if (const TPPinShortcut* entry = pinShortcutFor(key)) {
      auto& pins = outlets_.pinPanel;
      if (!pins) return;
      const auto layers = pins->selectedLayers();
      // Empty selection is checked first, then the lone artboard. For example, one selected
      // artboard gives the artboard message, and two layers give nullptr, so the pin is pressed.
      const char* refusal =
          layers.empty() ? kPinShortcutNoLayerMessage : isSingleArtboard(layers) ? kPinShortcutArtboardMessage : nullptr;
      if (refusal) {
        appkit::NSBeep();
        showBlackOverlayWithText(refusal);
        return;
      }
      // Like a click, but a pin disabled for a stack item still toggles.
      auto& pin = *((*pins).*(entry->pin));
      pins->pinPressed(pin);
      // Read after pinPressed, so the message shows the new state. Any state other than Pinned,
      // mixed included, shows the unpinned message.
      showBlackOverlayWithText(pin.pinState() == TPPinButton::Pinned ? entry->pinnedMessage : entry->unpinnedMessage);
    } else if (key == kGenerateOverviewShortcutKey) {
      TPCreateScreenSizesDoc::createScreenSizesDocFromCommand();
    } else if (key == kArrangeArtboardsShortcutKey) {
      if (auto page = TPHostAccess::currentPage()) tp_arrangeLayersWithPadding(page, 100.0f, 0);
    }
  });
}

}  // namespace zelto
