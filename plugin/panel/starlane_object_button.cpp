/*
 * Implements one panel button that turns the selected layers into video, text-input, submit-button
 * or widget objects, and edits or removes those objects. Action names from menu items and clicks
 * come in through performAction, which maps each name to a member method. A click shows a
 * remove/edit menu when isSelectedAnObject holds, or a create menu otherwise. Create items either
 * write to the layers directly (createInput) or open a sheet. The sheet's delegate callback then
 * writes to whatever is selected at that moment. Every write path ends by reselecting each changed
 * layer and calling updateForLayers, so the highlight follows the new state.
 */
#include "plugin/panel/starlane_object_button.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/appkit/menu.h"
#include "platform/appkit/menu_popup.h"
#include "platform/sketch/layer.h"
#include "platform/sketch/layer_selection.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/host/host_access.h"
#include "plugin/host/host_views.h"
#include "plugin/host/layer_actions.h"
#include "plugin/host/layer_links.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/layout/view_type.h"
#include "plugin/model/action.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/panel/panel_sheets.h"
#include "plugin/panel/view_type_popup.h"
#include "plugin/website/widget_market.h"
#include "plugin/ui/menu_utils.h"

namespace zelto {

// The names listed here include every action string that performAction dispatches, and also the
// query and sheet-callback names.
RT_DEFINE_CLASS(TPStarlaneObjectButton, TPSelectionButton, "setSelectedLayers:", "updateForLayers",
                "isSelectedAnObject", "canEdit", "nameForObjectType:", "isVideo:", "isTextInput:", "isWidget:",
                "isSubmit:", "clickedVideo:", "clickedForms:", "clickedWidgets:", "showMenuForCreateVideo",
                "showMenuForCreateFormElement", "showMenuForCreateWidget", "showMenuForRemove", "createVideo",
                "createWidget", "createSubmit", "createInput", "menuEditObjectSettings:", "menuRemoveObjectSettings:",
                "menuCancel:", "controller:didEnterURLAsString:autoPlay:loop:noControls:cover:", "controllerDidSave:")

namespace {

// isVideo compares against this string, and the video callback writes it. Removal overwrites it
// with an empty rt::Value.
constexpr const char* kVideoViewType = "TDModelVideoView";
// isTextInput compares against this string, and createInput writes it.
constexpr const char* kTextViewType = "TDModelTextView";
// What "Remove … Settings" takes out of the property dictionary: the video,
// text-input and widget entries.
constexpr std::array kObjectSettingKeys = {"videoURL",         "autoplay",    "loop",    "noControls",   "cover",
                                           "nativeBackground", "placeHolder", "phColor", "widgetSnippet"};

// Only the first "%@" is replaced, and a format without one comes back unchanged. For example,
// "Remove %@ Settings" with "Submit Button" gives "Remove Submit Button Settings".
std::string replacingPlaceholder(std::string format, const std::string& value) {
  if (auto at = format.find("%@"); at != std::string::npos) format.replace(at, 2, value);
  return format;
}

// Deselects and selects the layer again, the rest of the selection kept, so
// the host shows its inspector for what changed.
void reselect(const std::shared_ptr<sketch::MSLayer>& layer) {
  // The layer is deselected before it is selected again. The reverse order would leave it
  // deselected.
  sketch::selectLayer(layer, false, true);
  sketch::selectLayer(layer, true, true);
}

// Every message this class shows uses the same short popup delay.
void message(const std::string& text) { showPopupWithText(text, kPopupShortDelay); }

}  // namespace

// Finds a method by a linear search over two function-local static tables, built once: methods
// that take the sender, and methods that take no arguments. The first matching name runs and the
// call returns true. Any unknown name goes to TPSelectionButton.
bool TPStarlaneObjectButton::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  static const std::pair<std::string_view, void (TPStarlaneObjectButton::*)(const rt::ObjectPtr&)> kWithSender[] = {
      {"clickedVideo:", &TPStarlaneObjectButton::clickedVideo},
      {"clickedForms:", &TPStarlaneObjectButton::clickedForms},
      {"clickedWidgets:", &TPStarlaneObjectButton::clickedWidgets},
      {"menuEditObjectSettings:", &TPStarlaneObjectButton::menuEditObjectSettings},
      {"menuRemoveObjectSettings:", &TPStarlaneObjectButton::menuRemoveObjectSettings},
      {"menuCancel:", &TPStarlaneObjectButton::menuCancel},
  };
  static const std::pair<std::string_view, void (TPStarlaneObjectButton::*)()> kPlain[] = {
      {"createVideo", &TPStarlaneObjectButton::createVideo},
      {"createWidget", &TPStarlaneObjectButton::createWidget},
      {"createSubmit", &TPStarlaneObjectButton::createSubmit},
      {"createInput", &TPStarlaneObjectButton::createInput},
  };
  // The comma expression calls the member and then yields true.
  for (const auto& [name, method] : kWithSender)
    if (name == action) return (this->*method)(sender), true;
  for (const auto& [name, method] : kPlain)
    if (name == action) return (this->*method)(), true;
  return TPSelectionButton::performAction(action, sender);
}

