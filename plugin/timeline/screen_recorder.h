#pragma once
// TPScreenRecorder: the capture of a rectangle of the main display, mouse
// clicks included, into a QuickTime movie in the user's own temporary
// folder. Made ready but not running (`create`); `startRecording` makes a
// new movie file and starts, `stopRecording` returns once the movie is
// complete. One recording per recorder.
//
// Movie files are created exclusively, with their ".mov" suffix, in a
// folder of this user's alone (0700): nothing is deleted to make room for
// them and no one else can put a file or link where one is written.
#include <cstdint>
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
  // Null when the capture session takes no screen input or no movie output.
  static std::shared_ptr<TPScreenRecorder> create();
  TPScreenRecorder();
  ~TPScreenRecorder() override;

  // The folder the movies go to: this user's, 0700.
  static std::string moviesFolder();
  // Tests: another folder in its place (empty: the usual one), so a test
  // may spoil its folder without touching the one other programs use.
  static void setMoviesFolderForTesting(std::string folder);

  std::uint32_t display() const { return display_; }
  // In screen coordinates (points, origin at the lower left of the main display).
  void setCropRect(gfx::Rect rect);
  gfx::Rect cropRect() const { return cropRect_; }
  void startRecording();
  // Finishes the movie and stops the session. A movie that could not be
  // completed is deleted and `fileURL` cleared: no one is offered it.
  void stopRecording();
  // The movie; empty until `startRecording` has chosen it, and when no
  // movie could be made.
  const std::string& fileURL() const { return fileURL_; }
  // Tests stand a movie of their own in for the capture.
  void setFileURL(std::string path) { fileURL_ = std::move(path); }
  const std::shared_ptr<media::ScreenCaptureSession>& captureSession() const { return captureSession_; }

 private:
  // Session set-up; false when the session refuses the input or the output.
  bool configure();

  std::uint32_t display_ = 0;
  gfx::Rect cropRect_;
  std::string fileURL_;
  std::shared_ptr<media::ScreenCaptureSession> captureSession_;
};

}  // namespace zelto
