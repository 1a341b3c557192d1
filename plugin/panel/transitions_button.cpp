/*
 * Implements a button for the selected layer's link (its present and dismiss actions). The button
 * is highlighted while such a link exists. A press chooses between an overlay menu, a
 * dismiss-overlay menu, a link menu and creating a new link. Menu items target the button, so
 * their action names come back through performAction. A notification observer, registered in
 * awakeFromNib and removed in the destructor, refreshes the highlight whenever the link views post
 * an update. The custom-link sheet's callback replaces the layer's transitions with a URL link.
 */
#include "plugin/panel/transitions_button.h"

#include "platform/appkit/menu.h"
#include "platform/appkit/menu_popup.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_access.h"
#include "plugin/host/host_views.h"
#include "plugin/host/layer_actions.h"
#include "plugin/host/layer_links.h"
#include "plugin/host/link_overlay_entry.h"
#include "plugin/model/action.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/panel/panel_sheets.h"
#include "plugin/ui/menu_utils.h"

namespace zelto {

// Registers the class on NSButton with the action and query names used below.
RT_DEFINE_CLASS(TPTransitionsButton, appkit::NSButton, "setSelectedLayer:", "updateForLayer", "transitionPressed",
                "menuTitleForExistingLink", "canEditLink", "editOverlay:", "removeOverlay:", "menuRemoveLink:",
                "menuEditObjectSettings:", "controller:didEnterURLAsString:target:")

namespace {

// These action names are shared by the menu builders and performAction, so the two stay in step.
constexpr const char* kTransitionPressed = "transitionPressed";
constexpr const char* kEditOverlay = "editOverlay:";
constexpr const char* kRemoveOverlay = "removeOverlay:";
constexpr const char* kMenuRemoveLink = "menuRemoveLink:";
constexpr const char* kMenuEditObjectSettings = "menuEditObjectSettings:";
// Passed to showPopupWithText as the delay for the external-link message.
constexpr double kExternalLinkPopupDelay = 3.0;

// Collects the layer's actions of one model class as typed pointers. A layer with no action list
// gives an empty vector, and any entry that fails the cast is skipped.
template <class Action>
std::vector<std::shared_ptr<Action>> actionsOfClass(const std::shared_ptr<sketch::MSLayer>& layer) {
  std::vector<std::shared_ptr<Action>> out;
  if (auto actions = tp_actionsOfClass(layer, Action::modelClass()))
    for (const auto& action : *actions)
      if (auto typed = std::dynamic_pointer_cast<Action>(action)) out.push_back(typed);
  return out;
}

}  // namespace

TPTransitionsButton::~TPTransitionsButton() {
  // Removes the observer added in awakeFromNib, if one was added.
  if (observer_) ns::NotificationCenter::defaultCenter().removeObserver(observer_);
}

void TPTransitionsButton::awakeFromNib() {
  NSButton::awakeFromNib();
  tpProtect("-[TPTransitionsButton awakeFromNib]", [&] {
    // The button is its own target, so a click arrives as kTransitionPressed in performAction.
    setTarget(shared_from_this());
    setAction(kTransitionPressed);
    // Registers the observer only once, even when awakeFromNib runs again.
    if (observer_) return;
    // The block holds a weak pointer, so the observer does not keep the button alive. After the
    // button is destroyed, lock fails and the block does nothing.
    std::weak_ptr<TPTransitionsButton> weak = std::static_pointer_cast<TPTransitionsButton>(shared_from_this());
    observer_ = ns::NotificationCenter::defaultCenter().addObserver(
        kTPLinksContentOverlayViewUpdatedActions, nullptr, [weak](const ns::Notification&) {
          if (auto self = weak.lock()) self->updateForLayer();
        });
  });
}

bool TPTransitionsButton::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  // A chain of name comparisons; a name that matches none of them goes to NSButton.
  if (action == kTransitionPressed) transitionPressed();
  else if (action == kEditOverlay) editOverlay(sender);
  else if (action == kRemoveOverlay) removeOverlay(sender);
  else if (action == kMenuRemoveLink) menuRemoveLink(sender);
  else if (action == kMenuEditObjectSettings) menuEditObjectSettings(sender);
  else return NSButton::performAction(action, sender);
  return true;
}

