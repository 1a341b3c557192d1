/*
 * Turns bitmaps into an H.264 stream inside an MP4 or QuickTime container, using libavformat,
 * libavcodec and libswscale. `create` builds the container, the encoder, the stream and one
 * reusable yuv420p frame, and writes the header before it hands back a writer. Each `appendFrame`
 * converts the bitmap into that frame, stamps it and passes it to `Impl::encode`, which writes
 * every packet the encoder yields. `finish` drains the encoder with a null frame and writes the
 * trailer. After `finish`, or after any failed encode, `done` stays set and the writer takes no
 * more frames.
 */
#include "platform/media/video_writer.h"

#include <algorithm>
#include <atomic>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace media {

namespace {

// Test faults are read and written only under this mutex, and each accessor copies the whole
// struct while holding it.
std::mutex gFaultsMutex;
VideoWriterFaults gFaults;

// Turns a negative libav error code into its text; the zeroed buffer keeps the result terminated
// even if av_strerror writes nothing.
std::string avMessage(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

}  // namespace

void setVideoWriterFaults(VideoWriterFaults faults) {
  std::lock_guard lock(gFaultsMutex);
  gFaults = faults;
}
VideoWriterFaults videoWriterFaults() {
  std::lock_guard lock(gFaultsMutex);
  return gFaults;
}
// A value-initialized VideoWriterFaults has every flag false, which means no fault.
void resetVideoWriterFaults() { setVideoWriterFaults({}); }

struct VideoWriter::Impl {
  std::string path;
  int width = 0, height = 0;
  // One tick is a millisecond until create replaces this with the caller's time base; the codec
  // and the stream both start from it.
  AVRational timeBase{1, 1000};
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  // The converter is cached together with the source size it was built for, and is rebuilt when a
  // bitmap of another size arrives.
  SwsContext* scaler = nullptr;
  int scalerSrcW = 0, scalerSrcH = 0;
  // -1 means no frame yet; both the first-frame interval and the rule that keeps pts increasing
  // test for it.
  std::int64_t lastPts = -1;
  // How long the newest frame is shown: the gap before it (a thirtieth of
  // a second for the first). Without it the container would cut the last
  // frame, whose end nothing else tells.
  std::int64_t lastInterval = 1;
  int written = 0;
  bool headerWritten = false;
  // Set by finish or by a failed encode; it blocks further appends and a second finish.
  bool done = false;

  // Runs on any partial state create may leave, because the libav free functions accept null. The
  // file is closed only when the container opened one: pb is set and the format is not NOFILE.
  // After finish, pb is already null, so it is not closed twice.
  ~Impl() {
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format) {
      if (format->pb && !(format->oformat->flags & AVFMT_NOFILE)) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }

