// Scenario verbs of the interactions editor:
//   editor-open {layer, mode}      opens the editor for the layer through the
//                                  side panel's timeline entry (mode 0
//                                  keyframe animation, 1 component) and lets
//                                  the export and the load finish
//   editor-done                    presses Done
//   editor-add-state               the canvas's add-state button
//   editor-select {state, view, label, shift, double}
//                                  clicks the view at that model path in
//                                  the state (the running copy while a run
//                                  is on), a transition label or a whole
//                                  state; none of them: the empty canvas
//   editor-drag {state, view, by}  drags that view by [dx, dy] design points
//                                  (y up), whatever the zoom
//   editor-add-transition {to, event}
//                                  opens the action overlay for the
//                                  selection, picks the target state and
//                                  the event's menu title ("On Click")
//   editor-zoom {value | "in" | "out" | "fit"}
//   editor-rotate {degrees}, editor-scale {percent}
//                                  the sheets, typed into and applied
//   editor-run, editor-stop        runs the component on the canvas
//   editor-undo, editor-redo       the editor's own undo steps
//   editor-state                   an "editor-state" line: the editor's and
//                                  the canvas's frames, the titles, the
//                                  states and transitions, the selection,
//                                  the active transition, the zoom, the
//                                  nesting depth and the values stored on
//                                  the edited layer
#include "apps/zelto-sim/interactions_scene.h"
#include "apps/zelto-sim/window_sheet.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "apps/zelto-sim/control_driving.h"
#include "platform/appkit/event.h"
#include "platform/appkit/menu_popup.h"
#include "platform/sketch/undo_manager.h"
#include "plugin/interactions/action_dialogs.h"
#include "plugin/interactions/component_action_overlay.h"
#include "plugin/interactions/interactions_toolbar.h"
#include "plugin/preview/canvas_animation_view.h"
#include "plugin/preview/states_container.h"
#include "plugin/interactions/states_list_view_controller.h"
#include "plugin/layout/layer_properties.h"
#include "plugin/model/timeline.h"
#include "plugin/panel/concrete_panel.h"
#include "plugin/panel/panel_controller.h"

