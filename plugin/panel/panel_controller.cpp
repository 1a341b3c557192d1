/*
 * Finds, builds and keeps one panel controller per host document window, storing it on the window
 * under the address of a private key, and runs its lifecycle: nib loading and wiring in
 * awakeFromNib, notification observing, section visibility remembered in user defaults, minimising
 * and resizing. panelForWindow is the only place a panel is built; the current-window helpers
 * reach it through panelForCurrentWindow or only look up through panelOfWindow. TPPanelView
 * forwards control actions to its controller through a weak pointer. A theme update retires the
 * panel, which observers, animation completions and toggles check through retired_, clears the
 * window's key and asks panelForWindow for a fresh panel carrying the same document.
 */
#include "plugin/panel/panel_controller.h"

#include "platform/appkit/animation.h"
#include "platform/appkit/appearance.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/stack_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/key_value_observing.h"
#include "platform/foundation/user_defaults.h"
#include "platform/sketch/document.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/flags.h"
#include "plugin/host/host_access.h"
#include "plugin/layout/document_observer.h"
#include "plugin/panel/concrete_panel.h"
#include "plugin/panel/layout_more_button.h"
#include "plugin/panel/panel_nib.h"
#include "plugin/panel/panel_sections.h"
#include "plugin/panel/starlane_more_button.h"
#include "plugin/panel/starlane_object_button.h"
#include "plugin/panel/section_headers.h"
#include "plugin/ui/property_views.h"
#include "plugin/ui/theme.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

// The strings after each class name are the selector names given to the runtime for it; the
// controller repeats the listener's five and adds its own.
RT_DEFINE_CLASS(SketchNotificationsListener, rt::Object, "currentArtboardDidChange", "currentArtboardUnselected",
                "currentDocumentUpdated", "currentSelectionUpdated", "layerVisabillityUpdated:")
RT_DEFINE_CLASS(TPPanelController, SketchNotificationsListener, "currentArtboardDidChange",
                "currentArtboardUnselected", "currentDocumentUpdated", "currentSelectionUpdated",
                "layerVisabillityUpdated:", "exportFrameUpdated", "showOnLocationChange", "setShowOnLocationChange:",
                "updateForSelection", "updateTimelineButtonForSelection", "updateFrame")
RT_DEFINE_CLASS(TPPanelView, appkit::NSView)

namespace {

// Only the address of this variable is used, as the key under which a window stores its panel; its
// value is never read.
const char kPanelKey = 0;

std::shared_ptr<sketch::MSDocument> currentHostDocument() {
  return sketch::DocumentController::shared().currentDocument();
}

// Null when no document is current, so panelForCurrentWindow then gets a null window and builds
// nothing.
std::shared_ptr<appkit::NSWindow> hostDocumentWindow() {
  auto document = currentHostDocument();
  return document ? document->window() : nullptr;
}

// With no stack view connected this returns the view's own height, so setHeight with it keeps the
// height as it is.
double fittingHeight(const TPPanelOutlets& outlets) {
  return outlets.stackView ? outlets.stackView->fittingSize().height : outlets.view->frame().height;
}

// The logo is loaded once for every panel of the process.
std::shared_ptr<appkit::NSImage>& sharedLogo() {
  // Function-local static: the first awakeFromNib that finds it null loads the image and later
  // panels reuse it; the registered test reset empties it so the next panel loads it again.
  static std::shared_ptr<appkit::NSImage> logo;
  return logo;
}
void resetSharedLogo() { sharedLogo().reset(); }
// The bool exists only so the registration runs during static initialisation.
[[maybe_unused]] const bool kResetSharedLogo = registerTestReset(&resetSharedLogo);

}  // namespace

// The controller gets the first chance at every control action; when it is gone or has no row for
// the action, the ordinary view chain handles it.
bool TPPanelView::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  if (auto controller = controller_.lock())
    if (controller->performAction(action, sender)) return true;
  return NSView::performAction(action, sender);
}

