/*
 * Shows and edits the prototype link stored on the selected layers. setSelectedLayers, the
 * links-updated notification and every edit end in updateForLayers. It takes each layer's first
 * open-screen and close-screen action, merges them into one title and overlay state, shows or
 * hides the panel, switches the header between add and trash, and rebuilds the drop-down. Choices
 * from the drop-down, the overlay checkbox, the header and the custom-link sheet replace the
 * layers' transition actions through storeLinkOnSelectedLayers. setOverlayMarks keeps the target
 * artboards' overlay marks in step.
 */
#include "plugin/panel/links_panel.h"

#include <algorithm>

#include "platform/appkit/menu.h"
#include "platform/appkit/stack_view.h"
#include "platform/foundation/workspace.h"
#include "platform/sketch/layer.h"
#include "platform/sketch/layer_selection.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/url_utils.h"
#include "plugin/host/host_access.h"
#include "plugin/host/host_views.h"
#include "plugin/host/layer_links.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/host/link_overlay_entry.h"
#include "plugin/model/action.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/panel/panel_sections.h"
#include "plugin/panel/panel_sheets.h"
#include "plugin/ui/menu_utils.h"
#include "plugin/ui/stack_fitting.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPLinksPanel, appkit::NSView, "setSelectedLayers:", "hasContent", "updateForLayers",
                "headerAddPressed:", "headerTrashPressed:", "controller:didEnterURLAsString:target:",
                "overlayCheckboxPressed:", "editTransitionPressed:", "openTargetPressed:", "dropDownItemSelected:")

namespace {

constexpr double kPopupDelay = 3;
constexpr const char* kMultipleValues = "Multiple Values";
constexpr const char* kBrokenLink = "Broken Link";
constexpr const char* kOverlayCheckboxPressed = "overlayCheckboxPressed:";
constexpr const char* kEditTransitionPressed = "editTransitionPressed:";
constexpr const char* kOpenTargetPressed = "openTargetPressed:";
constexpr const char* kDropDownItemSelected = "dropDownItemSelected:";

using Layer = std::shared_ptr<sketch::MSLayer>;

// Answers null for any other action class and for a null action.
std::shared_ptr<TDModelActionPresentScreen> asOpenScreen(const ModelPtr& action) {
  return std::dynamic_pointer_cast<TDModelActionPresentScreen>(action);
}

std::shared_ptr<TDModelActionDismissScreen> asCloseScreen(const ModelPtr& action) {
  return std::dynamic_pointer_cast<TDModelActionDismissScreen>(action);
}

// The layer's first stored action of that class, or null.
ModelPtr firstActionOfClass(const Layer& layer, const ModelClass& cls) {
  auto actions = tp_actionsOfClass(layer, cls);
  // A missing list and an empty list both give null.
  return actions && !actions->empty() ? actions->front() : nullptr;
}

// The current page's direct layers (its artboards and loose layers).
std::vector<Layer> pageLayers() {
  auto page = TPHostAccess::currentPage();
  // No page, or a page whose layers cannot be read, gives an empty list.
  return page ? tp_layers(page).value_or(std::vector<Layer>{}) : std::vector<Layer>{};
}

Layer pageLayerWithID(const std::string& objectID) {
  // Only the page's direct layers are searched, so a link to anything nested deeper reads as a
  // broken link.
  for (const auto& layer : pageLayers())
    if (layer && layer->objectID() == objectID) return layer;
  return nullptr;
}

std::optional<std::string> nameForArtboardWithID(const std::optional<std::string>& objectID) {
  if (!objectID) return std::nullopt;
  if (auto layer = pageLayerWithID(*objectID)) return layer->name();
  return std::nullopt;
}

// Links to URLs and anchors cannot be overlays; a close-screen action
// allows the flag exactly when it closes an overlay.
bool overlayAllowedForAction(const ModelPtr& action) {
  // Only a link to a screen may be an overlay; any other action class may not.
  if (auto open = asOpenScreen(action)) return !open->customURL && !open->anchorTargetId;
  if (auto close = asCloseScreen(action)) return close->isOverlay;
  return false;
}

bool isOverlayAction(const ModelPtr& action) {
  if (auto open = asOpenScreen(action)) return open->isOverlay;
  if (auto close = asCloseScreen(action)) return close->isOverlay;
  return false;
}

// Marks and unmarks the page's artboards of those ids as overlays, in page
// order, stopping once every id was met.
void setOverlayMarks(std::vector<std::string> toMark, std::vector<std::string> toUnmark) {
  auto page = TPHostAccess::currentPage();
  if (!page) return;
  // Removing a matched id means each id is used once and the loop can stop early.
  const auto take = [](std::vector<std::string>& ids, const std::string& id) {
    auto found = std::find(ids.begin(), ids.end(), id);
    if (found == ids.end()) return false;
    ids.erase(found);
    return true;
  };
  for (const auto& artboard : page->artboards()) {
    if (toMark.empty() && toUnmark.empty()) break;
    // toMark is tried first. With toMark {A} and toUnmark {A, B}, artboard A is marked, the A left
    // in toUnmark never matches again, and B is unmarked. Ids that match no artboard on the page
    // are ignored.
    if (take(toMark, artboard->objectID()))
      setTp_isOverlay(artboard, true);
    else if (take(toUnmark, artboard->objectID()))
      setTp_isOverlay(artboard, false);
  }
}

}  // namespace

