#pragma once
// The capture of a rectangle of the main display into a movie file.
#include <string>

#include "platform/graphics/geometry.h"
#include "platform/runtime/object.h"

namespace zelto {

class TPScreenRecorder : public rt::Object {
  RT_CLASS(TPScreenRecorder)
 public:
  // In screen coordinates.
  void setCropRect(gfx::Rect rect) { cropRect_ = rect; }
  gfx::Rect cropRect() const { return cropRect_; }
  void startRecording();
  void stopRecording();
  const std::string& fileURL() const { return fileURL_; }
  // Tests stand a movie of their own in for the capture.
  void setFileURL(std::string path) { fileURL_ = std::move(path); }

 private:
  gfx::Rect cropRect_;
  std::string fileURL_;
};

}  // namespace zelto
