// The concrete panel's website tools: fixed position, home page, overlay
// links, widgets and the smart-layer sheets. Every action that changes
// layer values refreshes the panel 2 s later so its buttons follow.
#include <algorithm>

#include "platform/appkit/menu_popup.h"
#include "platform/appkit/view.h"
#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_views.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/host/link_overlay_entry.h"
#include "plugin/host/smart_layer_values.h"
#include "plugin/panel/concrete_panel.h"
#include "plugin/panel/panel_sections.h"
#include "plugin/panel/starlane_more_button.h"
#include "plugin/panel/starlane_object_button.h"
#include "plugin/panel/panel_sheets.h"
#include "plugin/ui/menu_utils.h"
#include "plugin/website/widget_refresh.h"

namespace zelto {
namespace {

// Shared by the menu and by both set and clear, so all three ask for a selection with the same
// text.
constexpr const char* kFixedPositionMessage = "Please select layers to set fixed position";

}  // namespace

// ---- sheets ----

void TPAutoLayoutPanelController::addAnimation(const rt::ObjectPtr&) {
  tpProtect("-[TPAutoLayoutPanelController addAnimation:]", [&] {
    tpLogEvent("Prototype.Smart-layers.Entrance-animation");
    // On an empty selection it returns right after the popup, so neither the sheet nor the delayed
    // refresh happens.
    if (selectedLayers().empty()) return showPopupWithText("Please select layers to add an entrance animation", kPopupShortDelay);
    presentStarlaneSheet(kAnimationScene);
    updateForSelectionWithDelay();
  });
}

void TPAutoLayoutPanelController::showHoverEffectController(const rt::ObjectPtr&) {
  tpProtect("-[TPAutoLayoutPanelController showHoverEffectController:]", [&] {
    tpLogEvent("Prototype.Smart-layers.Hover-effect");
    if (selectedLayers().empty()) return showPopupWithText("Please select layers to add hover effect", kPopupShortDelay);
    presentStarlaneSheet(kHoverScene);
    updateForSelectionWithDelay();
  });
}

// No logging and no selection check: the market opens with or without a selection.
void TPAutoLayoutPanelController::widgetMarket(const rt::ObjectPtr&) {
  tpProtect("-[TPAutoLayoutPanelController widgetMarket:]", [&] {
    presentStarlaneSheet(kWidgetMarketScene);
    updateForSelectionWithDelay();
  });
}

// Alias: the widget menu action opens the same market sheet.
void TPAutoLayoutPanelController::showWidgetMenu(const rt::ObjectPtr& sender) { widgetMarket(sender); }

void TPAutoLayoutPanelController::editOverlay(const rt::ObjectPtr&) {
  tpProtect("-[TPAutoLayoutPanelController editOverlay:]", [&] {
    presentOverlayAnimationEditor();
    updateForSelectionWithDelay();
  });
}

// ---- fixed position ----

void TPAutoLayoutPanelController::showFixedPositionMenu(const rt::ObjectPtr& sender) {
  tpProtect("-[TPAutoLayoutPanelController showFixedPositionMenu:]", [&] {
    // The menu is built before the selection check and is simply dropped when nothing is selected.
    auto menu = appkit::NSMenu::make("Fixed Position");
    if (selectedLayers().empty()) return showPopupWithText(kFixedPositionMessage, kPopupShortDelay);
    tpLogEvent("Prototype.Smart-layers.Fixed-position.Pressed");
    const bool fixed = selectionHasFixedPosition();
    // One item whose title and action flip together. The remove form appears only when every
    // selected layer is already fixed, so a mixed selection is offered "Set".
    auto item = addItemWithTitle(*menu, fixed ? "Remove Fixed Position (Sticky)" : "Set Fixed Position (Sticky)", "",
                                 std::string("starlane_fixed_popup_menu"), fixed ? "unfixPosition:" : "fixPosition:",
                                 rt::Value());
    // The item's action is sent to the panel's view outlet, not directly to this controller.
    item->setTarget(outlets().view);
    auto view = std::dynamic_pointer_cast<appkit::NSView>(sender);
    // Anchored at half the sender's height; a sender that is not a view gets the origin and no
    // anchor view.
    appkit::popUpMenu(menu, nullptr, {0, view ? view->frame().height / 2 : 0}, view);
    updateForSelectionWithDelay();
  });
}

namespace {

// Both set or clear the mark on every selected layer. With nothing
// selected there is nothing to confirm, so they ask for a selection.
void setFixedPosition(TPAutoLayoutPanelController& panel, bool fixed) {
  const auto layers = panel.selectedLayers();
  if (layers.empty()) return showPopupWithText(kFixedPositionMessage, kPopupShortDelay);
  // The mark is written to every layer, whatever it was before, so re-setting is harmless.
  for (const auto& layer : layers) setTp_isFixedPosition(layer, fixed);
  showPopupWithText(fixed ? "Selection now has a fixed position" : "Removed fixed position", kPopupShortDelay);
  panel.updateForSelectionWithDelay();
}

}  // namespace

void TPAutoLayoutPanelController::fixPosition(const rt::ObjectPtr&) {
  tpProtect("-[TPAutoLayoutPanelController fixPosition:]", [&] {
    tpLogEvent("Prototype.Smart-layers.Fixed-position.enable");
    setFixedPosition(*this, true);
  });
}

void TPAutoLayoutPanelController::unfixPosition(const rt::ObjectPtr&) {
  tpProtect("-[TPAutoLayoutPanelController unfixPosition:]", [&] {
    tpLogEvent("Prototype.Smart-layers.Fixed-position.disable");
    setFixedPosition(*this, false);
  });
}

// ---- video, forms, widgets ----

void TPAutoLayoutPanelController::clickedVideo(const rt::ObjectPtr& sender) {
  tpProtect("-[TPAutoLayoutPanelController clickedVideo:]", [&] {
    tpLogEvent("Prototype.Smart-layers.Video.Pressed");
    if (selectedLayers().empty()) return showPopupWithText("Please select a layer to create a video", kPopupShortDelay);
    // A sender that is not a TPStarlaneObjectButton does nothing, but the delayed refresh still
    // runs.
    if (auto button = std::dynamic_pointer_cast<TPStarlaneObjectButton>(sender))
      button->isSelectedAnObject() ? button->showMenuForRemove() : button->createVideo();
    updateForSelectionWithDelay();
  });
}

void TPAutoLayoutPanelController::clickedForms(const rt::ObjectPtr& sender) {
  tpProtect("-[TPAutoLayoutPanelController clickedForms:]", [&] {
    tpLogEvent("Prototype.Smart-layers.Forms.Pressed");
    if (selectedLayers().empty()) return showPopupWithText("Please select a layer to create a form", kPopupShortDelay);
    if (auto button = std::dynamic_pointer_cast<TPStarlaneObjectButton>(sender))
      button->isSelectedAnObject() ? button->showMenuForRemove() : button->showMenuForCreateFormElement();
    updateForSelectionWithDelay();
  });
}

void TPAutoLayoutPanelController::clickedWidgets(const rt::ObjectPtr& sender) {
  tpProtect("-[TPAutoLayoutPanelController clickedWidgets:]", [&] {
    // No selection check: a widget may be made for the whole page.
    tpLogEvent("Prototype.Smart-layers.Widgets.Pressed");
    if (auto button = std::dynamic_pointer_cast<TPStarlaneObjectButton>(sender))
      button->isSelectedAnObject() ? button->showMenuForRemove() : button->createWidget();
    updateForSelectionWithDelay();
  });
}

void TPAutoLayoutPanelController::refreshWidget(const rt::ObjectPtr&) {
  tpProtect("-[TPAutoLayoutPanelController refreshWidget:]", [&] {
    // Refreshes every selected layer's image. It logs nothing and schedules no panel refresh; an
    // empty selection does nothing.
    for (const auto& layer : selectedLayers()) tp_widgetRefreshImage(layer);
  });
}

// ---- home page and overlay links ----

void TPAutoLayoutPanelController::setAsHome(const rt::ObjectPtr&) {
  tpProtect("-[TPAutoLayoutPanelController setAsHome:]", [&] {
    tpLogEvent("Prototype.Flow.Set-as-home");
    const auto layers = selectedLayers();
    // Only the first selected layer is considered. Anything that is not an artboard returns
    // silently, with no popup and no refresh.
    auto artboard = layers.empty() ? nullptr : std::dynamic_pointer_cast<sketch::MSArtboardGroup>(layers[0]);
    if (!artboard || !tp_isArtboard(artboard)) return;
    tp_makePageHome(artboard);
    showPopupWithText(artboard->name() + " is now set as the Home page", kPopupShortDelay);
    updateForSelectionWithDelay();
  });
}

void TPAutoLayoutPanelController::createOverlay(const rt::ObjectPtr&) {
  tpProtect("-[TPAutoLayoutPanelController createOverlay:]", [&] {
    // The opener is a callable obtained fresh on each press and invoked with the overlay link
    // type.
    linkOverlayOpener()(kLinkTypeOverlay);
    updateForSelectionWithDelay();
  });
}

void TPAutoLayoutPanelController::removeOverlay(const rt::ObjectPtr&) {
  tpProtect("-[TPAutoLayoutPanelController removeOverlay:]", [&] {
    const auto layers = selectedLayers();
    // Only the first selected layer loses its transition actions; the refresh runs even with
    // nothing selected.
    if (!layers.empty()) tp_removeTransitionActions(layers[0]);
    updateForSelectionWithDelay();
  });
}

// ---- selection queries ----

bool TPAutoLayoutPanelController::selectionContainsArtboard() const {
  const auto layers = selectedLayers();
  // True if at least one layer is an artboard; an empty selection gives false.
  return std::any_of(layers.begin(), layers.end(), [](const auto& layer) { return tp_isArtboard(layer); });
}

bool TPAutoLayoutPanelController::selectionIsSingleArtboard() const {
  const auto layers = selectedLayers();
  return layers.size() == 1 && tp_isArtboard(layers[0]);
}

bool TPAutoLayoutPanelController::selectionIsSingleGroup() const {
  const auto layers = selectedLayers();
  return layers.size() == 1 && tp_isGroup(layers[0]);
}

bool TPAutoLayoutPanelController::selectionAreWidgets() const {
  const auto layers = selectedLayers();
  // all_of is true on an empty range, so the emptiness check is what makes no selection read as
  // "not widgets".
  return !layers.empty() && std::all_of(layers.begin(), layers.end(), [](const auto& layer) { return tp_isWidget(layer); });
}

bool TPAutoLayoutPanelController::selectionHasFixedPosition() const {
  const auto layers = selectedLayers();
  // Same guard: with nothing selected, the fixed-position menu offers "Set", not "Remove".
  return !layers.empty() &&
         std::all_of(layers.begin(), layers.end(), [](const auto& layer) { return tp_isFixedPosition(layer); });
}

}  // namespace zelto
