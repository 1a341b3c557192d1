/*
 * Simulates screen recording. MainDisplay renders every application window, with its sheets, onto
 * a plain backdrop. A running ScreenCaptureSession samples that display on a repeating main
 * run-loop timer and records left mouse-down points through a local event monitor. While a
 * VideoWriter is attached, each sample draws the cropped display into a frame, adds fading rings
 * for recent clicks, and appends the frame with a millisecond timestamp. The timer and monitor
 * hold only weak references to the shared Impl, so their callbacks do nothing once the session is
 * gone.
 */
#include "platform/media/screen_capture.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/event_monitor.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/context.h"
#include "platform/media/video_writer.h"

namespace media {

MainDisplay& MainDisplay::main() {
  static MainDisplay display;
  return display;
}

void MainDisplay::reset() {
  // Puts the display back to 1440 × 900 points at scale 1.
  size_ = {1440, 900};
  scale_ = 1;
}

gfx::Bitmap MainDisplay::capture() const {
  gfx::Bitmap screen = gfx::Bitmap::withPointSize(size_, scale_);
  screen.fill(gfx::Color{0.12, 0.13, 0.16, 1});
  gfx::Context context(screen);
  auto draw = [&](const std::shared_ptr<appkit::NSWindow>& window) {
    if (!window) return;
    const gfx::Rect& f = window->frame();
    if (f.width <= 0 || f.height <= 0) return;
    gfx::Bitmap pixels = window->snapshot(scale_);
    // Window frames have a bottom-left origin, so y is flipped. On a 900-point display, a window
    // at y 100 that is 200 high gets its top edge at 600.
    context.drawImage(pixels, gfx::Rect{f.x, size_.height - f.y - f.height, f.width, f.height});
  };
  for (const auto& window : appkit::NSApplication::shared().windows()) {
    draw(window);
    // Sheets are drawn after their window so they lie on top of it.
    for (const auto& sheet : window->sheets()) draw(sheet);
  }
  return screen;
}

namespace {

ScreenCaptureFaults& faults() {
  static ScreenCaptureFaults f;
  return f;
}

int evenPixels(double v) {
  int n = int(std::lround(v));
  // Odd counts round up to even and the result is at least 2: 301 gives 302, 0 gives 2.
  if (n % 2) ++n;
  return std::max(2, n);
}

struct Click {
  gfx::Point point;  // screen points
  double time;
};

}  // namespace

void setScreenCaptureFaults(ScreenCaptureFaults f) { faults() = f; }
void resetScreenCaptureFaults() { faults() = {}; }

struct ScreenCaptureSession::Impl {
  bool running = false;
  std::shared_ptr<ns::Timer> timer;
  appkit::NSEventMonitor::Token monitor = 0;
  std::unique_ptr<VideoWriter> writer;
  double startTime = 0;
  std::vector<Click> clicks;
  gfx::Rect crop;
  bool capturesClicks = false;
  bool writerFailed = false;
  std::function<void(const std::string&)> runtimeError;

  gfx::Rect effectiveCrop() const {
    gfx::Size display = MainDisplay::main().size();
    // A zero or negative crop means the whole display.
    if (crop.width <= 0 || crop.height <= 0) return {0, 0, display.width, display.height};
    return crop;
  }

