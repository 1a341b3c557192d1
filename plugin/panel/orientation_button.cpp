/*
 * Wires the two tools to selectors on themselves and runs every step inside tpProtect. The
 * orientation tool also follows the shortcut notification on the default center and acts only when
 * the current document's window is the window it was given. Each turn reads the platform presets
 * from the screen size button of the current window's panel. The arrange tool lays out the current
 * page.
 */
#include "plugin/panel/orientation_button.h"

#include "platform/appkit/window.h"
#include "platform/foundation/string_object.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/document_selection.h"
#include "plugin/host/host_access.h"
#include "plugin/layout/screen_match.h"
#include "plugin/layout/view_type.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/panel/screen_size_button.h"
#include "plugin/panel/shortcuts.h"

namespace zelto {

RT_DEFINE_CLASS(TPOrientationButton, appkit::NSButton, "selectedArtboardsToggleOrientation", "toggleArtboardOrientation:")
RT_DEFINE_CLASS(TPArrangeArtboardsButton, appkit::NSButton, "arrangeArtboards")

namespace {
// Set by setup and compared in performAction, so each must stay equal to the selector registered
// above.
constexpr const char* kToggle = "selectedArtboardsToggleOrientation";
constexpr const char* kArrange = "arrangeArtboards";
}  // namespace

// ---- orientation ----

std::shared_ptr<TPOrientationButton> TPOrientationButton::make() {
  auto tool = std::make_shared<TPOrientationButton>();
  // setup calls shared_from_this, which needs the object already owned by a shared_ptr, as it is
  // after make_shared; nib-loaded tools get the same setup from awakeFromNib instead.
  tool->setup();
  return tool;
}

void TPOrientationButton::awakeFromNib() {
  NSButton::awakeFromNib();
  setup();
}

void TPOrientationButton::setup() {
  tpProtect("-[TPOrientationButton setup]", [&] {
    setTarget(shared_from_this());
    setAction(kToggle);
    setImage(TPHostAccess::imageWithName("panel_tab_auto_layout_rotate"));
    // A weak capture keeps the observer from holding the tool alive; a notification that arrives
    // after the tool is gone is dropped.
    std::weak_ptr<TPOrientationButton> weak = std::static_pointer_cast<TPOrientationButton>(shared_from_this());
    // Replaced, not added, when set up twice: one press turns once.
    shortcutObserver_ = ns::NotificationCenter::defaultCenter().addObserver(
        kNotificationKeyboardShortCutPressed, nullptr, [weak](const ns::Notification& n) {
          if (auto tool = weak.lock()) tool->notificationKeyboardShortCutPressed(n);
        });
  });
}

// Selectors other than the toggle fall through to NSButton.
bool TPOrientationButton::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  if (action != kToggle) return NSButton::performAction(action, sender);
  selectedArtboardsToggleOrientation();
  return true;
}

void TPOrientationButton::selectedArtboardsToggleOrientation() {
  tpProtect("-[TPOrientationButton selectedArtboardsToggleOrientation]", [&] {
    // The event is logged once per press, even when no artboard is selected.
    for (const auto& artboard : tp_selectedArtboards(TPHostAccess::currentDocument()))
      toggleArtboardOrientation(artboard);
    TPLogging::shared()->logMixpanelEvent("Pressed Toggle Orientation");
  });
}

void TPOrientationButton::toggleArtboardOrientation(const std::shared_ptr<sketch::MSLayer>& artboard) {
  tpProtect("-[TPOrientationButton toggleArtboardOrientation:]", [&] {
    // Without a panel or its screen size button the artboard is left unchanged;
    // loadSelectedPlatform refreshes the platform before its presets are read.
    auto panel = TPPanelController::panelForCurrentWindow();
    auto tool = panel ? panel->outlets().screenSizeButton : nullptr;
    if (!tool) return;
    tool->loadSelectedPlatform();
    zelto::toggleArtboardOrientation(artboard, tool->selectedPresets());
  });
}

void TPOrientationButton::notificationKeyboardShortCutPressed(const ns::Notification& notification) {
  tpProtect("-[TPOrientationButton notificationKeyboardShortCutPressed:]", [&] {
    auto document = TPHostAccess::currentDocument();
    auto window = displayingWindow();
    // Every tool receives every shortcut notification, so this window check keeps tools in other
    // windows from also turning the artboards; a tool with no window set never acts.
    if (!window || !document || document->window() != window) return;
    // The notification's object carries the shortcut key; every other shortcut is ignored.
    if (ns::stringOfObject(notification.object) == kToggleOrientationShortcutKey) selectedArtboardsToggleOrientation();
  });
}

// ---- arranging ----

std::shared_ptr<TPArrangeArtboardsButton> TPArrangeArtboardsButton::make() {
  auto tool = std::make_shared<TPArrangeArtboardsButton>();
  tool->setup();
  return tool;
}

void TPArrangeArtboardsButton::awakeFromNib() {
  NSButton::awakeFromNib();
  setup();
}

void TPArrangeArtboardsButton::setup() {
  tpProtect("-[TPArrangeArtboardsButton setup]", [&] {
    setTarget(shared_from_this());
    setAction(kArrange);
    setImage(TPHostAccess::imageWithName("panel_tab_auto_layout_arrange"));
  });
}

bool TPArrangeArtboardsButton::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  if (action != kArrange) return NSButton::performAction(action, sender);
  arrangeArtboards();
  return true;
}

void TPArrangeArtboardsButton::arrangeArtboards() {
  tpProtect("-[TPArrangeArtboardsButton arrangeArtboards]", [] {
    // With no current page nothing is arranged.
    if (auto page = TPHostAccess::currentPage()) tp_arrangeLayersWithPadding(page, 100.0f, 0);
  });
}

}  // namespace zelto
