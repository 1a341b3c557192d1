/*
 * Runs the link overlay: over the canvas it puts a button on each other artboard of the current
 * page and, for a plain link from one layer, on each other layer of that layer's artboard, plus a
 * top bar and a line from the source. Opening goes through openForCurrentDocument with
 * setupWithDocument, which captures the selection, lays the overlay over the canvas, fits the bar
 * to the link type, adds the layer-list bar for non-overlay links and may offer to remove an
 * existing link. A press stores an action on every selected layer through storeOnEverySource,
 * posts the updated-actions notification and, for most kinds, closes.
 */
#include "plugin/links/links_content_overlay.h"

#include <algorithm>

#include "platform/appkit/alert.h"
#include "platform/appkit/attributed_string.h"
#include "platform/appkit/color.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_popup.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"
#include "platform/sketch/layer_list.h"
#include "platform/sketch/layer_selection.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/document_selection.h"
#include "plugin/host/host_access.h"
#include "plugin/host/host_views.h"
#include "plugin/host/layer_links.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/host/link_overlay_entry.h"
#include "plugin/layout/notifications.h"
#include "plugin/layout/view_type.h"
#include "plugin/model/action.h"
#include "plugin/panel/custom_link_controller.h"
#include "plugin/ui/link_layer_button.h"
#include "plugin/ui/link_line_view.h"

namespace zelto {

RT_DEFINE_CLASS(TPLinksContentOverlayView, TPCanvasOverlayView, "createOverlayForCurrentDocument:",
                "setupWithDocument:type:", "updateSelectedLayer", "setupArtboardsButtons", "setupMouseLinkLine",
                "addScreenLinkPressed:", "addAnchorLinkPressed:", "addBackLinkPressed:", "addCustomLinkPressed:",
                "addDismissOverlay:", "cancelPressed:", "createArtboardLink:",
                "createAnchorLinkWithSourceLayer:andTargetLayer:", "menuTitleForExistingLink",
                "showMenuForRemoveLink:", "removeLinkMenu:", "menuRemoveLink:", "menuCancelRemoveLink:", "cancel",
                "controller:didEnterURLAsString:target:", "selectedLayers", "linkType")

namespace {

// The window keeps its link overlay under this key (the same-page overlay
// has a key of its own).
const char kWindowKey = 0;

// With the nib's 600-point height the bar starts at y 556, along the top edge.
constexpr double kTopBarHeight = 44;
// Target-button title size on screen; makeTargetButton divides it by the zoom because the
// container scales its contents by the zoom.
constexpr double kTitleSize = 20;
constexpr const char* kAnchorAlertMessage = "Create anchor link (#)";
constexpr const char* kAnchorAlertIcon = "osx_icon_forApp";

std::shared_ptr<TPCreateLinkButton> barButton(appkit::NSView& bar, gfx::Rect frame, const std::string& title,
                                              const char* action) {
  auto button = std::make_shared<TPCreateLinkButton>();
  button->setFrame(frame);
  button->setBordered(false);
  button->setTitle(title);
  button->setAction(action);
  // Flexible left margin: as the bar widens, the button keeps its distance from the right edge.
  button->setAutoresizingMask(appkit::NSViewMinXMargin);
  bar.addSubview(button);
  return button;
}

// The overlay's nib: the container and the line view fill it, the top bar
// spans its top edge with the title on the left and the buttons on the
// right. Every button targets the overlay.
std::vector<rt::ObjectPtr> buildOverlayNib(const rt::ObjectPtr&) {
  // Only a starting size: addToWindow gives the overlay the canvas's frame, and the autoresizing
  // masks carry every subview along.
  const gfx::Rect whole{0, 0, 800, 600};
  auto overlay = std::make_shared<TPLinksContentOverlayView>();
  // Not the overlay's own setFrame: nothing is there yet to relay out.
  overlay->NSView::setFrame(whole);
  overlay->setAutoresizesSubviews(true);

  auto container = appkit::NSView::make(whole);
  container->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
  overlay->addSubview(container);

  // Width-sizable with a flexible bottom margin, so the bar stays pinned to the top at full width.
  auto bar = appkit::NSView::make(gfx::Rect{0, whole.height - kTopBarHeight, whole.width, kTopBarHeight});
  bar->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewMinYMargin);
  bar->setAutoresizesSubviews(true);
  auto title = appkit::NSTextField::labelWithString("Link to a Screen");
  title->setFrame({16, 12, 240, 20});
  bar->addSubview(title);
  // Measured from the right edge of 800: back spans 370 to 510, external 520 to 680 and cancel 690
  // to 784, leaving 16 points on the right.
  auto back = barButton(*bar, {whole.width - 430, 8, 140, 28}, TPLinksContentOverlayView::kBackLinkTitle,
                        "addBackLinkPressed:");
  auto external = barButton(*bar, {whole.width - 280, 8, 160, 28}, "EXTERNAL LINK", "addCustomLinkPressed:");
  auto cancel = barButton(*bar, {whole.width - 110, 8, 94, 28}, "CANCEL", "cancelPressed:");
  // The actions are selector names; the handlers the constructor registers under the same names do
  // the work.
  for (const auto& button : {back, external, cancel}) button->setTarget(overlay);
  overlay->addSubview(bar);

