#pragma once
// What a media file holds, read back through the demuxer that players use:
// its container, first stream's codec and size, and every frame's time and
// duration as stored; or the decoded pictures themselves. For the
// simulator's reports and the benchmarks.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace media {

struct MediaInfo {
  std::string format;  // container names, e.g. "gif" or "mov,mp4,m4a,3gp,3g2,mj2"
  std::string codec;   // e.g. "gif" or "h264"
  int width = 0, height = 0;
  std::vector<double> times;      // presentation time of each frame, seconds, in order
  std::vector<double> durations;  // how long each frame is shown, seconds
};

// None, with the reason in `error`, when the file cannot be opened or holds
// no picture stream.
std::optional<MediaInfo> readMediaInfo(const std::string& path, std::string* error = nullptr);

// Decodes the first picture stream and hands each picture, in decoding
// order, as tightly packed 8-bit RGB rows; the handler answers false to
// stop. False, with the reason in `error`, when the file cannot be read.
using RGBFrameHandler = std::function<bool(const std::uint8_t* rgb, int width, int height)>;
bool decodeFramesRGB(const std::string& path, const RGBFrameHandler& each, std::string* error = nullptr);

}  // namespace media
