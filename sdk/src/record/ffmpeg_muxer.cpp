/*
 * Writes encoded audio and video packets into one container file through libavformat. initialize
 * only prepares the context; start opens the file and writes the header, after which the set of
 * streams is fixed. writePacket then converts microsecond timestamps to each stream's time base,
 * and finish completes the file. mutex_ guards the context and the stream pointers, while the size
 * and duration queries do not take it. Closing without finish writes no trailer.
 */
#include "record/ffmpeg_muxer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include "common/log.h"

namespace folica {

namespace {

constexpr const char* kTag = "muxer";

// The buffer must come from the av_malloc family because libavformat frees it with the stream. The
// zeroed padding behind the data is required by libavcodec's readers. No extra data counts as
// success.
bool copyExtraData(AVCodecParameters* par, const std::vector<uint8_t>& extra) {
  if (extra.empty()) return true;
  auto* buffer = static_cast<uint8_t*>(av_mallocz(extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!buffer) return false;
  std::memcpy(buffer, extra.data(), extra.size());
  par->extradata = buffer;
  par->extradata_size = static_cast<int>(extra.size());
  return true;
}

// A stream the container cannot carry would only fail when the header is
// written; refusing it when it is added reports the reason where it lies.
bool containerCanHold(const AVFormatContext* context, AVCodecID codec) {
  // Only 0 means a definite no; a negative answer, for a container that cannot tell, lets the
  // stream through.
  return avformat_query_codec(context->oformat, codec, FF_COMPLIANCE_NORMAL) != 0;
}

}  // namespace

FFmpegMuxer::FFmpegMuxer() = default;

FFmpegMuxer::~FFmpegMuxer() { uninitialize(); }

const char* FFmpegMuxer::getFormatName(folica_container_format container) {
  switch (container) {
    case 1:
      return "mov";
    case 2:
      return "matroska";
    case 3:
      return "avi";
    case 4:
      return "flv";
    default:
      return "mp4";
  }
}

int FFmpegMuxer::initialize(const std::string& path, folica_container_format container) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Drops whatever an earlier initialize left, so the object can be reused for another file.
  closeLocked();
  path_ = path;
  container_ = container;
  const char* name = getFormatName(container);
  const AVOutputFormat* format = av_guess_format(name, path.c_str(), nullptr);
  if (!format) return -205;
  AVFormatContext* context = nullptr;
  if (avformat_alloc_output_context2(&context, format, nullptr, path.c_str()) < 0 || !context)
    return -205;
  context_ = context;
  return 0;
}

AVStream* FFmpegMuxer::createVideoStream(const StreamInfo& info) {
  AVStream* stream = avformat_new_stream(context_, nullptr);
  if (!stream) return nullptr;
  AVCodecParameters* par = stream->codecpar;
  par->codec_type = AVMEDIA_TYPE_VIDEO;
  // The codec actually opened wins over the configured one, which is used only when codecId is 0.
  par->codec_id = info.codecId != 0 ? static_cast<AVCodecID>(info.codecId)
                  : info.videoCodec == 1 ? AV_CODEC_ID_HEVC
                                         : AV_CODEC_ID_H264;
  par->width = info.width;
  par->height = info.height;
  par->format = AV_PIX_FMT_YUV420P;
  // Only a proposal to the container. The lower bound of 1 avoids a zero denominator when no frame
  // rate is given.
  stream->time_base = AVRational{1, std::max(1, info.frameRate)};
  stream->avg_frame_rate = AVRational{std::max(1, info.frameRate), 1};
  copyExtraData(par, info.extraData);
  return stream;
}

AVStream* FFmpegMuxer::createAudioStream(const StreamInfo& info) {
  AVStream* stream = avformat_new_stream(context_, nullptr);
  if (!stream) return nullptr;
  AVCodecParameters* par = stream->codecpar;
  par->codec_type = AVMEDIA_TYPE_AUDIO;
  switch (info.audioCodec) {
    case 1:
      par->codec_id = AV_CODEC_ID_MP3;
      break;
    case 2:
      par->codec_id = AV_CODEC_ID_OPUS;
      break;
    case 3:
      par->codec_id = AV_CODEC_ID_PCM_S16LE;
      break;
    default:
      par->codec_id = AV_CODEC_ID_AAC;
  }
  par->sample_rate = info.sampleRate;
  par->format = AV_SAMPLE_FMT_FLTP;
  // Raw PCM has no codec header to tell the sample width, so it is declared here.
  if (info.audioCodec == 3) {
    par->format = AV_SAMPLE_FMT_S16;
    par->bits_per_coded_sample = 16;
  }
  av_channel_layout_uninit(&par->ch_layout);
  av_channel_layout_default(&par->ch_layout, info.channels == 1 ? 1 : 2);
  // An AAC-LC packet carries 1024 samples per channel.
  if (info.audioCodec == 0) par->frame_size = 1024;
  stream->time_base = AVRational{1, std::max(1, info.sampleRate)};
  copyExtraData(par, info.extraData);
  return stream;
}

int FFmpegMuxer::addVideoStream(const StreamInfo& info) {
  std::lock_guard<std::mutex> lock(mutex_);
  // At most one video stream, and only between initialize and start.
  if (!context_ || started_ || videoStream_) return -1;
  // The same mapping as in createVideoStream; change both together, or the container is asked
  // about a codec other than the one declared.
  const AVCodecID codec = info.codecId != 0 ? static_cast<AVCodecID>(info.codecId)
                          : info.videoCodec == 1 ? AV_CODEC_ID_HEVC
                                                 : AV_CODEC_ID_H264;
  if (!containerCanHold(context_, codec)) {
    folica_log_emit(FOLICA_LOG_ERROR, kTag, "[stream] %s cannot hold video codec %s",
                    getFormatName(container_), avcodec_get_name(codec));
    return -1;
  }
  AVStream* stream = createVideoStream(info);
  if (!stream) return -1;
  // The stream belongs to context_, so this pointer is valid only until closeLocked frees the
  // context.
  videoStream_ = stream;
  videoIndex_ = stream->index;
  return videoIndex_;
}

int FFmpegMuxer::addAudioStream(const StreamInfo& info) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!context_ || started_ || audioStream_) return -1;
  if (info.sampleRate <= 0 || info.channels < 1) return -1;
  // Must match the switch in createAudioStream for the same reason as the video mapping.
  const AVCodecID codec = info.audioCodec == 1   ? AV_CODEC_ID_MP3
                          : info.audioCodec == 2 ? AV_CODEC_ID_OPUS
                          : info.audioCodec == 3 ? AV_CODEC_ID_PCM_S16LE
                                                 : AV_CODEC_ID_AAC;
  if (!containerCanHold(context_, codec)) {
    folica_log_emit(FOLICA_LOG_ERROR, kTag, "[stream] %s cannot hold audio codec %s",
                    getFormatName(container_), avcodec_get_name(codec));
    return -1;
  }
  AVStream* stream = createAudioStream(info);
  if (!stream) return -1;
  audioStream_ = stream;
  audioIndex_ = stream->index;
  return audioIndex_;
}