namespace zelto::sim {

// The event is addressed to the window itself, which routes it to the view under the point.
// shared_from_this requires the window to be owned by a shared_ptr. clicks becomes the event's
// click count, so 2 makes a double click.
void sendPointer(appkit::NSWindow& window, appkit::NSEventType type, gfx::Point at, appkit::NSEventModifierFlags flags,
                 long clicks) {
  window.sendEvent(*appkit::NSEvent::mouseEvent(type, at, flags, clicks,
                                                std::static_pointer_cast<appkit::NSWindow>(window.shared_from_this())));
}

// Checking the context here lets every verb dereference editor->context without checking again.
std::shared_ptr<TPInteractionsController> openEditor(Scene& scene) {
  auto editor = TPInteractionsController::controllerOfWindow(scene.document()->window());
  if (!editor || !editor->context) throw rt::Exception("no interactions editor is open");
  return editor;
}

namespace {

// Long enough for the delayed export, the load and the loader's fade.
constexpr double kOpeningSeconds = 1;

// A null view gives a null Value. Otherwise the result is [x, y, width, height] in its superview's
// coordinates.
rt::Value frameOf(const std::shared_ptr<appkit::NSView>& view) {
  if (!view) return {};
  auto f = view->frame();
  return rt::Value::arrayOf({f.x, f.y, f.width, f.height});
}

// Every live view under `root`, itself first.
void forEachLive(const std::shared_ptr<appkit::NSView>& root, const std::function<void(const TDUIViewPtr&)>& visit) {
  // Visits views depth-first with the parent before its children. A view that is not a TDUIView is
  // not passed to visit, but its subviews still are.
  if (!root) return;
  if (auto live = std::dynamic_pointer_cast<TDUIView>(root)) visit(live);
  for (const auto& child : root->subviews()) forEachLive(child, visit);
}

// Returns the first state view whose state carries that name. State views without a state are
// skipped.
std::shared_ptr<TPStateView> stateViewNamed(TPInteractionsController& editor, const std::string& name) {
  if (auto container = editor.canvasController->statesContainer())
    for (const auto& stateView : container->stateViews())
      if (stateView->state() && stateView->state()->name == name) return stateView;
  throw rt::Exception("no state named \"" + name + "\" on the canvas");
}

// The view at a model path in a state, or in the running copy (whose models
// are detached: a top-level id) when no state is named.
TDUIViewPtr liveViewAt(TPInteractionsController& editor, const rt::Value& step) {
  // With no "state" key, the root is the running component, but only while a run is on. Otherwise
  // root stays null, nothing is visited, and the lookup throws.
  std::shared_ptr<appkit::NSView> root;
  if (step.contains("state"))
    root = stateViewNamed(editor, step["state"].string());
  else if (auto hub = TPInteractionsActions::of(*editor.context); hub && editor.context->isRunningComponent)
    root = hub->runningComponent;
  const std::string& path = step["view"].string();
  TDUIViewPtr found;
  forEachLive(root, [&](const TDUIViewPtr& v) {
    auto m = v->representedModel();
    // A model with an empty viewPath, such as the running copy's detached top level, is matched by
    // its variableID instead. The first match in visiting order wins.
    if (!found && m && (m->viewPath() == path || (m->viewPath().empty() && m->variableID == path))) found = v;
  });
  if (!found) throw rt::Exception("no view at \"" + path + "\"");
  return found;
}

// A nil target view converts bounds to window coordinates, so the result can be passed straight to
// sendPointer.
gfx::Point centreInWindow(const std::shared_ptr<appkit::NSView>& view) {
  gfx::Rect r = view->convertRectToView(view->bounds(), nullptr);
  return {r.midX(), r.midY()};
}

// The window point `by` design points (x right, y up) away from the view's
// centre, so a drag moves the design by the same amount at any zoom.
gfx::Point offsetInWindow(const appkit::NSView& view, double dx, double dy) {
  // The offset is applied in the parent's coordinates before converting to the window, so the
  // canvas zoom scales it along with the view. In a flipped parent dy is negated to keep y
  // pointing up: a frame centred at (100, 50) with by [10, 20] targets (110, 30).
  auto parent = view.superview();
  if (!parent) throw rt::Exception("the view is not on the canvas");
  gfx::Rect f = view.frame();
  gfx::Point target{f.midX() + dx, f.midY() + (parent->isFlipped() ? -dy : dy)};
  return parent->convertPointToView(target, nullptr);
}

// The panel is shown first so that panelForCurrentWindow has one to return. Only the auto-layout
// panel offers the timeline entry. The clock is advanced instead of idling because the export
// starts after a delay. No trace line is written; editor-state reports the result.
void editorOpen(Scene& scene, const rt::Value& step) {
  auto layer = scene.layer(step["layer"]);
  TPPanelController::showPanelForCurrentWindow();
  auto panel = std::dynamic_pointer_cast<TPAutoLayoutPanelController>(TPPanelController::panelForCurrentWindow());
  if (!panel) throw rt::Exception("the window has no side panel");
  panel->showTimelineForLayer(layer, step["mode"].intValue());
  ns::RunLoop::main().advance(kOpeningSeconds);
}

void editorDone(Scene& scene, const rt::Value&) {
  // Done may close the editor, so later verbs that need it will throw.
  openEditor(scene)->donePressed(nullptr);
  ns::RunLoop::main().runUntilIdle();
  scene.trace().emit("editor-done");
}

void editorState(Scene& scene, const rt::Value&) {
  auto editor = openEditor(scene);
  const auto& context = *editor->context;
  const auto& model = context.model();
  rt::Value::Array states, transitions, selectedViews, selectedStates;
  // A model without states gives an empty list, and an unnamed state is listed as "".
  for (const auto& s : model->states.value_or(std::vector<TDModelViewStatePtr>{})) states.push_back(s->name.value_or(""));
  for (const auto& t : model->animations()) transitions.push_back(t->name);
  for (const auto& v : context.multipleSelectedViews()) selectedViews.push_back(v->path());
  for (const auto& s : context.selectedStateViews())
    selectedStates.push_back(s->state() ? s->state()->name.value_or("") : "");
  rt::Value::Dictionary stored;
  // Stored values are read only when the edited object is a layer, and always for these four keys.
  if (auto layer = std::dynamic_pointer_cast<sketch::MSLayer>(context.contextObject))
    for (const char* key : {"timelineType", "states", "actions", "defaultStateName"})
      stored[key] = tp_getProperty(layer, key);
  auto active = context.activeAnimation();
  auto hub = TPInteractionsActions::of(context);
  rt::Value::Dictionary frames;
  if (auto container = editor->canvasController->statesContainer())
    for (const auto& stateView : container->stateViews()) {
      // Unnamed states have no key to be filed under, so they are left out of "frames".
      if (!stateView->state() || !stateView->state()->name) continue;
      // The "" key holds the state view's own frame. The other keys are view paths inside that
      // state.
      rt::Value::Dictionary views{{"", frameOf(stateView)}};
      forEachLive(stateView->rootView(), [&](const TDUIViewPtr& v) {
        if (auto m = v->representedModel(); m && !m->viewPath().empty()) views[m->viewPath()] = frameOf(v);
      });
      frames[*stateView->state()->name] = rt::Value(views);
    }
  // The running copy is only looked at while a run is on, so "runningState" is null otherwise.
  auto running = hub && context.isRunningComponent ? hub->runningComponent : nullptr;
  int undoSteps = 0;
  // With no undo manager the count stays 0.
  if (auto undo = context.undoManager()) undoSteps = static_cast<int>(undo->undoCount());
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
                         {"frames", rt::Value(frames)},
                         {"running", context.isRunningComponent},
                         {"runningState", running && running->componentState && running->componentState->name
                                              ? rt::Value(*running->componentState->name)
                                              : rt::Value()},
                         {"undoSteps", undoSteps},
                         {"nested", static_cast<long>(editor->contextStack.size())},
                         {"layer", rt::Value(stored)}}));
}

