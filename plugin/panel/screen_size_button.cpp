/*
 * A button that keeps a chosen platform and its list of size presets, and resizes the selected
 * artboards to a picked preset. The platform is read first from the current page, then from user
 * defaults, then from the first platform that has presets. Choosing a platform writes it back to
 * both the page and the defaults. Clicking the button builds a fresh menu of presets and
 * platforms, whose items route back through performAction by action string. Two notification
 * observers connect the button to saved preset changes and to keyboard shortcuts, which step
 * through presets and platforms.
 */
#include "plugin/panel/screen_size_button.h"

#include <algorithm>

#include "platform/appkit/menu.h"
#include "platform/appkit/window.h"
#include "platform/foundation/string_object.h"
#include "platform/foundation/user_defaults.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/document_selection.h"
#include "plugin/host/host_access.h"
#include "plugin/layout/screen_presets.h"
#include "plugin/panel/create_screen_sizes_doc.h"
#include "plugin/panel/presets_editor.h"
#include "plugin/panel/shortcuts.h"
#include "plugin/ui/menu_popup.h"
#include "plugin/ui/menu_utils.h"
#include "plugin/ui/progress_hud.h"

namespace zelto {

// Registers the class with the runtime under NSButton, together with these selector names. The
// action constants below reuse the same spellings.
RT_DEFINE_CLASS(TPScreenSizeButton, appkit::NSButton, "showMenu", "userSelectedPreset:", "userSelectedPlatform:",
                "createAllSizesDoc:", "presentPresetsEditor:", "resSizeFromArtboardSize:isLandscape:scale:",
                "enumeratePresetsForPlatform:", "selectedPlatformForLogging")

namespace {

// These are the action strings set on the button and on the menu items; performAction compares
// incoming actions against exactly these.
constexpr const char* kShowScreenMenu = "showMenu";
constexpr const char* kUserSelectedPreset = "userSelectedPreset:";
constexpr const char* kUserSelectedPlatform = "userSelectedPlatform:";
constexpr const char* kCreateAllSizesDoc = "createAllSizesDoc:";
constexpr const char* kPresentPresetsEditor = "presentPresetsEditor:";

// Returns the menu item's represented object, or an empty Value when the sender is null or is not
// a menu item.
rt::Value representedObjectOf(const rt::ObjectPtr& sender) {
  auto item = std::dynamic_pointer_cast<appkit::NSMenuItem>(sender);
  return item ? item->representedObject() : rt::Value();
}

// Returns the position of the first element equal to value, or nullopt when it is absent. With
// duplicates the earliest wins: [A, B, A] searched for A gives 0.
std::optional<std::size_t> indexOf(const rt::Value::Array& list, const rt::Value& value) {
  auto it = std::find(list.begin(), list.end(), value);
  if (it == list.end()) return std::nullopt;
  return static_cast<std::size_t>(it - list.begin());
}

}  // namespace

// setup calls shared_from_this, which needs an owning shared_ptr to exist already. That is why
// setup runs here, after make_shared, and not in the constructor.
std::shared_ptr<TPScreenSizeButton> TPScreenSizeButton::make() {
  auto tool = std::make_shared<TPScreenSizeButton>();
  tool->setup();
  return tool;
}

// Nib-loaded buttons get the same setup. Because setup clears its observers first, a second call
// does not double them.
void TPScreenSizeButton::awakeFromNib() {
  NSButton::awakeFromNib();
  setup();
}

void TPScreenSizeButton::setup() {
  tpProtect("-[TPScreenSizeButton setup]", [&] {
    // Set up again (made in code, then woken from a nib), it still answers
    // each notification once.
    observers_.clear();
    auto& center = ns::NotificationCenter::defaultCenter();
    // The observers hold only a weak pointer, so the notification center does not keep the button
    // alive; once the button is gone, its callbacks do nothing.
    std::weak_ptr<TPScreenSizeButton> weak = std::static_pointer_cast<TPScreenSizeButton>(shared_from_this());
    observers_.push_back(center.addObserver(kAutoLayoutNewPresetsSavedNotification, nullptr,
                                            [weak](const ns::Notification& n) {
                                              if (auto tool = weak.lock()) tool->newPresetsSavedNotification(n);
                                            }));
    observers_.push_back(center.addObserver(kNotificationKeyboardShortCutPressed, nullptr,
                                            [weak](const ns::Notification& n) {
                                              if (auto tool = weak.lock()) tool->notificationKeyboardShortCutPressed(n);
                                            }));
    // A click sends kShowScreenMenu to the button itself, which reaches showMenu through
    // performAction.
    setTarget(shared_from_this());
    setAction(kShowScreenMenu);
    setImage(TPHostAccess::imageWithName("panel_tab_auto_layout_resize"));
    // The presets are read here and afterwards replaced only by the saved-presets notification.
    platformsPresets_ = TPPresetsEditor::storedPresets();
    loadSelectedPlatform();
  });
}

// Handles the five action strings of this class. Any other action is passed to NSButton, and its
// answer is returned.
bool TPScreenSizeButton::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  if (action == kShowScreenMenu) showMenu();
  else if (action == kUserSelectedPreset) userSelectedPreset(sender);
  else if (action == kUserSelectedPlatform) userSelectedPlatform(sender);
  else if (action == kCreateAllSizesDoc) createAllSizesDoc(sender);
  else if (action == kPresentPresetsEditor) presentPresetsEditor(sender);
  else return NSButton::performAction(action, sender);
  return true;
}

