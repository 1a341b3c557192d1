#pragma once
// TPViewRecorder: records what a view shows over a span of time into an
// animated GIF (type 0) or an H.264 MP4 (type 1) in the temporary folder
// "com.zeltoapp.animations".
//
// Contract: create, `start` (which takes the first snapshot), then play
// the view's animations slowed down by `playFactor`. Snapshots come from a
// repeating timer of the main run loop every playFactor / fps seconds. The
// completion runs exactly once, on the main thread, after the file is
// complete and closed, or after the recording failed: then `error()` says
// why and `fileURL()` names no file (none is left behind). MP4 frames are
// written on a serial queue of the recorder's own, each stamped with its
// capture time divided by the play factor.
//
// Recordings outlive their completion (a client may upload one while the
// user picks where to save it); each new file name sweeps the recordings
// folder of files older than `kRecordingLifetime`.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/view.h"
#include "platform/graphics/bitmap.h"
#include "platform/runtime/object.h"
#include "plugin/model/animation_export_settings.h"

namespace ns {
class Timer;
}

namespace zelto {

class TPViewRecorder : public rt::Object {
  RT_CLASS(TPViewRecorder)
 public:
  using Completion = std::function<void(const std::shared_ptr<TPViewRecorder>& recorder)>;
  // How often the writer's readiness is asked before a frame is given up.
  static constexpr int kReadinessChecks = 50;
  static constexpr double kReadinessWait = 0.1;
  static constexpr double kRecordingLifetime = 24 * 60 * 60;

  static std::shared_ptr<TPViewRecorder> recordView(const std::shared_ptr<appkit::NSView>& view, double duration,
                                                    int type, float playFactor, Completion completion);
  static std::shared_ptr<TPViewRecorder> recordView(const std::shared_ptr<appkit::NSView>& view, double duration,
                                                    int type, float playFactor,
                                                    const std::shared_ptr<TPAnimationExportSettings>& settings,
                                                    Completion completion);
  // A new, empty file (its path) with `extension` (leading dot included) in
  // the recordings folder, which is made when missing; created exclusively,
  // so nothing else stands at that name. Empty when no file can be made.
  static std::string tempFile(const std::string& extension);
  // The folder itself.
  static std::string recordingsFolder();
  // The writer queue's wait between readiness checks; tests replace it.
  using Sleep = std::function<void(double seconds)>;
  static void setSleepForTesting(Sleep sleep);

  TPViewRecorder();
  ~TPViewRecorder() override;

  void start();
  const std::string& fileURL() const { return fileURL_; }
  // Why the recording failed; none when the file is good.
  const std::optional<std::string>& error() const { return error_; }

  int type = 0;
  float playFactor = 1;
  double duration = 0;
  long fps = 30;
  long loopCount = 0;
  std::shared_ptr<TPAnimationExportSettings> settings;

  // Frame size in pixels for the view's current bounds and settings; at
  // least one pixel a side while the view has an area, 0 × 0 without view.
  gfx::Size frameSize() const;
  // GIF frames (what `makeGif` will write) and their capture times. A
  // snapshot equal to the one before shares its pixels, so a still
  // stretch of a recording costs no memory.
  using Frame = std::shared_ptr<const gfx::Bitmap>;
  const std::vector<Frame>& frames() const { return frames_; }
  const std::vector<double>& frameTimes() const { return frameTimes_; }
  int lastFrameIndex() const;

  // Steps of one recording, public for the tests that drive them.
  void captureFrame();
  std::optional<gfx::Bitmap> snapView() const;
  void popSpareFrames();
  void popLastFrameIfEqualToFirst();
  void removeDuplicatedFrames();
  // Cuts the GIF frames into delays (seconds) as `makeGif` writes them.
  std::vector<double> gifDelays() const;

 private:
  struct Video;
  void doneRecording();
  void makeGif();
  void setupVideoWriter();
  void appendVideoFrame(std::optional<gfx::Bitmap> image, double time);
  void finishVideo(std::function<void()> callback);
  void videoError(const std::string& message);
  void callCompletion();
  void fail(const std::string& why);
  float scaleFactor() const;

  std::weak_ptr<appkit::NSView> view_;
  Completion completion_;
  std::shared_ptr<ns::Timer> timer_;
  std::string fileURL_;
  std::optional<std::string> error_;
  double endDate_ = 0;
  bool done_ = false;
  bool completed_ = false;
  bool haveFirstVideoFrame_ = false;
  std::vector<Frame> frames_;
  std::vector<double> frameTimes_;
  std::shared_ptr<Video> video_;
};

}  // namespace zelto