// Presses the canvas's add-state button. The new state is reported by a later editor-state.
void editorAddState(Scene& scene, const rt::Value&) {
  auto editor = openEditor(scene);
  auto container = editor->canvasController->statesContainer();
  if (!container) throw rt::Exception("the canvas shows no states");
  container->addStatePressed();
  ns::RunLoop::main().runUntilIdle();
  scene.trace().emit("editor-add-state");
}

// The keys are checked in a fixed order: view, then label, then state. With none of them, the
// empty canvas is clicked.
void editorSelect(Scene& scene, const rt::Value& step) {
  auto editor = openEditor(scene);
  auto& context = *editor->context;
  auto window = scene.document()->window();
  bool shift = step["shift"].boolValue();
  if (step.contains("view")) {
    auto view = liveViewAt(*editor, step);
    appkit::NSEventModifierFlags flags = shift ? appkit::NSEventModifierFlagShift : 0;
    // Waiting the double-click interval keeps this press from pairing with an earlier one. It also
    // lets a running zoom finish before the point is measured.
    ns::RunLoop::main().advance(kApartSeconds);
    gfx::Point at = centreInWindow(view);  // where it is once a zoom in progress settled
    // A double click sends two down/up pairs, with click counts 1 and 2.
    for (long click = 1; click <= (step["double"].boolValue() ? 2 : 1); ++click) {
      sendPointer(*window, appkit::NSEventType::LeftMouseDown, at, flags, click);
      sendPointer(*window, appkit::NSEventType::LeftMouseUp, at, flags, click);
    }
  } else if (step.contains("label")) {
    auto container = editor->canvasController->statesContainer();
    std::shared_ptr<TPCanvasAnimationView> label;
    // Transition labels are direct subviews of the states container. If two share a name, the last
    // one wins.
    for (const auto& v : container ? container->subviews() : std::vector<std::shared_ptr<appkit::NSView>>{})
      if (auto l = std::dynamic_pointer_cast<TPCanvasAnimationView>(v);
          l && l->data() && l->data()->animation && l->data()->animation->name == step["label"].string())
        label = l;
    if (!label) throw rt::Exception("no label \"" + step["label"].string() + "\"");
    container->canvasAnimationViewPressed(*label);
  } else if (step.contains("state")) {
    auto stateView = stateViewNamed(*editor, step["state"].string());
    // With shift the state is added to the current state selection; without it, it replaces the
    // selection. View selection is cleared either way.
    auto chosen = shift ? context.selectedStateViews() : TPStateViewArray{};
    chosen.push_back(stateView);
    context.clearSelectedViews();
    context.setSelectedStateViews(chosen);
  } else {
    // Nothing was named, so this stands for a click on empty canvas.
    editor->canvasController->canvasClicked();
  }
  ns::RunLoop::main().runUntilIdle();
  scene.trace().emit("editor-select");
}

