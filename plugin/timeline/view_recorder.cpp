/*
 * Records what a view shows over a span of time into a GIF or an MP4 file, using snapshots taken
 * by a repeating timer on the main run loop. `start` resolves the settings, creates an exclusive
 * temporary file, prepares the video writer for MP4 and schedules the timer. Each `captureFrame`
 * either keeps a bitmap for the GIF or hands it to the `Video` worker thread. `doneRecording` runs
 * once: it trims the GIF frames, then writes the GIF at once or queues the MP4 finish, and both
 * paths end in `callCompletion`. Writer errors raised on the worker come back to the main run loop
 * through `videoError`.
 */
#include "plugin/timeline/view_recorder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/appkit/color.h"
#include "platform/appkit/layer.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/uuid.h"
#include "platform/media/gif_writer.h"
#include "platform/media/video_writer.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/temp_lib.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/preview/animator.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPViewRecorder, rt::Object)

namespace {

std::mutex gSleepMutex;
TPViewRecorder::Sleep gSleep;

// The hook is copied under the lock and called after it is released, so a long sleep never blocks
// `setSleepForTesting`.
void sleepOnWriterQueue(double seconds) {
  TPViewRecorder::Sleep sleep;
  {
    std::lock_guard lock(gSleepMutex);
    sleep = gSleep;
  }
  if (sleep)
    sleep(seconds);
  else
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void resetRecorderState() {
  TPViewRecorder::setSleepForTesting(nullptr);
  media::resetVideoWriterFaults();
}
// Registered during static initialisation, so every test reset clears the sleep hook and the video
// writer faults.
[[maybe_unused]] const bool kResetRecorderState = registerTestReset(&resetRecorderState);

// A null colour counts as clear, so a view with no background colour is given white as well.
bool isFullyClear(const std::shared_ptr<appkit::NSColor>& color) { return !color || color->alphaComponent() == 0; }

}  // namespace

// The MP4 side: a serial queue of its own and the state its tasks share.
// After the first frame only the queue's tasks touch the writer and the
// held frame.
struct TPViewRecorder::Video {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> tasks;
  bool stopping = false;
  std::thread worker;

  std::unique_ptr<media::VideoWriter> writer;
  std::string path;
  int width = 0, height = 0;
  float playFactor = 1;
  // The frame waiting to be written. It goes to the writer only when the next frame, or the flush
  // from `finishVideo`, arrives.
  std::optional<gfx::Bitmap> lastFrame;
  double firstFrameTime = 0, lastFrameTime = 0;
  // Atomic because the worker increments it while `lastFrameIndex()` reads it on the main thread.
  std::atomic<int> lastFrameIndex{0};
  // Set on the worker; every later frame task checks it and skips writing.
  std::atomic<bool> failed{false};

  // `worker` is declared after the queue members, so the mutex, condition and deque exist before
  // `run()` starts on the new thread.
  Video() : worker([this] { run(); }) {}
  ~Video() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    worker.join();  // runs what was queued first
  }
  void async(std::function<void()> task) {
    {
      std::lock_guard lock(mutex);
      tasks.push_back(std::move(task));
    }
    wake.notify_one();
  }
  void run() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return stopping || !tasks.empty(); });
        // Returns only when the queue is empty, so a stop request still lets every queued task run
        // first.
        if (tasks.empty()) return;
        task = std::move(tasks.front());
        tasks.pop_front();
      }
      // The task runs outside the lock, so the main thread can keep queuing while a frame is being
      // written.
      task();
    }
  }
};

void TPViewRecorder::setSleepForTesting(Sleep sleep) {
  std::lock_guard lock(gSleepMutex);
  gSleep = std::move(sleep);
}

TPViewRecorder::TPViewRecorder() = default;
TPViewRecorder::~TPViewRecorder() {
  if (timer_) timer_->invalidate();
}

std::shared_ptr<TPViewRecorder> TPViewRecorder::recordView(const std::shared_ptr<appkit::NSView>& view,
                                                           double duration, int type, float playFactor,
                                                           Completion completion) {
  auto recorder = std::make_shared<TPViewRecorder>();
  tpProtect("+[TPViewRecorder recordView:duration:type:playFactor:completion:]", [&] {
    recorder->view_ = view;
    recorder->duration = duration;
    recorder->type = type;
    // A non-positive factor becomes 1, because it sets the timer interval and divides every GIF
    // delay.
    recorder->playFactor = playFactor > 0 ? playFactor : 1;
    recorder->completion_ = std::move(completion);
    // A video has no alpha: a see-through view is recorded on white.
    if (type == 1 && view && isFullyClear(tdBackgroundColor(*view)))
      setTdBackgroundColor(*view, appkit::NSColor::whiteColor());
  });
  return recorder;
}

