// Scenario verbs that run the open preview as a component:
//   preview-run {heatMap?}   starts the component as the editor does (its
//       views interactive and animated), with the heat map on unless
//       `heatMap` is false; with it on and no timer in the default state,
//       shows the heat map at once. Prints a "preview-component" line: the
//       state, each listening view's path and interaction bits, whether a
//       timer waits and whether a heat map shows.
//   preview-tap and preview-hover (preview_view_steps.cpp) print the
//       component line too while it runs.
//   preview-advance {seconds, path?}   advances virtual time; with a path,
//       writes a PNG every 1/30 s as preview-play does. Prints the
//       component line.
#include "apps/zelto-sim/preview_scene.h"
#include "apps/zelto-sim/steps.h"
#include "platform/appkit/event.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/runtime/exception.h"
#include "plugin/preview/heat_map.h"

namespace zelto::sim {
namespace {

void collectListening(const TDUIViewPtr& view, rt::Value::Array& out) {
  if (view->interactionsMask != 0)
    out.push_back(rt::Value::dictOf(
        {{"path", view->path()}, {"mask", static_cast<std::int64_t>(view->interactionsMask)}}));
  for (const auto& sub : view->subviews())
    if (auto live = std::dynamic_pointer_cast<TDUIView>(sub)) collectListening(live, out);
}

void run(Scene& scene, const rt::Value& step) {
  auto& p = openPreview();
  bool heatMap = !step.contains("heatMap") || step["heatMap"].boolValue();
  p.context->isRunningComponent = true;
  p.context->setIsPlayingAnimation(true);
  p.root->playFactor = 1;
  p.root->updateFromModelRecursive();
  p.root->componentHeatMapDisabled = !heatMap;
  p.root->runAsComponent();
  if (heatMap && !p.root->componentHasActiveTimer()) p.root->showComponentHeatMap();
  ns::RunLoop::main().runUntilIdle();
  emitComponent(scene);
}

void advance(Scene& scene, const rt::Value& step) {
  double seconds = step["seconds"].doubleValue();
  if (step.contains("path")) {
    // The frames cover [0, seconds): the clock ends `seconds` later.
    int frames = writePreviewFrames(scene, step["path"].string(), seconds - 1.0 / 30, {});
    scene.trace().emit("preview-frames", rt::Value::dictOf({{"frames", frames}}));
  } else {
    ns::RunLoop::main().advance(seconds);
  }
  emitComponent(scene);
}

[[maybe_unused]] const bool kPreviewInteractionRows = addSteps({
    {"preview-run", run},
    {"preview-advance", advance},
});

}  // namespace

void emitComponent(Scene& scene) {
  auto& p = openPreview();
  rt::Value::Array listening;
  collectListening(p.root, listening);
  auto state = p.root->componentState;
  scene.trace().emit("preview-component",
                     rt::Value::dictOf({{"state", state && state->name ? rt::Value(*state->name) : rt::Value()},
                                        {"listening", listening},
                                        {"timer", p.root->componentHasActiveTimer()},
                                        {"heatMap", TDComponentHeatMap::activeHeatMap() != nullptr}}));
}

}  // namespace zelto::sim