void editorDrag(Scene& scene, const rt::Value& step) {
  auto editor = openEditor(scene);
  auto view = liveViewAt(*editor, step);
  auto window = scene.document()->window();
  const auto& by = step["by"].array();
  // The wait keeps the press from pairing with an earlier click and lets any zoom settle before
  // the centre is measured.
  ns::RunLoop::main().advance(kApartSeconds);
  // Measured once the wait let any zoom in progress settle.
  gfx::Point from = centreInWindow(view);
  gfx::Point to = offsetInWindow(*view, by.at(0).doubleValue(), by.at(1).doubleValue());
  sendPointer(*window, appkit::NSEventType::LeftMouseDown, from);
  // Holding for kHoldSeconds before moving is what turns the press into a drag instead of a click.
  ns::RunLoop::main().advance(kHoldSeconds);
  sendPointer(*window, appkit::NSEventType::LeftMouseDragged, to);
  sendPointer(*window, appkit::NSEventType::LeftMouseUp, to);
  ns::RunLoop::main().runUntilIdle();
  // The frame is read after the drop, in the superview's coordinates.
  scene.trace().emit("editor-drag", rt::Value::dictOf({{"frame", frameOf(view)}}));
}

void editorAddTransition(Scene& scene, const rt::Value& step) {
  auto editor = openEditor(scene);
  auto& context = *editor->context;
  // Asking the hub to add an action is what puts the overlay up. If the selection allows no
  // action, the weak overlay pointer below is empty.
  TPInteractionsActions::of(context)->addComponentAction();
  auto overlay = std::dynamic_pointer_cast<TPComponentActionOverlayView>(context.componentActionOverlay.lock());
  if (!overlay) throw rt::Exception("no action can be added to the selection");
  std::shared_ptr<TPTargetStateButton> target;
  for (const auto& button : overlay->artboardButtons())
    if (auto sv = button->stateView(); sv && sv->state() && sv->state()->name == step["to"].string()) target = button;
  if (!target) throw rt::Exception("no state \"" + step["to"].string() + "\" to go to");
  target->performClick(target);
  // Choosing the target pops up the event menu. The item is then picked by its title, e.g. "On
  // Click".
  if (!appkit::chooseFromMenuUp(step["event"].string()))
    throw rt::Exception("no event \"" + step["event"].string() + "\"");
  ns::RunLoop::main().advance(kApartSeconds);
  scene.trace().emit("editor-add-transition");
}

// "value" is either one of the strings "in", "out" or "fit", or a number, e.g. 1.5 for 150%.
void editorZoom(Scene& scene, const rt::Value& step) {
  auto hub = TPInteractionsActions::of(*openEditor(scene)->context);
  const rt::Value& value = step["value"];
  if (value == rt::Value("in"))
    hub->zoomIn();
  else if (value == rt::Value("out"))
    hub->zoomOut();
  else if (value == rt::Value("fit"))
    hub->zoomFitToScreenOr1(false);
  else
    hub->setZoom(static_cast<float>(value.doubleValue()), false);
  ns::RunLoop::main().runUntilIdle();
  // The zoom is read back from the hub after the loop drains, so it is the value actually applied.
  scene.trace().emit("editor-zoom", rt::Value::dictOf({{"zoom", hub->zoom()}}));
}