// Mirrors performAction, so menus validate exactly the actions that performAction could route to a
// live controller or to the view.
bool TPPanelView::respondsToAction(std::string_view action) const {
  auto controller = controller_.lock();
  return (controller && controller->answersAction(action)) || NSView::respondsToAction(action);
}

// Drops the notification tokens and the key-value observation so no block registered for this
// panel stays with the notification center.
TPPanelController::~TPPanelController() { stopObserving(); }

std::shared_ptr<TPPanelController> TPPanelController::self() {
  return std::static_pointer_cast<TPPanelController>(shared_from_this());
}

std::shared_ptr<appkit::NSWindow> TPPanelController::viewWindow() const {
  return outlets_.view ? outlets_.view->window() : nullptr;
}

// False when the weakly held document is gone or another document is current.
bool TPPanelController::documentIsCurrent() const {
  auto document = relatedDocument();
  return document && document == TPHostAccess::currentDocument();
}

bool TPPanelController::isViewVisible() const { return outlets_.view && !outlets_.view->isHidden(); }

// ---- finding and making ----

std::shared_ptr<TPPanelController> TPPanelController::panelOfWindow(const std::shared_ptr<appkit::NSWindow>& window) {
  // Lookup only: null for a null window, for a window never given a panel, or after
  // reloadPanelForThemeUpdate cleared the key.
  return window ? window->associated<std::shared_ptr<TPPanelController>>(&kPanelKey) : nullptr;
}

std::shared_ptr<TPPanelController> TPPanelController::instantiateFromNib(const std::string& nibName) {
  // Runs the nib registration and sheet-host setup before every load, then takes the first
  // TPAutoLayoutPanelController in the nib and wakes it explicitly.
  return tpProtect("+[TPPanelController instantiateFromNib:]", [&]() -> std::shared_ptr<TPPanelController> {
    registerPanelNibsIfNeeded();
    installPanelSheetHost();
    auto panel = appkit::NSNib::firstObjectOfClass<TPAutoLayoutPanelController>(nibName);
    // A nib without that class yields null, which callers treat as no panel.
    if (panel) panel->awakeFromNib();
    return panel;
  });
}

std::shared_ptr<TPPanelController> TPPanelController::instantiate() { return instantiateFromNib(kPanelNibName); }

std::shared_ptr<TPPanelController> TPPanelController::panelForWindow(const std::shared_ptr<appkit::NSWindow>& window) {
  return tpProtect("+[TPPanelController panelForWindow:]", [&]() -> std::shared_ptr<TPPanelController> {
    if (!window) return nullptr;
    // Returning the stored panel is what keeps one panel per window.
    if (auto panel = panelOfWindow(window)) return panel;
    auto panel = instantiate();
    // A failed load, or a panel without a root view, stores nothing on the window, so a later call
    // tries again.
    if (!panel || !panel->view()) return nullptr;
    const auto& view = panel->view();
    if (window->contentView()) window->contentView()->addSubview(view);
    setRight(*view, -1);
    panel->updateFrame();
    fixBottomRight(*view);
    // The window stores the panel only after its frame is set; every new panel then starts hidden
    // until show or the toggle reveals it.
    window->setAssociatedObject(&kPanelKey, panel);
    view->setHidden(true);
    // Captures the document current at creation as a weak pointer; documentIsCurrent later
    // compares against it, and the theme reload overwrites it.
    panel->relatedDocument_ = currentHostDocument();
    panel->updateForSelection();
    // The panel is added as a host listener only when host access exists; otherwise it receives no
    // host events.
    if (auto sketch = TPHostAccess::shared()) sketch->addListener(panel);
    panel->docObserver_ = TPDocumentObserver::make();
    panel->docObserver_->setDocument(panel->relatedDocument());
    // Adopts the More button's screen-size tool as an outlet and gives the button the panel's
    // window, which is null if the window had no content view above.
    if (auto& more = panel->outlets_.autoLayoutMoreButton) {
      panel->outlets_.screenSizeButton = more->screenSizeButton();
      more->setDisplayingWindow(panel->viewWindow());
    }
    return panel;
  });
}