int FFmpegMuxer::start() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!context_ || started_) return -1;
  // Formats flagged AVFMT_NOFILE handle their own output, so pb is neither opened nor closed for
  // them.
  const bool writesFile = !(context_->oformat->flags & AVFMT_NOFILE);
  if (writesFile && !outputOpened_) {
    const int ret = avio_open(&context_->pb, path_.c_str(), AVIO_FLAG_WRITE);
    if (ret < 0) {
      folica_log_emit(FOLICA_LOG_ERROR, kTag, "[start] avio_open failed ret=%d file=%s", ret,
                      path_.c_str());
      return -206;
    }
  }
  AVDictionary* options = nullptr;
  // Has the index moved to the front of the file when the trailer is written, so playback can
  // begin before the whole file is read. Only the MP4 and MOV muxers get this option.
  if (container_ == 0 || container_ == 1) av_dict_set(&options, "movflags", "faststart", 0);
  const int ret = avformat_write_header(context_, &options);
  // The header call leaves unused options in the dictionary, so it is freed on success and failure
  // alike.
  av_dict_free(&options);
  if (ret < 0) {
    // outputOpened_ is still false here, so closeLocked would not close this file.
    if (writesFile) avio_closep(&context_->pb);
    return -206;
  }
  started_ = true;
  outputOpened_ = writesFile;
  lastVideoPts_ = 0;
  lastAudioPts_ = 0;
  lastVideoDts_ = AV_NOPTS_VALUE;
  lastAudioDts_ = AV_NOPTS_VALUE;
  return 0;
}