// ---- the selection and the look ----

void TPStarlaneObjectButton::setSelectedLayers(const SectionLayers& layers) {
  // The base class stores the selection first, so that updateForLayers reads the new layers.
  TPSelectionButton::setSelectedLayers(layers);
  updateForLayers();
}

void TPStarlaneObjectButton::updateForLayers() {
  tpProtect("-[TPStarlaneObjectButton updateForLayers]", [&] {
    const auto layers = selectedLayers();
    if (!layers.empty() && tp_isArtboard(layers.front())) return;
    // An empty selection clears the highlight without asking isSelectedAnObject.
    // isSelectedAnObject reads selectedLayers itself.
    setHighlighted(!layers.empty() && isSelectedAnObject());
  });
}

// A case-insensitive substring test on the button's title, with lower-casing done by
// asciiLowercase. For example, the title "Embed Code" becomes "embed code" and matches that word.
bool TPStarlaneObjectButton::titleHas(std::string_view word) const {
  return asciiLowercase(title()).find(word) != std::string::npos;
}

// A layer matches when any title word pairs with its kind. "form" covers both text inputs and
// submit buttons, so a title such as "Forms" matches either kind.
bool TPStarlaneObjectButton::matchesKind(const std::shared_ptr<sketch::MSLayer>& layer) const {
  return (titleHas("video") && isVideo(layer)) || (titleHas("form") && isTextInput(layer)) ||
         (titleHas("embed code") && isWidget(layer)) || (titleHas("form") && isSubmit(layer));
}

// Every layer must match. One unmatched layer makes the whole selection "not an object", so the
// click shows the create menu instead. false is also passed as tpProtect's fallback result.
bool TPStarlaneObjectButton::isSelectedAnObject() const {
  return tpProtect("-[TPStarlaneObjectButton isSelectedAnObject]", false, [&] {
    const auto layers = selectedLayers();
    return !layers.empty() &&
           std::all_of(layers.begin(), layers.end(), [&](const auto& layer) { return matchesKind(layer); });
  });
}

// Only the first layer decides this. A text input matches the form kind but has no settings sheet,
// so a text-input selection gives false. The front() call follows isSelectedAnObject, which has
// already ruled out an empty selection.
bool TPStarlaneObjectButton::canEdit() const {
  return tpProtect("-[TPStarlaneObjectButton canEdit]", false, [&] {
    if (!isSelectedAnObject()) return false;
    const auto first = selectedLayers().front();
    return isSubmit(first) || isVideo(first) || isWidget(first);
  });
}

// A stored view type with a known name wins. A layer with no type, or a type viewTypeName does not
// name, falls back to the submit test. So a layer that has both a named view type and a submit
// action is named by its view type.
std::string TPStarlaneObjectButton::nameForObjectType(const std::shared_ptr<sketch::MSLayer>& layer) {
  if (auto type = tp_viewType(layer))
    if (auto name = viewTypeName(*type)) return *name;
  return isSubmit(layer) ? "Submit Button" : "Object";
}

bool TPStarlaneObjectButton::isVideo(const std::shared_ptr<sketch::MSLayer>& layer) {
  // A layer with no view type compares an empty string against a non-empty constant, so it is
  // never a video.
  return tp_viewType(layer).value_or("") == kVideoViewType;
}

bool TPStarlaneObjectButton::isTextInput(const std::shared_ptr<sketch::MSLayer>& layer) {
  return tp_viewType(layer).value_or("") == kTextViewType;
}

bool TPStarlaneObjectButton::isWidget(const std::shared_ptr<sketch::MSLayer>& layer) { return tp_isWidget(layer); }

