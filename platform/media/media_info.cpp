#include "platform/media/media_info.h"

#include <algorithm>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace media {

std::optional<MediaInfo> readMediaInfo(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<MediaInfo> {
    if (error) *error = why;
    return std::nullopt;
  };
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return fail("cannot open " + path);
  struct Closer {
    AVFormatContext** format;
    ~Closer() { avformat_close_input(format); }
  } closer{&format};
  if (avformat_find_stream_info(format, nullptr) < 0) return fail("cannot read " + path);
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return fail("no picture in " + path);
  const AVStream* stream = format->streams[index];
  MediaInfo info;
  info.format = format->iformat->name;
  info.codec = avcodec_get_name(stream->codecpar->codec_id);
  info.width = stream->codecpar->width;
  info.height = stream->codecpar->height;
  const double unit = av_q2d(stream->time_base);
  const std::int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
  std::vector<std::pair<double, double>> frames;
  AVPacket* packet = av_packet_alloc();
  while (packet && av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == index) {
      const std::int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      frames.emplace_back(double(pts - start) * unit, double(packet->duration) * unit);
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  std::sort(frames.begin(), frames.end());
  for (const auto& [time, duration] : frames) {
    info.times.push_back(time);
    info.durations.push_back(duration);
  }
  return info;
}

}  // namespace media