// Returns -1 when not started or when the index matches no stream, -212 when no packet can be
// allocated, and -207 when copying or writing fails.
int FFmpegMuxer::writePacket(const EncodedPacket& packet, int streamIndex) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!started_ || !context_) return -1;
  AVStream* stream = nullptr;
  if (videoStream_ && streamIndex == videoIndex_)
    stream = videoStream_;
  else if (audioStream_ && streamIndex == audioIndex_)
    stream = audioStream_;
  if (!stream) return -1;
  AVPacket* out = av_packet_alloc();
  if (!out) return -212;
  // The muxer may queue the packet for interleaving, so it gets its own copy and the caller's data
  // is free after return.
  if (av_new_packet(out, static_cast<int>(packet.data.size())) < 0) {
    av_packet_free(&out);
    return -207;
  }
  if (!packet.data.empty()) std::memcpy(out->data, packet.data.data(), packet.data.size());
  // The header may have replaced the time base proposed at stream creation.
  const AVRational us{1, 1000000};
  // With a time base of 1/90000, 40000 us becomes 3600.
  out->pts = av_rescale_q(packet.pts, us, stream->time_base);
  out->dts = av_rescale_q(packet.dts, us, stream->time_base);
  out->duration = 0;
  out->stream_index = streamIndex;
  if (packet.keyFrame) out->flags |= AV_PKT_FLAG_KEY;
  // Saved for the log and the bookkeeping below, because av_interleaved_write_frame takes over the
  // contents and leaves the packet blank.
  const int64_t pts = out->pts;
  const int64_t dts = out->dts;
  const bool video = stream == videoStream_;
  const int ret = av_interleaved_write_frame(context_, out);
  av_packet_free(&out);
  if (ret < 0) {
    char text[64] = {};
    av_strerror(ret, text, sizeof(text) - 1);
    folica_log_emit(FOLICA_LOG_ERROR, kTag,
                    "[write] %s packet failed ret=%d err=%s pts=%lld dts=%lld previous_dts=%lld "
                    "time_base=%d/%d file=%s",
                    video ? "video" : "audio", ret, text, static_cast<long long>(pts),
                    static_cast<long long>(dts),
                    static_cast<long long>(video ? lastVideoDts_ : lastAudioDts_),
                    stream->time_base.num, stream->time_base.den, path_.c_str());
    return -207;
  }
  if (video) {
    // Kept in microseconds for getDuration, whereas the dts is in stream units and serves the
    // error message.
    lastVideoPts_ = packet.pts;
    lastVideoDts_ = dts;
  } else {
    lastAudioPts_ = packet.pts;
    lastAudioDts_ = dts;
  }
  return 0;
}

// The trailer must be written while the file is open; it also writes out packets still queued for
// interleaving. Returns 0 when nothing was started, so a second call is harmless. The context
// stays until uninitialize or the next initialize.
int FFmpegMuxer::finish() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!started_ || !context_) return 0;
  const int ret = av_write_trailer(context_);
  if (outputOpened_ && !(context_->oformat->flags & AVFMT_NOFILE)) avio_closep(&context_->pb);
  outputOpened_ = false;
  started_ = false;
  return ret < 0 ? -207 : 0;
}

// The caller must hold mutex_. It is a plain mutex, so initialize calls this directly rather than
// uninitialize, which would lock it again.
void FFmpegMuxer::closeLocked() {
  if (context_) {
    // pb hangs on the context, so it is closed before the context is freed.
    if (outputOpened_ && !(context_->oformat->flags & AVFMT_NOFILE)) avio_closep(&context_->pb);
    avformat_free_context(context_);
  }
  context_ = nullptr;
  videoStream_ = audioStream_ = nullptr;
  videoIndex_ = audioIndex_ = -1;
  started_ = false;
  outputOpened_ = false;
}

void FFmpegMuxer::uninitialize() {
  std::lock_guard<std::mutex> lock(mutex_);
  closeLocked();
}

// The size on disk at this moment, without bytes still buffered by libavformat; 0 when there is no
// path or file.
int64_t FFmpegMuxer::getFileSize() {
  struct stat st {};
  if (path_.empty() || ::stat(path_.c_str(), &st) != 0) return 0;
  return static_cast<int64_t>(st.st_size);
}

// Microseconds, taken from the start of the last written packet, not its end. With video at
// 2000000 and audio at 1980000 the result is 2000000.
int64_t FFmpegMuxer::getDuration() { return std::max(lastVideoPts_.load(), lastAudioPts_.load()); }

}  // namespace folica