  // Added last, so it draws above the container and the bar.
  auto line = std::make_shared<TPLinkLineView>();
  line->setFrame(whole);
  line->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
  overlay->addSubview(line);

  // The base holds these two weakly, so only the view tree keeps them alive.
  overlay->setArtboardButtonsContainer(container);
  overlay->setLineView(line);
  overlay->setOutlets(bar, title, back, external, cancel);
  return {overlay};
}

}  // namespace

TPLinksContentOverlayView::TPLinksContentOverlayView() {
  // The handlers live in this object, so `this` outlives them.
  auto layerButton = [](const rt::ObjectPtr& sender) { return std::dynamic_pointer_cast<TPLinkLayerButton>(sender); };
  setActionHandler("addScreenLinkPressed:", [this, layerButton](const rt::ObjectPtr& s) { addScreenLinkPressed(layerButton(s)); });
  setActionHandler("addAnchorLinkPressed:", [this, layerButton](const rt::ObjectPtr& s) { addAnchorLinkPressed(layerButton(s)); });
  setActionHandler("addBackLinkPressed:", [this](const rt::ObjectPtr& s) { addBackLinkPressed(s); });
  setActionHandler("addCustomLinkPressed:", [this](const rt::ObjectPtr& s) { addCustomLinkPressed(s); });
  setActionHandler("addDismissOverlay:", [this](const rt::ObjectPtr& s) { addDismissOverlay(s); });
  setActionHandler("cancelPressed:", [this](const rt::ObjectPtr& s) { cancelPressed(s); });
  setActionHandler("menuRemoveLink:", [this](const rt::ObjectPtr& s) { menuRemoveLink(s); });
  setActionHandler("menuCancelRemoveLink:", [this](const rt::ObjectPtr& s) { menuCancelRemoveLink(s); });
}

TPLinksContentOverlayView::~TPLinksContentOverlayView() {
  // The same teardown as removeFromSuperview, for an overlay dropped without being removed, such
  // as one whose set-up declined; both steps do nothing the second time.
  stopObservingSelection();
  removeLayerListOverlay();
}

void TPLinksContentOverlayView::registerNib() {
  // Registers once; load and createOverlayForCurrentDocument both call it, so either may come
  // first.
  if (!appkit::NSNib::nibNamed(kNibName)) appkit::NSNib::registerNib(kNibName, buildOverlayNib);
}

void TPLinksContentOverlayView::load() {
  registerNib();
  // Whoever calls the opener gets a link overlay of the given type for the current document.
  linkOverlayOpener().set([](long type) { createOverlayForCurrentDocument(type); });
}

std::shared_ptr<TPLinksContentOverlayView> TPLinksContentOverlayView::self() {
  // Needs the overlay to be owned by a shared pointer already.
  return std::static_pointer_cast<TPLinksContentOverlayView>(shared_from_this());
}

