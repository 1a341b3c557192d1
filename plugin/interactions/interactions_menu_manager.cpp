/*
 * The editor's menu bar is described once, in constexpr tables of rows, and both building the
 * menus and answering their actions read those same tables, so a row's selector and its method
 * stay paired in one place. `setup` saves the host's top-level items the first time, empties the
 * main menu and refills it with four host menus around the menus built from the tables.
 * `performAction` turns a selector back into a method by searching the tables. `tearDown` restores
 * the saved items. Each action runs inside `tpProtect` and works through the weakly held context
 * or other weak links, and it does nothing when what it needs is gone.
 */
#include "plugin/interactions/interactions_menu_manager.h"

#include <span>
#include <cstdint>
#include <string_view>

#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/menu.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/workspace.h"
#include "platform/sketch/undo_manager.h"
#include "plugin/cloud/api_client.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/interactions/interactions_actions.h"
#include "plugin/interactions/interactions_controller.h"
#include "plugin/interactions/interactions_toolbar.h"
#include "plugin/model/view_state.h"
#include "plugin/timeline/script_animation_vc.h"
#include "plugin/preview/state_view.h"
#include "plugin/ui/menu_utils.h"

namespace zelto {

// The selector names listed here match the table rows' selectors one for one, plus setContext:,
// setup and tearDown.
RT_DEFINE_CLASS(TPInteractionsMenuManager, appkit::NSResponder, "setContext:", "setup", "tearDown", "undo", "redo",
                "zoomIn", "zoomOut", "zoomToActual", "zoomToFit", "showHideSelectedLayer", "rotateSelectedLayers",
                "scaleSelectedLayer", "animationPlay", "animationPlayAll", "animationKeyframeDuplicateFirst",
                "animationKeyframeDuplicateLast", "animationKeyframeDelete", "animationChangeDuration",
                "animationChangeDelay", "timelineExportGif", "timelineExportVideo", "timelineShareLink",
                "closeTimeline", "learnOpenVideo", "learnOpenTutorial", "learnOpenDocs", "login")

namespace {

using Manager = TPInteractionsMenuManager;
using appkit::NSMenu;
using appkit::NSMenuItem;

// Modifier masks for the rows' key equivalents; Undo and Redo share "z" and differ only by Shift.
constexpr std::uint64_t kCommand = appkit::NSEventModifierFlagCommand;
constexpr std::uint64_t kShiftCommand = appkit::NSEventModifierFlagShift | appkit::NSEventModifierFlagCommand;
// Name of the notification posted once per selected state view by Delete Keyframe; whoever
// observes it does the deleting.
constexpr const char* kDeleteStateRequested = "DeleteStateRequested";

// The editor's menus, one row per item: title, the selector it sends and
// the method that answers it, key and modifiers. A row without a title is
// a separator; a row with `submenu` opens those rows and sends nothing.
struct ItemRow {
  // A null title marks a separator; `menuOf` checks it before anything else in the row.
  const char* title = nullptr;
  // Matched against the action name in `methodFor` and set as the item's action in `menuOf`.
  std::string_view selector;
  void (Manager::*method)() = nullptr;
  // An empty key means no key equivalent; `menuOf` tests the first character to choose how the
  // item is built.
  const char* key = "";
  std::uint64_t mask = 0;
  // Non-empty only for rows made by `nested`, whose rows become a submenu.
  std::span<const ItemRow> submenu;
};
struct MenuRow {
  const char* title;
  std::span<const ItemRow> items;
};

// A plain item: it always has an empty submenu, so `menuOf` builds it as an action item.
constexpr ItemRow row(const char* title, std::string_view selector, void (Manager::*method)(),
                      const char* key = "", std::uint64_t mask = 0) {
  return {title, selector, method, key, mask, {}};
}
// A submenu row has no selector and no method, so `methodFor` never matches it directly but
// searches the rows beneath it.
constexpr ItemRow nested(const char* title, std::span<const ItemRow> rows) { return {title, {}, nullptr, "", 0, rows}; }
// A null title and no method, so `methodFor` skips it and `menuOf` turns it into a separator item.
constexpr ItemRow kSeparator{nullptr, {}, nullptr, "", 0, {}};
constexpr ItemRow kEditItems[]{row("Undo", "undo", &Manager::undo, "z", kCommand),
                               row("Redo", "redo", &Manager::redo, "z", kShiftCommand)};
constexpr ItemRow kZoomToItems[]{row("Actual Size", "zoomToActual", &Manager::zoomToActual, "0", kCommand),
                                 row("Fit Canvas", "zoomToFit", &Manager::zoomToFit, "1", kCommand)};
// The actions under Zoom To are found by `methodFor` through the nested rows, not at this level.
constexpr ItemRow kViewItems[]{row("Zoom In", "zoomIn", &Manager::zoomIn, "+", kCommand),
                               row("Zoom Out", "zoomOut", &Manager::zoomOut, "-", kCommand),
                               nested("Zoom To", kZoomToItems)};
constexpr ItemRow kLayerItems[]{
    row("Show/Hide", "showHideSelectedLayer", &Manager::showHideSelectedLayer, "h", kShiftCommand),
    row("Rotate", "rotateSelectedLayers", &Manager::rotateSelectedLayers, "r", kShiftCommand),
    row("Scale", "scaleSelectedLayer", &Manager::scaleSelectedLayer, "k", kCommand)};
// The Transition rows have no key equivalents, so their items are built with an empty key.
constexpr ItemRow kTransitionItems[]{
    row("Play", "animationPlay", &Manager::animationPlay),
    row("Play All", "animationPlayAll", &Manager::animationPlayAll),
    kSeparator,
    row("Duplicate First Keyframe", "animationKeyframeDuplicateFirst", &Manager::animationKeyframeDuplicateFirst),
    row("Duplicate Last Keyframe", "animationKeyframeDuplicateLast", &Manager::animationKeyframeDuplicateLast),
    row("Delete Keyframe", "animationKeyframeDelete", &Manager::animationKeyframeDelete),
    kSeparator,
    row("Change Duration", "animationChangeDuration", &Manager::animationChangeDuration),
    row("Change Delay", "animationChangeDelay", &Manager::animationChangeDelay)};
// The Plugin menu and Back to Sketch both send closeTimeline; `methodFor` returns the first match,
// and both rows name the same method.
constexpr ItemRow kPluginItems[]{row("Export GIF", "timelineExportGif", &Manager::timelineExportGif),
                                 row("Export Video", "timelineExportVideo", &Manager::timelineExportVideo),
                                 row("Share Link", "timelineShareLink", &Manager::timelineShareLink),
                                 kSeparator,
                                 row("Close Zelto Editor", "closeTimeline", &Manager::closeTimeline)};
constexpr ItemRow kLearnItems[]{row("Beginner Video", "learnOpenVideo", &Manager::learnOpenVideo),
                                row("Beginner Tutorial", "learnOpenTutorial", &Manager::learnOpenTutorial),
                                kSeparator,
                                row("Documentation", "learnOpenDocs", &Manager::learnOpenDocs)};
constexpr ItemRow kBackItems[]{row("Close Zelto Editor", "closeTimeline", &Manager::closeTimeline)};
constexpr ItemRow kLoginItems[]{row("Login to Zelto", "login", &Manager::login)};

// In bar order; Login goes up only for a user without a named account.
constexpr MenuRow kEditorMenus[]{{"Edit", kEditItems},           {"View", kViewItems},
                                 {"Layer", kLayerItems},         {"Transition", kTransitionItems},
                                 {"Plugin", kPluginItems},       {"Learn", kLearnItems},
                                 {"Back to Sketch", kBackItems}};
// Kept outside `kEditorMenus` so `setup` can leave it out of the bar while `performAction` still
// searches it.
constexpr MenuRow kLoginMenu{"Login", kLoginItems};

// The method answering `selector` in these rows or their submenus.
void (Manager::*methodFor(std::span<const ItemRow> rows, std::string_view selector))() {
  // Depth-first: a submenu row's children are searched before the rows after it, and the first
  // match wins. For "zoomToFit" in `kViewItems`, Zoom In and Zoom Out fail, Zoom To descends into
  // `kZoomToItems`, and Fit Canvas matches.
  for (const auto& entry : rows) {
    if (!entry.submenu.empty())
      if (auto method = methodFor(entry.submenu, selector)) return method;
    // Requiring a method skips separators and submenu rows, whose empty selectors would otherwise
    // match an empty action.
    if (entry.method && entry.selector == selector) return entry.method;
  }
  // A null result lets `performAction` try the next table and then the superclass.
  return nullptr;
}

// A filled submenu whose items all target the manager.
std::shared_ptr<NSMenu> menuOf(const char* title, std::span<const ItemRow> rows, const rt::ObjectPtr& target) {
  auto menu = NSMenu::make(title);
  for (const auto& entry : rows) {
    // Separator rows add a separator item and nothing else; no target is set on them.
    if (!entry.title) {
      menu->addItem(NSMenuItem::separatorItem());
      continue;
    }
    std::shared_ptr<NSMenuItem> item;
    // A submenu row becomes an item without an action, whose submenu is built recursively with the
    // same target.
    if (!entry.submenu.empty()) {
      item = NSMenuItem::make(entry.title, {}, "");
      item->setSubmenu(menuOf(entry.title, entry.submenu, target));
    } else if (*entry.key) {
      item = itemWithTitle(entry.title, std::string(entry.selector), entry.key, entry.mask);
    } else {
      item = NSMenuItem::make(entry.title, {}, "");
      item->setActionSelector(std::string(entry.selector));
    }
    // Every built item, parent items of submenus included, targets the manager, so actions reach
    // its `performAction`.
    item->setTarget(target);
    menu->addItem(item);
  }
  return menu;
}

// A top-level item of the editor's bar: no action, a submenu of its title.
std::shared_ptr<NSMenuItem> topLevelItem(const MenuRow& menu, const rt::ObjectPtr& target) {
  // Titles the top-level item and its submenu alike; the top item itself sends nothing.
  auto top = NSMenuItem::make(menu.title, {}, "");
  top->setSubmenu(menuOf(menu.title, menu.items, target));
  return top;
}

// A function-local static that holds the host's top-level items for the life of the process,
// shared by all managers.
Manager::Items& storedOriginalItems() {
  static Manager::Items items;
  return items;
}
// Emptying it lets the next `setup` capture the host's bar again.
void resetOriginalItems() { storedOriginalItems().clear(); }
// Registered with the test-reset hook so each test starts with nothing saved.
[[maybe_unused]] const bool kResetOriginalItems = registerTestReset(&resetOriginalItems);

std::string configuredOrSite(const config::Setting& setting, std::string_view sitePath) {
  // An empty setting falls back to the page at `sitePath` on the maker's site. For example, the
  // docs setting defaults to "", so Documentation opens the site address built from
  // "/docs/editor/".
  std::string value = config::value(setting);
  return value.empty() ? config::makerSiteAddress(sitePath) : value;
}

}  // namespace

const Manager::Items& TPInteractionsMenuManager::originalItems() { return storedOriginalItems(); }

// Both editor tables are searched before the Login table, and the Login table is searched even
// when Login is not on the bar. Unknown actions go to the responder chain's default.
bool TPInteractionsMenuManager::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  for (const auto& menu : kEditorMenus)
    if (auto method = methodFor(menu.items, action)) {
      (this->*method)();
      return true;
    }
  if (auto method = methodFor(kLoginMenu.items, action)) {
    (this->*method)();
    return true;
  }
  return NSResponder::performAction(action, sender);
}