void TPTransitionsButton::setSelectedLayer(const std::shared_ptr<sketch::MSLayer>& layer) {
  // The stored layer is read back through selectedLayer, then the look is refreshed.
  selectedLayer_ = layer;
  updateForLayer();
}

void TPTransitionsButton::updateForLayer() {
  tpProtect("-[TPTransitionsButton updateForLayer]", [&] {
    auto layer = selectedLayer();
    // With no layer, only the highlight is cleared; the enabled state stays as it was.
    if (!layer) {
      setHighlighted(false);
      return;
    }
    // A layer without a link must not keep the look of the one shown before.
    const bool hasLink = !tp_presentAndDismissActions(layer).empty();
    setHighlighted(hasLink);
    // Any present layer enables the button, whether or not it has a link.
    setEnabled(true);
  });
}

void TPTransitionsButton::transitionPressed() {
  tpProtect("-[TPTransitionsButton transitionPressed]", [&] {
    auto layer = selectedLayer();
    if (!layer) return;
    // The overlay menus need exactly one action of that class, and that action must be marked as
    // an overlay. For example, two overlay present actions skip this menu and fall through to the
    // link menu. A title that is missing or empty creates a new link instead.
    const auto present = actionsOfClass<TDModelActionPresentScreen>(layer);
    if (present.size() == 1 && present[0]->isOverlay) {
      popUp(overlayMenu());
      return;
    }
    const auto dismiss = actionsOfClass<TDModelActionDismissScreen>(layer);
    if (dismiss.size() == 1 && dismiss[0]->isOverlay) {
      popUp(dismissOverlayMenu());
      return;
    }
    const auto title = menuTitleForExistingLink();
    if (title && !title->empty()) popUp(linkMenu(*title));
    else createLinkForSelectedLayer();
  });
}

// The title comes from the first present-or-dismiss action. A dismiss action gives "Back". A
// present action gives its custom URL, or "Anchor", or the name of the target artboard on the
// current page. An empty string means the target was not found, and transitionPressed then creates
// a link.
std::optional<std::string> TPTransitionsButton::menuTitleForExistingLink() const {
  return tpProtect("-[TPTransitionsButton menuTitleForExistingLink]", std::optional<std::string>(),
                   [&]() -> std::optional<std::string> {
                     auto layer = selectedLayer();
                     const auto links = layer ? tp_presentAndDismissActions(layer) : std::vector<ModelPtr>{};
                     if (links.empty()) return std::nullopt;
                     auto link = std::dynamic_pointer_cast<TDModelActionPresentScreen>(links.front());
                     if (!link) return std::string("Back");
                     if (link->customURL) return *link->customURL;
                     if (link->anchorTargetId) return std::string("Anchor");
                     auto target = tp_pageArtboardWithID(TPHostAccess::currentPage(), link->screenId);
                     return target ? target->name() : std::string();
                   });
}

// Only a first present action with a custom URL can be edited. Links to screens and anchors
// cannot.
bool TPTransitionsButton::canEditLink() const {
  return tpProtect("-[TPTransitionsButton canEditLink]", false, [&] {
    auto layer = selectedLayer();
    const auto present = layer ? actionsOfClass<TDModelActionPresentScreen>(layer)
                               : std::vector<std::shared_ptr<TDModelActionPresentScreen>>{};
    return !present.empty() && present.front()->customURL.has_value();
  });
}

void TPTransitionsButton::addItem(appkit::NSMenu& menu, const std::string& title, const char* image,
                                  const char* action) {
  // Every item targets the button, so its action comes back through performAction.
  addItemWithTitle(menu, title, "", std::string(image), action, rt::Value())->setTarget(shared_from_this());
}

