// Scenario verbs of the panel's tools. Controls are found by identifier
// (or a button's title) in the current window, the sheet on it, the
// popovers shown and the other windows, front first:
//   press {button}                 clicks a button
//   type {field, text, enter?}     types into a text field and leaves it
//                                  (with Return first when asked)
//   segment {control, segment}     clicks a segment, by index or label
//   choose {title, popup?}         chooses the item of that title (submenus
//                                  searched) from the pop-up button of that
//                                  identifier, or from the menu that is up
//   tab {title}                    clicks the panel's tab button of that title
//   presets {action, ...}          drives the screen-size presets editor:
//                                  "open", "select" {title} (a platform or a
//                                  preset), "type" {field: title | width |
//                                  height, text}, "add", "remove", "save",
//                                  "cancel", "restore", "import" {path},
//                                  "export" {path}
//   printTools                     a "tools" line: the overlay message, the
//                                  host popup, the sheet, the menu that is up
//                                  and the popovers shown (opened addresses
//                                  and alerts have trace lines of their own)
#include <functional>
#include <map>
#include <optional>

#include "apps/zelto-sim/control_driving.h"
#include "apps/zelto-sim/panel_scene.h"
#include "apps/zelto-sim/steps.h"
#include "apps/zelto-sim/window_sheet.h"
#include "platform/appkit/application.h"
#include "platform/appkit/control.h"
#include "platform/appkit/outline_view.h"
#include "platform/appkit/file_panels.h"
#include "platform/appkit/menu_popup.h"
#include "platform/appkit/popover.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/foundation/json.h"
#include "platform/foundation/run_loop.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "plugin/host/host_views.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/panel/presets_editor.h"
#include "plugin/ui/progress_hud.h"

