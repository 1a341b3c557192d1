/*
 * Runs the auto-layout panel: its three tabs, minimising, the timeline buttons, the chat button
 * and domain hosting. awakeFromNib stacks the tabs and the preview footer and hides every tab.
 * viewWillAppear, once per controller, then restores the stored tab and minimised state through
 * delayed passes on the main run loop. Actions are looked up by name in a static table before the
 * base controller gets them, and a retired panel handles none. The tab index and the minimised and
 * chat-hidden flags live in user defaults, which later launches read back.
 */
#include "plugin/panel/concrete_panel.h"

#include <utility>

#include "platform/appkit/alert.h"
#include "platform/appkit/control.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/stack_view.h"
#include "platform/foundation/process_info.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"
#include "platform/sketch/symbol.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/chat_manager.h"
#include "plugin/cloud/page_project.h"
#include "plugin/cloud/projects.h"
#include "plugin/cloud/sheet_support.h"
#include "plugin/cloud/web_app_link.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/host_access.h"
#include "plugin/host/host_views.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/host/layer_timeline.h"
#include "plugin/panel/interactions_editor_entry.h"
#include "plugin/panel/panel_action_table.h"
#include "plugin/panel/panel_sections.h"
#include "plugin/panel/starlane_more_button.h"
#include "plugin/panel/starlane_object_button.h"
#include "plugin/ui/alert.h"
#include "plugin/ui/control_utils.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPAutoLayoutPanelController, TPPanelController, "selectTabWithIndex:", "selectTab:",
                "expandButtonDidToggle:", "minimizePressed:", "minimize:", "timelineAnimationPressed:",
                "timelineComponentsPressed:", "removeTimelineAnimationForSelectedLayer:", "showTimelineForLayer:mode:",
                "showError:", "toggleChatSupportButton:", "chatUpdated:", "chatPressed:", "manageHostingPressed:",
                "manageHostingError:", "manageHostingForProject:")

namespace {

// Title shared by the preview offer and the loading alert.
constexpr const char* kConnectDomain = "Connect a Domain";
// Layout, prototype and export, in that order; every tab index is checked against this count.
constexpr long kTabCount = 3;

// The chat button's two images, loaded once for every panel.
struct ChatImages {
  std::shared_ptr<appkit::NSImage> read, unread;
  bool loaded = false;
};
ChatImages& chatImages() {
  static ChatImages images;
  if (!images.loaded) {
    images.read = TPHostAccess::imageWithName("panel_chat");
    images.unread = TPHostAccess::imageWithName("panel_chat_unread");
    images.loaded = true;
  }
  return images;
}
// Assigning a fresh value also clears loaded, so the next chatImages call loads both images again.
void resetChatImages() { chatImages() = {}; }
// Registered during static initialisation; the flag itself is never read.
[[maybe_unused]] const bool kResetChatImages = registerTestReset(&resetChatImages);

// Interactions need macOS 10.12 (Sierra) or later. A version that cannot
// be read does not block them.
bool systemSupportsInteractions() { return ns::ProcessInfo::isOperatingSystemAtLeastVersion(10, 12, 0); }

// The one selected layer when it is a group (artboards included) or a
// symbol instance.
std::shared_ptr<sketch::MSLayer> timelineCandidate(const std::vector<std::shared_ptr<sketch::MSLayer>>& selection) {
  // Zero or several selected layers give no candidate.
  if (selection.size() != 1) return nullptr;
  const auto& layer = selection.front();
  return tp_isGroup(layer) || tp_isSymbolInstance(layer) ? layer : nullptr;
}

// A stored index the tabs can show; anything else counts as absent.
std::optional<long> storedTabIndex() {
  // Only numeric values are read. A string, a missing value or an index outside 0 to 2 counts as
  // absent, so a stored 3 falls back to the caller's default.
  rt::Value stored = ns::UserDefaults::standard().objectForKey(kLastPanelIndexKey);
  if (!stored.isInt() && !stored.isDouble()) return std::nullopt;
  const long index = static_cast<long>(stored.intValue());
  if (index < 0 || index >= kTabCount) return std::nullopt;
  return index;
}

}  // namespace

// ---- set-up ----

