// Scenario verbs of the interactions editor:
//   editor-open {layer, mode}      opens the editor for the layer through the
//                                  side panel's timeline entry (mode 0
//                                  keyframe animation, 1 component) and lets
//                                  the export and the load finish
//   editor-done                    presses Done
//   editor-state                   an "editor-state" line: the editor's and
//                                  the canvas's frames, the titles, the
//                                  states and transitions, the selection,
//                                  the active transition, the zoom, the
//                                  nesting depth and the values stored on
//                                  the edited layer
#include "apps/zelto-sim/interactions_scene.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "plugin/interactions/interactions_toolbar.h"
#include "plugin/interactions/states_list_view_controller.h"
#include "plugin/layout/layer_properties.h"
#include "plugin/model/timeline.h"
#include "plugin/panel/concrete_panel.h"
#include "plugin/panel/panel_controller.h"

namespace zelto::sim {

std::shared_ptr<TPInteractionsController> openEditor(Scene& scene) {
  auto editor = TPInteractionsController::controllerOfWindow(scene.document()->window());
  if (!editor || !editor->context) throw rt::Exception("no interactions editor is open");
  return editor;
}

namespace {

// Long enough for the delayed export, the load and the loader's fade.
constexpr double kOpeningSeconds = 1;

rt::Value frameOf(const std::shared_ptr<appkit::NSView>& view) {
  if (!view) return {};
  auto f = view->frame();
  return rt::Value::arrayOf({f.x, f.y, f.width, f.height});
}

void editorOpen(Scene& scene, const rt::Value& step) {
  auto layer = scene.layer(step["layer"]);
  TPPanelController::showPanelForCurrentWindow();
  auto panel = std::dynamic_pointer_cast<TPAutoLayoutPanelController>(TPPanelController::panelForCurrentWindow());
  if (!panel) throw rt::Exception("the window has no side panel");
  panel->showTimelineForLayer(layer, step["mode"].intValue());
  ns::RunLoop::main().advance(kOpeningSeconds);
}

void editorDone(Scene& scene, const rt::Value&) {
  openEditor(scene)->donePressed(nullptr);
  ns::RunLoop::main().runUntilIdle();
  scene.trace().emit("editor-done");
}

void editorState(Scene& scene, const rt::Value&) {
  auto editor = openEditor(scene);
  const auto& context = *editor->context;
  const auto& model = context.model();
  rt::Value::Array states, transitions, selectedViews, selectedStates;
  for (const auto& s : model->states.value_or(std::vector<TDModelViewStatePtr>{})) states.push_back(s->name.value_or(""));
  for (const auto& t : model->animations()) transitions.push_back(t->name);
  for (const auto& v : context.multipleSelectedViews()) selectedViews.push_back(v->path());
  for (const auto& s : context.selectedStateViews())
    selectedStates.push_back(s->state() ? s->state()->name.value_or("") : "");
  rt::Value::Dictionary stored;
  if (auto layer = std::dynamic_pointer_cast<sketch::MSLayer>(context.contextObject))
    for (const char* key : {"timelineType", "states", "actions", "defaultStateName"})
      stored[key] = tp_getProperty(layer, key);
  auto active = context.activeAnimation();
  auto hub = TPInteractionsActions::of(context);
  scene.trace().emit(
      "editor-state",
      rt::Value::dictOf({{"mode", context.mode},
                         {"frame", frameOf(editor->view())},
                         {"canvas", frameOf(editor->canvas.lock())},
                         {"header", editor->statesListController ? editor->statesListController->headerText() : ""},
                         {"back", editor->toolbar ? editor->toolbar->backButtonTitle() : ""},
                         {"states", rt::Value(states)},
                         {"defaultState", model->defaultStateName ? rt::Value(*model->defaultStateName) : rt::Value()},
                         {"transitions", rt::Value(transitions)},
                         {"activeTransition", active ? rt::Value(active->name) : rt::Value()},
                         {"selectedViews", rt::Value(selectedViews)},
                         {"selectedStates", rt::Value(selectedStates)},
                         {"zoom", hub ? hub->zoom() : 1.0},
                         {"nested", static_cast<long>(editor->contextStack.size())},
                         {"layer", rt::Value(stored)}}));
}

[[maybe_unused]] const bool kRows =
    addSteps({{"editor-open", editorOpen}, {"editor-done", editorDone}, {"editor-state", editorState}});

}  // namespace
}  // namespace zelto::sim
