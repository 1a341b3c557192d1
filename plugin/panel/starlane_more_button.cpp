/*
 * Routes every action name through one table of member-function pointers and hands the rest to
 * TPSelectionButton. A click rebuilds the menu from the selection of that moment, and every item
 * targets this button, so picking one comes back through performAction to its item method. The
 * selection tests read selectedLayers afresh on each call, and the button keeps no state of its
 * own. Each item method runs its body inside tpProtect, labelled with its own selector.
 */
#include "plugin/panel/starlane_more_button.h"

#include <algorithm>
#include <functional>

#include "platform/appkit/menu.h"
#include "platform/appkit/menu_popup.h"
#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_views.h"
#include "plugin/host/layer_links.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/host/link_overlay_entry.h"
#include "plugin/host/smart_layer_values.h"
#include "plugin/model/action.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/panel/panel_sheets.h"
#include "plugin/ui/menu_utils.h"
#include "plugin/website/widget_refresh.h"

namespace zelto {

// The registered selector names; each one ending in a colon has an entry in kItemActions below.
RT_DEFINE_CLASS(TPStarlaneMoreButton, TPSelectionButton, "clicked:", "showMenu", "selectionContainsArtboard",
                "selectionIsSingleArtboard", "selectionAreWidgets", "selectionHasFixedPosition", "hoverEffect:",
                "addAnimation:", "fixPosition:", "unfixPosition:", "setAsHome:", "widgetMarket:", "refreshWidget:",
                "createOverlay:", "editOverlay:", "removeOverlay:")

namespace {


using Action = void (TPStarlaneMoreButton::*)(const rt::ObjectPtr&);

struct ItemAction {
  std::string_view selector;
  Action action;
};

// Searched in order by performAction; every selector appears once, so the order does not matter.
constexpr ItemAction kItemActions[] = {
    {"clicked:", &TPStarlaneMoreButton::clicked},
    {"hoverEffect:", &TPStarlaneMoreButton::hoverEffect},
    {"addAnimation:", &TPStarlaneMoreButton::addAnimation},
    {"fixPosition:", &TPStarlaneMoreButton::fixPosition},
    {"unfixPosition:", &TPStarlaneMoreButton::unfixPosition},
    {"setAsHome:", &TPStarlaneMoreButton::setAsHome},
    {"widgetMarket:", &TPStarlaneMoreButton::widgetMarket},
    {"refreshWidget:", &TPStarlaneMoreButton::refreshWidget},
    {"createOverlay:", &TPStarlaneMoreButton::createOverlay},
    {"editOverlay:", &TPStarlaneMoreButton::editOverlay},
    {"removeOverlay:", &TPStarlaneMoreButton::removeOverlay},
};

}  // namespace

void TPStarlaneMoreButton::awakeFromNib() {
  TPSelectionButton::awakeFromNib();
  tpProtect("-[TPStarlaneMoreButton awakeFromNib]", [&] {
    // Makes the button its own target, so a click arrives as "clicked:" through performAction.
    // This runs after the base class's awakeFromNib.
    setTarget(shared_from_this());
    setAction("clicked:");
    setWantsLayer(true);
  });
}

bool TPStarlaneMoreButton::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  // A linear scan: the first selector that matches is called with the sender and the search stops.
  // "showMenu" is handled on its own because it takes no sender.
  for (const auto& item : kItemActions)
    if (item.selector == action) {
      (this->*item.action)(sender);
      return true;
    }
  if (action == "showMenu") {
    showMenu();
    return true;
  }
  return TPSelectionButton::performAction(action, sender);
}

void TPStarlaneMoreButton::clicked(const rt::ObjectPtr&) {
  tpProtect("-[TPStarlaneMoreButton clicked:]", [&] { showMenu(); });
}

// ---- the menu ----

