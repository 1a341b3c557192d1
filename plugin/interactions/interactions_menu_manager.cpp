#include "plugin/interactions/interactions_menu_manager.h"

#include <array>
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
#include "plugin/preview/script_animation_vc.h"
#include "plugin/preview/state_view.h"
#include "plugin/ui/menu_utils.h"

namespace zelto {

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

constexpr std::uint64_t kCommand = appkit::NSEventModifierFlagCommand;
constexpr std::uint64_t kShiftCommand = appkit::NSEventModifierFlagShift | appkit::NSEventModifierFlagCommand;
constexpr const char* kDeleteStateRequested = "DeleteStateRequested";

// The selectors the items send, and what each runs.
struct ActionRow {
  std::string_view selector;
  void (Manager::*method)();
};
constexpr std::array kActions{
    ActionRow{"undo", &Manager::undo},
    ActionRow{"redo", &Manager::redo},
    ActionRow{"zoomIn", &Manager::zoomIn},
    ActionRow{"zoomOut", &Manager::zoomOut},
    ActionRow{"zoomToActual", &Manager::zoomToActual},
    ActionRow{"zoomToFit", &Manager::zoomToFit},
    ActionRow{"showHideSelectedLayer", &Manager::showHideSelectedLayer},
    ActionRow{"rotateSelectedLayers", &Manager::rotateSelectedLayers},
    ActionRow{"scaleSelectedLayer", &Manager::scaleSelectedLayer},
    ActionRow{"animationPlay", &Manager::animationPlay},
    ActionRow{"animationPlayAll", &Manager::animationPlayAll},
    ActionRow{"animationKeyframeDuplicateFirst", &Manager::animationKeyframeDuplicateFirst},
    ActionRow{"animationKeyframeDuplicateLast", &Manager::animationKeyframeDuplicateLast},
    ActionRow{"animationKeyframeDelete", &Manager::animationKeyframeDelete},
    ActionRow{"animationChangeDuration", &Manager::animationChangeDuration},
    ActionRow{"animationChangeDelay", &Manager::animationChangeDelay},
    ActionRow{"timelineExportGif", &Manager::timelineExportGif},
    ActionRow{"timelineExportVideo", &Manager::timelineExportVideo},
    ActionRow{"timelineShareLink", &Manager::timelineShareLink},
    ActionRow{"closeTimeline", &Manager::closeTimeline},
    ActionRow{"learnOpenVideo", &Manager::learnOpenVideo},
    ActionRow{"learnOpenTutorial", &Manager::learnOpenTutorial},
    ActionRow{"learnOpenDocs", &Manager::learnOpenDocs},
    ActionRow{"login", &Manager::login},
};

Manager::Items& storedOriginalItems() {
  static Manager::Items items;
  return items;
}
void resetOriginalItems() { storedOriginalItems().clear(); }
[[maybe_unused]] const bool kReset = registerTestReset(&resetOriginalItems);

// An item without a key equivalent.
std::shared_ptr<NSMenuItem> plainItem(const std::string& title, const std::string& action) {
  auto item = NSMenuItem::make(title, {}, "");
  item->setActionSelector(action);
  return item;
}

// A top-level item of the editor's bar: no action, a submenu of its title.
std::shared_ptr<NSMenuItem> topLevelItem(const std::string& title,
                                         std::initializer_list<std::shared_ptr<NSMenuItem>> items) {
  auto submenu = NSMenu::make(title);
  for (const auto& item : items) submenu->addItem(item);
  auto top = NSMenuItem::make(title, {}, "");
  top->setSubmenu(submenu);
  return top;
}

void setTargetRecursively(NSMenu& menu, const rt::ObjectPtr& target) {
  for (const auto& item : menu.items()) {
    if (item->isSeparatorItem()) continue;
    item->setTarget(target);
    if (item->submenu()) setTargetRecursively(*item->submenu(), target);
  }
}

std::string configuredOrSite(const config::Setting& setting, std::string_view sitePath) {
  std::string value = config::value(setting);
  return value.empty() ? config::makerSiteAddress(sitePath) : value;
}

std::shared_ptr<TPInteractionsActions> hubOf(const std::shared_ptr<TDWindowContext>& context) {
  return context ? TPInteractionsActions::of(*context) : nullptr;
}

}  // namespace

const Manager::Items& TPInteractionsMenuManager::originalItems() { return storedOriginalItems(); }

bool TPInteractionsMenuManager::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  for (const auto& row : kActions)
    if (row.selector == action) {
      (this->*row.method)();
      return true;
    }
  return NSResponder::performAction(action, sender);
}