void TPInteractionsMenuManager::setup() {
  tpProtect("-[TPInteractionsMenuManager setup]", [&] {
    auto mainMenu = appkit::NSApplication::shared().mainMenu();
    // Without a main menu nothing changes, and `isSetUp_` keeps its old value.
    if (!mainMenu) return;
    // Captured only once. A later `setup` finds the editor's bar already up, and saving it then
    // would make `tearDown` restore the editor's own menus.
    if (storedOriginalItems().empty()) storedOriginalItems() = mainMenu->items();
    // The host menus are looked up by title before the bar is emptied; a title the host lacks
    // gives a null item.
    auto sketchItem = mainMenu->itemWithTitle("Sketch");
    auto fileItem = mainMenu->itemWithTitle("File");
    auto windowItem = mainMenu->itemWithTitle("Window");
    auto helpItem = mainMenu->itemWithTitle("Help");
    mainMenu->removeAllItems();

    // The manager becomes every item's target; its shared pointer is taken here so the menus can
    // hold it.
    auto self = shared_from_this();
    std::vector<std::shared_ptr<NSMenuItem>> bar{sketchItem, fileItem};
    for (const auto& menu : kEditorMenus) bar.push_back(topLevelItem(menu, self));
    // The Login menu is added only when the API client reports no account that is logged in and
    // not anonymous.
    if (!TPAPIClient::sharedClient()->isLoggedInNotAnonymous()) bar.push_back(topLevelItem(kLoginMenu, self));
    bar.push_back(windowItem);
    bar.push_back(helpItem);
    for (const auto& item : bar)
      if (item) mainMenu->addItem(item);  // a menu the host lacks is left out
    // Set only after the bar is rebuilt; an early return for a missing main menu leaves it
    // unchanged.
    isSetUp_ = true;
  });
}