std::shared_ptr<TPPanelController> TPPanelController::panelForCurrentWindow() {
  return tpProtect("+[TPPanelController panelForCurrentWindow]",
                   []() -> std::shared_ptr<TPPanelController> { return panelForWindow(hostDocumentWindow()); });
}

bool TPPanelController::currentWindowHasPanel() {
  return tpProtect("+[TPPanelController currentWindowHasPanel]",
                   [] { return panelOfWindow(hostDocumentWindow()) != nullptr; });
}

// Builds the panel on first use, like every current-window helper here except
// currentWindowHasPanel.
void TPPanelController::showPanelForCurrentWindow() {
  tpProtect("+[TPPanelController showPanelForCurrentWindow]", [] {
    if (auto panel = panelForCurrentWindow()) panel->show();
  });
}

void TPPanelController::hidePanelForCurrentWindow() {
  tpProtect("+[TPPanelController hidePanelForCurrentWindow]", [] {
    // On a window without a panel this first builds one, which already starts hidden; view() is
    // non-null because panelForWindow rejects panels without a view.
    if (auto panel = panelForCurrentWindow()) panel->view()->setHidden(true);
  });
}

void TPPanelController::togglePanelForCurrentWindow() {
  tpProtect("+[TPPanelController togglePanelForCurrentWindow]", [] {
    auto panel = panelForCurrentWindow();
    if (!panel) return;
    // viewWillAppear is sent only on the hidden-to-visible change, before the flag flips.
    if (panel->view()->isHidden()) panel->viewWillAppear();
    panel->view()->setHidden(!panel->view()->isHidden());
    panel->updateFrame();
    panel->updatePropertiesTableFrame();
    // Reapplies the remembered minimised state only when the panel ends up visible.
    if (panel->isViewVisible()) panel->minimize(panel->isMinimized_);
  });
}

// ---- waking ----

void TPPanelController::awakeFromNib() {
  tpProtect("-[TPPanelController awakeFromNib]", [&] {
    auto& o = outlets_;
    // Only a TPPanelView root forwards the controls' actions; any other root class leaves them
    // without the controller.
    if (auto root = std::dynamic_pointer_cast<TPPanelView>(o.view)) root->setController(self());
    // A fixed width is applied only when the host version variable is 52 or more; otherwise the
    // nib's width stays.
    if (tp_sketchVersion >= 52) {
      setWidth(*o.view, kPanelWidth);
      if (o.stackView) setWidth(*o.stackView, kPanelWidth);
    }
    if (o.restartButton) o.restartButton->setHidden(true);
    userDidLogin();
    if (o.constraintsView) {
      // Making the panel the editor's delegate routes its resize and hide requests to
      // propertiesViewDidResize and propertiesViewShouldHide.
      o.constraintsView->setDelegate(std::static_pointer_cast<TPPanelController>(shared_from_this()));
      o.constraintsView->setHidden(true);
    }
    // The fitted height is taken before recording it, so panelOriginalHeight_ holds the content
    // height, not the nib's.
    setHeight(*o.view, fittingHeight(o));
    panelOriginalHeight_ = o.view->frame().height;
    propertiesManager_ = std::make_shared<TPPropertiesViewsManager>();
    o.view->setAppearance(appkit::NSAppearance::appearanceNamed(appkit::NSAppearanceNameAqua));
    setTnBorderWidth(*o.view, 0);
    updateForSelection();
    // A failed load leaves the shared logo null, so the next panel's awakeFromNib tries again.
    if (!sharedLogo()) sharedLogo() = TPHostAccess::imageWithName("qln_logo_small");
    if (o.logoImageView) o.logoImageView->setImage(sharedLogo());
    setupConstraintsView();
    auto current = currentHostDocument();
    std::vector<std::shared_ptr<sketch::MSLayer>> selection;
    if (current) selection = current->selectedLayers();
    // Single-layer tools get a layer only when exactly one is selected; with zero or several they
    // keep what they had.
    if (selection.size() == 1) {
      if (o.breakpointsHeader) o.breakpointsHeader->setSelectedLayer(selection[0]);
      if (o.setHomeRow) o.setHomeRow->setSelectedLayer(selection[0]);
      if (o.addSimilarScreenButton) o.addSimilarScreenButton->setSelectedLayer(selection[0]);
    }
    // Multi-selection tools always get the list, which is empty when no document is current.
    if (o.linksPanel) o.linksPanel->setSelectedLayers(selection);
    if (o.moreButton) o.moreButton->setSelectedLayers(selection);
    if (o.smartLayersHeader) o.smartLayersHeader->updateForButtonsWithSelection(!selection.empty());
    if (o.flowHeader) o.flowHeader->updateForPanels();
    observeNotifications();
    // A missing defaults key reads as false, so the indicator shows until something stores that
    // key as true.
    if (o.updateIndicator && !ns::UserDefaults::standard().boolForKey(kDidShowUpdateIndicatorKey))
      o.updateIndicator->setHidden(false);
    refreshUser();
    if (o.stackView) o.stackView->setDetachesHiddenViews(true);
    // Runs last so the remembered hidden rows and the final height win over the steps above.
    hidePanelsByUserSelection();
  });
}