void TPInteractionsMenuManager::setup() {
  tpProtect("-[TPInteractionsMenuManager setup]", [&] {
    auto mainMenu = appkit::NSApplication::shared().mainMenu();
    if (!mainMenu) return;
    if (storedOriginalItems().empty()) storedOriginalItems() = mainMenu->items();
    auto sketchItem = mainMenu->itemWithTitle("Sketch");
    auto fileItem = mainMenu->itemWithTitle("File");
    auto windowItem = mainMenu->itemWithTitle("Window");
    auto helpItem = mainMenu->itemWithTitle("Help");
    mainMenu->removeAllItems();

    auto edit = topLevelItem("Edit", {itemWithTitle("Undo", "undo", "z", kCommand),
                                      itemWithTitle("Redo", "redo", "z", kShiftCommand)});
    auto zoomTo = topLevelItem("Zoom To", {itemWithTitle("Actual Size", "zoomToActual", "0", kCommand),
                                           itemWithTitle("Fit Canvas", "zoomToFit", "1", kCommand)});
    auto view = topLevelItem("View", {itemWithTitle("Zoom In", "zoomIn", "+", kCommand),
                                      itemWithTitle("Zoom Out", "zoomOut", "-", kCommand), zoomTo});
    auto layer = topLevelItem("Layer", {itemWithTitle("Show/Hide", "showHideSelectedLayer", "h", kShiftCommand),
                                        itemWithTitle("Rotate", "rotateSelectedLayers", "r", kShiftCommand),
                                        itemWithTitle("Scale", "scaleSelectedLayer", "k", kCommand)});
    auto transition = topLevelItem(
        "Transition", {plainItem("Play", "animationPlay"), plainItem("Play All", "animationPlayAll"),
                       NSMenuItem::separatorItem(),
                       plainItem("Duplicate First Keyframe", "animationKeyframeDuplicateFirst"),
                       plainItem("Duplicate Last Keyframe", "animationKeyframeDuplicateLast"),
                       plainItem("Delete Keyframe", "animationKeyframeDelete"), NSMenuItem::separatorItem(),
                       plainItem("Change Duration", "animationChangeDuration"),
                       plainItem("Change Delay", "animationChangeDelay")});
    auto plugin = topLevelItem("Plugin", {plainItem("Export GIF", "timelineExportGif"),
                                          plainItem("Export Video", "timelineExportVideo"),
                                          plainItem("Share Link", "timelineShareLink"), NSMenuItem::separatorItem(),
                                          plainItem("Close Zelto Editor", "closeTimeline")});
    auto learn = topLevelItem("Learn", {plainItem("Beginner Video", "learnOpenVideo"),
                                        plainItem("Beginner Tutorial", "learnOpenTutorial"),
                                        NSMenuItem::separatorItem(), plainItem("Documentation", "learnOpenDocs")});
    auto back = topLevelItem("Back to Sketch", {plainItem("Close Zelto Editor", "closeTimeline")});

    std::vector<std::shared_ptr<NSMenuItem>> bar{sketchItem, fileItem, edit,       view, layer,
                                                 transition, plugin,   learn,      back};
    if (!TPAPIClient::sharedClient()->isLoggedInNotAnonymous())
      bar.push_back(topLevelItem("Login", {plainItem("Login to Zelto", "login")}));
    bar.push_back(windowItem);
    bar.push_back(helpItem);

    auto self = shared_from_this();
    for (const auto& item : bar) {
      if (!item) continue;  // the host has no such menu
      mainMenu->addItem(item);
    }
    for (const auto& item : {edit, view, layer, transition, plugin, learn, back})
      setTargetRecursively(*item->submenu(), self);
    if (auto login = mainMenu->itemWithTitle("Login"); login && login->submenu())
      setTargetRecursively(*login->submenu(), self);
    isSetUp_ = true;
  });
}

void TPInteractionsMenuManager::tearDown() {
  tpProtect("-[TPInteractionsMenuManager tearDown]", [&] {
    auto mainMenu = appkit::NSApplication::shared().mainMenu();
    isSetUp_ = false;
    // Before any setup there is nothing to give back; emptying the bar
    // then would lose the host's menus.
    if (!mainMenu || storedOriginalItems().empty()) return;
    mainMenu->removeAllItems();
    for (const auto& item : Items(storedOriginalItems())) mainMenu->addItem(item);
  });
}

// ---- Edit ----

void TPInteractionsMenuManager::undo() {
  tpProtect("-[TPInteractionsMenuManager undo]", [&] {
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
    if (auto hub = hubOf(context())) hub->zoomIn();
  });
}