// ---- making ----

std::shared_ptr<TPLinksPanel> TPLinksPanel::make(gfx::Rect frame) {
  auto panel = std::make_shared<TPLinksPanel>(frame);
  constexpr double kInset = 8, kRow = 22, kGap = 6;
  // Example: a 250×80 frame puts the 234-wide drop-down at (8, 52), the Open button at x 186, and
  // the other controls at y 6.
  const double width = frame.width - 2 * kInset;
  auto dropDown = std::make_shared<appkit::NSPopUpButton>(gfx::Rect{kInset, frame.height - kGap - kRow, width, kRow});
  dropDown->setIdentifier("artboardsDropDown");
  auto checkbox = appkit::NSButton::checkboxWithTitle("Overlay");
  checkbox->setIdentifier("overlayCheckbox");
  checkbox->setFrame({kInset, kGap, 76, 20});
  auto edit = appkit::NSButton::buttonWithTitle("Transition");
  edit->setIdentifier("editTransitionButton");
  edit->setFrame({kInset + 80, kGap, 84, 20});
  auto open = appkit::NSButton::buttonWithTitle("Open");
  open->setIdentifier("openTargetButton");
  open->setFrame({frame.width - kInset - 56, kGap, 56, 20});
  for (const auto& view : std::vector<std::shared_ptr<appkit::NSView>>{dropDown, checkbox, edit, open})
    panel->addSubview(view);
  // Controls from make get their targets and actions only once awakeFromNib runs.
  panel->setOutlets(dropDown, checkbox, edit, open);
  return panel;
}

TPLinksPanel::~TPLinksPanel() {
  // The observer's block holds the panel only weakly; its token is removed when the panel goes.
  if (linksObserver_) ns::NotificationCenter::defaultCenter().removeObserver(*linksObserver_);
}

std::shared_ptr<TPLinksPanel> TPLinksPanel::self() {
  return std::static_pointer_cast<TPLinksPanel>(shared_from_this());
}

void TPLinksPanel::setHeader(const std::shared_ptr<TPPanelHeader>& header) {
  header_ = header;
  // The header is handed only a weak reference to the panel.
  if (header) header->setDelegate(std::weak_ptr<TPPanelHeaderDelegate>(self()));
}

void TPLinksPanel::setOutlets(const std::shared_ptr<appkit::NSPopUpButton>& dropDown,
                              const std::shared_ptr<appkit::NSButton>& overlayCheckbox,
                              const std::shared_ptr<appkit::NSButton>& editTransitionButton,
                              const std::shared_ptr<appkit::NSButton>& openTargetButton) {
  artboardsDropDown_ = dropDown;
  overlayCheckbox_ = overlayCheckbox;
  editTransitionButton_ = editTransitionButton;
  openTargetButton_ = openTargetButton;
}

