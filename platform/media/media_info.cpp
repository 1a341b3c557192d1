/*
 * Reads a media file through libavformat and libavcodec. Both entry points use Input to open the
 * file, probe its streams, pick the best video stream, and close the file on every return.
 * readMediaInfo only demuxes, collecting each packet's timestamp and duration for that stream.
 * decodeFramesRGB decodes those packets and converts each picture to packed RGB24 for the caller's
 * handler.
 */
#include "platform/media/media_info.h"

#include <algorithm>
#include <utility>

#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace media {

namespace {

// An opened file and the index of its first picture stream.
struct Input {
  AVFormatContext* format = nullptr;
  int index = -1;
  ~Input() { avformat_close_input(&format); }

  // False with the reason in `error`.
  bool open(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) {
      if (error) *error = why;
      return false;
    };
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return fail("cannot open " + path);
    if (avformat_find_stream_info(format, nullptr) < 0) return fail("cannot read " + path);
    index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // A negative index from the stream search means the file has no video stream.
    if (index < 0) return fail("no picture in " + path);
    return true;
  }
};

}  // namespace

std::optional<MediaInfo> readMediaInfo(const std::string& path, std::string* error) {
  Input input;
  if (!input.open(path, error)) return std::nullopt;
  AVFormatContext* format = input.format;
  const int index = input.index;
  const AVStream* stream = format->streams[index];
  MediaInfo info;
  info.format = format->iformat->name;
  info.codec = avcodec_get_name(stream->codecpar->codec_id);
  info.width = stream->codecpar->width;
  info.height = stream->codecpar->height;
  const double unit = av_q2d(stream->time_base);
  // Times are made relative to the stream's start. Example: start 10 and pts 110 with a 1/100 s
  // time base read as 1.0 s.
  const std::int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
  std::vector<std::pair<double, double>> frames;
  AVPacket* packet = av_packet_alloc();
  while (packet && av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == index) {
      // A packet without a presentation time falls back to its decoding time.
      const std::int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      frames.emplace_back(double(pts - start) * unit, double(packet->duration) * unit);
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  // Packets arrive in decoding order; sorting the pairs by time gives presentation order, and each
  // duration moves with its time.
  std::sort(frames.begin(), frames.end());
  for (const auto& [time, duration] : frames) {
    info.times.push_back(time);
    info.durations.push_back(duration);
  }
  return info;
}

bool decodeFramesRGB(const std::string& path, const RGBFrameHandler& each, std::string* error) {
  Input input;
  if (!input.open(path, error)) return false;
  const AVCodecParameters* parameters = input.format->streams[input.index]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> decoder(
      codec ? avcodec_alloc_context3(codec) : nullptr, [](AVCodecContext* c) { avcodec_free_context(&c); });
  if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0 ||
      avcodec_open2(decoder.get(), codec, nullptr) < 0) {
    if (error) *error = "no decoder for " + path;
    return false;
  }
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
  SwsContext* scaler = nullptr;
  std::vector<std::uint8_t> rgb;
  bool going = true;
  // Hands on every picture the decoder has ready.
  auto drain = [&] {
    while (going && avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
      const int w = frame->width, h = frame->height;
      // The cached context is reused while size and format stay the same. Output size equals input
      // size, so it only converts the pixel format.
      scaler = sws_getCachedContext(scaler, w, h, AVPixelFormat(frame->format), w, h, AV_PIX_FMT_RGB24,
                                    SWS_POINT, nullptr, nullptr, nullptr);
      rgb.resize(std::size_t(w) * std::size_t(h) * 3);
      std::uint8_t* planes[4] = {rgb.data(), nullptr, nullptr, nullptr};
      // Rows are w × 3 bytes with no padding.
      int strides[4] = {w * 3, 0, 0, 0};
      sws_scale(scaler, frame->data, frame->linesize, 0, h, planes, strides);
      // A false answer ends draining and the reading loop below.
      going = each(rgb.data(), w, h);
    }
  };
  while (going && av_read_frame(input.format, packet.get()) >= 0) {
    // A packet the decoder refuses is dropped, and reading goes on.
    if (packet->stream_index == input.index && avcodec_send_packet(decoder.get(), packet.get()) >= 0) drain();
    av_packet_unref(packet.get());
  }
  // Sending null flushes the decoder, so pictures it still holds come out.
  if (going && avcodec_send_packet(decoder.get(), nullptr) >= 0) drain();
  sws_freeContext(scaler);
  // The result is true even when the handler stopped early.
  return true;
}

}  // namespace media
