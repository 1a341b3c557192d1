/*
 * Owns a screen capture session of the main display and records it, mouse clicks included, into a
 * fresh movie file. create builds and configures the session without starting it. startRecording
 * starts the session, makes a uniquely named movie in the private movies folder and starts writing
 * to it. stopRecording finishes the movie, or deletes it and clears fileURL if finishing fails,
 * and then stops the session.
 */
#include "plugin/timeline/screen_recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/foundation/file_manager.h"
#include "platform/media/screen_capture.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/temp_lib.h"
#include "plugin/foundation/test_reset.h"

namespace zelto {

RT_DEFINE_CLASS(TPScreenRecorder, rt::Object, "setCropRect:", "startRecording", "stopRecording", "fileURL")

namespace {

// mkstemps replaces the six X characters and keeps the suffix, whose length it is given.
constexpr const char* kMovieNameTemplate = "zelto-screen-XXXXXX";
constexpr const char* kMovieSuffix = ".mov";

// A process-wide override, empty by default; the test-reset hook registered below clears it.
std::string& moviesFolderForTesting() {
  static std::string folder;
  return folder;
}
void resetMoviesFolder() { moviesFolderForTesting().clear(); }
[[maybe_unused]] const bool kResetMoviesFolder = registerTestReset(&resetMoviesFolder);

}  // namespace

TPScreenRecorder::TPScreenRecorder() = default;

TPScreenRecorder::~TPScreenRecorder() {
  // A session still capturing would keep sampling the display.
  if (captureSession_) {
    // The error handler is cleared before stopping, so no logging callback runs during teardown.
    captureSession_->setRuntimeErrorHandler(nullptr);
    captureSession_->stopRunning();
  }
}

std::shared_ptr<TPScreenRecorder> TPScreenRecorder::create() {
  auto recorder = std::make_shared<TPScreenRecorder>();
  // A recorder whose configure returned false is dropped, and create returns null.
  bool ok = tpProtect("-[TPScreenRecorder init]", [&] { return recorder->configure(); });
  return ok ? recorder : nullptr;
}

bool TPScreenRecorder::configure() {
  auto session = std::make_shared<media::ScreenCaptureSession>();
  // The high preset is applied only when the session accepts it; otherwise the session keeps its
  // default.
  if (session->canSetSessionPreset(media::ScreenCaptureSession::kPresetHigh))
    session->setSessionPreset(media::ScreenCaptureSession::kPresetHigh);
  display_ = media::MainDisplay::main().displayID();
  if (!session->canAddInput()) return false;
  session->setCapturesMouseClicks(true);
  if (!session->canAddOutput()) return false;
  // Heard and logged only: `stopRecording` finds the movie incomplete.
  session->setRuntimeErrorHandler([](const std::string& reason) {
    tpLogErrorLine("-[TPScreenRecorder captureSessionRuntimeError:]", reason);
  });
  // The session is stored only after every check has passed. A failed configure leaves
  // captureSession_ null, and startRecording and stopRecording then return at once.
  captureSession_ = session;
  return true;
}

std::string TPScreenRecorder::moviesFolder() {
  const std::string& forTesting = moviesFolderForTesting();
  // An empty override means the temporary library folder plus "/com.zeltoapp.videos".
  return forTesting.empty() ? tempLib() + "/com.zeltoapp.videos" : forTesting;
}

void TPScreenRecorder::setMoviesFolderForTesting(std::string folder) { moviesFolderForTesting() = std::move(folder); }

void TPScreenRecorder::setCropRect(gfx::Rect rect) {
  tpProtect("-[TPScreenRecorder setCropRect:]", [&] {
    // The rectangle is kept even without a session, so cropRect() still reports it.
    cropRect_ = rect;
    if (captureSession_) captureSession_->setCropRect(rect);
  });
}

void TPScreenRecorder::startRecording() {
  tpProtect("-[TPScreenRecorder startRecording]", [&] {
    if (!captureSession_) return;
    // The session is running before the folder and the file are made; a failure below returns with
    // fileURL_ still empty.
    captureSession_->startRunning();
    // A folder of this user's alone: in a shared one another user could
    // read the movie or put a link where it is about to be written.
    const std::string folder = moviesFolder();
    std::string why;
    if (!ensureTempLib() || !ns::ensurePrivateDirectory(folder, &why)) {
      tpLogErrorLine("-[TPScreenRecorder startRecording]", "Error: Create folder failed " + folder + " " + why);
      return;
    }
    // The movie's own name, suffix included, is what is made unique and
    // created, so no placeholder is left or deleted beside it.
    std::string templatePath = folder + "/" + kMovieNameTemplate + kMovieSuffix;
    // mkstemps rewrites its argument in place, so it gets a writable, NUL-terminated copy of the
    // path.
    std::vector<char> name(templatePath.begin(), templatePath.end());
    name.push_back('\0');
    int fd = ::mkstemps(name.data(), static_cast<int>(std::char_traits<char>::length(kMovieSuffix)));
    if (fd < 0) {
      tpLogErrorLine("-[TPScreenRecorder startRecording]", "No unique movie name in " + folder);
      return;
    }
    ::close(fd);
    const std::string movie(name.data());
    std::string error;
    if (captureSession_->startRecordingToFile(movie, &error)) {
      fileURL_ = movie;
    } else {
      tpLogErrorLine("-[TPScreenRecorder startRecording]", "The screen cannot be recorded: " + error);
      // Removes the file made by mkstemps, so no empty movie is left behind.
      ns::removeItem(movie);
    }
  });
}

void TPScreenRecorder::stopRecording() {
  tpProtect("-[TPScreenRecorder stopRecording]", [&] {
    if (!captureSession_) return;
    std::string error;
    // A session that is not recording skips the stop. Only a failed stop deletes the movie and
    // clears fileURL_, and stopRunning follows in both cases.
    if (captureSession_->isRecording() && !captureSession_->stopRecording(&error)) {
      tpLogErrorLine("-[TPScreenRecorder stopRecording]", "The movie is incomplete: " + error);
      if (!fileURL_.empty()) ns::removeItem(fileURL_);
      fileURL_.clear();
    }
    captureSession_->stopRunning();
  });
}

}  // namespace zelto