void TPLinksPanel::awakeFromNib() {
  tpProtect("-[TPLinksPanel awakeFromNib]", [&] {
    auto target = shared_from_this();
    const std::pair<std::shared_ptr<appkit::NSControl>, const char*> wiring[] = {
        {overlayCheckbox(), kOverlayCheckboxPressed},
        {editTransitionButton(), kEditTransitionPressed},
        {openTargetButton(), kOpenTargetPressed},
    };
    for (const auto& [control, action] : wiring)
      if (control) {
        control->setTarget(target);
        control->setAction(action);
      }
    // Wiring is redone on each awakening, but the observer is added only once.
    if (linksObserver_) return;
    std::weak_ptr<TPLinksPanel> weak = self();
    linksObserver_ = ns::NotificationCenter::defaultCenter().addObserver(
        kTPLinksContentOverlayViewUpdatedActions, nullptr, [weak](const ns::Notification&) {
          // Every post of the notification refreshes each live panel, whatever object it names.
          if (auto panel = weak.lock()) panel->updateForLayers();
        });
  });
}

// The drop-down's items target the panel, so their selector arrives here as well.
bool TPLinksPanel::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  if (action == kOverlayCheckboxPressed) {
    overlayCheckboxPressed(sender);
  } else if (action == kEditTransitionPressed) {
    editTransitionPressed(sender);
  } else if (action == kOpenTargetPressed) {
    openTargetPressed(sender);
  } else if (action == kDropDownItemSelected) {
    dropDownItemSelected(sender);
  } else {
    return NSView::performAction(action, sender);
  }
  return true;
}

// ---- refresh ----

void TPLinksPanel::setSelectedLayers(const Layers& layers) {
  selectedLayers_ = layers;
  noteSectionCall(*this, "setSelectedLayers:" + std::to_string(layers.size()));
  updateForLayers();
}

// Example: a URL link shows the URL, and a screen link shows its target's name, or Broken Link
// when that id is not a direct layer of the page.
std::string TPLinksPanel::titleForAction(const ModelPtr& action) {
  if (auto open = asOpenScreen(action)) {
    if (open->customURL) return *open->customURL;
    if (open->anchorTargetId) return "Anchor link";
    return nameForArtboardWithID(open->screenId).value_or(kBrokenLink);
  }
  if (auto close = asCloseScreen(action)) return close->isOverlay ? "Dismiss Overlay" : "Back Link";
  return kBrokenLink;
}