void TPLinksContentOverlayView::setOutlets(std::shared_ptr<appkit::NSView> topBar,
                                           const std::shared_ptr<appkit::NSTextField>& titleLabel,
                                           const std::shared_ptr<TPCreateLinkButton>& back,
                                           const std::shared_ptr<TPCreateLinkButton>& external,
                                           const std::shared_ptr<TPCreateLinkButton>& cancel) {
  topBarView_ = std::move(topBar);
  controllerTitleLabel_ = titleLabel;
  backLinkButton_ = back;
  externalLinkButton_ = external;
  cancelButton_ = cancel;
}

// ---- opening ----

std::shared_ptr<TPLinksContentOverlayView> TPLinksContentOverlayView::overlayOfWindow(
    const std::shared_ptr<appkit::NSWindow>& window) {
  // The base lookup under this kind's key, cast: any other kind of overlay under the key gives
  // null.
  return std::dynamic_pointer_cast<TPLinksContentOverlayView>(TPCanvasOverlayView::overlayOfWindow(window, &kWindowKey));
}

std::shared_ptr<TPLinksContentOverlayView> TPLinksContentOverlayView::createOverlayForCurrentDocument(long linkType) {
  std::shared_ptr<TPLinksContentOverlayView> opened;
  tpProtect("+[TPLinksContentOverlayView createOverlayForCurrentDocument:]", [&] {
    registerNib();
    auto overlay = openForCurrentDocument(
        &kWindowKey, kNibName, [linkType](TPCanvasOverlayView& made, const std::shared_ptr<sketch::MSDocument>& doc) {
          auto* links = dynamic_cast<TPLinksContentOverlayView*>(&made);
          // A failed cast or a failed set-up declines, and the opener drops the overlay.
          if (!links || !links->setupWithDocument(doc, linkType)) return false;
          // The remove menu's "Cancel", chosen during the set-up, has
          // closed it already: the window must not keep it.
          return links->superview() != nullptr;
        });
    // Null when there is no document window or the set-up declined.
    opened = std::dynamic_pointer_cast<TPLinksContentOverlayView>(overlay);
  });
  return opened;
}

bool TPLinksContentOverlayView::setupWithDocument(const std::shared_ptr<sketch::MSDocument>& document, long type) {
  bool ok = false;
  tpProtect("-[TPLinksContentOverlayView setupWithDocument:type:]", [&] {
    // Each early return leaves ok false, so the opener drops the overlay: no selection, or no host
    // canvas. The type is stored only once a source exists.
    setRelatedDocument(document);
    // This also starts the selection observer, which the destructor removes when a later step
    // fails.
    updateSelectedLayer();
    if (selectedLayers_.empty()) return;
    linkType_ = type;
    findContentDrawView();
    // Without the host's canvas there is nothing to lay the overlay over.
    if (!contentDrawView()) return;
    layOverCanvas();

    // A source on an overlay artboard gets a dismiss button where the back button would be.
    const bool fromOverlay = tp_isOverlay(selectedLayers_.front()->parentArtboard());
    if (auto back = backLinkButton()) back->setTitle(fromOverlay ? kDismissOverlayTitle : kBackLinkTitle);
    // An overlay link gets no layer-list bar, and the external-link button becomes the
    // dismiss-overlay button.
    if (linkType_ == kLinkTypeOverlay) {
      if (auto label = controllerTitleLabel()) label->setStringValue(kOverlayModeTitle);
      if (auto external = externalLinkButton()) {
        external->setTitle(kDismissOverlayTitle);  // every title the button gets is white
        external->setAction("addDismissOverlay:");
      }
    } else {
      // The bar asks the host's rows for their layers: they must show the
      // page as it is now.
      if (auto list = sketch::MSLayerList::inWindowOf(document)) list->reload();
      layerListOverlay_ = TPLayerListOverlay::make();
      // The owner is set first, as the layer-list overlay's contract asks; its validity checks
      // read the owner's selection.
      layerListOverlay_->setOwner(self());
      layerListOverlay_->setupWithDocument(document);
    }
    // Set before the menu, because choosing Remove leaves the overlay open and fully set up.
    ok = true;
    // Last, once everything stands: the menu's "Cancel" takes it all down.
    if (auto name = menuTitleForExistingLink()) showMenuForRemoveLink(*name);
  });
  return ok;
}

