// Scenario verbs of the timeline editor:
//   timeline-open {transition?}    makes the transition of that name (the
//                                  component's first when none is named)
//                                  the active one, lets the editor fade in
//                                  and writes a "timeline" line: the
//                                  transition, the rows (target, title and
//                                  the bars with their keyframes), the tip,
//                                  the ruler's last label, the width of the
//                                  time area and the preview buttons' titles
//   timeline-drag {row, dx, dw}    drags the first bar of row `row` by dx
//                                  points, then stretches it by dw from its
//                                  right edge, both through the bar's mouse
//                                  events; writes a "timeline-drag" line
//                                  with the keyframe's stored delay and
//                                  duration and the bar's frame
//   timeline-preview {all, shift}  presses "Preview" (or "Preview All"),
//                                  Shift held when asked; writes a
//                                  "timeline-preview" line with the
//                                  buttons' titles and the play state
#include <memory>
#include <string>

#include "apps/zelto-sim/interactions_scene.h"
#include "platform/appkit/control.h"
#include "platform/appkit/event.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "plugin/model/timeline.h"
#include "plugin/timeline/script_animation_vc.h"
#include "plugin/ui/td_collection.h"

namespace zelto::sim {
namespace {

// Longer than the editor's fade.
constexpr double kEditorFadeSeconds = 0.3;

std::shared_ptr<TPScriptAnimationVC> shownEditor(Scene& scene) {
  auto editor = openEditor(scene)->animationVC;
  if (!editor || !editor->scriptAnimation()) throw rt::Exception("the timeline editor shows no transition");
  return editor;
}

std::shared_ptr<TDAnimationViewTimelineCell> rowAt(TPScriptAnimationVC& editor, long index) {
  auto list = editor.timelinesCollection() ? editor.timelinesCollection()->collectionView() : nullptr;
  auto item = list ? list->itemAtIndexPath({0, index}) : nullptr;
  auto row = item ? std::dynamic_pointer_cast<TDAnimationViewTimelineCell>(item->view()) : nullptr;
  if (!row) throw rt::Exception("the timeline has no row " + std::to_string(index));
  return row;
}

rt::Value frameOf(const appkit::NSView& view) {
  gfx::Rect f = view.frame();
  return rt::Value::arrayOf({f.x, f.y, f.width, f.height});
}

rt::Value titlesOf(const TPScriptAnimationVC& editor) {
  auto one = editor.previewButton.lock(), all = editor.previewAllButton.lock();
  return rt::Value::dictOf({{"preview", one ? one->title() : std::string()},
                            {"previewAll", all ? all->title() : std::string()}});
}

void timelineOpen(Scene& scene, const rt::Value& step) {
  auto controller = openEditor(scene);
  auto& context = *controller->context;
  auto model = context.model();
  TDModelActionScriptAnimationPtr transition;
  for (const auto& candidate : model ? model->animations() : std::vector<TDModelActionScriptAnimationPtr>{})
    if (!step.contains("transition") || candidate->name == step["transition"].string()) {
      transition = candidate;
      break;
    }
  if (!transition) throw rt::Exception("the component has no such transition");
  context.setActiveAnimation(transition, model);
  ns::RunLoop::main().advance(kEditorFadeSeconds);
  auto editor = shownEditor(scene);
  rt::Value::Array rows;
  for (long i = 0; i < static_cast<long>(transition->timelines.size()); ++i) {
    const auto& timeline = transition->timelines[static_cast<std::size_t>(i)];
    rt::Value::Array bars;
    auto row = rowAt(*editor, i);
    for (const auto& keyframe : timeline->animations) {
      auto bar = row->draggableForAnimation(*keyframe);
      bars.push_back(rt::Value::dictOf({{"delay", keyframe->delay},
                                        {"duration", keyframe->duration},
                                        {"frame", bar ? frameOf(*bar) : rt::Value()}}));
    }
    auto names = editor->viewNamesCollection()->collectionView()->itemAtIndexPath({0, i});
    auto title = names ? std::dynamic_pointer_cast<TDAnimationViewTitleCell>(names->view()) : nullptr;
    auto label = title ? title->titleLabel() : nullptr;
    rows.push_back(rt::Value::dictOf({{"target", timeline->target()},
                                      {"title", label ? label->stringValue() : std::string()},
                                      {"bars", rt::Value(bars)}}));
  }
  const auto& notes = editor->timeBarNotes();
  auto tip = editor->emptyAnimationTip.lock();
  auto area = editor->timelinesContainer.lock();
  scene.trace().emit(
      "timeline",
      rt::Value::dictOf({{"transition", transition->name},
                         {"rows", rt::Value(rows)},
                         {"tip", tip && !tip->isHidden() ? rt::Value(tip->stringValue()) : rt::Value()},
                         {"labels", static_cast<long>(notes.size())},
                         {"lastLabel", !notes.empty() && notes.back()->noteLabel
                                           ? rt::Value(notes.back()->noteLabel->stringValue())
                                           : rt::Value()},
                         {"width", area ? area->frame().width : 0.0},
                         {"titles", titlesOf(*editor)}}));
}

// Presses `bar` at `at` (bar coordinates) and drags it `dx` points sideways.
void dragBar(appkit::NSWindow& window, TDTimelineCellDraggableAnimation& bar, gfx::Point at, double dx) {
  ns::RunLoop::main().advance(kApartSeconds);
  gfx::Point from = bar.convertPointToView(at, nullptr);
  gfx::Point to{from.x + dx, from.y};
  sendPointer(window, appkit::NSEventType::LeftMouseDown, from);
  ns::RunLoop::main().advance(kHoldSeconds);
  sendPointer(window, appkit::NSEventType::LeftMouseDragged, to);
  sendPointer(window, appkit::NSEventType::LeftMouseUp, to);
  ns::RunLoop::main().runUntilIdle();
}

void timelineDrag(Scene& scene, const rt::Value& step) {
  auto editor = shownEditor(scene);
  auto window = editor->view()->window();
  if (!window) throw rt::Exception("the timeline editor is in no window");
  const long index = step["row"].intValue();
  auto row = rowAt(*editor, index);
  auto timeline = row->timeline();
  if (!timeline || timeline->animations.empty()) throw rt::Exception("the row has no keyframe");
  auto keyframe = timeline->animations.front();
  auto barOf = [&] {
    // Looked up again: a reload may have made the row anew.
    auto bar = rowAt(*editor, index)->draggableForAnimation(*keyframe);
    if (!bar) throw rt::Exception("the row shows no bar for its first keyframe");
    return bar;
  };
  if (double dx = step["dx"].doubleValue(); dx != 0) {
    auto bar = barOf();
    // The middle of the bar, away from its resize handles.
    dragBar(*window, *bar, {bar->bounds().width / 2, bar->bounds().height / 2}, dx);
  }
  if (double dw = step["dw"].doubleValue(); dw != 0) {
    auto bar = barOf();
    // On the right edge, between its corner handles.
    dragBar(*window, *bar, {bar->bounds().width - 1, bar->bounds().height / 2}, dw);
  }
  auto bar = barOf();
  scene.trace().emit("timeline-drag", rt::Value::dictOf({{"row", index},
                                                         {"delay", keyframe->delay},
                                                         {"duration", keyframe->duration},
                                                         {"frame", frameOf(*bar)}}));
}

void timelinePreview(Scene& scene, const rt::Value& step) {
  auto editor = shownEditor(scene);
  const bool all = step["all"].boolValue();
  auto button = all ? editor->previewAllButton.lock() : editor->previewButton.lock();
  if (!button) throw rt::Exception("the timeline editor has no preview button");
  auto window = editor->view()->window();
  auto flags = step["shift"].boolValue() ? appkit::NSEventModifierFlagShift : 0;
  // The keys held as the click comes, and let go after it.
  auto hold = [&](appkit::NSEventModifierFlags held) {
    auto event = appkit::NSEvent::keyEvent(appkit::NSEventType::FlagsChanged, "", 0, held);
    if (window) window->sendEvent(*event);
  };
  hold(flags);
  button->performClick(button);
  hold(0);
  scene.trace().emit("timeline-preview", rt::Value::dictOf({{"titles", titlesOf(*editor)},
                                                            {"playing", editor->isPlaying()},
                                                            {"playMode", static_cast<long>(editor->playMode())},
                                                            {"playFactor", static_cast<double>(editor->playFactor())}}));
}

const bool kTimelineRows = addSteps({{"timeline-open", timelineOpen},
                             {"timeline-drag", timelineDrag},
                             {"timeline-preview", timelinePreview}});

}  // namespace
}  // namespace zelto::sim