void TPLinksPanel::updateForLayers() {
  tpProtect("-[TPLinksPanel updateForLayers]", [&] {
    // Reset first, so every early return leaves the panel reporting no content.
    hasContent_ = false;
    auto header = this->header();
    const auto showEmpty = [&] {
      hide(true);
      if (header) header->showAddOnly();
    };
    if (selectedLayers_.empty()) return showEmpty();

    std::vector<ModelPtr> opens, closes;
    for (const auto& layer : selectedLayers_) {
      // A layer with both kinds adds two links; later actions of either class are not shown.
      if (auto open = firstActionOfClass(layer, TDModelActionPresentScreen::modelClass())) opens.push_back(open);
      if (auto close = firstActionOfClass(layer, TDModelActionDismissScreen::modelClass())) closes.push_back(close);
    }
    if (opens.empty() && closes.empty()) return showEmpty();

    // Opens come before closes, so an open-screen link, when there is one, supplies the first
    // title and overlay state.
    std::vector<ModelPtr> links = opens;
    links.insert(links.end(), closes.begin(), closes.end());
    std::optional<std::string> title = titleForAction(links.front());
    std::optional<bool> overlay = isOverlayAction(links.front());
    bool overlayAllowed = overlayAllowedForAction(links.front());
    // Example: links to two artboards both named Home, neither an overlay, keep the title Home and
    // overlay false. Adding a back link keeps overlay false but clears the title to Multiple
    // Values and disables the checkbox.
    for (std::size_t i = 1; i < links.size(); ++i) {
      // Titles compare as text: two artboards of one name read alike.
      if (overlay && *overlay != isOverlayAction(links[i])) overlay.reset();
      // A value once cleared is never restored by a later link.
      if (title && *title != titleForAction(links[i])) title.reset();
      if (!overlayAllowedForAction(links[i])) overlayAllowed = false;
    }

    hasContent_ = true;
    hide(false);
    if (header) header->showTrashOnly();

    if (auto checkbox = overlayCheckbox()) {
      checkbox->setEnabled(overlayAllowed);
      // Mixed shows only while the links disagree.
      const bool mixed = overlayAllowed && !overlay;
      checkbox->setAllowsMixedState(mixed);
      // When overlay is not allowed, the checkbox shows off and disabled; when allowed and the
      // links agree, it shows on or off as they say.
      checkbox->setState(mixed                        ? appkit::NSControlStateValueMixed
                         : overlayAllowed && *overlay ? appkit::NSControlStateValueOn
                                                      : appkit::NSControlStateValueOff);
    }
    // Only a selection whose every link opens an overlay has a transition.
    setHiddenIfChanged(editTransitionButton(), !closes.empty() || overlay != true);

    // Edit Link is offered only when every link shows one title and the first open-screen link is
    // a URL.
    const bool isExternal = title && !opens.empty() && asOpenScreen(opens.front())->customURL.has_value();
    updateDropDownWithTitle(title.value_or(kMultipleValues), isExternal);
  });
}

// Rebuilds the menu on each refresh: the current title (selected and inert), then Edit Link for a
// URL, the page's artboards, and the fixed link kinds. Each choosable item carries an id that
// dropDownItemSelected dispatches on.
void TPLinksPanel::updateDropDownWithTitle(const std::string& title, bool isExternalLink) {
  auto dropDown = artboardsDropDown();
  if (!dropDown) return;
  auto& menu = *dropDown->menu();
  menu.removeAllItems();
  auto target = shared_from_this();
  const auto add = [&](const std::string& itemTitle, const rt::Value& represented) {
    // Items with a null value get no action and no target, so choosing the title row does nothing.
    const std::string action = represented.isNull() ? "" : kDropDownItemSelected;
    auto item = addItemWithTitle(menu, itemTitle, "", std::nullopt, action, represented);
    if (!represented.isNull()) item->setTarget(target);
    return item;
  };
  auto titleItem = add(title, rt::Value());
  if (isExternalLink) add("Edit Link", rt::Value(kExternalLinkID));
  menu.addItem(appkit::NSMenuItem::separatorItem());

  // The page's artboards by plain (case-sensitive) name order, leaving out
  // the single selected layer's own.
  std::shared_ptr<sketch::MSArtboardGroup> own;
  // Only a single selection leaves out its own artboard; a multiple selection lists every
  // artboard.
  if (selectedLayers_.size() == 1 && selectedLayers_.front()) own = selectedLayers_.front()->parentArtboard();
  std::vector<Layer> artboards;
  for (const auto& layer : pageLayers())
    if (tp_isArtboard(layer) && layer != own) artboards.push_back(layer);
  // Names compare in byte order, so "Zebra" sorts before "apple"; equal names keep page order.
  std::stable_sort(artboards.begin(), artboards.end(),
                   [](const Layer& a, const Layer& b) { return a->name() < b->name(); });
  for (const auto& artboard : artboards) add(artboard->name(), rt::Value(artboard->objectID()));

  menu.addItem(appkit::NSMenuItem::separatorItem());
  // External Link and Edit Link carry the same id, so only one of them is listed.
  if (!isExternalLink) add("External Link", rt::Value(kExternalLinkID));
  add("Back Link", rt::Value(kBackLinkID));
  add("Dismiss Overlay", rt::Value(kDismissOverlayID));
  dropDown->selectItem(titleItem);
}