// ---- source layers and anchor picking ----

void TPLinksContentOverlayView::updateSelectedLayer() {
  tpProtect("-[TPLinksContentOverlayView updateSelectedLayer]", [&] {
    // Set while the anchor alert is up, so selection changes made meanwhile are ignored.
    if (isHandlingSelectedLayer_) return;
    auto selection = tp_selectedLayerList(relatedDocument());
    // Clearing the selection never changes the source.
    if (selection.empty()) return;
    // After the overlay has left its window, the next change only stops the observation.
    if (!selectedLayers_.empty() && !window()) {
      stopObservingSelection();
      return;
    }
    // The first call captures the sources and registers the observer once; the observer holds the
    // overlay weakly and never keeps it alive.
    if (selectedLayers_.empty()) {
      selectedLayers_ = selection;
      if (!selectionToken_) {
        std::weak_ptr<TPLinksContentOverlayView> weak = self();
        selectionToken_ = ns::NotificationCenter::defaultCenter().addObserver(
            kNotificationSelectionChanged, nullptr, [weak](const ns::Notification&) {
              if (auto overlay = weak.lock()) overlay->updateSelectedLayer();
            });
      }
      return;
    }
    // Later changes never replace the sources; only the first layers are compared, by pointer.
    // With the source in artboard A, picking a text in A offers an anchor link, while picking A
    // itself, a layer in B or the source again does nothing.
    const auto& old = selectedLayers_.front();
    const auto& picked = selection.front();
    if (old == picked) return;
    auto artboard = old->parentArtboard();
    // An artboard is never an anchor target, its own least of all.
    if (!artboard || picked == artboard || picked->parentArtboard() != artboard) return;
    offerAnchorLink(old, picked);
  });
}

void TPLinksContentOverlayView::offerAnchorLink(const std::shared_ptr<sketch::MSLayer>& source,
                                                const std::shared_ptr<sketch::MSLayer>& target) {
  // Cleared when the sheet answers, whatever the answer. OK creates the link and ends observing;
  // Cancel leaves observing on, so another pick is offered.
  isHandlingSelectedLayer_ = true;
  auto alert = std::make_shared<appkit::NSAlert>();
  alert->setAlertStyle(appkit::NSAlertStyle::Warning);
  alert->setIcon(kAnchorAlertIcon);
  alert->setMessageText(kAnchorAlertMessage);
  alert->setInformativeText("\"" + source->name() + "\" to \"" + target->name() + "\"");
  alert->addButtonWithTitle("OK");
  alert->addButtonWithTitle("Cancel");
  std::weak_ptr<TPLinksContentOverlayView> weak = self();
  // Weak captures: a layer gone before the answer is skipped, and an overlay gone by then ignores
  // the answer.
  std::weak_ptr<sketch::MSLayer> weakSource = source;
  std::weak_ptr<sketch::MSLayer> weakTarget = target;
  alert->beginSheetModalForWindow(window(), [weak, weakSource, weakTarget](long response) {
    auto overlay = weak.lock();
    if (!overlay) return;
    tpProtect("-[TPLinksContentOverlayView updateSelectedLayer]_block_invoke", [&] {
      if (response == appkit::NSAlertFirstButtonReturn) {
        auto source = weakSource.lock();
        auto target = weakTarget.lock();
        if (source && target) overlay->createAnchorLinkWithSourceLayer(source, target);
        overlay->stopObservingSelection();
      }
    });
    overlay->isHandlingSelectedLayer_ = false;
  });
}

void TPLinksContentOverlayView::stopObservingSelection() {
  // Does nothing the second time; the destructor and removeFromSuperview may both reach it.
  if (!selectionToken_) return;
  ns::NotificationCenter::defaultCenter().removeObserver(*selectionToken_);
  selectionToken_.reset();
}

