// Scenario verbs of the upload-and-link sheet and the export progress bar
// (the sheet's buttons are pressed with `press` by their outlet names):
//   sheet                          the upload sheet of the current window's
//                                  panel: title, link field, status, error
//                                  and result labels, the shown buttons
//                                  with whether each is enabled
//   cancel-upload                  presses the shown progress bar's cancel
//   progress-bar                   the window's bar: label, value, shown
#include "apps/zelto-sim/steps.h"
#include "platform/appkit/control.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "plugin/cloud/export_progress_bar.h"
#include "plugin/export/export_code_controller.h"
#include "plugin/host/host_views.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/ui/panel_sheet_host.h"

namespace zelto::sim {
namespace {

std::shared_ptr<TDExportCodeController> uploadSheet(Scene& scene) {
  auto panel = TPPanelController::panelForWindow(scene.document()->window());
  auto presenter = panelSheetPresenter(panel);
  if (!presenter) return nullptr;
  for (const auto& shown : presenter->presentedViewControllers())
    if (auto sheet = std::dynamic_pointer_cast<TDExportCodeController>(shown)) return sheet;
  return nullptr;
}

std::string text(const std::shared_ptr<appkit::NSTextField>& field) {
  return field && !field->isHidden() ? field->stringValue() : std::string();
}

void sheet(Scene& scene, const rt::Value&) {
  auto sheet = uploadSheet(scene);
  if (!sheet) {
    scene.trace().emit("sheet", rt::Value::dictOf({{"shown", false}}));
    return;
  }
  rt::Value buttons = rt::Value::Dictionary{};
  for (const auto& button : {sheet->shareButton(), sheet->syncAndShareButton(), sheet->manageButton(),
                             sheet->exportCodeButton(), sheet->pushToGitButton(), sheet->emailPreviewButton(),
                             sheet->cancelButton(), sheet->dismissButton(), sheet->performButton()})
    if (button && !button->isHidden()) buttons.set(button->identifier(), button->isEnabled());
  scene.trace().emit("sheet", rt::Value::dictOf({{"shown", true},
                                                 {"title", text(sheet->titleLabel())},
                                                 {"link", text(sheet->textField())},
                                                 {"status", text(sheet->statusLabel())},
                                                 {"error", text(sheet->errorLabel())},
                                                 {"result", text(sheet->resultLabel())},
                                                 {"buttons", buttons}}));
}

// The bar on the window now; asking the bar class for it would make one.
std::shared_ptr<TPExportProgressBar> progressBar(Scene& scene) {
  auto window = scene.document()->window();
  return std::dynamic_pointer_cast<TPExportProgressBar>(
      findViewOfClass(&TPExportProgressBar::staticClass(), window ? window->contentView() : nullptr));
}

void cancelUpload(Scene& scene, const rt::Value&) {
  auto bar = progressBar(scene);
  if (!bar) throw rt::Exception("no progress bar is shown");
  bar->hidePressed(nullptr);
  ns::RunLoop::main().runUntilIdle();
  scene.trace().emit("cancel-upload");
}

void printProgressBar(Scene& scene, const rt::Value&) {
  auto bar = progressBar(scene);
  if (!bar) {
    scene.trace().emit("progress-bar", rt::Value::dictOf({{"shown", false}}));
    return;
  }
  auto indicator = bar->progressIndicator();
  scene.trace().emit("progress-bar",
                     rt::Value::dictOf({{"label", bar->label() ? bar->label()->stringValue() : std::string()},
                                        {"value", indicator ? indicator->doubleValue() : 0.0},
                                        {"shown", bar->superview() != nullptr && !bar->isHidden()}}));
}

[[maybe_unused]] const bool kRows =
    addSteps({{"sheet", sheet}, {"cancel-upload", cancelUpload}, {"progress-bar", printProgressBar}});

}  // namespace
}  // namespace zelto::sim