void TPInteractionsMenuManager::tearDown() {
  tpProtect("-[TPInteractionsMenuManager tearDown]", [&] {
    auto mainMenu = appkit::NSApplication::shared().mainMenu();
    // Cleared before the early return, so `isSetUp` answers false after any teardown.
    isSetUp_ = false;
    // Before any setup there is nothing to give back; emptying the bar
    // then would lose the host's menus.
    if (!mainMenu || storedOriginalItems().empty()) return;
    // Emptied only when something was saved, so the host keeps its bar before the first `setup`.
    mainMenu->removeAllItems();
    // Walks a copy of the saved list. The saved list itself is kept, so each later `setup` and
    // `tearDown` pair restores the same host items.
    for (const auto& item : Items(storedOriginalItems())) mainMenu->addItem(item);
  });
}

// ---- Edit ----

void TPInteractionsMenuManager::undo() {
  tpProtect("-[TPInteractionsMenuManager undo]", [&] {
    // Both the context and its undo manager must exist; otherwise the action does nothing.
    if (auto c = context(); c && c->undoManager()) c->undoManager()->undo();
  });
}

void TPInteractionsMenuManager::redo() {
  tpProtect("-[TPInteractionsMenuManager redo]", [&] {
    if (auto c = context(); c && c->undoManager()) c->undoManager()->redo();
  });
}

