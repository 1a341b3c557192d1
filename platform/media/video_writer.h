#pragma once
// H.264 movies from bitmaps: an MP4 file, or a QuickTime movie when the
// path ends in ".mov".
//
// Contract: frames come in as premultiplied ARGB bitmaps of any size,
// stretched to the writer's size and stored as yuv420p without alpha (so
// the size must be even). Each frame carries its own presentation time as
// a count of the time base given at creation (variable frame rate); a time
// not later than the previous frame's is moved one tick after it, since a
// stream cannot show two frames at one moment. `finish` writes the
// trailer; a writer dropped unfinished leaves no playable file.
//
// Faults for tests (process-wide, `resetVideoWriterFaults` puts them back):
// creation can be made to fail and readiness to refuse.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/bitmap.h"

namespace media {

struct VideoWriterFaults {
  bool failCreation = false;
  bool refuseReadiness = false;
};
void setVideoWriterFaults(VideoWriterFaults faults);
VideoWriterFaults videoWriterFaults();
void resetVideoWriterFaults();

class VideoWriter {
 public:
  // Null, with the reason in `error`, when the file or the encoder cannot
  // be set up. `timeBaseNum / timeBaseDen` seconds is one tick.
  static std::unique_ptr<VideoWriter> create(const std::string& path, int width, int height, int timeBaseNum,
                                             int timeBaseDen, std::string* error = nullptr);
  ~VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  int width() const;
  int height() const;
  // Whether another frame may be appended now.
  bool isReadyForMoreMediaData() const;
  // False once the writer has failed or finished.
  bool appendFrame(const gfx::Bitmap& frame, std::int64_t presentationTime);
  int framesWritten() const;
  bool finish(std::string* error = nullptr);

 private:
  struct Impl;
  explicit VideoWriter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace media