bool TPStarlaneObjectButton::isSubmit(const std::shared_ptr<sketch::MSLayer>& layer) {
  // A null layer gives false without any query. A present but empty action list also counts as no
  // submit action.
  auto actions = layer ? tp_actionsOfClass(layer, TDModelSubmitAction::modelClass()) : std::nullopt;
  return actions && !actions->empty();
}

// ---- clicks ----

void TPStarlaneObjectButton::clickedVideo(const rt::ObjectPtr&) {
  tpProtect("-[TPStarlaneObjectButton clickedVideo:]", [&] {
    // Video and form need a selection. The message is shown and the method returns; no menu
    // appears.
    if (selectedLayers().empty()) return message("Please select a layer to create video");
    // A mixed or unconverted selection always gets the create menu, even when some of its layers
    // are already objects.
    isSelectedAnObject() ? showMenuForRemove() : showMenuForCreateVideo();
  });
}

void TPStarlaneObjectButton::clickedForms(const rt::ObjectPtr&) {
  tpProtect("-[TPStarlaneObjectButton clickedForms:]", [&] {
    if (selectedLayers().empty()) return message("Please select a layer to create form");
    isSelectedAnObject() ? showMenuForRemove() : showMenuForCreateFormElement();
  });
}

void TPStarlaneObjectButton::clickedWidgets(const rt::ObjectPtr&) {
  // With nothing selected, isSelectedAnObject is false, so the create menu opens.
  tpProtect("-[TPStarlaneObjectButton clickedWidgets:]", [&] {
    // No selection needed: the market then works on the page.
    isSelectedAnObject() ? showMenuForRemove() : showMenuForCreateWidget();
  });
}

// ---- menus ----

void TPStarlaneObjectButton::popUp(const std::shared_ptr<appkit::NSMenu>& menu) {
  // The menu opens at (0, frame height) in the button's own coordinates, with the button as its
  // view.
  auto self = std::static_pointer_cast<appkit::NSView>(shared_from_this());
  appkit::popUpMenuAndWait(menu, nullptr, {0, frame().height}, self);
}

std::shared_ptr<appkit::NSMenu> TPStarlaneObjectButton::createMenu() {
  auto menu = appkit::NSMenu::make("Create");
  // A heading: no target answers its action, so the menu shows it disabled.
  addBoldItemWithTitle(*menu, "Set Layer As...", std::nullopt, "menuCancel:");
  return menu;
}

void TPStarlaneObjectButton::addCreateItem(appkit::NSMenu& menu, const char* title, const char* image,
                                           const char* action, bool targeted) {
  auto item = addItemWithTitle(menu, title, "", std::string(image), action, rt::Value());
  // An item with no target finds no one to answer it and shows disabled.
  if (targeted) item->setTarget(shared_from_this());
}

void TPStarlaneObjectButton::showMenuForCreateVideo() {
  tpProtect("-[TPStarlaneObjectButton showMenuForCreateVideo]", [&] {
    auto menu = createMenu();
    // The video menu offers a single enabled item under the heading.
    addCreateItem(*menu, "Video Player", kVideoPopupMenuImage, "createVideo", true);
    popUp(menu);
  });
}

void TPStarlaneObjectButton::showMenuForCreateWidget() {
  tpProtect("-[TPStarlaneObjectButton showMenuForCreateWidget]", [&] {
    auto menu = createMenu();
    addCreateItem(*menu, "Widget", kWidgetPopupMenuImage, "createWidget", true);
    popUp(menu);
  });
}

void TPStarlaneObjectButton::showMenuForCreateFormElement() {
  tpProtect("-[TPStarlaneObjectButton showMenuForCreateFormElement]", [&] {
    // all_of is true for an empty selection, but clickedForms never gets here with an empty one.
    const auto layers = selectedLayers();
    // Only a text layer can take typing on the site.
    const bool allText =
        std::all_of(layers.begin(), layers.end(), [](const auto& layer) { return tp_isTextLayer(layer); });
    auto menu = createMenu();
    // The Text Input item is enabled only when every selected layer is a text layer. The Submit
    // Button item below is always enabled.
    addCreateItem(*menu, "Text Input", kInputPopupMenuImage, "createInput", allText);
    addCreateItem(*menu, "Submit Button", kActionPopupMenuImage, "createSubmit", true);
    popUp(menu);
  });
}