void TPPanelController::observe(const char* name,
                                std::function<void(TPPanelController&, const ns::Notification&)> handler) {
  // The block holds the panel weakly, so notifications never keep it alive, and it skips retired
  // panels; tokens collect in observers_ for stopObserving.
  std::weak_ptr<TPPanelController> weak = self();
  observers_.push_back(ns::NotificationCenter::defaultCenter().addObserver(
      name, nullptr, [weak, handler = std::move(handler)](const ns::Notification& n) {
        auto panel = weak.lock();
        if (panel && !panel->retired_) handler(*panel, n);
      }));
}

void TPPanelController::observeNotifications() {
  auto on = [&](const char* name, std::function<void(TPPanelController&, const ns::Notification&)> handler) {
    observe(name, std::move(handler));
  };
  on(appkit::NSApplicationDidBecomeActiveNotification,
     [](TPPanelController& p, const ns::Notification&) { p.applicationDidBecomeActive(); });
  on(kTPUIThemeUpdatedNotification, [](TPPanelController& p, const ns::Notification&) { p.reloadPanelForThemeUpdate(); });
  on("kTPPluginUpdaterUpdateAvailable", [](TPPanelController& p, const ns::Notification&) { p.updateAvailable(); });
  on("kTPPluginUpdaterPerformedUpdate", [](TPPanelController& p, const ns::Notification&) { p.performedUpdate(); });
  on("kTDUserLoggedInNotification", [](TPPanelController& p, const ns::Notification&) { p.userDidLogin(); });
  on(kTDUserUpdatedInNotification, [](TPPanelController& p, const ns::Notification&) { p.userDidLogin(); });
  on("ShowMyExports", [](TPPanelController& p, const ns::Notification&) { p.manageHostedWebsites(nullptr); });
  on("ShowMyAccount", [](TPPanelController& p, const ns::Notification&) { p.myAccountPressed(nullptr); });
  // A member-function pointer fits the handler type, taking the panel as first argument.
  on("kNotificationKeyboardShortCutPressed", &TPPanelController::notificationKeyboardShortCutPressed);
}

void TPPanelController::stopObserving() {
  for (auto token : observers_) ns::NotificationCenter::defaultCenter().removeObserver(token);
  observers_.clear();
  // A zero id means no key-value observation is held; clearing both lists makes a second call,
  // such as the destructor after a retire, remove nothing more.
  if (inspectorObservation_) appkit::removeObserverForKeyPath(inspectorObservation_);
  inspectorObservation_ = 0;
}

