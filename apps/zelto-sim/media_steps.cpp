// Scenario verbs of recordings:
//   display {size: [w, h], scale}  the stand-in main display's size in
//                                  points and its backing scale
//   record {format: "gif" | "mp4", settings: {fps, scale, loopCount,
//           transparency}, save: path}
//                                  records the open editor's component as
//                                  its GIF or video command does (a GIF
//                                  without settings uses the stored ones;
//                                  a video takes none) and saves it at
//                                  `save` through the save panel; a
//                                  "recorded" line with the file, its size
//                                  in bytes, codec, width, height, frames,
//                                  and the frames' delays (GIF) or times
//                                  (MP4) as the demuxer reads them; or the
//                                  error
//   screen-record {path, crop: [x, y, w, h], seconds}
//                                  records that rectangle of the display
//                                  (points, origin lower left) for that
//                                  long and copies the movie to `path`; a
//                                  "screen-recorded" line
#include <cmath>
#include <filesystem>

#include "apps/zelto-sim/interactions_scene.h"
#include "platform/appkit/alert.h"
#include "platform/appkit/file_panels.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/run_loop.h"
#include "platform/media/media_info.h"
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

std::shared_ptr<TPAnimationExportSettings> settingsOf(const rt::Value& v) {
  if (!v.isDictionary()) return nullptr;
  auto settings = TPAnimationExportSettings::load();
  if (v.contains("fps")) settings->fps = long(v["fps"].intValue());
  if (v.contains("scale")) settings->scale = long(v["scale"].intValue());
  if (v.contains("loopCount")) settings->loopCount = long(v["loopCount"].intValue());
  if (v.contains("transparency")) settings->transparency = v["transparency"].boolValue();
  return settings;
}

rt::Value numbers(const std::vector<double>& values) {
  rt::Value::Array list;
  // Milliseconds are what a player can show; more digits are noise.
  for (double v : values) list.emplace_back(std::round(v * 1000) / 1000);
  return rt::Value(std::move(list));
}

void record(Scene& scene, const rt::Value& step) {
  auto editor = openEditor(scene);
  const bool video = step["format"].isString() && step["format"].string() == "mp4";
  const bool save = step["save"].isString();
  const std::string target = save ? scene.outputPath(rt::Value::dictOf({{"path", step["save"]}})) : std::string();
  if (save) {
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    appkit::ScriptedFilePanels::shared().pushPath(target);
    appkit::ScriptedResponder::shared().pushAnswer("Dismiss");
  }
  std::shared_ptr<TPAnimationExport> result;
  auto done = [&](const std::shared_ptr<TPAnimationExport>& e) { result = e; };
  if (video) {
    TPAnimationExport::exportMP4WithContext(editor->context, save, done);
  } else if (auto settings = settingsOf(step["settings"])) {
    TPAnimationExport::exportGifWithContext(editor->context, settings, save, done);
  } else {
    TPAnimationExport::exportGifWithContext(editor->context, save, done);
  }
  // Virtual time moves on until the recording is over; the video writer
  // finishes on its own thread.
  for (int i = 0; i < 600 && !result; ++i) {
    ns::RunLoop::main().advance(0.1);
    if (!result) ns::RunLoop::main().runUntil([&] { return result != nullptr; }, 0.01);
  }
  if (!result) throw rt::Exception("the recording did not end");
  if (result->error()) {
    scene.trace().emit("recorded", rt::Value::dictOf({{"error", *result->error()}}));
    return;
  }
  ns::RunLoop::main().runUntilIdle();  // the save panel and its alert
  const std::string file = save ? target : result->fileURL();
  std::string why;
  auto info = media::readMediaInfo(file, &why);
  if (!info) throw rt::Exception(why);
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(file, ec);
  rt::Value line = rt::Value::dictOf({{"file", save ? step["save"] : rt::Value(file)},
                                      {"bytes", std::int64_t(ec ? 0 : bytes)},
                                      {"codec", info->codec},
                                      {"width", info->width},
                                      {"height", info->height},
                                      {"frames", std::int64_t(info->times.size())}});
  if (video)
    line.set("times", numbers(info->times));
  else
    line.set("delays", numbers(info->durations));
  scene.trace().emit("recorded", line);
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
    {"record", record},
    {"screen-record", screenRecord},
});

}  // namespace
}  // namespace zelto::sim
