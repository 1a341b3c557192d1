// Scenario verbs of the editor's keys and of its component actions pane:
//   editor-key {key, shift, command}
//                                  presses and releases a key in the
//                                  editor's window, as a user does: "esc",
//                                  "space", "delete", "left", "right",
//                                  "up", "down" or one character
//   editor-focus {part}            gives the keyboard focus to "inspector"
//                                  (a text field of the inspector),
//                                  "states-outline", "outline" (a plain
//                                  outline view of the editor) or "canvas"
//                                  (the window itself); prints the first
//                                  responder's class
//   editor-actions {row, target, event, timer, delete}
//                                  with a row index: picks that row's target
//                                  state (by name), its event (by title,
//                                  "Click"), types its timer (ms) or presses
//                                  its delete button; then scrolls the
//                                  inspector to show the pane, as a user
//                                  does to look at it, and prints the rows
//                                  and whether the whole pane is in view
#include <functional>

#include "apps/zelto-sim/control_driving.h"
#include "apps/zelto-sim/interactions_scene.h"
#include "platform/appkit/event.h"
#include "platform/appkit/outline_view.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/runtime/exception.h"
#include "plugin/interactions/component_actions_pane.h"
#include "plugin/interactions/interactions_properties.h"
#include "plugin/interactions/states_list_view_controller.h"
#include "plugin/model/event_listener.h"
#include "plugin/model/timeline.h"
#include "plugin/ui/suffix_text_field.h"