  void sample() {
    // While the writer is not ready, frames are dropped, not queued.
    if (!writer || writerFailed || !writer->isReadyForMoreMediaData()) return;
    const double now = ns::Clock::now();
    const int scale = MainDisplay::main().backingScaleFactor();
    const gfx::Size display = MainDisplay::main().size();
    const gfx::Rect c = effectiveCrop();
    gfx::Bitmap screen = MainDisplay::main().capture();
    gfx::Bitmap frame(writer->width(), writer->height());
    frame.fill(gfx::Color{0, 0, 0, 1});
    {
      gfx::Context context(frame);
      // Maps the crop's pixels onto the frame. The frame's size was rounded to even pixels, so
      // each factor is close to 1.
      context.scale(double(frame.width()) / (c.width * scale), double(frame.height()) / (c.height * scale));
      // The display's pixels with the crop's top left at the origin.
      const double top = display.height - c.y - c.height;
      context.drawImage(screen, gfx::Rect{-c.x * scale, -top * scale, double(screen.width()), double(screen.height())});
      if (capturesClicks) {
        for (const Click& click : clicks) {
          double age = now - click.time;
          if (age < 0 || age > kClickMarkerSeconds) continue;
          // A ring that widens and fades as the click ages.
          double t = age / kClickMarkerSeconds;
          // Click points are bottom-left screen points, flipped here into the crop's top-down
          // pixels.
          double x = (click.point.x - c.x) * scale, y = (c.y + c.height - click.point.y) * scale;
          // Example: halfway through the marker time, the ring has a radius of 14 points and alpha
          // 0.7.
          double r = (10 + 8 * t) * scale;
          context.setStrokeColor(gfx::Color{1, 0.85, 0.1, 1 - 0.6 * t});
          context.setLineWidth(3 * scale);
          context.strokeEllipse(gfx::Rect{x - r, y - r, 2 * r, 2 * r});
        }
      }
    }
    // Clicks are pruned only after drawing, so each click shows on every sample within the marker
    // time.
    clicks.erase(std::remove_if(clicks.begin(), clicks.end(),
                                [&](const Click& k) { return now - k.time > kClickMarkerSeconds; }),
                 clicks.end());
    // After one refused frame, writerFailed makes every later sample return early, so the handler
    // hears of it once.
    if (!writer->appendFrame(frame, std::int64_t(std::llround((now - startTime) * 1000)))) {
      writerFailed = true;
      if (runtimeError) runtimeError("the movie writer refused a frame");
    }
  }
};

ScreenCaptureSession::ScreenCaptureSession() : impl_(std::make_shared<Impl>()) {}

ScreenCaptureSession::~ScreenCaptureSession() {
  // Ends any recording, with its final frame, before the timer and monitor go.
  stopRecording();
  stopRunning();
}

bool ScreenCaptureSession::canAddInput() const { return !faults().refuseInput; }
bool ScreenCaptureSession::canAddOutput() const { return !faults().refuseOutput; }

void ScreenCaptureSession::setRuntimeErrorHandler(std::function<void(const std::string&)> handler) {
  impl_->runtimeError = std::move(handler);
}

gfx::Size ScreenCaptureSession::outputPixelSize() const {
  // Also stores crop_ in the Impl, so later samples use the same crop as the output size.
  impl_->crop = crop_;
  gfx::Rect c = impl_->effectiveCrop();
  int scale = MainDisplay::main().backingScaleFactor();
  return {double(evenPixels(c.width * scale)), double(evenPixels(c.height * scale))};
}

void ScreenCaptureSession::startRunning() {
  if (impl_->running) return;
  impl_->running = true;
  std::weak_ptr<Impl> weak = impl_;
  impl_->monitor = appkit::NSEventMonitor::addLocalMonitorForEventsMatchingMask(
      appkit::eventMaskFor(appkit::NSEventType::LeftMouseDown), [weak](const std::shared_ptr<appkit::NSEvent>& event) {
        auto impl = weak.lock();
        auto window = event ? event->window() : nullptr;
        // Clicks are kept only while recording. The event is returned unchanged, so the
        // application still receives it.
        if (impl && window && impl->writer) {
          gfx::Point p = event->locationInWindow();
          impl->clicks.push_back({{window->frame().x + p.x, window->frame().y + p.y}, ns::Clock::now()});
        }
        return event;
      });
  impl_->timer = ns::RunLoop::main().scheduleTimer(1 / kFramesPerSecond, true, [weak](ns::Timer&) {
    if (auto impl = weak.lock()) impl->sample();
  });
}

void ScreenCaptureSession::stopRunning() {
  if (!impl_->running) return;
  impl_->running = false;
  if (impl_->timer) impl_->timer->invalidate();
  impl_->timer.reset();
  appkit::NSEventMonitor::removeMonitor(impl_->monitor);
  impl_->monitor = 0;
}

bool ScreenCaptureSession::isRunning() const { return impl_->running; }

bool ScreenCaptureSession::startRecordingToFile(const std::string& path, std::string* error) {
  if (!impl_->running) {
    if (error) *error = "the session is not running";
    return false;
  }
  // A recording in progress is finished before the new one starts.
  if (impl_->writer) stopRecording();
  gfx::Size size = outputPixelSize();
  // Whether clicks are drawn is fixed for this recording when it starts.
  impl_->capturesClicks = capturesClicks_;
  impl_->writer = VideoWriter::create(path, int(size.width), int(size.height), 1, 1000, error);
  if (!impl_->writer) return false;
  impl_->writerFailed = false;
  impl_->startTime = ns::Clock::now();
  impl_->clicks.clear();
  impl_->sample();  // the movie starts with the screen as it is now
  return true;
}

bool ScreenCaptureSession::stopRecording(std::string* error) {
  // Returns false, with no message, when nothing is recording.
  if (!impl_->writer) return false;
  impl_->sample();  // and ends with the screen as it is when stopped
  // Success needs a clean finish and no refused frame. The writer is dropped either way, so
  // isRecording turns false.
  bool ok = impl_->writer->finish(error) && !impl_->writerFailed;
  if (impl_->writerFailed && error) *error = "the movie writer refused a frame";
  impl_->writer.reset();
  return ok;
}

bool ScreenCaptureSession::isRecording() const { return impl_->writer != nullptr; }
int ScreenCaptureSession::framesWritten() const { return impl_->writer ? impl_->writer->framesWritten() : 0; }

}  // namespace media