void TPAutoLayoutPanelController::awakeFromNib() {
  // The base set-up runs before the protected block. Tabs go into the stack in layout, prototype,
  // export order, each sized to the stack's width, or to kPanelWidth when there is no stack. The
  // footer is then moved to the end so it stays below them.
  TPPanelController::awakeFromNib();
  tpProtect("-[TPAutoLayoutPanelController awakeFromNib]", [&] {
    const auto& o = outlets();
    const double width = o.stackView ? o.stackView->frame().width : kPanelWidth;
    for (const auto& tab : {tabs_.panelTabLayout, tabs_.panelTabPrototype, tabs_.panelTabExport}) {
      if (!tab) continue;
      setWidth(*tab, width);
      if (o.stackView) o.stackView->addArrangedSubview(tab);
    }
    if (o.panelPreviewFooter && o.stackView) {
      o.panelPreviewFooter->removeFromSuperview();
      o.stackView->addArrangedSubview(o.panelPreviewFooter);
    }
    // Every tab starts hidden; only selectTabWithIndex shows one, once the delayed pass in
    // viewWillAppear restores the stored index.
    for (const auto& tab : {tabs_.panelTabLayout, tabs_.panelTabPrototype, tabs_.panelTabExport})
      if (tab) tab->setHidden(true);
    if (o.subpanel) o.subpanel->setHidden(false);
    if (o.constraintsView) o.constraintsView->setHidden(true);
    // The observer is handed the base controller, hence the cast; the call right after brings the
    // button up to date before the first notification arrives.
    observe(kTPChatManagerUpdated, [](TPPanelController& panel, const ns::Notification&) {
      static_cast<TPAutoLayoutPanelController&>(panel).chatUpdated();
    });
    chatUpdated();
  });
}

// Runs only once per controller, even if the view appears again. A stored minimised state is
// applied at once and again after kRestoreTabDelay, together with the stored tab, or the prototype
// tab (index 1) when none is stored. After kRestoreMinimizedDelay the current state is applied
// once more. Each delayed block holds the controller strongly and does nothing once it is retired.
void TPAutoLayoutPanelController::viewWillAppear() {
  tpProtect("-[TPAutoLayoutPanelController viewWillAppear]", [&] {
    if (viewWillAppearDidRun_) return;
    viewWillAppearDidRun_ = true;
    const bool minimized = ns::UserDefaults::standard().boolForKey(kPanelMinimizedKey);
    auto self = std::static_pointer_cast<TPAutoLayoutPanelController>(shared_from_this());
    ns::RunLoop::main().after(kRestoreTabDelay, [self, minimized] {
      if (self->isRetired()) return;
      self->selectTabWithIndex(storedTabIndex().value_or(1));
      self->minimize(minimized);
    });
    ns::RunLoop::main().after(kRestoreMinimizedDelay, [self] {
      if (!self->isRetired()) self->minimize(self->isMinimized());
    });
    if (minimized) minimize(true);
  });
}

PanelActionRows<TPAutoLayoutPanelController> TPAutoLayoutPanelController::autoLayoutActionRows() {
  using P = TPAutoLayoutPanelController;
  // Built once; each name maps to the member that performAction runs for it.
  static const PanelActionRow<P> kRows[] = {
      {"selectTab:", &P::selectTab},
      {"minimizePressed:", &P::minimizePressed},
      {"timelineAnimationPressed:", &P::timelineAnimationPressed},
      {"timelineComponentsPressed:", &P::timelineComponentsPressed},
      {"removeTimelineAnimationForSelectedLayer:", &P::removeTimelineAnimationForSelectedLayer},
      {"toggleChatSupportButton:", &P::toggleChatSupportButton},
      {"chatPressed:", &P::chatPressed},
      {"manageHostingPressed:", &P::manageHostingPressed},
      {"addAnimation:", &P::addAnimation},
      {"showHoverEffectController:", &P::showHoverEffectController},
      {"showFixedPositionMenu:", &P::showFixedPositionMenu},
      {"fixPosition:", &P::fixPosition},
      {"unfixPosition:", &P::unfixPosition},
      {"clickedVideo:", &P::clickedVideo},
      {"clickedForms:", &P::clickedForms},
      {"clickedWidgets:", &P::clickedWidgets},
      {"widgetMarket:", &P::widgetMarket},
      {"showWidgetMenu:", &P::showWidgetMenu},
      {"refreshWidget:", &P::refreshWidget},
      {"setAsHome:", &P::setAsHome},
      {"createOverlay:", &P::createOverlay},
      {"removeOverlay:", &P::removeOverlay},
      {"editOverlay:", &P::editOverlay},
  };
  return kRows;
}

bool TPAutoLayoutPanelController::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  // A retired panel takes no action; a name missing from the table goes on to the base controller.
  if (isRetired()) return false;
  return runPanelAction(autoLayoutActionRows(), *this, action, sender) ||
         TPPanelController::performAction(action, sender);
}

