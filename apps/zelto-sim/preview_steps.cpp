// Scenario verbs of the live preview:
//   preview-open {path, name?}   builds the live views of a view model read
//       from a model JSON file, or of the view named `name` (view name or
//       variable ID) in a package folder; prints each view's path, frame,
//       rotation and alpha as one "preview-view" line.
//   preview-set {view?, field, value}   sets a model field of the view at
//       that view path (the root without one), updates the tree, prints it.
//   preview-mouse {at: [x, y], by: [dx, dy], steps?, seconds?, modifiers?}
//       presses at `at` (window points, y up), drags by `by` in `steps`
//       steps over `seconds` of virtual time with the modifiers ("shift",
//       "option", "command"), releases, prints the tree.
//   preview-play {transition?, factor?, path}   plays the named transition
//       (all of them without one) at the play factor (1) and writes a PNG
//       every 1/30 virtual second: <path without .png>-000.png, -001.png …
#include <cmath>
#include <cstdio>
#include <memory>

#include "apps/zelto-sim/preview_scene.h"
#include "apps/zelto-sim/steps.h"
#include "platform/appkit/event.h"
#include "platform/appkit/window.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/image_io.h"
#include "platform/runtime/exception.h"
#include "plugin/model/app_document.h"
#include "plugin/model/decoder.h"
#include "plugin/model/screen.h"
#include "plugin/preview/interactions_services.h"
#include "plugin/preview/ui_view.h"
#include "plugin/ui/view_utils.h"