std::shared_ptr<TPViewRecorder> TPViewRecorder::recordView(const std::shared_ptr<appkit::NSView>& view,
                                                           double duration, int type, float playFactor,
                                                           const std::shared_ptr<TPAnimationExportSettings>& settings,
                                                           Completion completion) {
  auto recorder = recordView(view, duration, type, playFactor, std::move(completion));
  // The settings are attached after construction, so `start` must come after this to see them.
  recorder->settings = settings;
  return recorder;
}

std::string TPViewRecorder::recordingsFolder() { return tempLib() + "/com.zeltoapp.animations"; }

namespace {

// Recordings are left for their clients (sharing reads one while the save
// panel is open), so old ones go when a later recording starts.
void sweepOldRecordings(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Any regular file whose last write is more than `kRecordingLifetime` (one day) before now is
  // removed.
  const auto cutoff = fs::file_time_type::clock::now() -
                      std::chrono::duration_cast<fs::file_time_type::duration>(
                          std::chrono::duration<double>(TPViewRecorder::kRecordingLifetime));
  // An error opening or advancing the directory ends the sweep quietly. A failing entry is
  // skipped, and a failed removal is ignored.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entryError;
    if (!it->is_regular_file(entryError) || entryError) continue;
    auto written = it->last_write_time(entryError);
    if (!entryError && written < cutoff) fs::remove(it->path(), entryError);
  }
}

}  // namespace

std::string TPViewRecorder::tempFile(const std::string& extension) {
  // Inside the user's own temporary folder: a folder shared by every user
  // would let another one read the recordings or put a link in their place.
  std::string why;
  // `why` receives the reason from `ensurePrivateDirectory`; it is logged and an empty path is
  // returned.
  if (!ensureTempLib() || !ns::ensurePrivateDirectory(recordingsFolder(), &why)) {
    tpLogErrorLine("+[TPViewRecorder tempFile:]", "The recordings folder cannot be used: " + why);
    return {};
  }
  sweepOldRecordings(recordingsFolder());
  // Each attempt draws a fresh UUID name. The exclusive create with mode 0600 fails if anything
  // already stands at the name.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string path = recordingsFolder() + "/" + ns::uuidString() + extension;
    if (ns::createExclusiveFile(path, 0600)) return path;
  }
  tpLogErrorLine("+[TPViewRecorder tempFile:]", "No recording file can be created in " + recordingsFolder());
  return {};
}

float TPViewRecorder::scaleFactor() const {
  // The setting is a percentage: 50 gives 0.5. A value of 0 means it is unset and gives 1.
  return settings && settings->scale != 0 ? float(settings->scale) / 100 : 1.0f;
}

gfx::Size TPViewRecorder::frameSize() const {
  auto view = view_.lock();
  if (!view) return {0, 0};
  const float s = scaleFactor();
  const float w = float(view->bounds().width) * s, h = float(view->bounds().height) * s;
  // A scale that shrinks a view below a pixel still records one.
  auto side = [](float v) { return v > 0 ? double(std::max(1L, std::lround(v))) : 0.0; };
  return {side(w), side(h)};
}

// Always 0 for a GIF recording, which has no `Video`.
int TPViewRecorder::lastFrameIndex() const { return video_ ? video_->lastFrameIndex.load() : 0; }