// ---- View ----

void TPInteractionsMenuManager::zoomIn() {
  tpProtect("-[TPInteractionsMenuManager zoomIn]", [&] {
    // The actions object is looked up for the current context each time; when none is found the
    // zoom does nothing.
    if (auto hub = TPInteractionsActions::of(context())) hub->zoomIn();
  });
}

void TPInteractionsMenuManager::zoomOut() {
  tpProtect("-[TPInteractionsMenuManager zoomOut]", [&] {
    if (auto hub = TPInteractionsActions::of(context())) hub->zoomOut();
  });
}

void TPInteractionsMenuManager::zoomToActual() {
  tpProtect("-[TPInteractionsMenuManager zoomToActual]", [&] {
    if (auto hub = TPInteractionsActions::of(context())) hub->zoomOriginalSize(true);
  });
}

void TPInteractionsMenuManager::zoomToFit() {
  tpProtect("-[TPInteractionsMenuManager zoomToFit]", [&] {
    if (auto hub = TPInteractionsActions::of(context())) hub->zoomFitToScreenOr1(true);
  });
}

// ---- Layer ----

void TPInteractionsMenuManager::showHideSelectedLayer() {
  tpProtect("-[TPInteractionsMenuManager showHideSelectedLayer]", [&] {
    // Only a selection set that exists is walked; a missing context or selection makes this a
    // no-op.
    auto c = context();
    if (!c || !c->selectedViews()) return;
    // A copy, because the posts below may change the selection while it is walked.
    const TDUIViewOrderedSet views = *c->selectedViews();  // the posts below may change the selection
    for (const auto& view : views) {
      if (!view) continue;
      // Each view flips on its own: any alpha above 0 becomes 0, and 0 becomes 1. A view at 0.4
      // therefore hides, and on the next toggle it shows at 1, not 0.4.
      view->setAlphaValue(view->alphaValue() > 0 ? 0 : 1);
      // The model's alpha follows the view's so the change is stored, not only drawn.
      if (view->representedModel()) view->representedModel()->alpha = static_cast<float>(view->alphaValue());
    }
    // The posts come only after every view and model has changed, so observers never see a
    // half-toggled selection.
    for (const auto& view : views)
      if (view && view->representedModel()) view->representedModel()->postUpdateNotification();
  });
}