// ---- the platform ----

void TPScreenSizeButton::loadSelectedPlatformIfExist() {
  tpProtect("-[TPScreenSizeButton loadSelectedPlatformIfExist]", [&] {
    // Panels are made before the scripts hand over a context; until then
    // the page's value reads as nothing, without the warning a read logs.
    const rt::Value onPage = TPHostAccess::staticJSContext().isNull()
                                 ? rt::Value()
                                 : TPHostAccess::valueForKey(kSelectedPlatformKey, TPHostAccess::currentPage());
    // A string stored on the page wins. A missing or non-string page value falls through to the
    // user default.
    if (onPage.isString()) {
      selectedPlatform_ = onPage.string();
      return;
    }
    // If this also leaves no platform, loadSelectedPlatform supplies the fallback.
    selectedPlatform_ = ns::UserDefaults::standard().stringForKey(kSelectedPlatformKey);
  });
}

// Most preset reads call this first, so the page's platform is re-read each time and a page switch
// is picked up.
void TPScreenSizeButton::loadSelectedPlatform() {
  tpProtect("-[TPScreenSizeButton loadSelectedPlatform]", [&] {
    loadSelectedPlatformIfExist();
    // Dictionaries keep no order here, so the fallback is the first listed
    // platform that has presets.
    if (!selectedPlatform_) selectedPlatform_ = firstPlatformWithPresets(platformsPresets_);
  });
}

// Stores the choice in three places: the field, the current page (so each page keeps its own
// platform) and user defaults (the value used for pages that have none).
void TPScreenSizeButton::selectPlatform(const std::string& platform) {
  tpProtect("-[TPScreenSizeButton selectPlatform:]", [&] {
    selectedPlatform_ = platform;
    TPHostAccess::setValue(platform, kSelectedPlatformKey, TPHostAccess::currentPage());
    auto& defaults = ns::UserDefaults::standard();
    defaults.setObject(kSelectedPlatformKey, platform);
    defaults.synchronize();
  });
}

// A non-string represented object is ignored, including the empty value produced for a non-menu
// sender.
void TPScreenSizeButton::userSelectedPlatform(const rt::ObjectPtr& menuItem) {
  const rt::Value platform = representedObjectOf(menuItem);
  if (platform.isString()) selectPlatform(platform.string());
}

// Loads lazily. Returns "None" when even the fallback yields no platform.
std::string TPScreenSizeButton::selectedPlatformForLogging() {
  if (!selectedPlatform_) loadSelectedPlatform();
  return selectedPlatform_.value_or("None");
}

// Returns an empty list when no platform is chosen. It reads only the cached choice, so callers
// that want the page's platform call loadSelectedPlatform first.
rt::Value::Array TPScreenSizeButton::selectedPresets() const {
  return selectedPlatform_ ? presetsOfPlatform(platformsPresets_, *selectedPlatform_) : rt::Value::Array{};
}

// ---- the menu ----