void TPViewRecorder::start() {
  auto keep = shared_from_this();  // the completion may come before this returns
  tpProtect("-[TPViewRecorder start]", [&] {
    auto view = view_.lock();
    if (settings) {
      // An fps of 0 in the settings keeps the current value (30 by default).
      if (settings->fps != 0) fps = settings->fps;
      if (view && settings->scale != 0) {
        // The layer's own record of the scale; the snapshot draws through
        // a scaled context, which is the one scale that applies.
        const double s = double(scaleFactor());
        view->setWantsLayer(true);
        view->layer()->sublayerTransform = appkit::CATransform3D::makeScale(s, s, 0);
      }
      if (view) {
        if (settings->transparency)
          setTdBackgroundColor(*view, appkit::NSColor::clearColor());
        else if (isFullyClear(tdBackgroundColor(*view)))
          setTdBackgroundColor(*view, appkit::NSColor::whiteColor());
      }
      loopCount = settings->loopCount;
    }
    // Guards the interval below. For example, playFactor 2 at 30 fps fires every 2/30 ≈ 0.067 s.
    if (fps <= 0) fps = 1;
    fileURL_ = tempFile(type == 1 ? ".mp4" : ".gif");
    // `fail` records the error and still runs `doneRecording`, so the completion is called.
    if (fileURL_.empty()) return fail("The recording file cannot be created");
    // Done before the first capture, because the writer needs `fileURL_` and `frameSize()`, and
    // the first frame is held for it.
    if (type == 1) setupVideoWriter();
    frames_.clear();
    frameTimes_.clear();
    endDate_ = ns::Clock::now() + duration;
    auto self = std::static_pointer_cast<TPViewRecorder>(shared_from_this());
    // The timer holds the recorder while snapshots are taken.
    timer_ = ns::RunLoop::main().scheduleTimer(double(playFactor) / double(fps), true,
                                               [self](ns::Timer&) { self->captureFrame(); });
    // The first snapshot is taken now rather than one interval later.
    captureFrame();
  });
}

void TPViewRecorder::fail(const std::string& why) {
  // Only the first error is kept.
  if (!error_) error_ = why;
  if (!fileURL_.empty()) ns::removeItem(fileURL_);
  doneRecording();
}

void TPViewRecorder::captureFrame() {
  auto keep = shared_from_this();
  tpProtect("-[TPViewRecorder captureFrame]", [&] {
    if (done_) return;
    const double now = ns::Clock::now();
    // Past the end time, or with the view released, the recording ends instead of snapping.
    if (endDate_ - now <= 0 || view_.expired()) return doneRecording();
    std::optional<gfx::Bitmap> image = snapView();
    // A view with no pixels or with a side over `kMaxSide` gives no bitmap, and the recording ends
    // with the frames it has.
    if (!image) return doneRecording();
    if (type == 0) {
      // An unchanged picture shares the one before: still stretches cost
      // no memory, and equal frames compare by identity later.
      if (!frames_.empty() && *frames_.back() == *image)
        frames_.push_back(frames_.back());
      else
        frames_.push_back(std::make_shared<const gfx::Bitmap>(std::move(*image)));
      frameTimes_.push_back(now);
    } else if (type == 1) {
      appendVideoFrame(std::move(image), now);
    } else {
      // Any type other than 0 or 1 ends the recording at once.
      doneRecording();
    }
  });
}

std::optional<gfx::Bitmap> TPViewRecorder::snapView() const {
  auto view = view_.lock();
  gfx::Size size = frameSize();
  // A frame needs pixels, and no more than a bitmap can hold.
  if (!view || size.width < 1 || size.height < 1 || size.width > gfx::Bitmap::kMaxSide ||
      size.height > gfx::Bitmap::kMaxSide)
    return std::nullopt;
  // Renders at the scaled pixel size through a context scaled by the same factor.
  return view->renderToBitmap(int(size.width), int(size.height), double(scaleFactor()));
}

void TPViewRecorder::doneRecording() {
  // The timer, `videoError` and `fail` can all reach this; only the first call proceeds.
  if (done_) return;
  // Keeps the recorder alive, because dropping the timer and the completion can release its last
  // other owner.
  auto keep = shared_from_this();
  done_ = true;
  if (timer_) timer_->invalidate();
  timer_.reset();
  // The trimming steps act on `frames_` only; an MP4 recording has none, so they return at once.
  popSpareFrames();
  popLastFrameIfEqualToFirst();
  if (type != 1) {
    makeGif();
    callCompletion();
    return;
  }
  auto self = std::static_pointer_cast<TPViewRecorder>(shared_from_this());
  // The completion waits until the worker has finished the file and posted back to the main run
  // loop.
  finishVideo([self] { self->callCompletion(); });
}

void TPViewRecorder::callCompletion() {
  if (completed_) return;
  completed_ = true;
  // Moved out before the call, so a re-entrant call finds nothing to run.
  auto completion = std::move(completion_);
  completion_ = nullptr;
  if (completion) completion(std::static_pointer_cast<TPViewRecorder>(shared_from_this()));
  // Frames are cleared only after the completion, so it can still read `frames()`.
  frames_.clear();
  frameTimes_.clear();
}

