// Scenario verbs of recordings:
//   display {size: [w, h], scale}  the stand-in main display's size in
//                                  points and its backing scale
//   component-record {path, type: "gif" | "mp4", fps, scale, loop, transparent}
//                                  records the open editor's component as
//                                  its GIF or video command would (no save
//                                  panel) and copies the file to `path`; a
//                                  "component-recorded" line with the
//                                  path, or the error
//   screen-record {path, crop: [x, y, w, h], seconds}
//                                  records that rectangle of the display
//                                  (points, origin lower left) for that
//                                  long and copies the movie to `path`; a
//                                  "screen-recorded" line
#include <filesystem>

#include "apps/zelto-sim/interactions_scene.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/run_loop.h"
#include "platform/media/screen_capture.h"
#include "platform/runtime/exception.h"
#include "plugin/timeline/animation_export.h"
#include "plugin/timeline/screen_recorder.h"

namespace zelto::sim {
namespace {

gfx::Rect rectOf(const rt::Value& v) {
  if (!v.isArray() || v.size() != 4) return {};
  return {v.at(0).doubleValue(), v.at(1).doubleValue(), v.at(2).doubleValue(), v.at(3).doubleValue()};
}

void copyOut(const std::string& from, const std::string& to) {
  ns::removeItem(to);
  std::filesystem::create_directories(std::filesystem::path(to).parent_path());
  if (!ns::copyItem(from, to)) throw rt::Exception("cannot write " + to);
}

void display(Scene&, const rt::Value& step) {
  auto& d = media::MainDisplay::main();
  if (step.contains("size") && step["size"].isArray() && step["size"].size() == 2)
    d.setSize({step["size"].at(0).doubleValue(), step["size"].at(1).doubleValue()});
  if (step.contains("scale")) d.setBackingScaleFactor(int(step["scale"].intValue()));
}

void componentRecord(Scene& scene, const rt::Value& step) {
  auto editor = openEditor(scene);
  const bool video = step.contains("type") && step["type"].string() == "mp4";
  std::shared_ptr<TPAnimationExport> result;
  auto done = [&](const std::shared_ptr<TPAnimationExport>& e) { result = e; };
  if (video) {
    TPAnimationExport::exportMP4WithContext(editor->context, false, done);
  } else {
    auto settings = TPAnimationExportSettings::load();
    if (step.contains("fps")) settings->fps = long(step["fps"].intValue());
    if (step.contains("scale")) settings->scale = long(step["scale"].intValue());
    if (step.contains("loop")) settings->loopCount = step["loop"].boolValue() ? 0 : 1;
    if (step.contains("transparent")) settings->transparency = step["transparent"].boolValue();
    TPAnimationExport::exportGifWithContext(editor->context, settings, false, done);
  }
  // Virtual time moves on until the recording is over; the video writer
  // finishes on its own thread.
  for (int i = 0; i < 600 && !result; ++i) {
    ns::RunLoop::main().advance(0.1);
    if (!result) ns::RunLoop::main().runUntil([&] { return result != nullptr; }, 0.01);
  }
  if (!result) throw rt::Exception("the recording did not end");
  if (result->error()) {
    scene.trace().emit("component-recorded", rt::Value::dictOf({{"error", *result->error()}}));
    return;
  }
  copyOut(result->fileURL(), scene.outputPath(step));
  scene.trace().emit("component-recorded", rt::Value::dictOf({{"path", step["path"]}}));
}

void screenRecord(Scene& scene, const rt::Value& step) {
  auto recorder = std::make_shared<TPScreenRecorder>();
  recorder->setCropRect(rectOf(step["crop"]));
  recorder->startRecording();
  ns::RunLoop::main().advance(step.contains("seconds") ? step["seconds"].doubleValue() : 1);
  recorder->stopRecording();
  if (recorder->fileURL().empty()) throw rt::Exception("nothing was recorded");
  copyOut(recorder->fileURL(), scene.outputPath(step));
  ns::removeItem(recorder->fileURL());
  gfx::Size size = recorder->captureSession()->outputPixelSize();
  scene.trace().emit("screen-recorded",
                     rt::Value::dictOf({{"path", step["path"]}, {"width", size.width}, {"height", size.height}}));
}

[[maybe_unused]] const bool kRows = addSteps({
    {"display", display},
    {"component-record", componentRecord},
    {"screen-record", screenRecord},
});

}  // namespace
}  // namespace zelto::sim