void TPLinksPanel::hide(bool hidden) {
  // Unchanged visibility returns early, so the stack is not refitted and the delegate not called
  // on every refresh.
  if (isHidden() == hidden) return;
  setHidden(hidden);
  // Refitting and reporting happen only for a panel inside a stack view; the delegate is called
  // after the height is fitted.
  if (auto stack = std::dynamic_pointer_cast<appkit::NSStackView>(superview())) {
    fitStackViewHeight(*stack);
    if (expantionDelegate_) expantionDelegate_();
  }
}

// ---- choices ----

void TPLinksPanel::storeLinkOnSelectedLayers(const std::function<ModelPtr()>& make) {
  // Every selected layer loses its transition actions first; make runs once for each layer rather
  // than once overall.
  for (const auto& layer : selectedLayers_) {
    tp_removeTransitionActions(layer);
    tp_addAction(layer, make());
  }
}

void TPLinksPanel::dropDownItemSelected(const rt::ObjectPtr& sender) {
  tpProtect("-[TPLinksPanel dropDownItemSelected:]", [&] {
    auto item = std::dynamic_pointer_cast<appkit::NSMenuItem>(sender);
    // The title row carries a null value and is ignored.
    if (!item || !item->representedObject().isString()) return;
    const std::string& chosen = item->representedObject().string();
    if (chosen == kExternalLinkID) {
      tpLogEvent("Prototype.Flow.Link.Dropdown.external-link");
      editExternalLink();
    } else if (chosen == kDismissOverlayID) {
      tpLogEvent("Prototype.Flow.Link.Dropdown.dismiss-overlay");
      addDismissOverlayLink();
    } else if (chosen == kBackLinkID) {
      tpLogEvent("Prototype.Flow.Link.Dropdown.back-link");
      addBackLink();
    } else {
      tpLogEvent("Prototype.Flow.Link.Dropdown.artboard");
      // Any other string is taken as an artboard id.
      addLinkToArtboardWithID(chosen);
    }
    // Refreshes after every choice, including the external link, whose sheet has only been
    // presented by then.
    updateForLayers();
  });
}

void TPLinksPanel::addLinkToArtboardWithID(const std::string& artboardID) {
  // Mixed counts as off: the target then loses its overlay mark, whatever
  // other links point to it.
  auto checkbox = overlayCheckbox();
  const bool isOverlay = checkbox && checkbox->state() == appkit::NSControlStateValueOn;
  storeLinkOnSelectedLayers([&] { return tpScreenLink(artboardID, 1, isOverlay); });
  if (isOverlay)
    setOverlayMarks({artboardID}, {});
  else
    setOverlayMarks({}, {artboardID});
}

void TPLinksPanel::addDismissOverlayLink() {
  storeLinkOnSelectedLayers([] { return tpBackLink(true); });
}

void TPLinksPanel::addBackLink() {
  storeLinkOnSelectedLayers([] { return tpBackLink(false); });
}

void TPLinksPanel::editExternalLink() {
  // The sheet is seeded from the first selected layer only, but its URL is stored on all of them;
  // with no selection it starts with the box ticked.
  presentCustomLinkSheet(std::static_pointer_cast<TPCustomLinkControllerDelegate>(self()),
                         selectedLayers_.empty() ? nullptr : selectedLayers_.front());
}

void TPLinksPanel::controllerDidEnterURLAsString(TPCustomLinkController&, const std::string& url,
                                                 const std::optional<std::string>& target) {
  tpProtect("-[TPLinksPanel controller:didEnterURLAsString:target:]", [&] {
    tpLogEvent("Prototype.Flow.Link.Custo-Url-entered");
    storeLinkOnSelectedLayers([&] {
      auto link = tpURLLink(url, false);
      // No target means the link opens in the same tab.
      link->customURLOpenIn = target;
      return link;
    });
    // The section refreshes through its own observer.
    ns::NotificationCenter::defaultCenter().post(kTPLinksContentOverlayViewUpdatedActions,
                                                 selectedLayers_.empty() ? nullptr : selectedLayers_.front());
    showPopupWithText("Created external link", kPopupDelay);
  });
}

