#pragma once
// The main display of the stand-in and a capture session that records a
// rectangle of it into an H.264 QuickTime movie.
//
// The display composites the application's windows (and their sheets) at
// their frames, in the order they were shown, over a dark desktop. Screen
// coordinates are points with the origin at the lower left; pixels are
// points × the backing scale.
//
// A running session that records samples the display 30 times a second of
// run-loop time (virtual in tests), crops it, draws a ring at every left
// mouse-down it saw for a short while after it, and appends the frame
// stamped with its time since the start, in milliseconds. The movie is
// crop × backing scale, each side rounded to an even pixel count. A frame
// the writer is not ready for is dropped; one it refuses ends the movie's
// writing and is reported once to the runtime-error handler.
//
// Faults for tests (process-wide, `resetScreenCaptureFaults` puts them
// back): a session can be made to refuse its screen input or its movie
// output.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/geometry.h"

namespace media {

class MainDisplay {
 public:
  static MainDisplay& main();
  std::uint32_t displayID() const { return 1; }
  gfx::Size size() const { return size_; }
  void setSize(gfx::Size points) { size_ = points; }
  int backingScaleFactor() const { return scale_; }
  void setBackingScaleFactor(int scale) { scale_ = scale < 1 ? 1 : scale; }
  // The whole display as pixels.
  gfx::Bitmap capture() const;
  // Tests: a 1440 × 900 display at scale 1.
  void reset();

 private:
  gfx::Size size_{1440, 900};
  int scale_ = 1;
};

struct ScreenCaptureFaults {
  bool refuseInput = false;
  bool refuseOutput = false;
};
void setScreenCaptureFaults(ScreenCaptureFaults faults);
void resetScreenCaptureFaults();

class ScreenCaptureSession {
 public:
  static constexpr const char* kPresetHigh = "AVCaptureSessionPresetHigh";
  static constexpr double kFramesPerSecond = 30;
  // How long a click's ring stays in the movie.
  static constexpr double kClickMarkerSeconds = 0.4;

  ScreenCaptureSession();
  ~ScreenCaptureSession();
  ScreenCaptureSession(const ScreenCaptureSession&) = delete;
  ScreenCaptureSession& operator=(const ScreenCaptureSession&) = delete;

  bool canSetSessionPreset(const std::string& preset) const { return preset == kPresetHigh; }
  void setSessionPreset(std::string preset) { preset_ = std::move(preset); }
  const std::string& sessionPreset() const { return preset_; }
  // Whether the session takes a screen input / a movie-file output.
  bool canAddInput() const;
  bool canAddOutput() const;
  // Called on the main thread, with the reason, when the movie being
  // written fails.
  void setRuntimeErrorHandler(std::function<void(const std::string&)> handler);

  // Points, lower-left origin; the zero rectangle records the whole display.
  void setCropRect(gfx::Rect rect) { crop_ = rect; }
  gfx::Rect cropRect() const { return crop_; }
  void setCapturesMouseClicks(bool on) { capturesClicks_ = on; }
  bool capturesMouseClicks() const { return capturesClicks_; }
  // The pixel size of the movie for the current crop and backing scale.
  gfx::Size outputPixelSize() const;

  void startRunning();
  void stopRunning();
  bool isRunning() const;
  // Needs a running session. False, with the reason, when the movie cannot
  // be made.
  bool startRecordingToFile(const std::string& path, std::string* error = nullptr);
  // Finishes the movie; answers whether it is complete.
  bool stopRecording(std::string* error = nullptr);
  bool isRecording() const;
  int framesWritten() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
  gfx::Rect crop_;
  bool capturesClicks_ = false;
  std::string preset_;
};

}  // namespace media