std::shared_ptr<appkit::NSMenu> TPStarlaneMoreButton::moreMenu() {
  auto menu = appkit::NSMenu::make("More");
  auto self = shared_from_this();
  // Every item gets an empty key equivalent, no represented object and this button as target, so
  // choosing it goes back through performAction.
  auto add = [&](const char* title, const char* image, const char* action) {
    addItemWithTitle(*menu, title, "", std::string(image), action, rt::Value())->setTarget(self);
  };
  const auto layers = selectedLayers();
  // Layer edits need a non-empty selection with no artboard in it. For example, a rectangle
  // selected with an artboard gets none of these three items.
  if (!layers.empty() && !selectionContainsArtboard()) {
    add("Hover Effect", "starlane_hover_popup_menu", "hoverEffect:");
    add("Animation", "starlane_animate_popup_menu", "addAnimation:");
    // One fixed layer is enough to offer removal. With two layers where only one is fixed, the
    // menu offers "Remove", and choosing it clears the mark on both.
    if (selectionHasFixedPosition())
      add("Remove Fixed Position (Sticky)", "starlane_fixed_popup_menu", "unfixPosition:");
    else
      add("Set Fixed Position (Sticky)", "starlane_fixed_popup_menu", "fixPosition:");
  }
  if (selectionIsSingleArtboard()) add("Set as Home", "starlane_set_home_popup_menu", "setAsHome:");
  // Offered for any selection, including an empty one.
  add("Widgets", "starlane_widget_popup_menu", "widgetMarket:");
  if (selectionAreWidgets()) add("Refresh Widget", "starlane_widget_refersh_popup_menu", "refreshWidget:");
  // The overlay items need exactly one selected layer that is not an artboard; addOverlayItems
  // depends on this check.
  if (layers.size() == 1 && !tp_isArtboard(layers[0])) addOverlayItems(*menu);
  return menu;
}

// The items follow the layer's one open or close action; a plain screen
// link, a back link or several actions offer none.
void TPStarlaneMoreButton::addOverlayItems(appkit::NSMenu& menu) {
  auto self = shared_from_this();
  auto add = [&](const char* title, const char* image, const char* action) {
    addItemWithTitle(menu, title, "", std::string(image), action, rt::Value())->setTarget(self);
  };
  // Calling front() relies on moreMenu having checked that exactly one layer is selected.
  const auto actions = tp_presentAndDismissActions(selectedLayers().front());
  if (actions.empty()) return add("Show Overlay", "starlane_overlay_popup_menu", "createOverlay:");
  // Two or more open or close actions are ambiguous, so no item is added.
  if (actions.size() != 1) return;
  if (auto present = std::dynamic_pointer_cast<TDModelActionPresentScreen>(actions[0])) {
    if (!present->isOverlay) return;
    add("Edit Overlay Animation", "starlane_overlay_popup_menu", "editOverlay:");
    add("Remove Overlay Link", "starlane_x_popup_menu", "removeOverlay:");
  } else if (auto dismiss = std::dynamic_pointer_cast<TDModelActionDismissScreen>(actions[0])) {
    if (dismiss->isOverlay) add("Remove Dismiss-Overlay", "starlane_x_popup_menu", "removeOverlay:");
  }
}

void TPStarlaneMoreButton::showMenu() {
  tpProtect("-[TPStarlaneMoreButton showMenu]", [&] {
    appkit::popUpMenu(moreMenu(), nullptr, {0, frame().height / 2},
                      std::static_pointer_cast<appkit::NSView>(shared_from_this()));
  });
}

// ---- selection tests ----

bool TPStarlaneMoreButton::selectionContainsArtboard() const {
  const auto layers = selectedLayers();
  // An empty selection gives false.
  return std::any_of(layers.begin(), layers.end(), [](const auto& layer) { return tp_isArtboard(layer); });
}

bool TPStarlaneMoreButton::selectionIsSingleArtboard() const {
  const auto layers = selectedLayers();
  return layers.size() == 1 && tp_isArtboard(layers[0]);
}