// ---- controls ----

void TPLinksPanel::overlayCheckboxPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPLinksPanel overlayCheckboxPressed:]", [&] {
    tpLogEvent("Prototype.Flow.Link.Overlay-checkbox-pressed");
    auto checkbox = overlayCheckbox();
    if (!checkbox) return;
    // A click on the mixed state settles to On, making every link an overlay.
    if (checkbox->state() == appkit::NSControlStateValueMixed) checkbox->setState(appkit::NSControlStateValueOn);
    const bool isOverlay = checkbox->state() == appkit::NSControlStateValueOn;
    std::vector<std::string> toMark, toUnmark;
    for (const auto& layer : selectedLayers_) {
      auto actions = tp_actions(layer);
      if (!actions) continue;
      // Only the first open-screen action changes; layers without one, and close actions, are left
      // alone.
      auto first = std::find_if(actions->begin(), actions->end(), [](const ModelPtr& a) { return asOpenScreen(a) != nullptr; });
      if (first == actions->end()) continue;
      // The read answers the kept objects: change a copy.
      auto changed = asOpenScreen((*first)->copy());
      if (!changed) continue;
      changed->isOverlay = isOverlay;
      *first = changed;
      // The whole list is written back with the changed copy in place.
      setTp_actions(layer, *actions);
      (isOverlay ? toMark : toUnmark).push_back(changed->screenId);
    }
    // Each target follows the state just set, whatever other links point to it.
    setOverlayMarks(std::move(toMark), std::move(toUnmark));
    updateForLayers();
  });
}

void TPLinksPanel::editTransitionPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPLinksPanel editTransitionPressed:]", [&] {
    tpLogEvent("Prototype.Flow.Link.Edit-Transition-pressed");
    presentOverlayAnimationEditor();
  });
}

void TPLinksPanel::openTargetPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPLinksPanel openTargetPressed:]", [&] {
    tpLogEvent("Prototype.Flow.Link.Open-target-pressed");
    if (selectedLayers_.empty()) return;
    auto link = asOpenScreen(firstActionOfClass(selectedLayers_.front(), TDModelActionPresentScreen::modelClass()));
    if (!link) return;
    // Only text containing "://" is handled as an address; a URL such as example.com is not
    // opened, and control moves on to the screen id.
    if (link->customURL && link->customURL->find("://") != std::string::npos) {
      // The address comes from the document, perhaps someone else's: only a
      // web page may reach the browser, never a file, script or program.
      if (isWebPageURL(*link->customURL))
        ns::Workspace::shared().openURL(*link->customURL);
      else
        tpLogWarning("-[TPLinksPanel openTargetPressed:]",
                     "Not opening a link of scheme \"" + urlScheme(*link->customURL) + "\"");
      return;
    }
    if (link->screenId.empty()) return;
    // A screen id that matches no direct page layer does nothing.
    if (auto target = pageLayerWithID(link->screenId)) sketch::selectLayer(target, true, false);
  });
}

// ---- header ----

void TPLinksPanel::headerAddPressed(TPPanelHeader&) {
  tpProtect("-[TPLinksPanel headerAddPressed:]", [&] {
    // With no selection this only shows a hint and logs no event.
    if (selectedLayers_.empty()) return showPopupWithText("Select a layer to add link", kPopupDelay);
    tpLogEvent("Prototype.Flow.Link.Add-link-pressed");
    createLink();
  });
}

void TPLinksPanel::createLink() {
  if (!selectedLayers_.empty()) createLinkForSelectedLayer();
}

void TPLinksPanel::headerTrashPressed(TPPanelHeader&) {
  tpProtect("-[TPLinksPanel headerTrashPressed:]", [&] {
    tpLogEvent("Prototype.Flow.Link.Remove-link-pressed");
    removeLink();
  });
}

void TPLinksPanel::removeLink() {
  // Target artboards keep their overlay marks.
  for (const auto& layer : selectedLayers_) tp_removeTransitionActions(layer);
  updateForLayers();
}

}  // namespace zelto