bool TPAutoLayoutPanelController::answersAction(std::string_view action) const {
  // True for names in this table, the menu table or the base controller, and for none while
  // retired.
  return !isRetired() && (hasPanelAction(autoLayoutActionRows(), action) ||
                          hasPanelAction(autoLayoutMenuActionRows(), action) || TPPanelController::answersAction(action));
}

// ---- tabs and minimising ----

void TPAutoLayoutPanelController::selectTabWithIndex(long index) {
  tpProtect("-[TPAutoLayoutPanelController selectTabWithIndex:]", [&] {
    // Selecting the tab already shown does nothing, not even storing the index; this relies on
    // each tab view's tag being its index.
    if (currentTabView_ && currentTabView_->tag() == index) return;
    const std::shared_ptr<appkit::NSView> tabs[] = {tabs_.panelTabLayout, tabs_.panelTabPrototype,
                                                    tabs_.panelTabExport};
    // An unknown index would be stored and then hide every tab at each
    // launch; it changes nothing instead.
    if (index < 0 || index >= kTabCount || !tabs[index]) return;
    // The index is stored and flushed at once so the next launch restores it.
    auto& defaults = ns::UserDefaults::standard();
    defaults.setObject(kLastPanelIndexKey, rt::Value(index));
    defaults.synchronize();
    if (currentTabView_) currentTabView_->setHidden(true);
    // The previous tab is hidden before the new one is taken, so only one tab shows.
    currentTabView_ = tabs[index];
    const std::shared_ptr<appkit::NSButton> buttons[] = {tabs_.tabButtonLayout, tabs_.tabButtonPrototype,
                                                         tabs_.tabButtonExport};
    // Only the chosen tab's button is on.
    for (long i = 0; i < kTabCount; ++i)
      if (buttons[i])
        buttons[i]->setState(i == index ? appkit::NSControlStateValueOn : appkit::NSControlStateValueOff);
    const double width = outlets().stackView ? outlets().stackView->frame().width : kPanelWidth;
    currentTabView_->setHidden(false);
    setWidth(*currentTabView_, width);
    // The tab's first subview gets a width constraint of the same width, so its content follows
    // the tab; adjustFrameToContent then fits the panel to it.
    if (!currentTabView_->subviews().empty())
      tnSetRelativeConstraint(*currentTabView_->subviews().front(), kTNConstraintWidth, width, 0);
    adjustFrameToContent();
  });
}

void TPAutoLayoutPanelController::selectTab(const rt::ObjectPtr& sender) {
  // A tab button's tag is its tab index; a sender that is not a view is ignored.
  auto view = std::dynamic_pointer_cast<appkit::NSView>(sender);
  if (view) selectTabWithIndex(view->tag());
}

void TPAutoLayoutPanelController::expandButtonDidToggle(TPPanelExpandButton&) { adjustFrameToContent(); }

void TPAutoLayoutPanelController::minimizePressed(const rt::ObjectPtr&) {
  tpProtect("-[TPAutoLayoutPanelController minimizePressed:]", [&] {
    TPLogging::shared()->logMixpanelEvent("Panel-Bar.Toggle-minimized.Pressed");
    // Flips the current minimised state.
    minimize(!isMinimized());
  });
}

void TPAutoLayoutPanelController::minimize(bool flag) {
  tpProtect("-[TPAutoLayoutPanelController minimize:]", [&] {
    // Minimising hides the current tab and leaves the rest to the base controller; the flag is
    // stored for viewWillAppear to restore.
    if (currentTabView_) currentTabView_->setHidden(flag);
    TPPanelController::minimize(flag);
    ns::UserDefaults::standard().setObject(kPanelMinimizedKey, flag);
  });
}

// ---- timeline entry ----

void TPAutoLayoutPanelController::timelineAnimationPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPAutoLayoutPanelController timelineAnimationPressed:]", [&] {
    // Mode 0 opens the animation timeline.
    if (auto layer = timelineCandidate(selectedLayers()))
      showTimelineForLayer(layer, 0);
    else
      showPopupWithText("Select an Artboard or a Group to create animation");
  });
}