void TPInteractionsMenuManager::rotateSelectedLayers() {
  tpProtect("-[TPInteractionsMenuManager rotateSelectedLayers]", [&] {
    if (auto hub = TPInteractionsActions::of(context())) hub->rotate();
  });
}

void TPInteractionsMenuManager::scaleSelectedLayer() {
  tpProtect("-[TPInteractionsMenuManager scaleSelectedLayer]", [&] {
    if (auto hub = TPInteractionsActions::of(context())) hub->scale();
  });
}

// ---- Transition ----

void TPInteractionsMenuManager::animationPlay() {
  tpProtect("-[TPInteractionsMenuManager animationPlay]", [&] {
    auto c = context();
    // The weakly held animation panel must exist and be a `TPScriptAnimationVC`; Play and Play All
    // differ only in the last argument.
    if (auto panel = c ? std::dynamic_pointer_cast<TPScriptAnimationVC>(c->animationVC.lock()) : nullptr)
      panel->togglePlayPreviewWithFactor(1, false);
  });
}

void TPInteractionsMenuManager::animationPlayAll() {
  tpProtect("-[TPInteractionsMenuManager animationPlayAll]", [&] {
    auto c = context();
    if (auto panel = c ? std::dynamic_pointer_cast<TPScriptAnimationVC>(c->animationVC.lock()) : nullptr)
      panel->togglePlayPreviewWithFactor(1, true);
  });
}

void TPInteractionsMenuManager::animationKeyframeDuplicateFirst() {
  tpProtect("-[TPInteractionsMenuManager animationKeyframeDuplicateFirst]", [&] {
    auto c = context();
    auto model = c ? c->model() : nullptr;
    if (!model) return;
    // Adds a new state under a name suggested from the context's default state name, then gives
    // that state an animation.
    auto state = model->addStateWithSuggestedName(c->defaultStateName());
    model->addAnimationToState(state);
  });
}

void TPInteractionsMenuManager::animationKeyframeDuplicateLast() {
  tpProtect("-[TPInteractionsMenuManager animationKeyframeDuplicateLast]", [&] {
    auto c = context();
    auto model = c ? c->model() : nullptr;
    if (!model) return;
    // With no states at all there is no last state to copy, so the first-keyframe path runs
    // instead.
    if (!model->states || model->states->empty()) return animationKeyframeDuplicateFirst();
    // A copy typed as a view state; when the copy is not one, nothing is added.
    auto copy = model->states->back()->copyAs<TDModelViewState>();
    if (!copy) return;
    // The copy gets a name unique in the model, taken from the default state name, instead of the
    // copied state's name.
    copy->name = model->generateUniqueStateName(c->defaultStateName());
    model->addState(copy);
    model->addAnimationToState(copy);
  });
}