namespace zelto::sim {
namespace {

void press(Scene& scene, const rt::Value& step) {
  const std::string name = step["button"].string();
  reachable<appkit::NSButton>(scene, name, "button")->performClick(nullptr);
  settle();
  scene.trace().emit("press", rt::Value::dictOf({{"button", name}}));
}

void type(Scene& scene, const rt::Value& step) {
  const std::string name = step["field"].string();
  typeInto(reachable<appkit::NSTextField>(scene, name, "field"), step["text"].string(),
           step.contains("enter") && step["enter"].boolValue());
  settle();
  scene.trace().emit("type", rt::Value::dictOf({{"field", name}, {"text", step["text"]}}));
}

void segment(Scene& scene, const rt::Value& step) {
  const std::string name = step["control"].string();
  auto control = reachable<appkit::NSSegmentedControl>(scene, name, "segmented control");
  const rt::Value& wanted = step["segment"];
  long index = wanted.isNumber() ? wanted.intValue() : -1;
  for (long i = 0; index < 0 && i < control->segmentCount(); ++i)
    if (wanted.isString() && control->labelForSegment(i) == wanted.string()) index = i;
  if (index < 0 || index >= control->segmentCount())
    throw rt::Exception("no segment " + ns::toJSON(wanted).value_or("?") + " in \"" + name + "\"");
  control->clickSegment(index);
  settle();
  scene.trace().emit("segment", rt::Value::dictOf({{"control", name}, {"segment", index}}));
}

void choose(Scene& scene, const rt::Value& step) {
  const std::string title = step["title"].string();
  if (step.contains("popup")) {
    auto popup = reachable<appkit::NSPopUpButton>(scene, step["popup"].string(), "pop-up button");
    auto item = appkit::enabledItemWithTitle(*popup->menu(), title);
    if (!item) throw rt::Exception("no item \"" + title + "\" in \"" + step["popup"].string() + "\"");
    const long index = popup->menu()->indexOfItem(item);
    if (index >= 0)
      popup->selectItemAtIndexAndSendAction(index);
    else
      item->performAction();  // in a submenu: only the item's own action
  } else {
    const appkit::MenuUp* up = appkit::menuUp();
    if (!up) throw rt::Exception("no menu is up to choose \"" + title + "\" from");
    const std::string menu = up->menu->title();
    if (!appkit::chooseFromMenuUp(title)) throw rt::Exception("no item \"" + title + "\" in the menu \"" + menu + "\"");
  }
  settle();
  scene.trace().emit("choose", rt::Value::dictOf({{"title", title}, {"popup", step["popup"]}}));
}

// The panel's tab buttons, in the order they sit in its views.
std::vector<std::shared_ptr<appkit::NSButton>> tabButtons(const TPPanelController& panel) {
  std::vector<std::shared_ptr<appkit::NSButton>> found;
  std::function<void(const std::shared_ptr<appkit::NSView>&)> visit = [&](const std::shared_ptr<appkit::NSView>& view) {
    auto button = std::dynamic_pointer_cast<appkit::NSButton>(view);
    if (button && button->action() == "selectTab:") found.push_back(button);
    for (const auto& child : view->subviews()) visit(child);
  };
  visit(panel.view());
  return found;
}

void tab(Scene& scene, const rt::Value& step) {
  const std::string title = step["title"].string();
  auto panel = panelOf(scene);
  std::shared_ptr<appkit::NSButton> found;
  for (const auto& button : tabButtons(*panel))
    if (!found && button->title() == title) found = button;
  if (!found) throw rt::Exception("the panel has no tab \"" + title + "\"");
  found->performClick(nullptr);
  settle();
  scene.trace().emit("tab", rt::Value::dictOf({{"title", title}}));
}

// ---- the presets editor ----

// The editor the scenario opened; a tool's own editor is found by its window.
std::shared_ptr<TPPresetsEditor>& openedEditor() {
  static std::shared_ptr<TPPresetsEditor> editor;
  return editor;
}

std::shared_ptr<appkit::NSWindow> presetsWindow() {
  for (const auto& window : appkit::NSApplication::shared().windows())
    if (window->title() == "Screen Sizes") return window;
  throw rt::Exception("the presets editor is not open");
}

template <class T>
std::shared_ptr<T> inPresets(const std::string& identifier) {
  auto view = std::dynamic_pointer_cast<T>(presetsWindow()->contentView()->viewWithIdentifier(identifier));
  if (!view) throw rt::Exception("the presets editor has no \"" + identifier + "\"");
  return view;
}

std::shared_ptr<appkit::NSButton> presetsButton(const std::string& title) {
  std::shared_ptr<appkit::NSButton> found;
  for (const auto& view : presetsWindow()->contentView()->subviews())
    if (auto button = std::dynamic_pointer_cast<appkit::NSButton>(view); button && button->title() == title) found = button;
  if (!found) throw rt::Exception("the presets editor has no button \"" + title + "\"");
  return found;
}

void presets(Scene& scene, const rt::Value& step) {
  const std::string action = step["action"].string();
  if (action == "open") {
    TPPresetsEditor::storedPresets();  // the built-in table on a first run, as the screen-size tool reads it
    openedEditor() = std::make_shared<TPPresetsEditor>();
    openedEditor()->showWindow(nullptr);
  } else if (action == "select") {
    auto outline = inPresets<appkit::NSOutlineView>("tableView");
    const std::string title = step["title"].string();
    long row = -1;
    for (long r = 0; row < 0 && r < outline->numberOfRows(); ++r) {
      const rt::Value item = outline->itemAtRow(r);
      if ((item.isString() && item.string() == title) || (item.isDictionary() && item["title"] == rt::Value(title)))
        row = r;
    }
    if (row < 0 || !outline->clickRow(row)) throw rt::Exception("the presets editor cannot select \"" + title + "\"");
  } else if (action == "type") {
    typeInto(inPresets<appkit::NSTextField>(step["field"].string() + "TextField"), step["text"].string(), false);
  } else if (action == "add" || action == "remove") {
    inPresets<appkit::NSSegmentedControl>("bottomBar")->clickSegment(action == "add" ? 0 : 1);
  } else if (action == "import" || action == "export") {
    const std::string path = action == "import" ? scene.inputPath(step) : scene.outputPath(step);
    appkit::ScriptedFilePanels::shared().pushPath(path);
    presetsButton(action == "import" ? "Import" : "Export")->performClick(nullptr);
  } else {
    static const std::map<std::string, std::string, std::less<>> kButtons = {
        {"save", "Save"}, {"cancel", "Cancel"}, {"restore", "Restore Defaults"}};
    auto it = kButtons.find(action);
    if (it == kButtons.end()) throw rt::Exception("unknown presets action \"" + action + "\"");
    presetsButton(it->second)->performClick(nullptr);
  }
  settle();
  rt::Value fields = rt::Value::dictOf({{"action", action}});
  for (const char* key : {"title", "field", "text"})
    if (step.contains(key)) fields.set(key, step[key]);
  scene.trace().emit("presets", fields);
}

// ---- what the user sees now ----

void printTools(Scene& scene, const rt::Value&) {
  auto window = scene.document()->window();
  auto panel = TPPanelController::panelOfWindow(window);
  rt::Value overlay;
  if (panel && panel->outlets().hud && panel->outlets().hud->superview()) overlay = panel->outlets().hud->labelText();
  rt::Value tab;
  if (panel)
    for (const auto& button : tabButtons(*panel))
      if (button->state() == appkit::NSControlStateValueOn) tab = button->title();
  rt::Value popup;
  if (auto shown = shownPopup()) popup = shown->text();
  rt::Value sheet;
  if (auto controller = sheetOnWindow(scene))
    sheet = rt::Value::dictOf({{"class", controller->objcClass().name()}, {"title", controller->title()}});
  rt::Value menu;
  if (const appkit::MenuUp* up = appkit::menuUp()) {
    rt::Value::Array items;
    for (const auto& item : up->menu->items()) items.push_back(item->title());
    menu = rt::Value::dictOf({{"title", up->menu->title()}, {"items", items}});
  }
  rt::Value::Array popovers;
  for (const auto& popover : appkit::NSPopover::shownPopovers())
    if (auto controller = popover->contentViewController()) popovers.push_back(controller->objcClass().name());
  scene.trace().emit("tools", rt::Value::dictOf({{"overlay", overlay},
                                                 {"popup", popup},
                                                 {"sheet", sheet},
                                                 {"menu", menu},
                                                 {"popovers", popovers},
                                                 {"tab", tab}}));
}

[[maybe_unused]] const bool kPanelToolRows = addSteps({{"press", press},
                                              {"type", type},
                                              {"segment", segment},
                                              {"choose", choose},
                                              {"tab", tab},
                                              {"presets", presets},
                                              {"printTools", printTools}});

}  // namespace
}  // namespace zelto::sim