// ---- buttons and line ----

std::shared_ptr<TPLinkLayerButton> TPLinksContentOverlayView::makeTargetButton(
    const std::shared_ptr<sketch::MSLayer>& layer, const std::string& title, const char* action, double zoom,
    gfx::Point scroll) {
  // The frame is the layer's rectangle at the given zoom and scroll. The button is kept in
  // artboardButtons_ even without a container, so layout still moves it.
  auto button = TPCreateLinkButton::initWithFrame<TPLinkLayerButton>(rectForLayer(layer, zoom, scroll));
  // As delegate, the overlay hears the button's hover enter and exit.
  button->setDelegate(self());
  button->setRepresentedLayer(layer);
  button->setBordered(false);
  // Divided by the zoom so that the container's scale restores the size: at zoom 0.5 the font is
  // 40 container points, shown as 20.
  button->setFont(appkit::NSFont::systemFontOfSize(kTitleSize / zoom, appkit::NSFontWeightSemibold));
  button->setTitle(title);
  button->updateNotHovered();
  button->setTarget(shared_from_this());
  button->setAction(action);
  if (auto container = artboardButtonsContainer()) container->addSubview(button);
  artboardButtons_.push_back(button);
  return button;
}

void TPLinksContentOverlayView::setupArtboardsButtons() {
  auto page = currentPage();
  if (!page || selectedLayers_.empty()) return;
  const double z = zoom();
  const gfx::Point scroll = scrollOrigin();
  // Two or more sources have no own artboard: every artboard gets a button, and no anchor buttons
  // are made.
  const bool single = selectedLayers_.size() == 1;
  auto ownArtboard = single ? selectedLayers_.front()->parentArtboard() : nullptr;
  for (const auto& artboard : page->artboards()) {
    if (ownArtboard && artboard == ownArtboard) continue;
    makeTargetButton(artboard, artboard->name(), "addScreenLinkPressed:", z, scroll);
  }
  // Anchor buttons only for a plain link from a single source.
  if (linkType_ != kLinkTypePlain || !ownArtboard) return;
  auto layers = tp_layers(ownArtboard);
  if (!layers) return;
  for (const auto& layer : *layers) {
    if (!layer || layer == selectedLayers_.front()) continue;
    // Text layers get an empty title.
    makeTargetButton(layer, tp_isTextLayer(layer) ? std::string() : layer->name(), "addAnchorLinkPressed:", z, scroll);
  }
}

void TPLinksContentOverlayView::updateLayersButtonsLayout() {
  const double z = zoom();
  const gfx::Point scroll = scrollOrigin();
  for (const auto& button : artboardButtons_) {
    // A button whose layer has gone keeps its frame but is still rescaled.
    if (auto layer = button->representedLayer()) button->setFrame(rectForLayer(layer, z, scroll));
    button->updateForScale(static_cast<float>(z));
  }
  // Last, as the base's contract asks.
  updateScale();
}

std::shared_ptr<sketch::MSLayer> TPLinksContentOverlayView::lineSourceLayer() const {
  return selectedLayers_.empty() ? nullptr : selectedLayers_.front();
}

// ---- storing links ----

template <class MakeLink>
void TPLinksContentOverlayView::storeOnEverySource(const MakeLink& makeLink) {
  // Each source loses its transition actions before the new link is added.
  for (const auto& layer : selectedLayers_) {
    tp_removeTransitionActions(layer);
    tp_addAction(layer, makeLink(layer));
  }
}

void TPLinksContentOverlayView::finishStoring(const std::shared_ptr<sketch::MSLayer>& object, const std::string& popup) {
  // The notification carries the given layer as its object.
  ns::NotificationCenter::defaultCenter().post(kTPLinksContentOverlayViewUpdatedActions, object);
  showPopupWithText(popup, kPopupDelay);
}

