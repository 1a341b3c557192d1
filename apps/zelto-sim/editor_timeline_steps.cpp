// Scenario verbs of the editor's timeline panel:
//   editor-timeline-select {transition, keyframes}
//                                  makes the transition of that name the
//                                  active one (the panel follows it; null
//                                  clears it), then selects rows in the
//                                  panel: each entry {target, index} or
//                                  bare path selects the row of the
//                                  timeline of that view path
//                                  ("this;button"; the index must name one
//                                  of its keyframes); an empty list clears
//                                  the selection. Either key may be left
//                                  out. Writes an "editor-timeline" line:
//                                  the panel's transition, whether the
//                                  panel shows, the selected keyframes (the
//                                  first of each row) and what the
//                                  inspector got of them
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "apps/zelto-sim/interactions_scene.h"
#include "platform/foundation/run_loop.h"
#include "platform/runtime/exception.h"
#include "plugin/interactions/interactions_properties.h"
#include "plugin/model/timeline.h"

namespace zelto::sim {
namespace {

// Longer than the panel's fade.
constexpr double kPanelFadeSeconds = 0.3;

using Keyframes = std::vector<std::shared_ptr<TDModelAnimation>>;
using Timelines = std::vector<std::shared_ptr<TDModelAnimationTimeline>>;

TDModelActionScriptAnimationPtr transitionNamed(const TDModelViewPtr& model, const std::string& name) {
  for (const auto& transition : model->animations())
    if (transition->name == name) return transition;
  throw rt::Exception("no transition named " + name);
}

void addTimeline(const TDModelActionScriptAnimation& transition, const rt::Value& entry, Timelines& out) {
  const bool bare = entry.isString();
  const std::string target = bare ? entry.string() : entry["target"].string();
  for (const auto& timeline : transition.timelines) {
    if (!timeline || timeline->target() != target) continue;
    if (!bare) {
      auto index = entry["index"].intValue();
      if (index < 0 || index >= static_cast<std::int64_t>(timeline->animations.size()))
        throw rt::Exception("no keyframe " + std::to_string(index) + " on " + target);
    }
    if (std::find(out.begin(), out.end(), timeline) == out.end()) out.push_back(timeline);
    return;
  }
  throw rt::Exception("no timeline for " + target);
}

rt::Value keyframesOf(const TDModelActionScriptAnimationPtr& transition, const Keyframes& picked) {
  rt::Value::Array out;
  if (!transition) return rt::Value(out);
  for (const auto& keyframe : picked)
    for (const auto& timeline : transition->timelines)
      for (std::size_t i = 0; timeline && i < timeline->animations.size(); ++i)
        if (timeline->animations[i] == keyframe)
          out.push_back(rt::Value::dictOf({{"target", timeline->target()},
                                           {"index", static_cast<long>(i)},
                                           {"delay", keyframe->delay},
                                           {"duration", keyframe->duration}}));
  return rt::Value(out);
}

void editorTimelineSelect(Scene& scene, const rt::Value& step) {
  auto editor = openEditor(scene);
  auto& context = *editor->context;
  if (step.contains("transition")) {
    const rt::Value& name = step["transition"];
    if (name.isNull())
      context.setActiveAnimation(nullptr, nullptr);
    else
      context.setActiveAnimation(transitionNamed(context.model(), name.string()), context.model());
    ns::RunLoop::main().advance(kPanelFadeSeconds);
  }
  auto panel = editor->animationVC;
  if (step["keyframes"].isArray()) {
    if (!panel || !panel->scriptAnimation()) throw rt::Exception("the timeline panel shows no transition");
    Timelines rows;
    for (const auto& entry : step["keyframes"].array()) addTimeline(*panel->scriptAnimation(), entry, rows);
    panel->setSelectedTimelines(rows);
  }
  auto shown = panel ? panel->scriptAnimation() : nullptr;
  const auto& inspector = editor->propertiesBar;
  scene.trace().emit(
      "editor-timeline",
      rt::Value::dictOf(
          {{"transition", shown ? rt::Value(shown->name) : rt::Value()},
           {"panel", panel && panel->isViewLoaded() && panel->view()->superview() != nullptr},
           {"keyframes", keyframesOf(shown, panel ? *panel->selectedAnimations() : Keyframes{})},
           {"inspectorAnimations",
            inspector && inspector->selectedAnimations() ? static_cast<long>(inspector->selectedAnimations()->size()) : 0L},
           {"inspectorBar", inspector && inspector->selectedAnimationDraggables.has_value()}}));
}

const bool kEditorTimelineRows = addSteps({{"editor-timeline-select", editorTimelineSelect}});

}  // namespace
}  // namespace zelto::sim