bool TPStarlaneMoreButton::selectionAreWidgets() const {
  const auto layers = selectedLayers();
  // The emptiness check is needed because all_of on an empty range is true. Without it, an empty
  // selection would offer "Refresh Widget".
  return !layers.empty() &&
         std::all_of(layers.begin(), layers.end(), [](const auto& layer) { return tp_isWidget(layer); });
}

bool TPStarlaneMoreButton::selectionHasFixedPosition() const {
  const auto layers = selectedLayers();
  return std::any_of(layers.begin(), layers.end(), [](const auto& layer) { return tp_isFixedPosition(layer); });
}

// ---- sheets ----

void TPStarlaneMoreButton::hoverEffect(const rt::ObjectPtr&) {
  // The hover, animation and widget sheets differ only in the scene constant they pass.
  tpProtect("-[TPStarlaneMoreButton hoverEffect:]", [&] { presentStarlaneSheet(kHoverScene); });
}

void TPStarlaneMoreButton::addAnimation(const rt::ObjectPtr&) {
  tpProtect("-[TPStarlaneMoreButton addAnimation:]", [&] { presentStarlaneSheet(kAnimationScene); });
}

void TPStarlaneMoreButton::editOverlay(const rt::ObjectPtr&) {
  tpProtect("-[TPStarlaneMoreButton editOverlay:]", [&] {
    presentOverlayAnimationEditor();
  });
}

void TPStarlaneMoreButton::widgetMarket(const rt::ObjectPtr&) {
  tpProtect("-[TPStarlaneMoreButton widgetMarket:]", [&] { presentStarlaneSheet(kWidgetMarketScene); });
}

// ---- changes the button makes itself ----

void TPStarlaneMoreButton::refreshWidget(const rt::ObjectPtr&) {
  tpProtect("-[TPStarlaneMoreButton refreshWidget:]", [&] {
    // Each selected layer is refreshed in turn; this method does not check whether it is a widget.
    for (const auto& layer : selectedLayers()) tp_widgetRefreshImage(layer);
  });
}

void TPStarlaneMoreButton::setAsHome(const rt::ObjectPtr&) {
  tpProtect("-[TPStarlaneMoreButton setAsHome:]", [&] {
    const auto layers = selectedLayers();
    if (layers.empty() || !tp_isArtboard(layers[0])) return;
    const auto& artboard = layers[0];
    tp_makePageHome(artboard);
    // The message uses the artboard's name. For example, "Contact" gives "Contact is now set as
    // the Home page".
    showPopupWithText(artboard->name() + " is now set as the Home page", kPopupShortDelay);
  });
}

void TPStarlaneMoreButton::setFixedPosition(bool fixed) {
  // Every selected layer gets the same value whatever its current mark, and a single popup
  // follows.
  for (const auto& layer : selectedLayers()) setTp_isFixedPosition(layer, fixed);
  showPopupWithText(fixed ? "Selection now has a fixed position" : "Removed fixed position", kPopupShortDelay);
}

void TPStarlaneMoreButton::fixPosition(const rt::ObjectPtr&) {
  tpProtect("-[TPStarlaneMoreButton fixPosition:]", [&] { setFixedPosition(true); });
}

void TPStarlaneMoreButton::unfixPosition(const rt::ObjectPtr&) {
  tpProtect("-[TPStarlaneMoreButton unfixPosition:]", [&] { setFixedPosition(false); });
}

void TPStarlaneMoreButton::createOverlay(const rt::ObjectPtr&) {
  // linkOverlayOpener() returns a callable, and it is called here with the overlay link type.
  tpProtect("-[TPStarlaneMoreButton createOverlay:]", [&] { linkOverlayOpener()(kLinkTypeOverlay); });
}

void TPStarlaneMoreButton::removeOverlay(const rt::ObjectPtr&) {
  tpProtect("-[TPStarlaneMoreButton removeOverlay:]", [&] {
    const auto layers = selectedLayers();
    // With an empty selection nothing happens. Otherwise only the first layer is changed, even
    // when more are selected.
    if (!layers.empty()) tp_removeTransitionActions(layers[0]);
  });
}

}  // namespace zelto