void TPInteractionsMenuManager::animationKeyframeDelete() {
  tpProtect("-[TPInteractionsMenuManager animationKeyframeDelete]", [&] {
    auto c = context();
    if (!c) return;
    // A copy of the selected state views, because each post may change the selection.
    const TPStateViewArray stateViews = c->selectedStateViews();  // each post may change the selection
    for (const auto& stateView : stateViews)
      if (stateView) ns::NotificationCenter::defaultCenter().post(kDeleteStateRequested, stateView);
  });
}

void TPInteractionsMenuManager::animationChangeDuration() {
  tpProtect("-[TPInteractionsMenuManager animationChangeDuration]", [&] {
    if (auto hub = TPInteractionsActions::of(context())) hub->changeDuration();
  });
}

void TPInteractionsMenuManager::animationChangeDelay() {
  tpProtect("-[TPInteractionsMenuManager animationChangeDelay]", [&] {
    if (auto hub = TPInteractionsActions::of(context())) hub->changeDelay();
  });
}

// ---- Plugin ----

void TPInteractionsMenuManager::timelineExportGif() {
  tpProtect("-[TPInteractionsMenuManager timelineExportGif]", [&] {
    // Acts as if the toolbar button were pressed, with a null sender; nothing happens once the
    // toolbar is gone.
    if (auto bar = toolbar.lock()) bar->exportGifPressed(nullptr);
  });
}

void TPInteractionsMenuManager::timelineExportVideo() {
  tpProtect("-[TPInteractionsMenuManager timelineExportVideo]", [&] {
    if (auto bar = toolbar.lock()) bar->exportVideoPressed(nullptr);
  });
}

void TPInteractionsMenuManager::timelineShareLink() {
  tpProtect("-[TPInteractionsMenuManager timelineShareLink]", [&] {
    // Passes an empty completion, so nothing runs after sharing.
    if (auto hub = TPInteractionsActions::of(context())) hub->shareGIF([] {});
  });
}

void TPInteractionsMenuManager::closeTimeline() {
  tpProtect("-[TPInteractionsMenuManager closeTimeline]", [&] {
    // Closing is left to whoever observes the notification; the context, null or not, travels as
    // its object.
    ns::NotificationCenter::defaultCenter().post(kTimelineCloseRequested, context());
  });
}

// ---- Learn ----

void TPInteractionsMenuManager::learnOpenVideo() {
  tpProtect("-[TPInteractionsMenuManager learnOpenVideo]", [&] {
    // Opens the configured address, or the site page when the setting is empty, in the default
    // handler.
    ns::Workspace::shared().openURL(configuredOrSite(kEditorIntroVideoURL, "/learn/editor-video/"));
  });
}

void TPInteractionsMenuManager::learnOpenTutorial() {
  tpProtect("-[TPInteractionsMenuManager learnOpenTutorial]", [&] {
    ns::Workspace::shared().openURL(configuredOrSite(kEditorTutorialURL, "/learn/editor-tutorial/"));
  });
}

void TPInteractionsMenuManager::learnOpenDocs() {
  tpProtect("-[TPInteractionsMenuManager learnOpenDocs]", [&] {
    ns::Workspace::shared().openURL(configuredOrSite(kEditorDocsURL, "/docs/editor/"));
  });
}

// ---- Login ----

void TPInteractionsMenuManager::login() {
  tpProtect("-[TPInteractionsMenuManager login]", [&] {
    // Login is shown by the interactions controller; nothing happens once that weak link has
    // expired.
    if (auto controller = interactionsController.lock()) controller->showLogin();
  });
}

}  // namespace zelto
