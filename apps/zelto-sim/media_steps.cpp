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
//   screen-record {rect: [x, y, w, h] | window: "editor", seconds, clicks,
//                  path}
//                                  records that rectangle of the display
//                                  (points, origin lower left), or the
//                                  window of the open interactions editor,
//                                  for that long (1 s when not given) as
//                                  the editor's recorder does; `clicks` are
//                                  screen points [[x, y], ...], views of the
//                                  running component [{view: path}, ...]
//                                  (their centres at the time of the click),
//                                  or a count of clicks at the rectangle's
//                                  centre, clicked evenly spread over the
//                                  time, in the window under each.
//                                  The movie is copied to `path` when given.
//                                  A "screen-recorded" line: the path, then
//                                  as the demuxer reads the movie its codec,
//                                  width, height and frame count, and
//                                  whether a click marker shows in a
//                                  decoded frame
#include <cmath>
#include <filesystem>
#include <functional>

#include "apps/zelto-sim/interactions_scene.h"
#include "platform/appkit/alert.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/file_panels.h"
#include "platform/appkit/window.h"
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

// A left click at a screen point, sent to the front window under it (a
// point under no window clicks nothing, as on a bare desktop).
void screenRecordClick(gfx::Point screenPoint) {
  const auto& windows = appkit::NSApplication::shared().windows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    const auto& window = *it;
    if (!window || !window->isVisible() || !window->frame().contains(screenPoint)) continue;
    gfx::Point inWindow{screenPoint.x - window->frame().x, screenPoint.y - window->frame().y};
    window->sendEvent(*appkit::NSEvent::mouseEvent(appkit::NSEventType::LeftMouseDown, inWindow, 0, 1));
    window->sendEvent(*appkit::NSEvent::mouseEvent(appkit::NSEventType::LeftMouseUp, inWindow, 0, 1));
    return;
  }
}

// Each click's screen point, found when it is clicked: a view of a running
// component moves as the run goes on.
std::vector<std::function<gfx::Point()>> screenRecordClicks(Scene& scene, const rt::Value& clicks,
                                                            const gfx::Rect& rect) {
  std::vector<std::function<gfx::Point()>> out;
  if (clicks.isArray()) {
    for (const auto& p : clicks.array()) {
      if (p.isArray() && p.size() == 2) {
        const gfx::Point at{p.at(0).doubleValue(), p.at(1).doubleValue()};
        out.push_back([at] { return at; });
      } else if (p.isDictionary() && p["view"].isString()) {
        out.push_back([&scene, path = p["view"].string()] { return runningViewOnScreen(scene, path); });
      }
    }
  } else if (clicks.isNumber()) {
    gfx::Size display = media::MainDisplay::main().size();
    gfx::Rect r = rect.width > 0 && rect.height > 0 ? rect : gfx::Rect{0, 0, display.width, display.height};
    for (long i = 0; i < clicks.intValue(); ++i) out.push_back([r] { return gfx::Point{r.midX(), r.midY()}; });
  }
  return out;
}

// Whether any decoded frame shows more of the marker's yellow than the
// first one, taken before any click.
bool screenRecordShowsClickMarker(const std::string& movie) {
  long first = -1;
  bool shown = false;
  media::decodeFramesRGB(movie, [&](const std::uint8_t* rgb, int width, int height) {
    long n = 0;
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 3;
    for (std::size_t i = 0; i < bytes; i += 3) n += rgb[i] > 180 && rgb[i + 1] > 150 && rgb[i + 2] < 100;
    if (first < 0)
      first = n;
    else
      shown = n > first + 20;
    return !shown;
  });
  return shown;
}

void screenRecord(Scene& scene, const rt::Value& step) {
  auto recorder = TPScreenRecorder::create();
  if (!recorder) throw rt::Exception("the screen cannot be captured");
  gfx::Rect rect = rectOf(step["rect"]);
  if (step["window"] == rt::Value("editor")) {
    auto window = openEditor(scene)->view()->window();
    if (!window) throw rt::Exception("the editor is in no window");
    rect = window->frame();
  }
  recorder->setCropRect(rect);
  recorder->startRecording();
  const double seconds = step.contains("seconds") ? step["seconds"].doubleValue() : 1;
  const auto clicks = screenRecordClicks(scene, step["clicks"], rect);
  double elapsed = 0;
  for (std::size_t i = 0; i < clicks.size(); ++i) {
    double at = seconds * double(i + 1) / double(clicks.size() + 1);
    ns::RunLoop::main().advance(at - elapsed);
    elapsed = at;
    screenRecordClick(clicks[i]());
  }
  ns::RunLoop::main().advance(seconds - elapsed);
  recorder->stopRecording();
  if (recorder->fileURL().empty()) throw rt::Exception("nothing was recorded");
  std::string movie = recorder->fileURL();
  if (step.contains("path")) {
    copyOut(movie, scene.outputPath(step));
    ns::removeItem(movie);
    movie = scene.outputPath(step);
  }
  std::string why;
  auto info = media::readMediaInfo(movie, &why);
  if (!info) throw rt::Exception(why);
  scene.trace().emit(
      "screen-recorded",
      rt::Value::dictOf({{"path", step.contains("path") ? step["path"] : rt::Value(movie)},
                         {"codec", info->codec},
                         {"width", long(info->width)},
                         {"height", long(info->height)},
                         {"frames", std::int64_t(info->times.size())},
                         {"clickMarker", screenRecordShowsClickMarker(movie)}}));
}

[[maybe_unused]] const bool kMediaRows = addSteps({
    {"display", display},
    {"record", record},
    {"screen-record", screenRecord},
});

}  // namespace
}  // namespace zelto::sim