// ---- remembered layout, sections, minimising ----

void TPPanelController::hidePanelsByUserSelection() {
  tpProtect("-[TPPanelController hidePanelsByUserSelection]", [&] {
    auto& defaults = ns::UserDefaults::standard();
    auto& o = outlets_;
    // Read before updating the button so the button reflects the remembered choice.
    showOutsideInspector_ = defaults.boolForKey(kShowOutsideInspectorKey);
    updateShowInInspectorButton();
    // Only hides: false keys leave rows as the nib set them, and nothing here shows a row again.
    if (defaults.boolForKey(kHideAutoLayoutKey)) {
      for (const auto& row : {o.titleAutolayout, o.buttonsAutoLayout, o.advancedAutoLayout})
        if (row) row->setHidden(true);
      if (o.constraintsView) o.constraintsView->setHidden(true);
    }
    if (defaults.boolForKey(kHideStarlaneKey)) {
      for (const auto& row : {o.buttonsStarlane, o.titleStarlane})
        if (row) row->setHidden(true);
    }
    setHeight(*o.view, fittingHeight(o));
  });
}

void TPPanelController::resizeToFitAnimated() {
  std::weak_ptr<TPPanelController> weak = self();
  auto view = outlets_.view;
  // The target height is computed before animating; the properties table is refreshed only when
  // the animation ends, and skipped if the panel was released or retired meanwhile.
  gfx::Rect frame = view->frame();
  frame.height = fittingHeight(outlets_);
  appkit::NSAnimationContext::runAnimationGroup(
      [&](appkit::NSAnimationContext& context) {
        context.setDuration(kPanelSectionAnimation);
        appkit::animator(view).setFrame(frame);
      },
      [weak] {
        auto panel = weak.lock();
        if (panel && !panel->retired_) panel->updatePropertiesTableFrame();
      });
}

void TPPanelController::togglePlugin(long section) {
  tpProtect("-[TPPanelController togglePlugin:]", [&] {
    if (retired_) return;
    auto& o = outlets_;
    auto& defaults = ns::UserDefaults::standard();
    // Section 0 toggles the rows named AutoLayout, 1 the Starlane rows; any other value, or a
    // missing buttons row, changes nothing but still runs the animated resize.
    if (section == 0 && o.buttonsAutoLayout) {
      // The new state is the opposite of the buttons row's visibility, and the other rows follow
      // it, so rows that drifted out of step come back in line.
      const bool hidden = !o.buttonsAutoLayout->isHidden();
      for (const auto& row : {o.titleAutolayout, o.buttonsAutoLayout, o.advancedAutoLayout})
        if (row) row->setHidden(hidden);
      // The editor hides with the section but is never shown by it: with hidden false, an editor
      // hidden before stays hidden.
      if (o.constraintsView) o.constraintsView->setHidden(hidden || o.constraintsView->isHidden());
      // Saved so hidePanelsByUserSelection hides the section again for later panels.
      defaults.setObject(kHideAutoLayoutKey, hidden);
      defaults.synchronize();
    } else if (section == 1 && o.buttonsStarlane) {
      const bool hidden = !o.buttonsStarlane->isHidden();
      o.buttonsStarlane->setHidden(hidden);
      if (o.titleStarlane) o.titleStarlane->setHidden(hidden);
      defaults.setObject(kHideStarlaneKey, hidden);
      defaults.synchronize();
    }
    resizeToFitAnimated();
  });
}

void TPPanelController::toggleAutoLayoutPanel(const rt::ObjectPtr&) {
  tpProtect("-[TPPanelController toggleAutoLayoutPanel:]", [&] {
    // A retired panel or one without the editor does nothing, not even logging the event.
    if (retired_ || !outlets_.constraintsView) return;
    TPLogging::shared()->logMixpanelEvent("Layout.Pins.Toggle-panel");
    outlets_.constraintsView->setHidden(!outlets_.constraintsView->isHidden());
    resizeToFitAnimated();
  });
}