namespace zelto::sim {
namespace {

Preview& preview() {
  static auto* p = new Preview;
  return *p;
}

TDModelViewPtr findNamed(const TDModelViewPtr& view, const std::string& name) {
  if (!view) return nullptr;
  if (view->viewName == name || view->variableID == name) return view;
  for (const auto& sub : view->currentSubviews())
    if (auto found = findNamed(sub, name)) return found;
  return nullptr;
}

TDModelViewPtr loadModel(Scene& scene, const rt::Value& step) {
  TDModel::setMappingIfNone(TDModelDecoder::sharedInstance());
  std::string path = scene.inputPath(step);
  std::string name = step.contains("name") ? step["name"].string() : std::string();
  bool folder = false;
  if (ns::fileExists(path, &folder) && folder) {
    auto document = TDAppDocument::open(path);
    if (!document) throw rt::Exception("cannot open " + path);
    for (const auto& screen : document->appModel->screens)
      if (auto found = name.empty() ? screen : findNamed(screen, name)) return found;
    throw rt::Exception("no view named \"" + name + "\" in " + path);
  }
  auto text = ns::readTextFile(path);
  if (!text) throw rt::Exception("cannot read " + path);
  auto json = ns::parseJSON(*text);
  if (!json) throw rt::Exception(path + " is not JSON");
  auto model = std::dynamic_pointer_cast<TDModelView>(TDModel::decodeModelFromDictionary(*json));
  if (!model) throw rt::Exception(path + " holds no view model");
  if (!name.empty()) model = findNamed(model, name);
  if (!model) throw rt::Exception("no view named \"" + name + "\" in " + path);
  return model;
}

void previewOpen(Scene& scene, const rt::Value& step) {
  auto model = loadModel(scene, step);
  auto& p = preview();
  p = {};
  p.context = TDWindowContext::make();
  p.canvas = std::make_shared<TPInteractionsCanvasController>(p.context);
  // Hosted as the editor hosts a state: the root stays put, its children move.
  p.host = TPStateView::stateViewForModel(model, model->defaultState(), p.canvas);
  p.root = p.host->rootView();
  if (!p.root) throw rt::Exception("the view model cannot be copied");
  gfx::Size size{model->width, model->height};
  p.window = appkit::NSWindow::make({0, 0, size.width, size.height}, "Preview");
  p.window->contentView()->addSubview(p.host);
  p.host->updateFromModel();
  ns::RunLoop::main().runUntilIdle();
  emitPreviewTree(scene, p.root);
}

void set(Scene& scene, const rt::Value& step) {
  auto& p = openPreview();
  auto model = p.root->representedModel();
  if (step.contains("view")) model = model->modelWithRelativePath("this;" + step["view"].string());
  if (!model) throw rt::Exception("no view at that path");
  if (!model->setValueForKey(step["field"].string(), step["value"]))
    throw rt::Exception("no field \"" + step["field"].string() + "\"");
  p.root->updateFromModelRecursive();
  emitPreviewTree(scene, p.root);
}

appkit::NSEventModifierFlags modifiers(const rt::Value& step) {
  appkit::NSEventModifierFlags flags = 0;
  if (!step.contains("modifiers")) return flags;
  for (const auto& m : step["modifiers"].array()) {
    if (m.string() == "shift") flags |= appkit::NSEventModifierFlagShift;
    if (m.string() == "option") flags |= appkit::NSEventModifierFlagOption;
    if (m.string() == "command") flags |= appkit::NSEventModifierFlagCommand;
  }
  return flags;
}

void mouse(Scene& scene, const rt::Value& step) {
  auto& p = openPreview();
  gfx::Point at{step["at"].array().at(0).doubleValue(), step["at"].array().at(1).doubleValue()};
  gfx::Point by{step["by"].array().at(0).doubleValue(), step["by"].array().at(1).doubleValue()};
  int steps = step.contains("steps") ? static_cast<int>(step["steps"].intValue()) : 4;
  double seconds = step.contains("seconds") ? step["seconds"].doubleValue() : 0.4;
  auto flags = modifiers(step);
  auto send = [&](appkit::NSEventType type, gfx::Point location) {
    p.window->sendEvent(*appkit::NSEvent::mouseEvent(type, location, flags));
  };
  send(appkit::NSEventType::LeftMouseDown, at);
  for (int i = 1; i <= steps; ++i) {
    ns::RunLoop::main().advance(seconds / steps);
    send(appkit::NSEventType::LeftMouseDragged, {at.x + by.x * i / steps, at.y + by.y * i / steps});
  }
  send(appkit::NSEventType::LeftMouseUp, {at.x + by.x, at.y + by.y});
  ns::RunLoop::main().runUntilIdle();
  emitPreviewTree(scene, p.root);
}

void play(Scene& scene, const rt::Value& step) {
  auto& p = openPreview();
  auto player = p.root;
  player->playFactor = step.contains("factor") ? static_cast<float>(step["factor"].doubleValue()) : 1.0f;
  bool done = false;
  double length = player->totalAnimationsDuration();
  if (step.contains("transition")) {
    auto action = std::dynamic_pointer_cast<TDModelActionScriptAnimation>(
        player->representedModel()->actionWithName(step["transition"].string()));
    if (!action) throw rt::Exception("no transition named \"" + step["transition"].string() + "\"");
    length = action->totalAnimationTime();
    player->playStartTime = nullptr;
    player->playAnimation(action, [&done] { done = true; });
  } else {
    player->playAllAnimations([&done] { done = true; });
  }
  // Changes animate through the recording-aware animator only while playing.
  p.context->setIsPlayingAnimation(true);
  int frames = writePreviewFrames(scene, step["path"].string(), length * player->playFactor + 1,
                                  [&done] { return done; });
  p.context->setIsPlayingAnimation(false);
  scene.trace().emit("preview-played", rt::Value::dictOf({{"frames", frames}, {"completed", done}}));
  emitPreviewTree(scene, p.root);
}

[[maybe_unused]] const bool kPreviewRows = addSteps({
    {"preview-open", previewOpen},
    {"preview-set", set},
    {"preview-mouse", mouse},
    {"preview-play", play},
});

}  // namespace

Preview& openPreview() {
  if (!preview().root) throw rt::Exception("no preview is open");
  return preview();
}

void emitPreviewTree(Scene& scene, const TDUIViewPtr& view) {
  gfx::Rect f = frameIgnoringRotation(*view);
  scene.trace().emit("preview-view",
                     rt::Value::dictOf({{"path", view->path()},
                                        {"frame", rt::Value::Array{f.x, f.y, f.width, f.height}},
                                        {"rotation", view->frameCenterRotation()},
                                        {"alpha", view->alphaValue()}}));
  for (const auto& sub : view->subviews())
    if (auto live = std::dynamic_pointer_cast<TDUIView>(sub)) emitPreviewTree(scene, live);
}

int writePreviewFrames(Scene& scene, const std::string& path, double seconds, const std::function<bool()>& done) {
  auto& p = openPreview();
  std::string base = path;
  if (base.size() > 4 && base.ends_with(".png")) base.resize(base.size() - 4);
  // Counted in whole frames, so that no rounding adds or drops one.
  const int last = static_cast<int>(std::floor(seconds * 30 + 1e-6));
  int frames = 0;
  for (; frames <= last && !(frames > 0 && done && done()); ++frames) {
    char name[32];
    std::snprintf(name, sizeof name, "-%03d.png", frames);
    std::string file = scene.outputPath(rt::Value::dictOf({{"path", base + name}}));
    if (!gfx::writePNG(p.window->snapshot(), file)) throw rt::Exception("cannot write " + file);
    ns::RunLoop::main().advance(1.0 / 30);
  }
  return frames;
}

}  // namespace zelto::sim