void TPAutoLayoutPanelController::timelineComponentsPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPAutoLayoutPanelController timelineComponentsPressed:]", [&] {
    const auto& header = outlets().interactionHeader;
    // Without an interaction header the mode is 1, and the popup then names an Interaction.
    const long headerMode = header ? header->mode() : 1;
    auto layer = timelineCandidate(selectedLayers());
    if (!layer) {
      showPopupWithText(std::string("Select a Symbol / Artboard / Group to Create an ") +
                        (headerMode == 1 ? "Interaction" : "Animation"));
      return;
    }
    long mode = headerMode;
    // A layer that already has a timeline opens in its own mode: the animation type gives 0 and
    // any other type 1, overriding the header's mode.
    if (auto type = tp_timelineType(layer)) mode = *type == "animation" ? 0 : 1;
    showTimelineForLayer(layer, mode);
  });
}

void TPAutoLayoutPanelController::removeTimelineAnimationForSelectedLayer(const rt::ObjectPtr&) {
  tpProtect("-[TPAutoLayoutPanelController removeTimelineAnimationForSelectedLayer:]", [&] {
    // An instance shows its master's timeline in the header (edit and
    // trash), so the trash removes the master's: the instance holds none.
    for (auto layer : selectedLayers()) {
      // Every selected layer is handled, not only the first.
      if (auto instance = std::dynamic_pointer_cast<sketch::MSSymbolInstance>(layer))
        if (auto master = instance->symbolMaster()) layer = master;
      tp_removeTimelineData(layer);
    }
    // The timeline button is refreshed once, after all removals.
    updateTimelineButtonForSelection();
  });
}

void TPAutoLayoutPanelController::showTimelineForLayer(const std::shared_ptr<sketch::MSLayer>& layer, long mode) {
  tpProtect("-[TPAutoLayoutPanelController showTimelineForLayer:mode:]", [&] {
    // A null layer does nothing and shows no error.
    if (!layer) return;
    // The version check comes before the type check, so on an older system even a wrong selection
    // gets the version error and logs a failure event.
    if (!systemSupportsInteractions()) {
      showError("Interactions are supported from MacOS Sierra (10.12), sorry.");
      TPLogging::shared()->logMixpanelEvent("Prototype.Interaction.Failed");
      return;
    }
    TPLogging::shared()->logMixpanelEvent(mode == 1 ? "Prototype.Interaction.Pressed" : "Prototype.Animation.Pressed");
    if (!tp_isGroup(layer) && !tp_isSymbolInstance(layer)) {
      showError("First select a group or an Artboard to animate.");
      return;
    }
    // The panel is hidden before the editor opens.
    hidePanelForCurrentWindow();
    openInteractionsEditor(layer, mode);
  });
}

void TPAutoLayoutPanelController::showError(const std::string& message) {
  tpProtect("-[TPAutoLayoutPanelController showError:]", [&] {
    // A modal warning alert; the call blocks until OK is pressed.
    appkit::NSAlert alert;
    alert.setIcon("osx_icon_forApp");
    alert.setAlertStyle(appkit::NSAlertStyle::Warning);
    alert.setMessageText("Ahoy sailor");
    alert.setInformativeText(message);
    alert.addButtonWithTitle("OK");
    alert.runModal();
  });
}

// ---- chat ----

void TPAutoLayoutPanelController::chatUpdated() {
  tpProtect("-[TPAutoLayoutPanelController chatUpdated:]", [&] {
    const auto& button = tabs_.chatButton;
    // Hidden when the user chose to hide chat support or when chat is not enabled; with chat off,
    // the image is left as it is.
    if (!button) return;
    auto chat = TPChatManager::sharedInstance();
    button->setHidden(ns::UserDefaults::standard().boolForKey(kHideChatSupportKey) || !chat->chatEnabled());
    if (!chat->chatEnabled()) return;
    const auto& images = chatImages();
    const auto& wanted = chat->unreadFlag() ? images.unread : images.read;
    // The image is replaced only when the unread state changed, which also skips the re-tint.
    if (button->image() == wanted) return;
    button->setImage(wanted);
    // Setting the tint again tints the new image.
    setTnThemeImageTintName(*button, tnThemeImageTintName(*button));
  });
}

void TPAutoLayoutPanelController::chatPressed(const rt::ObjectPtr& sender) {
  tpProtect("-[TPAutoLayoutPanelController chatPressed:]", [&] {
    auto chat = TPChatManager::sharedInstance();
    // Toggles the chat; a sender that is not a view is passed on as null.
    if (chat->isChatOpen())
      chat->dismissChat();
    else
      chat->showChatForButton(std::dynamic_pointer_cast<appkit::NSView>(sender));
  });
}