void TPLinksContentOverlayView::addScreenLinkPressed(const std::shared_ptr<TPLinkLayerButton>& button) {
  // A failure leaves the overlay open for another try.
  tpProtect("-[TPLinksContentOverlayView addScreenLinkPressed:]", [&] {
    if (!button) return;
    // createArtboardLink reads the target from this field, not from its sender.
    linkTargetArtboard_ = button->representedLayer();
    createArtboardLink(button);
  });
}

void TPLinksContentOverlayView::createArtboardLink(const rt::ObjectPtr&) {
  auto target = linkTargetArtboard_;
  if (!target || selectedLayers_.empty()) return;
  const bool toOverlay = linkType_ == kLinkTypeOverlay;
  // The link names its target by object ID.
  storeOnEverySource([&](const auto&) { return tpScreenLink(target->objectID(), 2, toOverlay); });
  // An overlay link also marks its target artboard as an overlay.
  if (toOverlay) setTp_isOverlay(target, true);
  finishStoring(selectedLayers_.front(), "Created link");
  cancel();
}

void TPLinksContentOverlayView::addAnchorLinkPressed(const std::shared_ptr<TPLinkLayerButton>& button) {
  tpProtect("-[TPLinksContentOverlayView addAnchorLinkPressed:]", [&] {
    if (!button) return;
    linkTargetArtboard_ = button->representedLayer();
    if (!linkTargetArtboard_) return;
    // Anchor buttons exist for one source layer only: this is one call.
    const auto sources = selectedLayers_;
    for (const auto& source : sources) createAnchorLinkWithSourceLayer(source, linkTargetArtboard_);
  });
}

// The source passed in serves only as the notification's object; the links go on every selected
// layer.
void TPLinksContentOverlayView::createAnchorLinkWithSourceLayer(const std::shared_ptr<sketch::MSLayer>& source,
                                                                const std::shared_ptr<sketch::MSLayer>& target) {
  if (!target || selectedLayers_.empty()) return;
  sketch::selectLayer(selectedLayers_.front(), true, false);
  for (const auto& layer : selectedLayers_) {
    tp_removeTransitionActions(layer);
    tp_addAction(layer, tpAnchorLink(target->objectID()));
    tp_makeAnchorTarget(target);
    sketch::selectLayer(layer, true, true);
  }
  finishStoring(source, "Created anchor link");
  cancel();
}

void TPLinksContentOverlayView::addBackLinkPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPLinksContentOverlayView addBackLinkPressed:]", [&] {
    if (selectedLayers_.empty()) return;
    // The back link's flag follows whether each source's own artboard is an overlay.
    storeOnEverySource([](const auto& layer) { return tpBackLink(tp_isOverlay(layer->parentArtboard())); });
    finishStoring(selectedLayers_.front(), "Created back link");
  });
  // Outside tpProtect, so the overlay closes even when nothing was stored, unlike an artboard
  // press, which stays open after a failure.
  cancel();
}

void TPLinksContentOverlayView::addDismissOverlay(const rt::ObjectPtr&) {
  tpProtect("-[TPLinksContentOverlayView addDismissOverlay:]", [&] {
    if (selectedLayers_.empty()) return;
    // Dismiss links always carry the overlay flag.
    storeOnEverySource([](const auto&) { return tpBackLink(true); });
    finishStoring(selectedLayers_.front(), "Created dismiss button");
  });
  cancel();
}

void TPLinksContentOverlayView::addCustomLinkPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPLinksContentOverlayView addCustomLinkPressed:]", [&] {
    // The overlay stays open under the sheet, and after a cancelled one.
    presentCustomLinkSheet(self(), selectedLayers_.empty() ? nullptr : selectedLayers_.front());
  });
}

void TPLinksContentOverlayView::controllerDidEnterURLAsString(TPCustomLinkController&, const std::string& url,
                                                              const std::optional<std::string>& target) {
  tpProtect("-[TPLinksContentOverlayView controller:didEnterURLAsString:target:]", [&] {
    if (selectedLayers_.empty()) return;
    // New tab only when the target equals kCustomLinkNewTabTarget; no target means the same tab.
    const bool newTab = target && *target == kCustomLinkNewTabTarget;
    storeOnEverySource([&](const auto&) { return tpURLLink(url, newTab); });
    finishStoring(selectedLayers_.front(), "Created external link");
  });
  // Closes after any URL the controller delivers here.
  cancel();
}

