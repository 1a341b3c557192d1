#include "plugin/timeline/screen_recorder.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/foundation/file_manager.h"
#include "platform/media/screen_capture.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/temp_lib.h"

namespace zelto {

RT_DEFINE_CLASS(TPScreenRecorder, rt::Object)

namespace {
constexpr const char* kMovieNameTemplate = "zelto-screen-XXXXXX";
}

TPScreenRecorder::TPScreenRecorder() {
  tpProtect("-[TPScreenRecorder init]", [&] {
    captureSession_ = std::make_shared<media::ScreenCaptureSession>();
    display_ = media::MainDisplay::main().displayID();
    captureSession_->setCapturesMouseClicks(true);
  });
}

TPScreenRecorder::~TPScreenRecorder() = default;

std::string TPScreenRecorder::moviesFolder() { return tempLib() + "/com.zeltoapp.videos"; }

void TPScreenRecorder::setCropRect(gfx::Rect rect) {
  tpProtect("-[TPScreenRecorder setCropRect:]", [&] {
    cropRect_ = rect;
    if (captureSession_) captureSession_->setCropRect(rect);
  });
}

void TPScreenRecorder::startRecording() {
  tpProtect("-[TPScreenRecorder startRecording]", [&] {
    if (!captureSession_) return;
    captureSession_->startRunning();
    // A folder of this user's alone: in a shared one another user could
    // read the movie or put a link where it is about to be written.
    const std::string folder = moviesFolder();
    std::string why;
    if (!ensureTempLib() || !ns::ensurePrivateDirectory(folder, &why)) {
      tpLogErrorLine("-[TPScreenRecorder startRecording]", "Error: Create folder failed " + folder + " " + why);
      return;
    }
    std::string templatePath = folder + "/" + kMovieNameTemplate;
    std::vector<char> name(templatePath.begin(), templatePath.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) return;
    ::close(fd);
    const std::string unique(name.data());
    const std::string movie = unique + ".mov";
    std::string error;
    if (captureSession_->startRecordingToFile(movie, &error))
      fileURL_ = movie;
    else
      tpLogErrorLine("-[TPScreenRecorder startRecording]", "The screen cannot be recorded: " + error);
    // The movie sits beside the placeholder under the same unique name.
    ::unlink(unique.c_str());
  });
}

void TPScreenRecorder::stopRecording() {
  tpProtect("-[TPScreenRecorder stopRecording]", [&] {
    if (!captureSession_) return;
    std::string error;
    if (captureSession_->isRecording() && !captureSession_->stopRecording(&error))
      tpLogErrorLine("-[TPScreenRecorder stopRecording]", "The movie is incomplete: " + error);
    captureSession_->stopRunning();
  });
}

}  // namespace zelto