void TPAutoLayoutPanelController::toggleChatSupportButton(const rt::ObjectPtr&) {
  tpProtect("-[TPAutoLayoutPanelController toggleChatSupportButton:]", [&] {
    auto& defaults = ns::UserDefaults::standard();
    // Flips the stored flag. Showing the button again still depends on chat being enabled, and the
    // menu item's title offers the opposite of the new state.
    const bool hide = !defaults.boolForKey(kHideChatSupportKey);
    defaults.setObject(kHideChatSupportKey, hide);
    const auto& button = tabs_.chatButton;
    const auto& item = tabs_.toggleChatButton;
    if (hide) {
      if (button) button->setHidden(true);
      if (item) item->setTitle("Show Chat Support");
    } else {
      if (button) button->setHidden(!TPChatManager::sharedInstance()->chatEnabled());
      if (item) item->setTitle("Hide Chat Support");
    }
  });
}

// ---- hosting ----

void TPAutoLayoutPanelController::offerPreview() {
  // The alert holds the panel weakly, so it does not keep a closed panel alive; Preview runs
  // previewInBrowser only if the panel still exists and the alert was not cancelled.
  std::weak_ptr<TPAutoLayoutPanelController> weak =
      std::static_pointer_cast<TPAutoLayoutPanelController>(shared_from_this());
  TPAlert::showAlertWithTitle(kConnectDomain,
                              "Let\u2019s start by uploading your design to the cloud and preview in browser.",
                              "Preview", "Cancel", sheetPresenter(), [weak](bool cancelled) {
                                auto panel = weak.lock();
                                if (!cancelled && panel) panel->previewInBrowser(nullptr);
                              });
}

void TPAutoLayoutPanelController::manageHostingPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPAutoLayoutPanelController manageHostingPressed:]", [&] {
    TPLogging::shared()->logMixpanelEvent("Export.Hosting.Manage.Pressed");
    auto projectId = tp_pageProjectId(TPHostAccess::currentPage());
    // A page with no project yet gets the preview offer instead of a lookup.
    if (!projectId) {
      offerPreview();
      return;
    }
    // Shared by the loading alert's cancel and the reply.
    auto abandoned = std::make_shared<bool>(false);
    auto loading = TPAlert::showAlertWithTitle(kConnectDomain, "Loading your project...", std::nullopt, "Cancel",
                                               sheetPresenter(), [abandoned](bool) { *abandoned = true; });
    std::weak_ptr<TPAutoLayoutPanelController> weak =
        std::static_pointer_cast<TPAutoLayoutPanelController>(shared_from_this());
    std::weak_ptr<TPAlert> weakLoading = loading;
    getObject(*TPAPIClient::sharedClient(), *projectId, "projects",
              [weak, weakLoading, abandoned](const rt::Value& project, const std::optional<ns::Error>& error) {
                auto panel = weak.lock();
                if (*abandoned || !panel) return;
                // The loading alert is dismissed if it still exists, and then the error or the
                // project is handled.
                if (auto alert = weakLoading.lock()) alert->dismissController(nullptr);
                if (error)
                  panel->manageHostingError(*error);
                else
                  panel->manageHostingForProject(project);
              });
  });
}

void TPAutoLayoutPanelController::manageHostingError(const ns::Error& error) {
  tpProtect("-[TPAutoLayoutPanelController manageHostingError:]", [&] {
    // Only "no such project" offers the upload; the client reports a
    // server failure (500) as a bad server response, which is a failure.
    if (error.code == 403 || error.code == 404) {
      offerPreview();
      return;
    }
    TPAlert::showAlertWithTitle("Failed Connecting to Project", "Please check your internet connection.", std::nullopt,
                                "Dismiss", sheetPresenter(), nullptr);
  });
}

void TPAutoLayoutPanelController::manageHostingForProject(const rt::Value& project) {
  tpProtect("-[TPAutoLayoutPanelController manageHostingForProject:]", [&] {
    // A non-empty domain settings address from the server is used as it is.
    const rt::Value& settings = project["domain_settings_url"];
    std::string address;
    if (settings.isString() && !settings.string().empty()) {
      address = settings.string();
    } else {
      const rt::Value& shortId = project["short_id"];
      // Otherwise the settings address is built from short_id, which is read as text when it is a
      // string, else through objectIdText, and is empty when neither gives a value.
      const std::string id = shortId.isString() ? shortId.string() : objectIdText(shortId).value_or("");
      address = webAppAddress("/#/project/settings/" + id + "/website");
    }
    // Whichever way the address was found, it is opened through openLinkWithTokenIfWebApp.
    openLinkWithTokenIfWebApp(address);
  });
}

}  // namespace zelto
