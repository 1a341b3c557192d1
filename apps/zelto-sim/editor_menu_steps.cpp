// Scenario verbs of the application's main menu bar:
//   editor-menu {path}             chooses the item at "Menu > Item" (a
//                                  nested menu is one more "> Title") as a
//                                  click would, and lets the main queue run;
//                                  without a path, an "editor-menu" line
//                                  with the bar: each menu's title and its
//                                  items with their titles, keys ("Cmd-Z",
//                                  "Shift-Cmd-Z"), enabled flags and
//                                  nested items
#include <string>
#include <vector>

#include "apps/zelto-sim/steps.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/menu.h"
#include "platform/foundation/run_loop.h"
#include "platform/runtime/exception.h"

namespace zelto::sim {
namespace {

// Returns "" for items without a key equivalent. Otherwise it writes modifiers in a fixed order
// (Ctrl, Opt, Shift, Cmd) followed by the key in upper case. For example, "z" with Shift and
// Command gives "Shift-Cmd-Z".
std::string keyOf(const appkit::NSMenuItem& item) {
  if (item.keyEquivalent().empty()) return "";
  const auto mask = item.keyEquivalentModifierMask();
  std::string out;
  if (mask & appkit::NSEventModifierFlagControl) out += "Ctrl-";
  if (mask & appkit::NSEventModifierFlagOption) out += "Opt-";
  if (mask & appkit::NSEventModifierFlagShift) out += "Shift-";
  if (mask & appkit::NSEventModifierFlagCommand) out += "Cmd-";
  for (char c : item.keyEquivalent()) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Recursively describes a menu. Separators become {"separator": true}, "key" appears only when
// keyOf is non-empty, and an item with a submenu nests its items under "items".
rt::Value describe(const appkit::NSMenu& menu) {
  rt::Value::Array items;
  for (const auto& item : menu.items()) {
    if (item->isSeparatorItem()) {
      items.push_back(rt::Value::dictOf({{"separator", true}}));
      continue;
    }
    rt::Value entry = rt::Value::dictOf({{"title", item->title()}, {"enabled", item->showsEnabled()}});
    if (auto key = keyOf(*item); !key.empty()) entry.set("key", key);
    if (item->submenu()) entry.set("items", describe(*item->submenu()));
    items.push_back(std::move(entry));
  }
  return rt::Value(std::move(items));
}

// Splits on '>' and trims only spaces around each part. Empty parts are kept, so "Edit > Undo"
// gives ["Edit", "Undo"], "Edit>" gives ["Edit", ""], and "" gives [""].
std::vector<std::string> splitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t at = path.find('>', start);
    std::string part = path.substr(start, at == std::string::npos ? std::string::npos : at - start);
    auto first = part.find_first_not_of(' '), last = part.find_last_not_of(' ');
    parts.push_back(first == std::string::npos ? "" : part.substr(first, last - first + 1));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// Without a string "path", emits the whole bar and returns. With one, it walks the path through
// the menus.
void editorMenu(Scene& scene, const rt::Value& step) {
  auto bar = appkit::NSApplication::shared().mainMenu();
  if (!bar) throw rt::Exception("the application has no main menu");
  if (!step["path"].isString()) {
    scene.trace().emit("editor-menu", rt::Value::dictOf({{"bar", describe(*bar)}}));
    return;
  }
  const std::string path = step["path"].string();
  std::shared_ptr<appkit::NSMenuItem> item;
  auto menu = bar;
  // Each title is looked up in the current menu, which then becomes that item's submenu. A further
  // title after an item without a submenu throws and names that item. On the first pass menu is
  // the bar and is non-null, so item is always set before it is dereferenced.
  for (const auto& title : splitPath(path)) {
    if (!menu) throw rt::Exception("\"" + path + "\": \"" + item->title() + "\" has no submenu");
    item = menu->itemWithTitle(title);
    if (!item) throw rt::Exception("\"" + path + "\": no item \"" + title + "\"");
    menu = item->submenu();
  }
  // The final item must show as enabled. An item without an action is not performed, but the queue
  // still runs and the line is still emitted.
  if (!item->showsEnabled()) throw rt::Exception("\"" + path + "\" is disabled");
  if (item->hasAction()) item->performAction();
  // Lets work the action queued on the main run loop finish before the trace line.
  ns::RunLoop::main().runUntilIdle();
  scene.trace().emit("editor-menu", rt::Value::dictOf({{"path", path}}));
}

// Registers the verb during static initialisation.
[[maybe_unused]] const bool kEditorMenuRows = addSteps({{"editor-menu", editorMenu}});

}  // namespace
}  // namespace zelto::sim