// Presents a sheet through the hub, types `text` into its field and applies it.
template <class Sheet>
void throughSheet(Scene& scene, void (TPInteractionsActions::*present)(),
                  std::shared_ptr<appkit::NSTextField> (Sheet::*field)() const, void (Sheet::*apply)(const rt::ObjectPtr&),
                  const std::string& text) {
  // present opens the sheet through the hub, sheetOnWindow finds it on the document's window, the
  // text is typed into the field the getter returns, and apply is called with a null sender.
  auto editor = openEditor(scene);
  (TPInteractionsActions::of(*editor->context).get()->*present)();
  auto sheet = sheetOnWindow<Sheet>(scene);
  if (!sheet) throw rt::Exception("the sheet did not open");
  typeInto((sheet.get()->*field)(), text, false);
  (sheet.get()->*apply)(nullptr);
  ns::RunLoop::main().runUntilIdle();
}

void editorRotate(Scene& scene, const rt::Value& step) {
  throughSheet<TPRotateViewController>(scene, &TPInteractionsActions::rotate, &TPRotateViewController::textField,
                                       &TPRotateViewController::performPressed, std::to_string(step["degrees"].intValue()));
  scene.trace().emit("editor-rotate");
}

void editorScale(Scene& scene, const rt::Value& step) {
  throughSheet<TPScaleViewController>(scene, &TPInteractionsActions::scale, &TPScaleViewController::scaleTextField,
                                      &TPScaleViewController::performScale, std::to_string(step["percent"].intValue()));
  scene.trace().emit("editor-scale");
}

}  // namespace

gfx::Point runningViewOnScreen(Scene& scene, const std::string& path) {
  auto editor = openEditor(scene);
  // With only "view" given, the lookup searches the running copy, so this throws unless a run is
  // on.
  auto view = liveViewAt(*editor, rt::Value::dictOf({{"view", path}}));
  auto window = view->window();
  if (!window) throw rt::Exception("the view at \"" + path + "\" is in no window");
  const gfx::Point inWindow = centreInWindow(view);
  // The window origin is added to the point in the window. With the window at (200, 100) and a
  // view centred at (50, 40), the result is (250, 140).
  return {window->frame().x + inWindow.x, window->frame().y + inWindow.y};
}

namespace {

void editorRun(Scene& scene, bool run) {
  // Starting or stopping goes through the editor's hub. The trace line follows once the run loop
  // is idle.
  auto hub = TPInteractionsActions::of(*openEditor(scene)->context);
  if (run)
    hub->runComponent();
  else
    hub->stopRunningComponent();
  ns::RunLoop::main().runUntilIdle();
  scene.trace().emit(run ? "editor-run" : "editor-stop");
}

void editorUndo(Scene& scene, bool redo) {
  // Uses the editor context's own undo manager, not the document's.
  auto undo = openEditor(scene)->context->undoManager();
  if (redo)
    undo->redo();
  else
    undo->undo();
  ns::RunLoop::main().runUntilIdle();
  scene.trace().emit(redo ? "editor-redo" : "editor-undo");
}

// Registered at static initialisation, like the other verb tables. The run and undo pairs share
// one helper each, selected by a flag.
[[maybe_unused]] const bool kInteractionsRows =
    addSteps({{"editor-open", editorOpen},
              {"editor-done", editorDone},
              {"editor-state", editorState},
              {"editor-add-state", editorAddState},
              {"editor-select", editorSelect},
              {"editor-drag", editorDrag},
              {"editor-add-transition", editorAddTransition},
              {"editor-zoom", editorZoom},
              {"editor-rotate", editorRotate},
              {"editor-scale", editorScale},
              {"editor-run", [](Scene& s, const rt::Value&) { editorRun(s, true); }},
              {"editor-stop", [](Scene& s, const rt::Value&) { editorRun(s, false); }},
              {"editor-undo", [](Scene& s, const rt::Value&) { editorUndo(s, false); }},
              {"editor-redo", [](Scene& s, const rt::Value&) { editorUndo(s, true); }}});

}  // namespace
}  // namespace zelto::sim
