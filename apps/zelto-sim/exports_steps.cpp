// Scenario verbs of the list of the user's exports:
//   my-exports      opens the list from the current window's panel (unless
//                   it is up), waits for its load and traces its rows as
//                   {"name", "created"} in the user's time zone
#include "apps/zelto-sim/steps.h"
#include "apps/zelto-sim/window_sheet.h"
#include "platform/appkit/table_view.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/toolbar_item.h"
#include "platform/foundation/run_loop.h"
#include "platform/runtime/exception.h"
#include "plugin/cloud/my_exports_controller.h"
#include "plugin/panel/panel_controller.h"

namespace zelto::sim {
namespace {

std::string cellText(appkit::NSTableView& table, long column, long row) {
  auto cell = std::dynamic_pointer_cast<appkit::NSTableCellView>(table.viewAtColumn(column, row));
  return cell && cell->textField() ? cell->textField()->stringValue() : "";
}

void myExports(Scene& scene, const rt::Value&) {
  auto panel = TPPanelController::panelForCurrentWindow();
  if (!panel) throw rt::Exception("my-exports: no panel");
  auto list = sheetOnWindow<TDMyExportsController>(scene);
  if (!list) {
    panel->myExportsClicked(nullptr);
    list = sheetOnWindow<TDMyExportsController>(scene);
  }
  if (!list) throw rt::Exception("my-exports: the list did not open");
  ns::RunLoop::main().runUntil([&] { return !list->isFetching(); }, 10);
  rt::Value::Array rows;
  if (auto table = list->tableView())
    for (long row = 0; row < table->numberOfRows(); ++row)
      rows.push_back(rt::Value::dictOf({{"name", cellText(*table, 0, row)}, {"created", cellText(*table, 1, row)}}));
  scene.trace().emit("my-exports", rt::Value::dictOf({{"rows", rows}}));
}

[[maybe_unused]] const bool kExportsRows = addSteps({{"my-exports", myExports}});

}  // namespace
}  // namespace zelto::sim