std::shared_ptr<appkit::NSMenu> TPScreenSizeButton::screenSizeMenu() {
  // The menu is rebuilt on every show: one item per preset, carrying the preset itself as its
  // represented object, then Generate Overview, then a Platform submenu listing each platform plus
  // Custom.
  return tpProtect("-[TPScreenSizeButton screenSizeMenu]", [&]() -> std::shared_ptr<appkit::NSMenu> {
    loadSelectedPlatform();
    auto menu = appkit::NSMenu::make("Screen Size");
    auto self = shared_from_this();
    for (const auto& preset : selectedPresets())
      addItemWithTitle(*menu, presetTitle(preset), presetMenuSubtitle(preset), presetImageName(preset),
                       kUserSelectedPreset, preset)
          ->setTarget(self);
    menu->addItem(appkit::NSMenuItem::separatorItem());
    addItemWithTitle(*menu, "Generate Overview", "", std::string(), kCreateAllSizesDoc, rt::Value())->setTarget(self);
    menu->addItem(appkit::NSMenuItem::separatorItem());
    // This item has an empty action and no target; it only opens its submenu.
    auto platformItem = addItemWithTitle(*menu, "Platform", "", std::string(), "", rt::Value());
    auto platforms = appkit::NSMenu::make("Platform");
    for (const auto& name : presetPlatforms(platformsPresets_))
      addItemWithTitle(*platforms, name, "", std::string(), kUserSelectedPlatform, name)->setTarget(self);
    platforms->addItem(appkit::NSMenuItem::separatorItem());
    addItemWithTitle(*platforms, "Custom", "", std::string(), kPresentPresetsEditor, rt::Value())->setTarget(self);
    platformItem->setSubmenu(platforms);
    return menu;
  });
}

void TPScreenSizeButton::showMenu() {
  tpProtect("-[TPScreenSizeButton showMenu]", [&] {
    // Pops the menu up below this button, in the window the button is displayed in.
    popUpMenuBelowView(screenSizeMenu(), std::static_pointer_cast<appkit::NSView>(shared_from_this()),
                       displayingWindow());
    TPLogging::shared()->logMixpanelEvent("Pressed Screen Size Menu");
  });
}

// ---- presets ----

void TPScreenSizeButton::selectPreset(const rt::Value& preset, bool showPopup) {
  tpProtect("-[TPScreenSizeButton selectPreset:showPopup:]", [&] {
    // Stored before resizing; stepPreset later finds its position by equality with this value in
    // the current list.
    lastSelectedPreset_ = preset;
    loadSelectedPlatform();
    const auto presets = selectedPresets();
    // Every selected artboard of the current document is resized. The whole preset list is passed
    // along with the chosen preset.
    for (const auto& artboard : tp_selectedArtboards(TPHostAccess::currentDocument()))
      resizeArtboardToPreset(artboard, presets, preset);
    // Keyboard steps pass true to show the popup; menu picks use the default, false.
    if (showPopup) showPopupWithText(presetPopupText(preset));
  });
}

void TPScreenSizeButton::userSelectedPreset(const rt::ObjectPtr& menuItem) { selectPreset(representedObjectOf(menuItem)); }

// If the last preset is not in this platform's list (for instance after a platform change),
// current is nullopt and nextPresetIndex or previousPresetIndex picks the starting point. When no
// index comes back, for example on an empty list, nothing happens.
void TPScreenSizeButton::stepPreset(bool forward) {
  const auto presets = selectedPresets();
  const auto current = indexOf(presets, lastSelectedPreset_);
  const auto next = forward ? nextPresetIndex(presets.size(), current) : previousPresetIndex(presets.size(), current);
  if (next) selectPreset(presets[*next], true);
}

// Finds the current platform's position the same way indexOf does, selects the neighbouring
// platform, then applies one of its presets, so the artboards change at once.
void TPScreenSizeButton::stepPlatform(bool forward) {
  const auto platforms = presetPlatforms(platformsPresets_);
  std::optional<std::size_t> current;
  if (selectedPlatform_) {
    auto it = std::find(platforms.begin(), platforms.end(), *selectedPlatform_);
    if (it != platforms.end()) current = static_cast<std::size_t>(it - platforms.begin());
  }
  const auto next =
      forward ? nextPresetIndex(platforms.size(), current) : previousPresetIndex(platforms.size(), current);
  if (!next) return;
  selectPlatform(platforms[*next]);
  // Steps forward from wherever lastSelectedPreset_ stands in the new platform's list, or from no
  // position when it is not there.
  showNextPreset();
}