namespace {
// Pointer identity is checked first; shared frames from a still stretch match without a pixel
// comparison.
bool sameFrame(const TPViewRecorder::Frame& a, const TPViewRecorder::Frame& b) { return a == b || *a == *b; }
}  // namespace

void TPViewRecorder::popSpareFrames() {
  const double last = TDAnimator::lastAnimationTime();
  if (frameTimes_.empty() || frameTimes_.size() != frames_.size()) return;
  // Nothing is trimmed when `TDAnimator::lastAnimationTime()` is more than 5 s old, or is earlier
  // than the first frame.
  if (ns::Clock::now() - last > 5 || frameTimes_.front() > last) return;
  // Keeps exactly one frame taken after `last`. Example: last 3.0 and times 2.9, 3.1, 3.2, 3.3
  // leave 2.9 and 3.1.
  while (frames_.size() >= 2 && frameTimes_[frameTimes_.size() - 2] > last) {
    frames_.pop_back();
    frameTimes_.pop_back();
  }
}

void TPViewRecorder::popLastFrameIfEqualToFirst() {
  // With the last frame equal to the first, a looping GIF would show that picture twice at the
  // wrap.
  if (frames_.size() < 2 || !sameFrame(frames_.front(), frames_.back())) return;
  frames_.pop_back();
  frameTimes_.pop_back();
}

void TPViewRecorder::removeDuplicatedFrames() {
  std::vector<Frame> frames;
  std::vector<double> times;
  for (std::size_t i = 0; i < frames_.size(); ++i) {
    // A run of equal frames keeps its first frame and time, but the very last frame is always
    // kept. Example: A A B B at times 0, 1, 2, 3 gives A@0, B@2, B@3, so the last run keeps its
    // length.
    if (!frames.empty() && sameFrame(frames.back(), frames_[i]) && i + 1 != frames_.size()) continue;
    frames.push_back(std::move(frames_[i]));
    times.push_back(frameTimes_[i]);
  }
  frames_ = std::move(frames);
  frameTimes_ = std::move(times);
}

std::vector<double> TPViewRecorder::gifDelays() const {
  std::vector<double> delays;
  for (std::size_t c = 0; c < frames_.size(); ++c)
    delays.push_back(c + 1 < frames_.size() ? (frameTimes_[c + 1] - frameTimes_[c]) / double(playFactor)
                                            : 1.0 / double(fps));
  return delays;
}

void TPViewRecorder::makeGif() {
  removeDuplicatedFrames();
  if (frames_.empty()) {
    // Nothing was snapped (no time to record, or no picture): no file.
    if (!error_) error_ = "Nothing was recorded";
    if (!fileURL_.empty()) ns::removeItem(fileURL_);
    return;
  }
  const std::vector<double> delays = gifDelays();
  media::GifOptions options;
  // Only a loopCount of 0 reaches the writer, as looping forever.
  options.loopForever = loopCount == 0;
  options.transparent = settings && settings->transparency;
  std::string why;
  // The GIF takes the first frame's size.
  auto writer = media::GifWriter::create(fileURL_, frames_[0]->width(), frames_[0]->height(), options, &why);
  bool ok = writer != nullptr;
  for (std::size_t c = 0; ok && c < frames_.size(); ++c) {
    ok = writer->addFrame(*frames_[c], delays[c], &why);
    frames_[c].reset();  // written: its memory goes before the next frame's
  }
  if (ok) ok = writer->finish(&why);
  writer.reset();
  if (!ok) {
    // A write failure replaces any earlier error message.
    error_ = why;
    ns::removeItem(fileURL_);
  }
}

// ---- MP4 ----

void TPViewRecorder::setupVideoWriter() {
  gfx::Size size = frameSize();
  // The video takes the frame's own size, brought up to even sides as its
  // colour planes need. The encoder pads to its blocks of 16 pixels itself
  // and marks the padding cropped, so players show the frame as recorded.
  auto even = [](double side) { return int(std::ceil(side / 2)) * 2; };
  // Example: a 201 × 101 frame gives a 202 × 102 video.
  int w = even(size.width), h = even(size.height);
  video_ = std::make_shared<Video>();
  haveFirstVideoFrame_ = false;
  Video* video = video_.get();
  video->path = fileURL_;
  video->width = w;
  video->height = h;
  video->playFactor = playFactor;
  std::weak_ptr<TPViewRecorder> weak = std::static_pointer_cast<TPViewRecorder>(shared_from_this());
  // Ticks per second; frames are stamped in capture milliseconds. Example: playFactor 2 gives
  // 2000, so a frame captured 1 s in plays at 0.5 s.
  const int timescale = std::max(1, int(std::int32_t(playFactor * 1000)));
  // The writer is created by the worker's first task, so every frame task, queued later, runs
  // after it.
  video->async([video, weak, timescale] {
    std::string why;
    video->writer = media::VideoWriter::create(video->path, video->width, video->height, 1, timescale, &why);
    if (video->writer) return;
    video->failed = true;
    // Failure goes back to the main run loop through a weak pointer, so a recorder already gone is
    // not touched.
    ns::RunLoop::main().async([weak, why] {
      if (auto self = weak.lock()) self->videoError(why);
    });
  });
}

