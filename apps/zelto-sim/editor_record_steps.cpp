// Scenario verbs of the editor's screen recording:
//   editor-record {press, seconds, path}
//       press "start": the record command when no recording bar is up,
//                      then the bar's Start
//             "finish", "close", "reset": that button of the bar
//             "save":  the finished dialog's save button, the save panel
//                      answered with `path`
//             none:    nothing pressed
//       then lets `seconds` of virtual time pass (0 when not given) and
//       prints an "editor-record" line: the countdown's text ("" when none
//       is shown), the bar's state ("none", "ready", "counting" or
//       "recording" with its clock), whether the screen is being recorded,
//       the recorder's file and the sheet shown over the editor window
#include "apps/zelto-sim/interactions_scene.h"
#include "apps/zelto-sim/window_sheet.h"
#include "platform/appkit/control.h"
#include "platform/appkit/file_panels.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/view_controller.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "plugin/interactions/interactions_actions.h"

namespace zelto::sim {
namespace {

std::string countdownText(const TPInteractionsActions& hub) {
  const auto& countdown = hub.countdownView;
  if (!countdown || !countdown->superview() || countdown->subviews().empty()) return "";
  auto label = std::dynamic_pointer_cast<appkit::NSTextField>(countdown->subviews().front());
  return label ? label->stringValue() : "";
}

std::string barState(const TPInteractionsActions& hub) {
  const auto& bar = hub.recordView;
  if (!bar) return "none";
  if (bar->startButton() && bar->startButton()->isEnabled()) return "ready";
  if (bar->finishButton() && bar->finishButton()->isEnabled())
    return "recording " + (bar->timeLabel() ? bar->timeLabel()->stringValue() : std::string());
  return "counting";
}

void press(const std::shared_ptr<appkit::NSButton>& button, const char* what) {
  if (!button) throw rt::Exception(std::string("the recording bar has no ") + what + " button");
  button->performClick(nullptr);
}

void editorRecord(Scene& scene, const rt::Value& step) {
  auto hub = TPInteractionsActions::of(*openEditor(scene)->context);
  if (!hub) throw rt::Exception("the editor has no action hub");
  const std::string action = step["press"].string();
  auto bar = hub->recordView;
  if (action == "start") {
    if (!bar) {
      hub->startRecording();
      bar = hub->recordView;
    }
    if (!bar) throw rt::Exception("the recording bar did not open");
    press(bar->startButton(), "Start");
  } else if (action == "finish" || action == "close" || action == "reset") {
    if (!bar) throw rt::Exception("no recording bar is up");
    if (action == "finish") press(bar->finishButton(), "Finish");
    if (action == "close") press(bar->closeButton(), "close");
    if (action == "reset") press(bar->resetButton(), "Reset");
  } else if (action == "save") {
    auto dialog = sheetOnWindow<TPAnimationVideoRecordedController>(scene);
    if (!dialog) throw rt::Exception("the recorded-video dialog is not shown");
    appkit::ScriptedFilePanels::shared().pushPath(scene.outputPath(step));
    dialog->leftPerformButtonClicked(nullptr);
  } else if (!action.empty()) {
    throw rt::Exception("unknown recording button: " + action);
  }
  ns::RunLoop::main().runUntilIdle();
  if (double seconds = step["seconds"].doubleValue(); seconds > 0) ns::RunLoop::main().advance(seconds);

  auto sheet = sheetOnWindow(scene);
  auto context = hub->context();
  scene.trace().emit("editor-record",
                     rt::Value::dictOf({{"countdown", countdownText(*hub)},
                                        {"bar", barState(*hub)},
                                        {"recordingScreen", context && context->isRecordingScreen},
                                        {"recorder", hub->recorder ? hub->recorder->fileURL() : std::string()},
                                        {"dialog", sheet ? sheet->objcClass().name() : std::string()}}));
}

[[maybe_unused]] const bool kEditorRecordRows = addSteps({{"editor-record", editorRecord}});

}  // namespace
}  // namespace zelto::sim