void TPScreenSizeButton::showNextPreset() {
  tpProtect("-[TPScreenSizeButton showNextPreset]", [&] { stepPreset(true); });
}

void TPScreenSizeButton::showPreviousPreset() {
  tpProtect("-[TPScreenSizeButton showPreviousPreset]", [&] { stepPreset(false); });
}

void TPScreenSizeButton::showNextPlatform() {
  tpProtect("-[TPScreenSizeButton showNextPlatform]", [&] { stepPlatform(true); });
}

void TPScreenSizeButton::showPreviousPlatform() {
  tpProtect("-[TPScreenSizeButton showPreviousPlatform]", [&] { stepPlatform(false); });
}

// Returns false when the window or the document is gone, so closed panels ignore shortcuts.
bool TPScreenSizeButton::windowIsCurrent() const {
  auto document = TPHostAccess::currentDocument();
  auto window = displayingWindow();
  return window && document && document->window() == window;
}

void TPScreenSizeButton::notificationKeyboardShortCutPressed(const ns::Notification& notification) {
  tpProtect("-[TPScreenSizeButton notificationKeyboardShortCutPressed:]", [&] {
    if (!windowIsCurrent()) return;
    // A non-string notification object becomes an empty key, which matches no branch.
    const std::string key = ns::stringOfObject(notification.object).value_or("");
    if (key == "com-zeltoapp-shortcut-next_screen") showNextPreset();
    else if (key == "com-zeltoapp-shortcut-prev_screen") showPreviousPreset();
    else if (key == "com-zeltoapp-shortcut-next_platform") showNextPlatform();
    else if (key == "com-zeltoapp-shortcut-prev_platform") showPreviousPlatform();
  });
}

// Only the preset lists are replaced. The selected platform and the last preset are kept, even if
// they no longer appear in the new lists.
void TPScreenSizeButton::newPresetsSavedNotification(const ns::Notification&) {
  tpProtect("-[TPScreenSizeButton newPresetsSavedNotification:]",
            [&] { platformsPresets_ = TPPresetsEditor::storedPresets(); });
}

// ---- matching ----

TPScreenMatch TPScreenSizeButton::resSizeFromArtboardSize(gfx::Size size) {
  // Reloads the page's platform first, because this is called from outside the menu flow.
  loadSelectedPlatform();
  return zelto::resSizeFromArtboardSize(selectedPresets(), size);
}

void TPScreenSizeButton::enumeratePresetsForPlatform(const PresetVisitor& block) {
  loadSelectedPlatform();
  for (const auto& preset : selectedPresets()) {
    bool stop = false;
    // A preset without a width or height reports 0 for it.
    block(presetTitle(preset), stop, static_cast<float>(presetWidth(preset).value_or(0)),
          static_cast<float>(presetHeight(preset).value_or(0)));
    // The visitor ends the walk by setting stop; the presets after it are not visited.
    if (stop) break;
  }
}

// ---- other commands ----

void TPScreenSizeButton::presentPresetsEditor(const rt::ObjectPtr&) {
  tpProtect("-[TPScreenSizeButton presentPresetsEditor:]", [&] {
    // Makes a new editor each time. Replacing the field drops this button's hold on any earlier
    // editor.
    presetsEditor_ = std::make_shared<TPPresetsEditor>();
    presetsEditor_->showWindow(nullptr);
  });
}

void TPScreenSizeButton::createAllSizesDoc(const rt::ObjectPtr&) {
  tpProtect("-[TPScreenSizeButton createAllSizesDoc:]", [&] {
    auto& defaults = ns::UserDefaults::standard();
    // The current platform's presets are written to defaults under kSelectedPresetsKey before the
    // overview document is created.
    defaults.setObject(kSelectedPresetsKey, rt::Value(selectedPresets()));
    TPCreateScreenSizesDoc::createScreenSizesDoc();
  });
}

void TPScreenSizeButton::showPopupWithText(const std::string& text) {
  tpProtect("-[TPScreenSizeButton showPopupWithText:]",
            [&] { hud_ = TPProgressHUD::showTextOverCurrentWindow(text, hud_); });
}

}  // namespace zelto
