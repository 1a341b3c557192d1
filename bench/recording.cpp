// Recording a component: what one capture tick and one written frame cost,
// beside the ffmpeg command line doing the same work on the same frames.
//
// The component: 375 × 667 points of about 200 live views (rows of rounded
// cards holding a label, an image, a rotated badge and a caption). Its
// clip: 300 poses, each moving one card and turning every badge a little.
// Cases, at scale 100 and 200 (% of the component):
//   Snapshot/S      one capture tick: a pose, then the recorder's snapshot;
//                   counter tick_ms is the capture interval at the
//                   component's play factor (f / fps), which it must fit.
//   GifClip/S       the 300 frames written by our GIF writer (a palette of
//                   its own per frame, no dithering).
//   FfmpegGif/S     ffmpeg on the same raw frames: one palette per clip
//                   (palettegen / paletteuse, dither none), one thread;
//                   FfmpegGifDither/S the same with paletteuse's default
//                   dithering.
//   Mp4Clip/S       the 300 frames written by our H.264 writer.
//   FfmpegMp4/S     ffmpeg, libx264 at our preset, crf, GOP, no B-frames
//                   and one thread, scaled to the same multiple-of-16 size.
//   GifRecordingPeakMemory  a whole GIF recording of a 1024 × 768 version
//                   on the virtual clock (9.5 s at play factor 5, fps 30);
//                   counter peak_mb is the growth of the resident peak.
// Counter ms_per_frame is the wall-clock time of one case over its frames
// (ffmpeg's includes starting the program and reading the raw frames).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/animation.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/image_io.h"
#include "platform/media/gif_writer.h"
#include "platform/media/video_writer.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/model/decoder.h"
#include "plugin/model/label.h"
#include "plugin/model/other_views.h"
#include "plugin/preview/interactions_canvas_controller.h"
#include "plugin/preview/ui_view.h"
#include "plugin/preview/window_context.h"
#include "plugin/timeline/view_recorder.h"

namespace {

using namespace zelto;
namespace fs = std::filesystem;

constexpr int kFrames = 300;
constexpr int kRows = 25;      // each row: a card, label, image, badge, caption
constexpr int kColumns = 2;    // 2 × 25 × 4 leaves + 50 cards = 250 views
constexpr long kFps = 30;

// Images come from one picture file, as they would from the assets library.
class RecordingBenchCanvas : public TPInteractionsCanvasController {
 public:
  using TPInteractionsCanvasController::TPInteractionsCanvasController;
  std::string picture;
  std::optional<std::string> pathToAssetWithName(const std::string&, TDAssetType) override { return picture; }
};

std::string benchFolder() {
  static const std::string folder = [] {
    std::string f = (fs::temp_directory_path() / ("zelto-bench-recording-" + std::to_string(::getpid()))).string();
    fs::create_directories(f);
    return f;
  }();
  return folder;
}

std::string picturePath() {
  static const std::string path = [] {
    gfx::Bitmap b(64, 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) b.setPixel(x, y, {x / 63.0, y / 63.0, 0.6, 1});
    std::string p = benchFolder() + "/photo.png";
    gfx::writePNG(b, p);
    return p;
  }();
  return path;
}

TDModelViewPtr box(float x, float y, float w, float h) {
  auto m = TDModel::create<TDModelView>();
  m->x = x;
  m->y = y;
  m->width = w;
  m->height = h;
  return m;
}

TDModelViewPtr componentModel(float width, float height) {
  auto root = box(0, 0, width, height);
  root->color = TDModelColor::whiteColor();
  const float cellW = width / kColumns, cellH = height / kRows;
  for (int c = 0; c < kColumns; ++c)
    for (int r = 0; r < kRows; ++r) {
      auto card = box(c * cellW + 4, r * cellH + 2, cellW - 8, cellH - 4);
      card->color = TDModelColor::colorWithRed(0.2f + 0.03f * float(r % 10), 0.5f, 0.9f - 0.05f * float(c), 1);
      card->cornersRadius = 8;
      card->borderWidth = 1;
      card->borderColor = TDModelColor::blackColor();
      auto label = TDModel::create<TDModelLabel>();
      label->x = 4;
      label->y = 2;
      label->width = cellW * 0.45f;
      label->height = cellH * 0.5f;
      label->setText("Item " + std::to_string(c * kRows + r));
      label->textSize = "12";
      label->textColor = TDModelColor::blackColor();
      auto image = TDModel::create<TDModelImageView>();
      image->x = cellW * 0.55f;
      image->y = 2;
      image->width = cellH - 8;
      image->height = cellH - 8;
      image->setImageName("photo");
      image->cornersRadius = 4;
      auto badge = box(cellW * 0.75f, 4, 14, 14);
      badge->color = TDModelColor::colorWithRed(1, 0.4f, 0.1f, 1);
      badge->rotation = 15;
      badge->cornersRadius = 3;
      auto caption = TDModel::create<TDModelLabel>();
      caption->x = 4;
      caption->y = cellH * 0.5f;
      caption->width = cellW * 0.5f;
      caption->height = cellH * 0.4f;
      caption->setText("caption text");
      caption->textSize = "9";
      card->subviews = {label, image, badge, caption};
      root->subviews.push_back(card);
    }
  return root;
}

// The plug-in's state on a virtual clock, and one component's live views.
struct Scene {
  std::shared_ptr<TDWindowContext> context;
  std::shared_ptr<RecordingBenchCanvas> canvas;
  TDUIViewPtr root;