void TPViewRecorder::appendVideoFrame(std::optional<gfx::Bitmap> image, double time) {
  if (!video_) return;
  Video* video = video_.get();
  // The first frame is only held, not queued; each later frame task writes the held one and holds
  // the new one.
  if (!haveFirstVideoFrame_) {
    // A flush before any frame was captured does nothing.
    if (!image) return;
    // Held back on the main thread before any frame task exists.
    haveFirstVideoFrame_ = true;
    video->lastFrame = std::move(image);
    video->firstFrameTime = video->lastFrameTime = time;
    return;
  }
  std::weak_ptr<TPViewRecorder> weak = std::static_pointer_cast<TPViewRecorder>(shared_from_this());
  auto fail = [video, weak](const std::string& why) {
    video->failed = true;
    ns::RunLoop::main().async([weak, why] {
      if (auto self = weak.lock()) self->videoError(why);
    });
  };
  video->async([video, fail, image = std::move(image), time]() mutable {
    if (video->failed || !video->writer || !video->lastFrame) return;
    // Asks up to `kReadinessChecks` times with `kReadinessWait` between them: 49 waits of 0.1 s,
    // about 4.9 s, before failing.
    for (int check = 1; !video->writer->isReadyForMoreMediaData(); ++check) {
      if (check == kReadinessChecks) return fail("The video writer did not take a frame");
      sleepOnWriterQueue(kReadinessWait);
    }
    // The held frame's start time relative to the first frame, in milliseconds, matching the
    // timescale above.
    auto value = std::int32_t((video->lastFrameTime - video->firstFrameTime) * 1000);
    if (!video->writer->appendFrame(*video->lastFrame, value)) return fail("The video writer refused a frame");
    // A flush (no image) writes the held frame and leaves nothing new to hold.
    if (!image) return;
    video->lastFrame = std::move(image);
    video->lastFrameTime = time;
    ++video->lastFrameIndex;
  });
}

void TPViewRecorder::finishVideo(std::function<void()> callback) {
  // Without a `Video` the callback runs at once, on the calling thread.
  if (!video_) {
    if (callback) callback();
    return;
  }
  // Queues the flush of the held frame ahead of the finishing task.
  appendVideoFrame(std::nullopt, ns::Clock::now());
  Video* video = video_.get();
  std::weak_ptr<TPViewRecorder> weak = std::static_pointer_cast<TPViewRecorder>(shared_from_this());
  video->async([video, weak, callback = std::move(callback)]() mutable {
    std::string why;
    // A writer that wrote no frames counts as a failure with "Nothing was recorded". After an
    // earlier failure `why` stays empty, and the main thread keeps the error already recorded.
    bool ok = !video->failed && video->writer && video->writer->framesWritten() > 0;
    if (ok) {
      ok = video->writer->finish(&why);
    } else if (!video->failed) {
      why = "Nothing was recorded";
    }
    video->writer.reset();
    video->lastFrame.reset();
    video->lastFrameIndex = 0;
    // A failed video leaves no file behind.
    if (!ok) ns::removeItem(video->path);
    ns::RunLoop::main().async([weak, ok, why, callback = std::move(callback)] {
      // Only the first error is kept; with no message at all, a generic one is used.
      if (auto self = weak.lock(); self && !ok && !self->error_) self->error_ = why.empty() ? "The video failed" : why;
      if (callback) callback();
    });
  });
}

void TPViewRecorder::videoError(const std::string& message) {
  tpProtect("-[TPViewRecorder videoError:]", [&] {
    if (!error_) error_ = message;
    // A writer that is gone or stuck ends the recording: the completion
    // then tells the client, which would otherwise wait for ever.
    doneRecording();
  });
}

}  // namespace zelto
