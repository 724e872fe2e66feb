/*
 * Turns packed BGRA or BGR24 pictures into compressed video packets and hands them to a callback.
 * initialize() searches for a hardware encoder when one is requested, falls back to software, then
 * builds the frame, packet and scaler that later calls reuse. encodeFrame() converts a picture
 * into frame_, gives it a rising timestamp, sends it and drains whatever is ready. flush() ends
 * the stream and drains the rest, after which a new initialize() is needed before more frames. The
 * steps share context_ and take no lock, so calls must not overlap.
 */
#include "record/ffmpeg_video_encoder.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "common/log.h"

namespace folica {

namespace {

constexpr const char* kTag = "encoder";

// 0 and 1 select Baseline and Main; every other value, negative ones included, becomes High.
int h264Profile(int configured) {
  if (configured == 0) return FF_PROFILE_H264_BASELINE;
  if (configured == 1) return FF_PROFILE_H264_MAIN;
  return FF_PROFILE_H264_HIGH;
}

std::string errorText(int code) {
  char text[128] = {};
  av_strerror(code, text, sizeof(text) - 1);
  return text;
}

// Distance between key frames in frames, from an interval in seconds: 30 fps with an interval of 3
// gives 90. An interval below 1 counts as two seconds, so 30 fps gives 60.
int gopSize(const folica_video_config& c) {
  return c.keyframe_interval >= 1 ? c.frame_rate * c.keyframe_interval : c.frame_rate * 2;
}

}  // namespace

FFmpegVideoEncoder::FFmpegVideoEncoder() = default;

FFmpegVideoEncoder::~FFmpegVideoEncoder() { uninitialize(); }

const char* FFmpegVideoEncoder::getHwEncoderName(folica_video_codec codec,
                                                 folica_hw_accel_type type) {
  if (codec != 0 && codec != 1) return nullptr;
  // Rows follow types 2 to 7 and columns codecs 0 and 1: type 3 with codec 1 reads kNames[1][1],
  // hevc_nvenc. A new row needs the range check below widened as well.
  static const char* const kNames[][2] = {
      {"h264_videotoolbox", "hevc_videotoolbox"}, {"h264_nvenc", "hevc_nvenc"},
      {"h264_qsv", "hevc_qsv"},                   {"h264_amf", "hevc_amf"},
      {"h264_vaapi", "hevc_vaapi"},               {"h264_mf", "hevc_mf"}};
  if (type < 2 || type > 7) return nullptr;
  return kNames[type - 2][codec];
}

const char* FFmpegVideoEncoder::hardwareEncoderFor(folica_video_codec codec,
                                                   folica_hw_accel_type type) {
  // Automatic means this platform's own hardware path, which on Linux is
  // VAAPI (VideoToolbox does not exist here).
  if (type == 1) return getHwEncoderName(codec, 6);
  // Type 0 also passes through here and gives null, as does anything above 7.
  return getHwEncoderName(codec, type);
}

// Pure arithmetic that touches no encoder. The source size comes first, then reduced sizes from
// large to small, so the search gives up as little resolution as it can. W and H must be at least
// 1 because they are divisors below; initialize() checks this before the search.
std::vector<HwAttempt> FFmpegVideoEncoder::hardwareAttempts(
    int W, int H, folica_video_codec codec, int profile, const std::string& name,
    const std::vector<Resolution>& fallbacks) {
  static const std::vector<Resolution> kDefaultResolutions = {
      {3840, 2160}, {2560, 1440}, {1920, 1080}, {1280, 720}};
  const std::vector<Resolution>& list = fallbacks.empty() ? kDefaultResolutions : fallbacks;
  const bool mf = name.find("_mf") != std::string::npos;
  // Both dimensions are rounded down to a multiple of this value: a height of 1080 stays 1080 with
  // 2 but becomes 1072 with 16.
  const int a = mf ? 16 : 2;
  std::vector<Resolution> candidates;
  const int w0 = W - W % a;
  const int h0 = H - H % a;
  if (!mf || (w0 <= 4096 && h0 <= 4096)) candidates.push_back({w0, h0});
  std::vector<Resolution> scaled;
  for (const auto& f : list) {
    // The smaller ratio keeps the aspect ratio inside the fallback box. A 2048x1536 source in a
    // 1280x720 box gives min(0.625, 0.46875), so the candidate is 960x720.
    const double s = std::min(static_cast<double>(f.width) / W, static_cast<double>(f.height) / H);
    // A box that covers the whole source would only repeat or enlarge it. For a 1920x1080 source
    // this leaves just 1280x720 of the default list.
    if (s >= 1) continue;
    int w = static_cast<int>(s * W);
    w -= w % a;
    if (w <= 0) continue;
    int h = static_cast<int>(s * H);
    h -= h % a;
    if (h <= 0) continue;
    if (mf && (w > 4096 || h > 4096)) continue;
    scaled.push_back({w, h});
  }
  // Orders by pixel count, widened to 64 bits before multiplying. Being stable, the sort keeps the
  // list order for sizes of equal area.
  std::stable_sort(scaled.begin(), scaled.end(), [](const Resolution& x, const Resolution& y) {
    return static_cast<int64_t>(x.width) * x.height > static_cast<int64_t>(y.width) * y.height;
  });
  candidates.insert(candidates.end(), scaled.begin(), scaled.end());
  std::vector<HwAttempt> attempts;
  for (const auto& c : candidates) {
    // Codec 0 gets two tries per size, first with the configured profile and then with the
    // encoder's own, so a rejected profile alone does not cost resolution.
    if (codec == 0) {
      attempts.push_back({c.width, c.height, h264Profile(profile)});
      attempts.push_back({c.width, c.height, kDefaultProfile});
    } else {
      attempts.push_back({c.width, c.height, kDefaultProfile});
    }
  }
  return attempts;
}

// With a context open this is the real encoder name, such as libx264. Otherwise it is a generic
// name for the last configured codec, which uninitialize() leaves in codec_.
const char* FFmpegVideoEncoder::getCodecName() {
  if (context_ && context_->codec) return context_->codec->name;
  return codec_ == 1 ? "hevc" : "h264";
}

int FFmpegVideoEncoder::codecId() const {
  return context_ ? static_cast<int>(context_->codec_id) : 0;
}

// Returns 0 on success and -204 on failure. The arguments are checked before anything is torn
// down, so a call rejected for its size or frame rate leaves an already open encoder usable.
int FFmpegVideoEncoder::initialize(const folica_video_config& config) {
  folica_log_emit(FOLICA_LOG_INFO, kTag, "[init] config: codec=%d %dx%d fps=%d br=%d hw=%d",
                  config.codec, config.width, config.height, config.frame_rate, config.bitrate,
                  config.hw_accel);
  if (config.width < 1 || config.height < 1) {
    folica_log_emit(FOLICA_LOG_ERROR, kTag, "[init] invalid dimensions %dx%d", config.width,
                    config.height);
    return -204;
  }
  // The frame rate becomes the denominator of time_base, so zero cannot be allowed through.
  if (config.frame_rate < 1) {
    folica_log_emit(FOLICA_LOG_ERROR, kTag, "[init] invalid frame_rate %d", config.frame_rate);
    return -204;
  }
  // callback_ and fallbacks_ survive this, so they can be set before the first call and stay in
  // force across later ones.
  uninitialize();
  width_ = sourceWidth_ = config.width;
  height_ = sourceHeight_ = config.height;
  frameRate_ = config.frame_rate;
  bitrate_ = config.bitrate;
  codec_ = config.codec;
  nextPts_ = 0;
  extraData_.clear();

  // Starting from a failure value sends a configuration without hardware straight to software, the
  // same way as a hardware search that failed.
  int result = -1;
  if (config.hw_accel != 0) result = initHardwareAccel(config);
  if (result != 0) {
    result = initSoftwareEncoder(config);
    if (result != 0) return result;
  }

  // The frame can be sized only after an encoder is open, because the hardware search may have
  // lowered width_ and height_ below the source size.
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  bool ok = frame_ && packet_;
  if (ok) {
    frame_->format = inputFormat();
    frame_->width = width_;
    frame_->height = height_;
    ok = av_frame_get_buffer(frame_, 0) >= 0;
  }
  // BGRA at the configured size is only the starting assumption; encodeFrame() rebuilds the
  // converter when pictures arrive in another shape.
  if (ok) ok = makeConverter(AV_PIX_FMT_BGRA, sourceWidth_, sourceHeight_);
  if (!ok) {
    uninitialize();
    return -204;
  }
  return 0;
}

// Replaces the scaler with one that goes from the given shape to the encoder's size and input
// format. context_ must already be open, since inputFormat() reads it.
bool FFmpegVideoEncoder::makeConverter(int srcFormat, int srcWidth, int srcHeight) {
  if (converter_) sws_freeContext(converter_);
  converter_ = sws_getContext(srcWidth, srcHeight, static_cast<AVPixelFormat>(srcFormat), width_,
                              height_, static_cast<AVPixelFormat>(inputFormat()), SWS_FAST_BILINEAR, nullptr, nullptr,
                              nullptr);
  sourceFormat_ = srcFormat;
  sourceWidth_ = srcWidth;
  sourceHeight_ = srcHeight;
  return converter_ != nullptr;
}

// Opens the first attempt the encoder accepts and returns 0. Any other result is nonzero and makes
// initialize() go on to the software encoder.
int FFmpegVideoEncoder::initHardwareAccel(const folica_video_config& config) {
  const char* name = hardwareEncoderFor(config.codec, config.hw_accel);
  if (!name) {
    folica_log_emit(FOLICA_LOG_WARNING, kTag, "[hw] no hw encoder name for hw_accel=%d",
                    config.hw_accel);
    return -1;
  }
  const AVCodec* encoder = avcodec_find_encoder_by_name(name);
  if (!encoder) {
    folica_log_emit(FOLICA_LOG_WARNING, kTag, "[hw] encoder '%s' not found in ffmpeg", name);
    return -1;
  }
  const int W = config.width;
  const int H = config.height;
  folica_log_emit(FOLICA_LOG_INFO, kTag, "[hw] trying encoder '%s' %dx%d", name, W, H);
  if (!fallbacks_.empty())
    folica_log_emit(FOLICA_LOG_INFO, kTag, "[hw] using %zu device fallback resolutions",
                    fallbacks_.size());
  else
    folica_log_emit(FOLICA_LOG_WARNING, kTag,
                    "[hw] no device fallback resolutions provided, using defaults");
  const auto attempts = hardwareAttempts(W, H, config.codec, config.profile, name, fallbacks_);
  if (attempts.empty()) {
    folica_log_emit(FOLICA_LOG_WARNING, kTag, "[hw] no valid resolution for '%s' (source %dx%d)",
                    name, W, H);
    return -1;
  }
  const bool vaapi = std::strstr(name, "_vaapi") != nullptr;
  // Created once, ahead of the loop, because the frame pool of each attempt is built on this
  // device. uninitialize() releases it.
  if (vaapi && !hwDevice_) {
    // VAAPI encoders take frames in GPU memory: they need the device first.
    const int ret = av_hwdevice_ctx_create(&hwDevice_, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0);
    if (ret < 0) {
      folica_log_emit(FOLICA_LOG_WARNING, kTag, "[hw] no VAAPI device for '%s': %s", name,
                      errorText(ret).c_str());
      return -1;
    }
  }
  // An encoder that lists BGRA can take same-sized BGRA pictures by plain copy, with no colour
  // conversion. Without such an entry, or without a list, NV12 is used.
  bool bgra = false;
  if (encoder->pix_fmts)
    for (const AVPixelFormat* p = encoder->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
      if (*p == AV_PIX_FMT_BGRA) bgra = true;
  int last = 0;
  for (const auto& attempt : attempts) {
    // Each attempt starts from a new context, so no settings or half-opened state carry over from
    // the one that failed.
    avcodec_free_context(&context_);
    context_ = avcodec_alloc_context3(encoder);
    if (!context_) return -204;
    context_->width = attempt.width;
    context_->height = attempt.height;
    // One tick is one frame: at 30 fps a timestamp of 45 means 1.5 seconds.
    context_->time_base = AVRational{1, config.frame_rate};
    context_->framerate = AVRational{config.frame_rate, 1};
    // The configured rate is in thousands of bits per second, so 8000 becomes 8000000. The cast
    // comes first so that the product cannot overflow int.
    context_->bit_rate = static_cast<int64_t>(config.bitrate) * 1000;
    context_->gop_size = gopSize(config);
    // Without B-frames, packets leave in display order and the encoder need not hold pictures back
    // for reordering.
    context_->max_b_frames = 0;
    // Puts the codec headers in extradata, which is copied to extraData_ after opening, instead of
    // in front of key frames.
    context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    context_->pix_fmt = bgra ? AV_PIX_FMT_BGRA : AV_PIX_FMT_NV12;
    if (vaapi) {
      context_->pix_fmt = AV_PIX_FMT_VAAPI;
      // The pool has to be attached before avcodec_open2, and its size must match this attempt.
      if (!attachHardwareFrames(attempt.width, attempt.height)) {
        folica_log_emit(FOLICA_LOG_WARNING, kTag, "[hw] '%s' has no frame pool at %dx%d", name,
                        attempt.width, attempt.height);
        // No open was tried, so an error code is set by hand to give the final log message a
        // reason.
        last = AVERROR(ENOMEM);
        continue;
      }
    }
    if (attempt.profile != kDefaultProfile) context_->profile = attempt.profile;
    // avcodec_open2 leaves options the encoder does not know in the dictionary instead of failing,
    // so the same keys can go to every encoder. The leftovers are freed afterwards.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "realtime", "1", 0);
    av_dict_set(&options, "allow_sw", "0", 0);
    last = avcodec_open2(context_, encoder, &options);
    av_dict_free(&options);
    if (last >= 0) {
      if (attempt.width == W && attempt.height == H) {
        folica_log_emit(FOLICA_LOG_INFO, kTag, "[hw] '%s' opened OK %dx%d", name, W, H);
      } else {
        folica_log_emit(FOLICA_LOG_INFO, kTag, "[hw] '%s' opened at reduced %dx%d (source %dx%d)",
                        name, attempt.width, attempt.height, W, H);
        // From here on getWidth() and getHeight() report the reduced size, and encodeFrame()
        // scales source pictures down to it.
        width_ = attempt.width;
        height_ = attempt.height;
      }
      hardware_ = true;
      if (context_->extradata && context_->extradata_size > 0)
        extraData_.assign(context_->extradata, context_->extradata + context_->extradata_size);
      return 0;
    }
    folica_log_emit(FOLICA_LOG_WARNING, kTag, "[hw] '%s' failed %dx%d profile=%d ret=%d, trying next",
                    name, attempt.width, attempt.height, attempt.profile, last);
    // Each failed open costs this pause. A 1920x1080 source with codec 0 and the default sizes has
    // four attempts, so about 0.4 seconds can pass before software is tried.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  folica_log_emit(FOLICA_LOG_ERROR, kTag, "[hw] all attempts failed for '%s': %s", name,
                  errorText(last).c_str());
  avcodec_free_context(&context_);
  return -1;
}

// Looks for an encoder in three steps, then opens it once at the full configured size. There is no
// retry at smaller sizes: a failed open returns -204 and ends initialize().
int FFmpegVideoEncoder::initSoftwareEncoder(const folica_video_config& config) {
  const char* name = config.codec == 1 ? "libx265" : "libx264";
  const AVCodec* encoder = avcodec_find_encoder_by_name(name);
  if (!encoder) {
    folica_log_emit(FOLICA_LOG_WARNING, kTag, "[sw] %s not found, trying default", name);
    encoder = avcodec_find_encoder(config.codec == 1 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
    // FFmpeg's default for a codec may be a hardware wrapper. By this point hardware was either
    // not requested or has already failed.
    if (encoder && (encoder->capabilities & (AV_CODEC_CAP_HARDWARE | AV_CODEC_CAP_HYBRID))) {
      folica_log_emit(FOLICA_LOG_WARNING, kTag, "[sw] ignoring non-software default encoder: %s",
                      encoder->name);
      encoder = nullptr;
    }
    if (!encoder) {
      folica_log_emit(FOLICA_LOG_WARNING, kTag, "[sw] no H264/H265 encoder, falling back to mpeg4");
      // The stream's codec now differs from the configured one; codecId() and getCodecName()
      // report what is really in use.
      encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
      if (!encoder) {
        folica_log_emit(FOLICA_LOG_ERROR, kTag, "[sw] no usable video encoder available");
        return -204;
      }
    }
  }
  folica_log_emit(FOLICA_LOG_INFO, kTag, "[sw] using codec: %s", encoder->name);
  avcodec_free_context(&context_);
  width_ = config.width;
  height_ = config.height;
  context_ = avcodec_alloc_context3(encoder);
  if (!context_) return -204;
  context_->width = config.width;
  context_->height = config.height;
  context_->time_base = AVRational{1, config.frame_rate};
  context_->framerate = AVRational{config.frame_rate, 1};
  context_->bit_rate = static_cast<int64_t>(config.bitrate) * 1000;
  context_->gop_size = gopSize(config);
  context_->max_b_frames = 0;
  context_->pix_fmt = AV_PIX_FMT_YUV420P;
  context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // The profile constants belong to H.264, so they are not applied when HEVC or MPEG-4 was chosen.
  if (encoder->id == AV_CODEC_ID_H264) context_->profile = h264Profile(config.profile);
  // libavcodec defaults to one thread; with zero-latency tuning x264 and
  // x265 split each frame into slices across all cores without adding delay.
  context_->thread_count = 0;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "preset", "fast", 0);
  av_dict_set(&options, "tune", "zerolatency", 0);
  const int ret = avcodec_open2(context_, encoder, &options);
  av_dict_free(&options);
  if (ret < 0) {
    folica_log_emit(FOLICA_LOG_ERROR, kTag,
                    "[sw] avcodec_open2 failed ret=%d codec=%s err=%s w=%d h=%d pix=%d tb=%d/%d", ret,
                    encoder->name, errorText(ret).c_str(), context_->width, context_->height,
                    static_cast<int>(context_->pix_fmt), context_->time_base.num,
                    context_->time_base.den);
    avcodec_free_context(&context_);
    return -204;
  }
  hardware_ = false;
  if (context_->extradata && context_->extradata_size > 0)
    extraData_.assign(context_->extradata, context_->extradata + context_->extradata_size);
  return 0;
}

// Can be called repeatedly and on a partly built object, because released pointers are set to
// null. Packets still inside the encoder are lost, so flush() has to come first when they matter.
void FFmpegVideoEncoder::uninitialize() {
  if (converter_) sws_freeContext(converter_);
  converter_ = nullptr;
  sourceFormat_ = -1;
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&context_);
  av_buffer_unref(&hwDevice_);
  extraData_.clear();
  hardware_ = false;
}

int FFmpegVideoEncoder::inputFormat() const {
  if (!context_) return AV_PIX_FMT_NONE;
  // Frames for a hardware encoder are prepared in NV12 and uploaded.
  return context_->pix_fmt == AV_PIX_FMT_VAAPI ? AV_PIX_FMT_NV12 : context_->pix_fmt;
}

bool FFmpegVideoEncoder::attachHardwareFrames(int width, int height) {
  AVBufferRef* frames = av_hwframe_ctx_alloc(hwDevice_);
  if (!frames) return false;
  auto* fc = reinterpret_cast<AVHWFramesContext*>(frames->data);
  fc->format = AV_PIX_FMT_VAAPI;
  // Must agree with the NV12 that inputFormat() reports for VAAPI, since encodeFrame() uploads
  // frame_ into these surfaces.
  fc->sw_format = AV_PIX_FMT_NV12;
  fc->width = width;
  fc->height = height;
  // Each encoded frame takes a surface from this pool and returns it once the encoder lets go, so
  // the pool must cover all frames in flight.
  fc->initial_pool_size = 20;
  if (av_hwframe_ctx_init(frames) < 0) {
    av_buffer_unref(&frames);
    return false;
  }
  context_->hw_frames_ctx = frames;  // the context owns this reference now
  return true;
}

// One sent frame can yield no packet or several, so this reads until the encoder wants more input
// or, after flush(), reports the end. Both count as success; other errors give -208.
int FFmpegVideoEncoder::drain() {
  while (true) {
    const int ret = avcodec_receive_packet(context_, packet_);
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return 0;
    if (ret < 0) return -208;
    processEncodedPacket(packet_);
    av_packet_unref(packet_);
  }
}

// Returns -1 for bad arguments or a closed encoder and -208 when a step fails. A 0 does not
// promise a packet, as the encoder may keep the frame for now. data must hold height rows with no
// padding between them.
int FFmpegVideoEncoder::encodeFrame(const uint8_t* data, int width, int height, int bytesPerPixel,
                                    int64_t ptsUs) {
  if (!context_ || !data || !frame_) return -1;
  if (width < 1 || height < 1) return -1;
  // Any value other than 4 is treated as three bytes per pixel.
  const int format = bytesPerPixel == 4 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
  const int rowLength = width * (bytesPerPixel == 4 ? 4 : 3);
  if (format != sourceFormat_ || width != sourceWidth_ || height != sourceHeight_) {
    if (!makeConverter(format, width, height)) return -208;
  }
  // The encoder may still hold a reference to the previous picture's buffer. This gives frame_ its
  // own buffer in that case, so the new picture does not overwrite one in use.
  if (av_frame_make_writable(frame_) < 0) return -208;
  if (format != inputFormat() || width != width_ || height != height_) {
    const uint8_t* planes[4] = {data, nullptr, nullptr, nullptr};
    const int strides[4] = {rowLength, 0, 0, 0};
    sws_scale(converter_, planes, strides, 0, height, frame_->data, frame_->linesize);
  } else {
    // FFmpeg may pad its rows beyond rowLength, so the picture is copied row by row and not in one
    // block.
    const int n = std::min(frame_->linesize[0], rowLength);
    for (int y = 0; y < height; ++y)
      std::memcpy(frame_->data[0] + static_cast<size_t>(y) * frame_->linesize[0],
                  data + static_cast<size_t>(y) * rowLength, static_cast<size_t>(n));
  }
  int64_t pts = av_rescale_q(ptsUs, AVRational{1, 1000000}, context_->time_base);
  // Timestamps must keep rising even when two pictures round to the same tick. At 30 fps, 33333
  // and 40000 microseconds both give tick 1, so the second is moved to 2.
  pts = std::max(pts, nextPts_);
  nextPts_ = pts + 1;
  frame_->pts = pts;
  // Only the VAAPI path has a frame pool. The picture is uploaded to a surface from it, and the
  // local frame can be freed right after sending because the encoder holds its own reference.
  if (context_->hw_frames_ctx) {
    AVFrame* gpu = av_frame_alloc();
    if (!gpu) return -208;
    int ret = av_hwframe_get_buffer(context_->hw_frames_ctx, gpu, 0);
    if (ret >= 0) ret = av_hwframe_transfer_data(gpu, frame_, 0);
    if (ret >= 0) {
      gpu->pts = pts;
      ret = avcodec_send_frame(context_, gpu);
    }
    av_frame_free(&gpu);
    if (ret < 0) return -208;
    return drain();
  }
  if (avcodec_send_frame(context_, frame_) < 0) return -208;
  return drain();
}

int FFmpegVideoEncoder::flush() {
  if (!context_) return 0;
  // A null frame switches the encoder to draining. A repeated flush gets AVERROR_EOF here, which
  // is not treated as a failure.
  const int ret = avcodec_send_frame(context_, nullptr);
  if (ret < 0 && ret != AVERROR_EOF) return -208;
  return drain();
}

// Runs the callback synchronously, inside encodeFrame() or flush(). The callback must not call
// uninitialize(), because drain() goes on using context_ and packet_ afterwards.
void FFmpegVideoEncoder::processEncodedPacket(AVPacket* packet) {
  if (!packet || !callback_ || packet->size <= 0) return;
  EncodedPacket out;
  // The bytes are copied because drain() unreferences the packet as soon as this returns.
  out.data.assign(packet->data, packet->data + packet->size);
  // Converts ticks back to microseconds: at 30 fps, tick 2 becomes 66667.
  out.pts = av_rescale_q(packet->pts, context_->time_base, AVRational{1, 1000000});
  out.dts = av_rescale_q(packet->dts, context_->time_base, AVRational{1, 1000000});
  out.keyFrame = (packet->flags & AV_PKT_FLAG_KEY) != 0;
  out.video = true;
  callback_(out);
}

}  // namespace folica