namespace zelto::sim {
namespace {

std::shared_ptr<appkit::NSWindow> editorWindow(TPInteractionsController& editor) {
  auto window = editor.context->relatedWindow.lock();
  if (!window) throw rt::Exception("the editor has no window");
  return window;
}

struct KeyName {
  const char* name;
  unsigned short code;
  const char* characters;
};
constexpr KeyName kKeys[] = {
    {"esc", appkit::kVK_Escape, "\x1b"},
    {"space", appkit::kVK_Space, " "},
    {"delete", appkit::kVK_Delete, "\x7f"},
    {"left", appkit::kVK_LeftArrow, appkit::NSLeftArrowFunctionKey},
    {"right", appkit::kVK_RightArrow, appkit::NSRightArrowFunctionKey},
    {"up", appkit::kVK_UpArrow, appkit::NSUpArrowFunctionKey},
    {"down", appkit::kVK_DownArrow, appkit::NSDownArrowFunctionKey},
};

void editorKey(Scene& scene, const rt::Value& step) {
  auto editor = openEditor(scene);
  auto window = editorWindow(*editor);
  const std::string key = step["key"].string();
  unsigned short code = 0;
  std::string characters = key;
  bool named = false;
  for (const auto& k : kKeys)
    if (key == k.name) {
      code = k.code;
      characters = k.characters;
      named = true;
    }
  if (!named && key.size() != 1) throw rt::Exception("unknown key \"" + key + "\"");
  appkit::NSEventModifierFlags flags = 0;
  if (step["shift"].boolValue()) flags |= appkit::NSEventModifierFlagShift;
  if (step["command"].boolValue()) flags |= appkit::NSEventModifierFlagCommand;
  for (auto type : {appkit::NSEventType::KeyDown, appkit::NSEventType::KeyUp}) {
    auto event = appkit::NSEvent::keyEvent(type, characters, code, flags, characters, window);
    window->sendEvent(*event);
  }
  // The nudge's undo step is taken at the end of the turn.
  ns::RunLoop::main().runTurn();
  scene.trace().emit("editor-key", rt::Value::dictOf({{"key", key},
                                                      {"shift", step["shift"].boolValue()},
                                                      {"command", step["command"].boolValue()}}));
}

// The first view under `root` (itself included) that `accept` takes.
std::shared_ptr<appkit::NSView> findView(const std::shared_ptr<appkit::NSView>& root,
                                         const std::function<bool(appkit::NSView&)>& accept) {
  if (!root) return nullptr;
  if (accept(*root)) return root;
  for (const auto& child : root->subviews())
    if (auto found = findView(child, accept)) return found;
  return nullptr;
}

void editorFocus(Scene& scene, const rt::Value& step) {
  auto editor = openEditor(scene);
  auto window = editorWindow(*editor);
  const std::string part = step["part"].string();
  std::shared_ptr<appkit::NSResponder> target;
  if (part == "inspector") {
    target = findView(editor->propertiesBar, [](appkit::NSView& v) {
      auto* field = dynamic_cast<appkit::NSTextField*>(&v);
      return field && field->isEditable() && !v.isHiddenOrHasHiddenAncestor();
    });
    // The timer field of a timer row is the pane's one field when nothing else shows.
    if (!target)
      target = findView(editor->propertiesBar, [](appkit::NSView& v) { return dynamic_cast<TDSuffixTextField*>(&v); });
  } else if (part == "states-outline") {
    auto root = editor->statesListController ? editor->statesListController->view() : nullptr;
    target = findView(root, [](appkit::NSView& v) {
      return dynamic_cast<appkit::NSOutlineView*>(&v) && typeid(v) != typeid(appkit::NSOutlineView);
    });
  } else if (part == "outline") {
    target = findView(window->contentView(), [](appkit::NSView& v) { return typeid(v) == typeid(appkit::NSOutlineView); });
  } else if (part == "canvas") {
    target = window;
  } else {
    throw rt::Exception("unknown part \"" + part + "\"");
  }
  if (!target) throw rt::Exception("the editor shows no " + part);
  window->makeFirstResponder(target);
  auto responder = window->firstResponder();
  scene.trace().emit("editor-focus", rt::Value::dictOf({{"part", part},
                                                        {"firstResponder", responder ? responder->objcClass().name()
                                                                                     : std::string("none")}}));
}

std::shared_ptr<TPComponentActionsProperties> actionsPane(TPInteractionsController& editor) {
  auto pane = editor.propertiesBar ? editor.propertiesBar->actionsProperties : nullptr;
  if (!pane) throw rt::Exception("the inspector has no actions pane");
  return pane;
}

std::shared_ptr<TPComponentActionCell> rowView(TPComponentActionsProperties& pane, long row) {
  auto outline = pane.actionsOutlineView();
  auto cell = outline ? std::dynamic_pointer_cast<TPComponentActionCell>(outline->viewAtColumn(0, row)) : nullptr;
  if (!cell) throw rt::Exception("the actions pane has no row " + std::to_string(row));
  return cell;
}

void pick(appkit::NSPopUpButton& popup, const std::string& title) {
  long index = popup.indexOfItemWithTitle(title);
  if (index < 0) throw rt::Exception("no entry \"" + title + "\"");
  if (auto item = popup.itemAtIndex(index); item && !item->isEnabled())
    throw rt::Exception("the entry \"" + title + "\" is disabled");
  popup.selectItemAtIndexAndSendAction(index);
}

void editorActions(Scene& scene, const rt::Value& step) {
  auto editor = openEditor(scene);
  auto pane = actionsPane(*editor);
  if (step.contains("row")) {
    auto cell = rowView(*pane, step["row"].intValue());
    if (step.contains("target")) pick(*cell->targetPopup(), step["target"].string());
    if (step.contains("event")) pick(*cell->eventPopup(), step["event"].string());
    if (step.contains("timer")) {
      typeInto(cell->timeTextField(), std::to_string(step["timer"].intValue()), true);
    }
    if (step["delete"].boolValue()) cell->deleteButton()->performClick(nullptr);
    ns::RunLoop::main().runTurn();
  }
  rt::Value rows = rt::Value::arrayOf();
  auto outline = pane->actionsOutlineView();
  for (long i = 0; outline && i < outline->numberOfRows(); ++i) {
    auto cell = rowView(*pane, i);
    auto data = cell->data();
    auto listener = data ? data->listener.lock() : nullptr;
    auto transition = data ? data->action.lock() : nullptr;
    rt::Value row = rt::Value::dictOf({{"target", cell->targetPopup()->titleOfSelectedItem()},
                                       {"event", cell->eventPopup()->titleOfSelectedItem()},
                                       {"height", pane->outlineViewHeightOfRowByItem(*outline, outline->itemAtRow(i))}});
    if (listener) {
      row.set("listener", listener->target().value_or(""));
      if (listener->event == "timer") row.set("timerMS", listener->timerMS);
    }
    if (transition) row.set("origin", transition->originStateName.value_or(""));
    rows.mutableArray().push_back(row);
  }
  auto add = pane->addActionButton();
  pane->scrollRectToVisible(pane->bounds());
  // In view: nothing of it clipped, and inside the right bar it was put in.
  auto bar = editor->rightBar.lock();
  const bool inView = pane->visibleRect() == pane->bounds() && bar &&
                      bar->bounds().contains(bar->convertRect(pane->bounds(), pane.get()));
  scene.trace().emit("editor-actions", rt::Value::dictOf({{"visible", !pane->isHiddenOrHasHiddenAncestor()},
                                                          {"inView", inView},
                                                          {"addEnabled", add && add->isEnabled()},
                                                          {"rows", rows}}));
}

[[maybe_unused]] const bool kEditorKeysRows =
    addSteps({{"editor-key", editorKey}, {"editor-focus", editorFocus}, {"editor-actions", editorActions}});

}  // namespace
}  // namespace zelto::sim