// ---- the existing link ----

std::optional<std::string> TPLinksContentOverlayView::menuTitleForExistingLink() const {
  if (selectedLayers_.empty()) return std::nullopt;
  // Only the first present or dismiss action of the first source counts. A dismiss gives the
  // back-link name; a present gives its artboard's name when that artboard is on the current page.
  // An empty ID or another page gives no title, so no menu.
  const auto links = tp_presentAndDismissActions(selectedLayers_.front());
  if (links.empty()) return std::nullopt;
  if (std::dynamic_pointer_cast<TDModelActionDismissScreen>(links.front())) return std::string(kBackLinkName);
  auto present = std::dynamic_pointer_cast<TDModelActionPresentScreen>(links.front());
  if (!present || present->screenId.empty()) return std::nullopt;
  auto target = tp_pageArtboardWithID(currentPage(), present->screenId);
  return target ? std::optional<std::string>(target->name()) : std::nullopt;
}

std::shared_ptr<appkit::NSMenu> TPLinksContentOverlayView::removeLinkMenu(const std::string& name) {
  auto menu = appkit::NSMenu::make("Remove Link");
  auto item = [&](const std::string& title, const char* action) {
    auto made = appkit::NSMenuItem::make(title);
    // Both items target the overlay; their selectors match handlers the constructor registered.
    made->setTarget(shared_from_this());
    made->setActionSelector(action);
    menu->addItem(made);
  };
  item("Remove link to " + name, "menuRemoveLink:");
  menu->addItem(appkit::NSMenuItem::separatorItem());
  item("Cancel", "menuCancelRemoveLink:");
  return menu;
}

void TPLinksContentOverlayView::showMenuForRemoveLink(const std::string& name) {
  auto menu = removeLinkMenu(name);
  gfx::Point at;
  // The line's origin, converted from the line view into the overlay; without a line view the menu
  // appears at the overlay's origin.
  if (auto line = lineView()) at = convertPoint(line->lineOrigin(), line.get());
  appkit::popUpMenuAndWait(menu, menu->items().front(), at, self());
}

void TPLinksContentOverlayView::menuRemoveLink(const rt::ObjectPtr&) {
  tpProtect("-[TPLinksContentOverlayView menuRemoveLink:]", [&] {
    if (selectedLayers_.empty()) return;
    // Only removes: the overlay stays open, so a new target can still be chosen.
    for (const auto& layer : selectedLayers_) tp_removeTransitionActions(layer);
    ns::NotificationCenter::defaultCenter().post(kTPLinksContentOverlayViewUpdatedActions, selectedLayers_.front());
  });
}

void TPLinksContentOverlayView::menuCancelRemoveLink(const rt::ObjectPtr&) { cancel(); }

// ---- closing ----

void TPLinksContentOverlayView::cancelPressed(const rt::ObjectPtr&) { cancel(); }

void TPLinksContentOverlayView::cancel() {
  // The whole teardown runs through removeFromSuperview.
  tpProtect("-[TPLinksContentOverlayView cancel]", [&] { removeFromSuperview(); });
}

void TPLinksContentOverlayView::removeLayerListOverlay() {
  if (!layerListOverlay_) return;
  layerListOverlay_->removeFromSuperview();
  // Reset after removal, so later calls do nothing.
  layerListOverlay_.reset();
}

void TPLinksContentOverlayView::removeFromSuperview() {
  // Joining the canvas's parent passes through here too, before anything
  // of the set-up is to be taken down.
  if (superview()) {
    removeLayerListOverlay();
    stopObservingSelection();
  }
  auto keep = shared_from_this();  // the window's reference may be the last
  TPCanvasOverlayView::removeFromSuperview();
}

}  // namespace zelto
