// Scenario verbs of the editor's states and layers list:
//   editor-list                    an "editor-list" line: each row shown
//                                  (level, title, kind "state" or "layer",
//                                  selected; on layer rows hidden and
//                                  locked, on state rows default), and the
//                                  selected rows
//   editor-list-click {row, extend}
//                                  clicks the row (with Command: extend)
//   editor-list-menu {row, item}   right-clicks the row and chooses the
//                                  context menu's item of that title
#include "apps/zelto-sim/interactions_scene.h"
#include "platform/appkit/event.h"
#include "platform/appkit/menu_popup.h"
#include "platform/appkit/window.h"
#include "platform/runtime/exception.h"
#include "plugin/interactions/states_list_view_controller.h"
#include "plugin/preview/state_view.h"

namespace zelto::sim {
namespace {

// Opens the editor through openEditor and returns its states list's outline. It throws when the
// editor has no states list controller or the controller has no outline, so callers never receive
// a null outline.
std::shared_ptr<TPStatesOutlineView> listOutline(Scene& scene) {
  auto editor = openEditor(scene);
  auto outline = editor->statesListController ? editor->statesListController->outline() : nullptr;
  if (!outline) throw rt::Exception("the editor has no states list");
  return outline;
}

// Reads "row" as an integer and accepts it only when it is in 0 to numberOfRows - 1. For example,
// with 3 rows, a row of 3 or -1 throws "the states list has no row 3" (or -1).
long rowArgument(const TPStatesOutlineView& outline, const rt::Value& args) {
  const long row = static_cast<long>(args["row"].intValue());
  if (row < 0 || row >= outline.numberOfRows())
    throw rt::Exception("the states list has no row " + std::to_string(row));
  return row;
}

// Builds one entry per outline row, starting with its level and selected flag. A dynamic cast then
// picks the kind: TPStateView rows get the state fields, TDUIView rows get the layer fields, and
// any other row keeps only level and selected.
void editorList(Scene& scene, const rt::Value&) {
  auto editor = openEditor(scene);
  auto outline = listOutline(scene);
  const auto& model = editor->context->model();
  rt::Value::Array rows, selection;
  for (long row = 0; row < outline->numberOfRows(); ++row) {
    const auto item = TPStatesOutlineView::viewOf(outline->itemAtRow(row));
    rt::Value::Dictionary entry{{"level", outline->levelForRow(row)}, {"selected", outline->isRowSelected(row)}};
    if (auto stateView = std::dynamic_pointer_cast<TPStateView>(item)) {
      // A row with no state, or a state with no name, gets the title "", and that empty title is
      // what the default check compares.
      const auto name = stateView->state() ? stateView->state()->name.value_or("") : "";
      entry["kind"] = "state";
      entry["title"] = name;
      // Default is true only when a model exists and its defaultStateName equals this row's title.
      entry["default"] = model && model->defaultStateName == name;
    } else if (auto live = std::dynamic_pointer_cast<TDUIView>(item)) {
      entry["kind"] = "layer";
      entry["title"] = live->representedModel() ? live->representedModel()->viewName : "";
      // A layer counts as hidden only when its alpha is exactly 0, so a partly transparent layer
      // reports false.
      entry["hidden"] = live->alphaValue() == 0;
      // Locked is false when the layer has no represented model.
      entry["locked"] = live->representedModel() && live->representedModel()->locked;
    }
    // The selection holds row indices, which point into the same rows array.
    if (outline->isRowSelected(row)) selection.push_back(row);
    rows.push_back(rt::Value(entry));
  }
  scene.trace().emit("editor-list", rt::Value::dictOf({{"rows", rt::Value(rows)}, {"selection", rt::Value(selection)}}));
}

// Clicks the validated row, extending the selection when "extend" is true. A refused click throws,
// and the outline is laid out again afterwards.
void editorListClick(Scene& scene, const rt::Value& args) {
  auto outline = listOutline(scene);
  const long row = rowArgument(*outline, args);
  if (!outline->clickRow(row, args["extend"].boolValue())) throw rt::Exception("the states list refused the click");
  outline->layout();
}

void editorListMenu(Scene& scene, const rt::Value& args) {
  auto outline = listOutline(scene);
  const long row = rowArgument(*outline, args);
  auto window = outline->window();
  if (!window) throw rt::Exception("the states list is in no window");
  const gfx::Rect rect = outline->rectOfRow(row);
  // Uses the middle of the row's rectangle, converted with a null target view. For example, rect
  // {x 0, y 40, w 200, h 20} gives (100, 50) before conversion.
  const gfx::Point at = outline->convertPointToView({rect.x + rect.width / 2, rect.y + rect.height / 2}, nullptr);
  auto event = appkit::NSEvent::mouseEvent(appkit::NSEventType::RightMouseDown, at, 0, 1, window);
  // The right-click goes straight to the outline. The menu item is then chosen by its title; if no
  // enabled item matches, the open menu is closed before throwing.
  outline->rightMouseDown(*event);
  const std::string item = args["item"].string();
  if (!appkit::chooseFromMenuUp(item)) {
    appkit::closeMenuUp();
    throw rt::Exception("the states list's menu has no enabled item \"" + item + "\"");
  }
  outline->layout();
}

// Registers the three verbs during static initialisation; the bool itself is never read.
[[maybe_unused]] const bool kEditorListRows = addSteps({{"editor-list", editorList},
                                              {"editor-list-click", editorListClick},
                                              {"editor-list-menu", editorListMenu}});

}  // namespace
}  // namespace zelto::sim