  Scene(float width, float height) {
    ns::Clock::useVirtual(1'800'000'000.0);
    resetPluginStateForTesting();
    appkit::NSAnimationContext::reset();
    ns::RunLoop::main().reset();
    TDModel::setMapping(TDModelDecoder::sharedInstance());
    context = TDWindowContext::make();
    canvas = std::make_shared<RecordingBenchCanvas>(context);
    canvas->picture = picturePath();
    root = TDUIBuilder::viewForModel(componentModel(width, height), canvas);
    ns::RunLoop::main().runUntilIdle();
  }
  // Pose k: one card slides, every badge turns.
  void pose(int k) {
    const auto& cards = root->subviews();
    if (cards.empty()) return;
    auto& card = cards[std::size_t(k) % cards.size()];
    gfx::Rect f = card->frame();
    f.x += (k / int(cards.size())) % 2 ? -6 : 6;
    card->setFrame(f);
    for (const auto& c : cards)
      if (c->subviews().size() > 2) c->subviews()[2]->setFrameCenterRotation(15 + 3 * (k % 30));
  }
};

std::shared_ptr<TPAnimationExportSettings> settingsAt(long scale) {
  auto s = TDModel::create<TPAnimationExportSettings>();
  s->fps = kFps;
  s->scale = scale;
  return s;
}

// The clip at a scale: 300 snapshots in memory and as raw BGRA for ffmpeg.
struct Clip {
  int width = 0, height = 0;
  std::vector<gfx::Bitmap> frames;
  std::string raw;
};

Clip& clipAt(long scale) {
  static std::map<long, Clip> clips;
  auto found = clips.find(scale);
  if (found != clips.end()) return found->second;
  clips.clear();  // one clip in memory at a time
  Clip& clip = clips[scale];
  Scene scene(375, 667);
  auto recorder = TPViewRecorder::recordView(scene.root, 10, 0, 3, settingsAt(scale), nullptr);
  clip.raw = benchFolder() + "/frames-" + std::to_string(scale) + ".bgra";
  std::ofstream out(clip.raw, std::ios::binary);
  for (int k = 0; k < kFrames; ++k) {
    scene.pose(k);
    auto frame = recorder->snapView();
    if (!frame) break;
    // Native-endian ARGB words are B, G, R, A bytes on the machines we run on.
    out.write(reinterpret_cast<const char*>(frame->data()), std::streamsize(frame->stride()) * frame->height());
    clip.frames.push_back(std::move(*frame));
  }
  if (!clip.frames.empty()) {
    clip.width = clip.frames[0].width();
    clip.height = clip.frames[0].height();
  }
  return clip;
}

int upTo16(int v) { return int(std::ceil(float(v) * 0.0625f) * 16); }

// Wall-clock time of the measured work over its frames (ffmpeg's time is
// another process's, which CPU time would not see).
struct Stopwatch {
  double ms = 0;
  std::chrono::steady_clock::time_point begun;
  void start() { begun = std::chrono::steady_clock::now(); }
  void stop() { ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count(); }
};

void perFrame(benchmark::State& state, const Stopwatch& watch, double frames) {
  state.counters["ms_per_frame"] = frames > 0 ? watch.ms / frames : 0;
}

void Snapshot(benchmark::State& state) {
  const long scale = state.range(0);
  Scene scene(375, 667);
  auto recorder = TPViewRecorder::recordView(scene.root, 10, 0, 3, settingsAt(scale), nullptr);
  const float factor = std::max(2.0f, std::floor(667.0f / 200.0f));
  int k = 0;
  Stopwatch watch;
  for (auto _ : state) {
    watch.start();
    scene.pose(k++);
    auto frame = recorder->snapView();
    benchmark::DoNotOptimize(frame);
    watch.stop();
  }
  perFrame(state, watch, double(state.iterations()));
  state.counters["tick_ms"] = 1000.0 * double(factor) / double(kFps);
  state.counters["views"] = 1 + kColumns * kRows * 5;
}

void GifClip(benchmark::State& state) {
  Clip& clip = clipAt(state.range(0));
  const std::string path = benchFolder() + "/ours.gif";
  Stopwatch watch;
  for (auto _ : state) {
    watch.start();
    auto writer = media::GifWriter::create(path, clip.width, clip.height, {.loopForever = true});
    for (const auto& f : clip.frames) writer->addFrame(f, 1.0 / kFps);
    writer->finish();
    watch.stop();
  }
  perFrame(state, watch, double(state.iterations()) * double(clip.frames.size()));
  state.counters["bytes"] = double(fs::file_size(path));
}

void Mp4Clip(benchmark::State& state) {
  Clip& clip = clipAt(state.range(0));
  const std::string path = benchFolder() + "/ours.mp4";
  const int factor = 3;
  Stopwatch watch;
  for (auto _ : state) {
    watch.start();
    auto writer = media::VideoWriter::create(path, upTo16(clip.width), upTo16(clip.height), 1, factor * 1000);
    for (std::size_t k = 0; k < clip.frames.size(); ++k)
      writer->appendFrame(clip.frames[k], std::int64_t(k) * factor * 1000 / kFps);
    writer->finish();
    watch.stop();
  }
  perFrame(state, watch, double(state.iterations()) * double(clip.frames.size()));
  state.counters["bytes"] = double(fs::file_size(path));
}

void runFfmpeg(benchmark::State& state, const std::string& output) {
  Clip& clip = clipAt(state.range(0));
  const std::string input = "-v error -y -f rawvideo -pix_fmt bgra -s " + std::to_string(clip.width) + "x" +
                            std::to_string(clip.height) + " -r 30 -i '" + clip.raw + "' ";
  const std::string command = "ffmpeg -nostdin -threads 1 -filter_threads 1 -filter_complex_threads 1 " + input +
                              output + " >/dev/null 2>&1";
  Stopwatch watch;
  for (auto _ : state) {
    watch.start();
    const int status = std::system(command.c_str());
    watch.stop();
    if (status != 0) {
      state.SkipWithError("ffmpeg failed");
      break;
    }
  }
  perFrame(state, watch, double(state.iterations()) * double(clip.frames.size()));
}

void FfmpegGif(benchmark::State& state) {
  runFfmpeg(state, "-filter_complex \"[0:v]split[a][b];[a]palettegen[p];[b][p]paletteuse=dither=none\" '" +
                       benchFolder() + "/ffmpeg.gif'");
}

void FfmpegGifDither(benchmark::State& state) {
  runFfmpeg(state,
            "-filter_complex \"[0:v]split[a][b];[a]palettegen[p];[b][p]paletteuse\" '" + benchFolder() + "/ffmpeg.gif'");
}

void FfmpegMp4(benchmark::State& state) {
  Clip& clip = clipAt(state.range(0));
  runFfmpeg(state, "-vf scale=" + std::to_string(upTo16(clip.width)) + ":" + std::to_string(upTo16(clip.height)) +
                       ":flags=bilinear -c:v libx264 -preset ultrafast -crf 20 -g 60 -bf 0 -threads 1 "
                       "-pix_fmt yuv420p '" + benchFolder() + "/ffmpeg.mp4'");
}

long residentPeakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

void GifRecordingPeakMemory(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Scene scene(1024, 768);
    { std::ofstream("/proc/self/clear_refs") << "5"; }  // the peak starts again from here
    const long before = residentPeakKb();
    state.ResumeTiming();
    // 1.5 s of transitions at play factor 5, then the 2 s that follow.
    const float factor = 5;
    bool done = false;
    auto recorder = TPViewRecorder::recordView(scene.root, 1.5 * factor + 2, 0, factor, settingsAt(100),
                                               [&](const std::shared_ptr<TPViewRecorder>&) { done = true; });
    recorder->start();
    const double tick = double(factor) / double(kFps);
    for (int k = 0; !done && k < 1000; ++k) {
      if (k * tick < 1.5 * factor) scene.pose(k);
      ns::RunLoop::main().advance(tick);
    }
    state.PauseTiming();
    state.counters["peak_mb"] = double(residentPeakKb() - before) / 1024.0;
    state.counters["bytes"] = double(fs::file_size(recorder->fileURL()));
    fs::remove(recorder->fileURL());
    state.ResumeTiming();
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Grouped by scale, so each clip is rendered once.
  for (long scale : {100L, 200L}) {
    benchmark::RegisterBenchmark("Snapshot", Snapshot)->Arg(scale)->Unit(benchmark::kMillisecond)->UseRealTime();
    using Case = std::pair<const char*, void (*)(benchmark::State&)>;
    for (auto [name, run] : {Case{"GifClip", GifClip}, Case{"FfmpegGif", FfmpegGif},
                             Case{"FfmpegGifDither", FfmpegGifDither}, Case{"Mp4Clip", Mp4Clip},
                             Case{"FfmpegMp4", FfmpegMp4}})
      benchmark::RegisterBenchmark(name, run)->Arg(scale)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
  }
  benchmark::RegisterBenchmark("GifRecordingPeakMemory", GifRecordingPeakMemory)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(benchFolder());
  return 0;
}