  // Sends `f` (null flushes) and writes every packet that comes out.
  bool encode(AVFrame* f) {
    // A null f puts the encoder into draining mode, so its buffered packets come out.
    if (avcodec_send_frame(codec, f) < 0) return false;
    for (;;) {
      int r = avcodec_receive_packet(codec, packet);
      // EAGAIN means the encoder wants more input, and EOF means draining is complete; both count
      // as success.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      // The encoder can leave duration unset; the gap before the newest frame is used so that the
      // last frame keeps its length.
      if (packet->duration <= 0) packet->duration = lastInterval;
      // The muxer may replace the stream's time base while it writes the header, so timestamps are
      // converted from the codec's base.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      r = av_interleaved_write_frame(format, packet);
      // The packet is unreferenced before r is checked, so it is empty for the next receive even
      // on failure.
      av_packet_unref(packet);
      if (r < 0) return false;
    }
  }
};

VideoWriter::VideoWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
VideoWriter::~VideoWriter() = default;

std::unique_ptr<VideoWriter> VideoWriter::create(const std::string& path, int width, int height, int timeBaseNum,
                                                 int timeBaseDen, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<VideoWriter> {
    if (error) *error = why;
    return nullptr;
  };
  // Checked first, so a test can make creation fail without touching the file system.
  if (videoWriterFaults().failCreation) return fail("the video writer cannot be created");
  // The encoder's statistics are no one's business; errors still show.
  static const bool kQuiet = (av_log_set_level(AV_LOG_ERROR), true);
  (void)kQuiet;
  // yuv420p halves the chroma in each direction, so an odd size cannot be stored; for example,
  // 1001 × 600 is refused.
  if (width <= 0 || height <= 0 || width % 2 || height % 2) return fail("the video size must be even and positive");
  if (timeBaseNum <= 0 || timeBaseDen <= 0) return fail("the time base must be positive");
  // From here on, every early return drops impl, and its destructor frees whatever had been
  // allocated.
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  impl->width = width;
  impl->height = height;
  impl->timeBase = AVRational{timeBaseNum, timeBaseDen};
  // The suffix check is case-sensitive: "clip.mov" picks QuickTime, while "clip.MOV" and every
  // other path pick MP4.
  const bool mov = path.size() >= 4 && path.compare(path.size() - 4, 4, ".mov") == 0;
  int r = avformat_alloc_output_context2(&impl->format, nullptr, mov ? "mov" : "mp4", path.c_str());
  if (r < 0 || !impl->format) return fail("no container for " + path + ": " + avMessage(r));
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_H264);
  if (!encoder) return fail("no H.264 encoder");
  impl->stream = avformat_new_stream(impl->format, nullptr);
  impl->codec = avcodec_alloc_context3(encoder);
  if (!impl->stream || !impl->codec) return fail("out of memory");
  AVCodecContext* c = impl->codec;
  c->width = width;
  c->height = height;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = impl->timeBase;
  // A keyframe comes at least every 60 frames. With no B-frames, packets come out in presentation
  // order and need no reordering.
  c->gop_size = 60;
  c->max_b_frames = 0;
  c->thread_count = 1;
  // Containers that carry codec headers globally get them from the encoder's extradata instead of
  // in-stream.
  if (impl->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // The return values are not checked, so an encoder without these private options still opens.
  av_opt_set(c->priv_data, "preset", "ultrafast", 0);
  av_opt_set(c->priv_data, "crf", "20", 0);
  if ((r = avcodec_open2(c, encoder, nullptr)) < 0) return fail("cannot open the H.264 encoder: " + avMessage(r));
  if ((r = avcodec_parameters_from_context(impl->stream->codecpar, c)) < 0) return fail(avMessage(r));
  impl->stream->time_base = impl->timeBase;
  if ((r = avio_open(&impl->format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
    return fail("cannot create " + path + ": " + avMessage(r));
  if ((r = avformat_write_header(impl->format, nullptr)) < 0) return fail("cannot start " + path + ": " + avMessage(r));
  impl->headerWritten = true;
  impl->frame = av_frame_alloc();
  impl->packet = av_packet_alloc();
  if (!impl->frame || !impl->packet) return fail("out of memory");
  impl->frame->format = c->pix_fmt;
  impl->frame->width = width;
  impl->frame->height = height;
  // Allocates the planes of the one frame that every append reuses.
  if ((r = av_frame_get_buffer(impl->frame, 0)) < 0) return fail(avMessage(r));
  return std::unique_ptr<VideoWriter>(new VideoWriter(std::move(impl)));
}

int VideoWriter::width() const { return impl_->width; }
int VideoWriter::height() const { return impl_->height; }
int VideoWriter::framesWritten() const { return impl_->written; }

bool VideoWriter::isReadyForMoreMediaData() const { return !impl_->done && !videoWriterFaults().refuseReadiness; }

bool VideoWriter::appendFrame(const gfx::Bitmap& image, std::int64_t presentationTime) {
  Impl& m = *impl_;
  // An empty bitmap is rejected without marking the writer done.
  if (m.done || image.isEmpty()) return false;
  if (!m.scaler || m.scalerSrcW != image.width() || m.scalerSrcH != image.height()) {
    sws_freeContext(m.scaler);
    // Native-endian ARGB words are the bitmap's layout; alpha is dropped.
    m.scaler = sws_getContext(image.width(), image.height(), AV_PIX_FMT_RGB32, m.width, m.height, AV_PIX_FMT_YUV420P,
                              SWS_BILINEAR, nullptr, nullptr, nullptr);
    m.scalerSrcW = image.width();
    m.scalerSrcH = image.height();
    // The source size is recorded even when creation fails; the null scaler still forces a rebuild
    // next time, because !m.scaler is tested first.
    if (!m.scaler) return false;
  }
  // The encoder may still hold a reference to the frame's buffers; if so, they are copied, so the
  // previous picture is not overwritten.
  if (av_frame_make_writable(m.frame) < 0) return false;
  const std::uint8_t* src[1] = {reinterpret_cast<const std::uint8_t*>(image.data())};
  const int srcStride[1] = {image.stride()};
  // Stretches to the writer's size regardless of aspect ratio; for example, a 1000 × 600 bitmap
  // fills a 640 × 480 frame.
  sws_scale(m.scaler, src, srcStride, 0, image.height(), m.frame->data, m.frame->linesize);
  // Keeps pts strictly increasing: after a last pts of 100, an input of 100 or 90 becomes 101, and
  // 150 stays 150.
  const std::int64_t pts = presentationTime > m.lastPts ? presentationTime : m.lastPts + 1;
  // The first frame gets a thirtieth of a second in ticks: with a base of 1/1000 that is 1000 / 30
  // = 33. With a coarse base such as 1/10 it is 10 / 30 = 0, raised to 1.
  m.lastInterval = m.lastPts >= 0 ? pts - m.lastPts
                                  : std::max<std::int64_t>(1, std::int64_t(m.timeBase.den) / (30 * m.timeBase.num));
  m.lastPts = pts;
  m.frame->pts = m.lastPts;
  // Any encode or write failure ends the writer, and later appends return false at once.
  if (!m.encode(m.frame)) {
    m.done = true;
    return false;
  }
  ++m.written;
  return true;
}

bool VideoWriter::finish(std::string* error) {
  Impl& m = *impl_;
  // A second finish, or a finish after a failed append, reports an error instead of writing
  // another trailer.
  if (m.done) {
    if (error) *error = "the writer has already finished or failed";
    return false;
  }
  // Marked done before the flush, so no append can follow even if the flush fails.
  m.done = true;
  bool ok = m.encode(nullptr);
  // The trailer is attempted even when the flush failed, and either failure makes the result
  // false.
  int r = av_write_trailer(m.format);
  if (r < 0) ok = false;
  // Closes the file now; avio_closep nulls pb, so ~Impl skips it.
  if (m.format->pb) avio_closep(&m.format->pb);
  // The reason carries libav's text only when the trailer failed; a flush failure on its own gives
  // just the path.
  if (!ok && error) *error = "cannot finish " + m.path + (r < 0 ? ": " + avMessage(r) : std::string());
  return ok;
}

}  // namespace media