std::shared_ptr<appkit::NSMenu> TPTransitionsButton::overlayMenu() {
  auto menu = appkit::NSMenu::make("Edit Overlay");
  addItem(*menu, "Edit Overlay Animation", kTransitionsOverlayMenuImage, kEditOverlay);
  addItem(*menu, "Remove Overlay Link", kTransitionsRemoveMenuImage, kRemoveOverlay);
  return menu;
}

std::shared_ptr<appkit::NSMenu> TPTransitionsButton::dismissOverlayMenu() {
  auto menu = appkit::NSMenu::make("Edit Overlay");
  addItem(*menu, "Remove Dismiss-Overlay", kTransitionsRemoveMenuImage, kMenuRemoveLink);
  return menu;
}

std::shared_ptr<appkit::NSMenu> TPTransitionsButton::linkMenu(const std::string& existingLinkTitle) {
  auto menu = appkit::NSMenu::make("Remove Link");
  // The edit item appears only for custom-URL links, and it comes before the remove item.
  if (canEditLink()) addItem(*menu, "Edit link", kTransitionsLinkMenuImage, kMenuEditObjectSettings);
  addItem(*menu, "Remove link to " + existingLinkTitle, kTransitionsRemoveMenuImage, kMenuRemoveLink);
  return menu;
}

// Below the button's bottom-left corner, nothing preselected; the menu
// stays up until an item is chosen or it is closed.
void TPTransitionsButton::popUp(const std::shared_ptr<appkit::NSMenu>& menu) {
  appkit::popUpMenu(menu, nullptr, {0, frame().height}, std::static_pointer_cast<appkit::NSView>(shared_from_this()));
}

void TPTransitionsButton::editOverlay(const rt::ObjectPtr&) {
  tpProtect("-[TPTransitionsButton editOverlay:]", [&] {
    // The editor reads the document's selection itself when it shows.
    presentOverlayAnimationEditor();
  });
}

void TPTransitionsButton::removeOverlay(const rt::ObjectPtr&) {
  tpProtect("-[TPTransitionsButton removeOverlay:]", [&] {
    if (auto layer = selectedLayer()) tp_removeTransitionActions(layer);
  });
}

void TPTransitionsButton::menuRemoveLink(const rt::ObjectPtr&) {
  tpProtect("-[TPTransitionsButton menuRemoveLink:]", [&] {
    auto layer = selectedLayer();
    if (!layer) return;
    tp_removeTransitionActions(layer);
    // The other link views (the Flow section) show the link gone too; the
    // button's own observer refreshes its look.
    ns::NotificationCenter::defaultCenter().post(kTPLinksContentOverlayViewUpdatedActions, layer);
    updateForLayer();
  });
}

void TPTransitionsButton::menuEditObjectSettings(const rt::ObjectPtr&) {
  tpProtect("-[TPTransitionsButton menuEditObjectSettings:]", [&] {
    // The layer passed may be null. The callback then falls back to the current selection.
    presentCustomLinkSheet(std::static_pointer_cast<TPTransitionsButton>(shared_from_this()), selectedLayer());
  });
}

void TPTransitionsButton::controllerDidEnterURLAsString(TPCustomLinkController& controller, const std::string& url,
                                                        const std::optional<std::string>& target) {
  tpProtect("-[TPTransitionsButton controller:didEnterURLAsString:target:]", [&] {
    // The layer the sheet was opened for, should the panel have moved on.
    auto layer = controller.selectedLayer();
    // Prefers the sheet's own layer and falls back to the panel's current one.
    if (!layer) layer = selectedLayer();
    if (!layer) return;
    // The boolean tells tpURLLink whether a target was given, and the target string itself is
    // stored on the next line.
    auto link = tpURLLink(url, target.has_value());
    link->customURLOpenIn = target;
    // Old transitions are removed before the new link is added, so the layer ends up with just
    // this link among them.
    tp_removeTransitionActions(layer);
    tp_addAction(layer, link);
    // Link views, and this button through its observer, refresh for the new link.
    ns::NotificationCenter::defaultCenter().post(kTPLinksContentOverlayViewUpdatedActions, layer);
    showPopupWithText("Created external link", kExternalLinkPopupDelay);
  });
}

}  // namespace zelto