void TPStarlaneObjectButton::showMenuForRemove() {
  tpProtect("-[TPStarlaneObjectButton showMenuForRemove]", [&] {
    const auto layers = selectedLayers();
    // The first layer's name starts the comparison. After the name is reset, `common &&` keeps it
    // reset for the rest of the loop. For example, a video plus a submit button gives no common
    // name, so the Edit item is left out and the remove item reads "Remove Form Settings".
    std::optional<std::string> common;
    if (!layers.empty()) common = nameForObjectType(layers.front());
    for (const auto& layer : layers)
      if (common && nameForObjectType(layer) != *common) common.reset();
    auto menu = appkit::NSMenu::make("Edit");
    auto self = shared_from_this();
    // The Edit item needs both a shared name and canEdit. The Remove item below is always added.
    if (common && canEdit())
      addItemWithTitle(*menu, replacingPlaceholder("Edit %@ Settings", *common), "", std::nullopt,
                       "menuEditObjectSettings:", rt::Value())
          ->setTarget(self);
    addItemWithTitle(*menu, replacingPlaceholder("Remove %@ Settings", common.value_or("Form")), "", std::nullopt,
                     "menuRemoveObjectSettings:", rt::Value())
        ->setTarget(self);
    popUp(menu);
  });
}

// Does nothing when run through performAction.
void TPStarlaneObjectButton::menuCancel(const rt::ObjectPtr&) {}

// ---- sheets ----

void TPStarlaneObjectButton::openVideoSheet(const std::shared_ptr<sketch::MSLayer>& layer) {
  // The scene is configured only when it is a TPVideoURLEntryController; any other scene gets no
  // delegate or layer. A null layer here comes from createVideo.
  auto self = std::static_pointer_cast<TPStarlaneObjectButton>(shared_from_this());
  presentStarlaneSheet(kVideoURLEntryControllerIdentifier, [&](const rt::ObjectPtr& scene) {
    if (auto sheet = std::dynamic_pointer_cast<TPVideoURLEntryController>(scene)) {
      sheet->setDelegate(self);
      sheet->setSelectedLayer(layer);
    }
  });
}

// Same pattern as openVideoSheet, for the submit controller. Here a null layer comes from
// createSubmit.
void TPStarlaneObjectButton::openSubmitSheet(const std::shared_ptr<sketch::MSLayer>& layer) {
  auto self = std::static_pointer_cast<TPStarlaneObjectButton>(shared_from_this());
  presentStarlaneSheet(kAddSubmitControllerIdentifier, [&](const rt::ObjectPtr& scene) {
    if (auto sheet = std::dynamic_pointer_cast<TPAddSubmitController>(scene)) {
      sheet->setDelegate(self);
      sheet->setSelectedLayer(layer);
    }
  });
}

// The market reads the selection itself when it shows.
void TPStarlaneObjectButton::openWidgetMarket() { presentStarlaneSheet(kWidgetMarketScene); }

void TPStarlaneObjectButton::createVideo() {
  // Opens the sheet with no layer. The entered link is applied to the current selection in
  // controllerDidEnterURLAsString.
  tpProtect("-[TPStarlaneObjectButton createVideo]", [&] { openVideoSheet(nullptr); });
}

void TPStarlaneObjectButton::createWidget() {
  // Only opens the market; the button writes nothing for widgets.
  tpProtect("-[TPStarlaneObjectButton createWidget]", [&] { openWidgetMarket(); });
}

void TPStarlaneObjectButton::createSubmit() {
  // The result arrives in controllerDidSave, which writes to the current selection.
  tpProtect("-[TPStarlaneObjectButton createSubmit]", [&] { openSubmitSheet(nullptr); });
}

void TPStarlaneObjectButton::menuEditObjectSettings(const rt::ObjectPtr&) {
  tpProtect("-[TPStarlaneObjectButton menuEditObjectSettings:]", [&] {
    const auto layers = selectedLayers();
    if (layers.empty()) return;
    const auto& first = layers.front();
    // Submit is tested first, so a layer that is both a video and a submit button opens the submit
    // sheet. A text input matches none of the branches, so nothing happens.
    if (isSubmit(first))
      openSubmitSheet(first);
    else if (isVideo(first))
      openVideoSheet(first);
    else if (isWidget(first))
      openWidgetMarket();
  });
}

// ---- conversions ----

void TPStarlaneObjectButton::createInput() {
  tpProtect("-[TPStarlaneObjectButton createInput]", [&] {
    // No sheet is used: the view type is written straight onto every selected layer. The menu item
    // is enabled only for all-text selections.
    for (const auto& layer : selectedLayers()) {
      TPHostAccess::setValue(kTextViewType, kViewTypeKey, layer);
      reselect(layer);
    }
    message("Created a Form Text Input");
    updateForLayers();
  });
}

