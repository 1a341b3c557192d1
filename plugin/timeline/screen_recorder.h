#pragma once
// TPScreenRecorder: the capture of a rectangle of the main display, mouse
// clicks included, into a QuickTime movie in the user's own temporary
// folder. Made ready but not running; `startRecording` picks a new file
// and starts, `stopRecording` ends the movie. One recording per recorder.
#include <memory>
#include <string>

#include "platform/graphics/geometry.h"
#include "platform/runtime/object.h"

namespace media {
class ScreenCaptureSession;
}

namespace zelto {

class TPScreenRecorder : public rt::Object {
  RT_CLASS(TPScreenRecorder)
 public:
  TPScreenRecorder();
  ~TPScreenRecorder() override;

  // The folder the movies go to: this user's, 0700.
  static std::string moviesFolder();

  std::uint32_t display() const { return display_; }
  // In screen coordinates (points, origin at the lower left of the main display).
  void setCropRect(gfx::Rect rect);
  gfx::Rect cropRect() const { return cropRect_; }
  void startRecording();
  void stopRecording();
  // The movie; empty until `startRecording` has chosen it, and when no
  // movie could be started.
  const std::string& fileURL() const { return fileURL_; }
  // Tests stand a movie of their own in for the capture.
  void setFileURL(std::string path) { fileURL_ = std::move(path); }
  const std::shared_ptr<media::ScreenCaptureSession>& captureSession() const { return captureSession_; }

 private:
  std::uint32_t display_ = 0;
  gfx::Rect cropRect_;
  std::string fileURL_;
  std::shared_ptr<media::ScreenCaptureSession> captureSession_;
};

}  // namespace zelto