void TPPanelController::minimize(bool flag) {
  tpProtect("-[TPPanelController minimize:]", [&] {
    // Minimising hides the subpanel and preview footer and refits height; the flag is kept so show
    // and the toggle can reapply it.
    if (outlets_.subpanel) outlets_.subpanel->setHidden(flag);
    if (outlets_.panelPreviewFooter) outlets_.panelPreviewFooter->setHidden(flag);
    adjustFrameToContent();
    isMinimized_ = flag;
  });
}

void TPPanelController::adjustFrameToContent() {
  tpProtect("-[TPPanelController adjustFrameToContent]", [&] {
    setHeight(*outlets_.view, fittingHeight(outlets_));
    updatePropertiesTableFrame();
  });
}

void TPPanelController::show() {
  tpProtect("-[TPPanelController show]", [&] {
    if (retired_) return;
    // Same order as the toggle: viewWillAppear, reveal, frame, properties frame, then the
    // remembered minimised state.
    viewWillAppear();
    outlets_.view->setHidden(false);
    updateFrame();
    updatePropertiesTableFrame();
    minimize(isMinimized_);
  });
}

void TPPanelController::propertiesViewDidResize(TPPropertiesViewBase&) {
  tpProtect("-[TPPanelController propertiesViewDidResize:]", [&] {
    // Any property view's resize refits the whole panel at once, without animation.
    setHeight(*outlets_.view, fittingHeight(outlets_));
    updatePropertiesTableFrame();
  });
}

void TPPanelController::propertiesViewShouldHide(TPPropertiesViewBase& view) {
  tpProtect("-[TPPanelController propertiesViewShouldHide:]", [&] {
    // Only a visible constraints editor is hidden this way; a request from any other view or from
    // an already hidden editor is ignored.
    if (outlets_.constraintsView && &view == outlets_.constraintsView.get() && !view.isHidden())
      toggleAutoLayoutPanel(view.shared_from_this());
  });
}

// ---- theme rebuild ----

void TPPanelController::reloadPanelForThemeUpdate() {
  tpProtect("-[TPPanelController reloadPanelForThemeUpdate]", [&] {
    if (retired_) return;
    // A strong reference so this panel outlives the removals below, even if the window held the
    // last one.
    auto keep = self();
    auto window = viewWindow();
    auto document = relatedDocument();
    // Visibility is read before removal so the fresh panel is shown only if this one was.
    const bool wasHidden = outlets_.view->isHidden();
    outlets_.view->removeFromSuperview();
    if (auto sketch = TPHostAccess::existingShared()) sketch->removeListener(keep);
    // Retired before anything can reach the old panel again: its observers,
    // its pending blocks and whoever still holds it find it silent.
    retired_ = true;
    stopObserving();
    // The editors watch the host's own fields; held or not, they must not
    // answer an edit the fresh panel's editors answer too.
    const std::shared_ptr<TDConstraintsPropertiesCell> editors[] = {outlets_.constraintsView, outlets_.pinPanel};
    for (const auto& editor : editors)
      if (editor) editor->stopWatching();
    if (docObserver_) docObserver_->setDocument(nullptr);
    // Clearing the key is what makes panelForWindow build a new panel; it is cleared only while it
    // still points at this panel.
    if (window && panelOfWindow(window) == keep) window->setAssociatedObject(&kPanelKey, std::any());
    auto fresh = panelForWindow(window);
    // A null window gives no fresh panel, and the reload ends with this panel retired.
    if (!fresh) return;
    // The fresh panel captured the document current at its creation; this restores the old panel's
    // document, which differs when another document was current.
    fresh->relatedDocument_ = document;
    fresh->docObserver_->setDocument(document);
    if (!wasHidden) fresh->show();
  });
}

}  // namespace zelto