void TPStarlaneObjectButton::controllerDidEnterURLAsString(TPVideoURLEntryController&, const std::string& url,
                                                           bool autoPlay, bool loop, bool noControls, bool cover) {
  tpProtect("-[TPStarlaneObjectButton controller:didEnterURLAsString:autoPlay:loop:noControls:cover:]", [&] {
    // The five properties are written before the view type, then the layer is reselected. false
    // flags are written as values.
    for (const auto& layer : selectedLayers()) {
      TPHostAccess::setZeltoModelProperty("videoURL", url, layer);
      TPHostAccess::setZeltoModelProperty("autoplay", autoPlay, layer);
      TPHostAccess::setZeltoModelProperty("loop", loop, layer);
      TPHostAccess::setZeltoModelProperty("noControls", noControls, layer);
      TPHostAccess::setZeltoModelProperty("cover", cover, layer);
      TPHostAccess::setValue(kVideoViewType, kViewTypeKey, layer);
      reselect(layer);
    }
    message("Created embedded video");
    updateForLayers();
  });
}

void TPStarlaneObjectButton::controllerDidSave(TPAddSubmitController& sheet) {
  tpProtect("-[TPStarlaneObjectButton controllerDidSave:]", [&] {
    // One action is built from the sheet. Each layer then receives action->copy() rather than the
    // action itself.
    auto action = TDModel::create<TDModelSubmitAction>();
    auto filled = [](const std::shared_ptr<appkit::NSButton>& box,
                     const std::shared_ptr<appkit::NSTextField>& field) -> std::optional<std::string> {
      // A value is kept only when its checkbox exists and is on, and its field exists and is
      // non-empty. Text typed next to an unchecked box is dropped.
      if (!box || box->state() != appkit::NSControlStateValueOn || !field || field->stringValue().empty())
        return std::nullopt;
      return field->stringValue();
    };
    action->email = filled(sheet.emailCheckbox(), sheet.emailTextField());
    action->spreadsheet = filled(sheet.addToListCheckbox(), sheet.spreadsheetNameTextField());
    // A missing popup, or no selected artboard, leaves the screen ID at the action's default.
    if (auto popup = sheet.successArtboardPopup())
      if (auto artboard = selectedArtboard(*popup)) action->successScreenID = artboard->objectID();
    if (auto popup = sheet.failureArtboardPopup())
      if (auto artboard = selectedArtboard(*popup)) action->failureScreenID = artboard->objectID();
    // A layer holds one link or one submit action: the new one replaces it.
    for (const auto& layer : selectedLayers()) {
      // Existing transition actions are removed before the submit action is added.
      tp_removeTransitionActions(layer);
      tp_addAction(layer, action->copy());
      reselect(layer);
    }
    updateForLayers();
    message("Created a Form Submit Button");
  });
}

void TPStarlaneObjectButton::menuRemoveObjectSettings(const rt::ObjectPtr&) {
  tpProtect("-[TPStarlaneObjectButton menuRemoveObjectSettings:]", [&] {
    const auto layers = selectedLayers();
    // Uses the same naming rule as showMenuForRemove: any mismatch turns the name into "Form". It
    // stays "Form" because later names are compared against it.
    std::string name = layers.empty() ? "Form" : nameForObjectType(layers.front());
    for (const auto& layer : layers)
      if (nameForObjectType(layer) != name) name = "Form";
    const std::string text = replacingPlaceholder("Removed %@ Settings", name);
    for (const auto& layer : layers) {
      // All the setting keys are cleared on every layer, whatever its kind.
      for (const char* key : kObjectSettingKeys) TPHostAccess::setZeltoModelProperty(key, rt::Value(), layer);
      // Only the submit actions go: the layer's other actions (its link, its
      // transitions) stay, and a layer without a submit action is not
      // written at all.
      if (auto actions = tp_actions(layer)) {
        std::vector<ModelPtr> kept;
        for (const auto& action : *actions)
          if (!std::dynamic_pointer_cast<TDModelSubmitAction>(action)) kept.push_back(action);
        // The actions are written back only when at least one submit action was filtered out.
        if (kept.size() != actions->size()) setTp_actions(layer, kept);
      }
      // The view type is cleared last, after the settings and the actions.
      TPHostAccess::setValue(rt::Value(), kViewTypeKey, layer);
      reselect(layer);
    }
    message(text);
    updateForLayers();
  });
}

}  // namespace zelto