void TPInteractionsMenuManager::zoomOut() {
  tpProtect("-[TPInteractionsMenuManager zoomOut]", [&] {
    if (auto hub = hubOf(context())) hub->zoomOut();
  });
}

void TPInteractionsMenuManager::zoomToActual() {
  tpProtect("-[TPInteractionsMenuManager zoomToActual]", [&] {
    if (auto hub = hubOf(context())) hub->zoomOriginalSize(true);
  });
}

void TPInteractionsMenuManager::zoomToFit() {
  tpProtect("-[TPInteractionsMenuManager zoomToFit]", [&] {
    if (auto hub = hubOf(context())) hub->zoomFitToScreenOr1(true);
  });
}

// ---- Layer ----

void TPInteractionsMenuManager::showHideSelectedLayer() {
  tpProtect("-[TPInteractionsMenuManager showHideSelectedLayer]", [&] {
    auto c = context();
    if (!c || !c->selectedViews()) return;
    const TDUIViewOrderedSet views = *c->selectedViews();  // the posts below may change the selection
    for (const auto& view : views) {
      if (!view) continue;
      view->setAlphaValue(view->alphaValue() > 0 ? 0 : 1);
      if (view->representedModel()) view->representedModel()->alpha = static_cast<float>(view->alphaValue());
    }
    for (const auto& view : views)
      if (view && view->representedModel()) view->representedModel()->postUpdateNotification();
  });
}

void TPInteractionsMenuManager::rotateSelectedLayers() {
  tpProtect("-[TPInteractionsMenuManager rotateSelectedLayers]", [&] {
    if (auto hub = hubOf(context())) hub->rotate();
  });
}

void TPInteractionsMenuManager::scaleSelectedLayer() {
  tpProtect("-[TPInteractionsMenuManager scaleSelectedLayer]", [&] {
    if (auto hub = hubOf(context())) hub->scale();
  });
}

// ---- Transition ----

void TPInteractionsMenuManager::animationPlay() {
  tpProtect("-[TPInteractionsMenuManager animationPlay]", [&] {
    auto c = context();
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
    auto state = model->addStateWithSuggestedName(c->defaultStateName());
    model->addAnimationToState(state);
  });
}

void TPInteractionsMenuManager::animationKeyframeDuplicateLast() {
  tpProtect("-[TPInteractionsMenuManager animationKeyframeDuplicateLast]", [&] {
    auto c = context();
    auto model = c ? c->model() : nullptr;
    if (!model) return;
    if (!model->states || model->states->empty()) return animationKeyframeDuplicateFirst();
    auto copy = model->states->back()->copyAs<TDModelViewState>();
    if (!copy) return;
    copy->name = model->generateUniqueStateName(c->defaultStateName());
    model->addState(copy);
    model->addAnimationToState(copy);
  });
}

void TPInteractionsMenuManager::animationKeyframeDelete() {
  tpProtect("-[TPInteractionsMenuManager animationKeyframeDelete]", [&] {
    auto c = context();
    if (!c) return;
    const TPStateViewArray stateViews = c->selectedStateViews();  // each post may change the selection
    for (const auto& stateView : stateViews)
      if (stateView) ns::NotificationCenter::defaultCenter().post(kDeleteStateRequested, stateView);
  });
}

void TPInteractionsMenuManager::animationChangeDuration() {
  tpProtect("-[TPInteractionsMenuManager animationChangeDuration]", [&] {
    if (auto hub = hubOf(context())) hub->changeDuration();
  });
}

void TPInteractionsMenuManager::animationChangeDelay() {
  tpProtect("-[TPInteractionsMenuManager animationChangeDelay]", [&] {
    if (auto hub = hubOf(context())) hub->changeDelay();
  });
}

// ---- Plugin ----

void TPInteractionsMenuManager::timelineExportGif() {
  tpProtect("-[TPInteractionsMenuManager timelineExportGif]", [&] {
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
    if (auto hub = hubOf(context())) hub->shareGIF([] {});
  });
}

void TPInteractionsMenuManager::closeTimeline() {
  tpProtect("-[TPInteractionsMenuManager closeTimeline]", [&] {
    ns::NotificationCenter::defaultCenter().post(kTimelineCloseRequested, context());
  });
}

// ---- Learn ----

void TPInteractionsMenuManager::learnOpenVideo() {
  tpProtect("-[TPInteractionsMenuManager learnOpenVideo]", [&] {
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
    if (auto controller = interactionsController.lock()) controller->showLogin();
  });
}

}  // namespace zelto
