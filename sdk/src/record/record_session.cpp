#include "record/record_session.h"

#include <algorithm>
#include <cstring>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "common/log.h"
#include "platform/audio_capture.h"
#include "platform/audio_devices.h"
#include "record/factories.h"
#include "record/ffmpeg_video_encoder.h"

namespace folica {

namespace {

constexpr const char* kTag = "record";

// Bounds past which a configuration cannot describe a real recording.
constexpr int kMaxDimension = 16384;
constexpr int kMaxFrameRate = 1000;
constexpr int kMaxVideoKbps = 1000000;
constexpr int kMaxKeyframeSeconds = 3600;
constexpr int kMinSampleRate = 1000;
constexpr int kMaxSampleRate = 384000;
constexpr int kMaxAudioKbps = 10000;
constexpr int kMaxFallbackSizes = 64;

int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool nativeBackend(int32_t backend) { return backend != 0 && backend != 2; }

bool videoConfigSane(const folica_video_config& v) {
  return v.width >= 1 && v.width <= kMaxDimension && v.height >= 1 && v.height <= kMaxDimension &&
         v.frame_rate >= 1 && v.frame_rate <= kMaxFrameRate && v.bitrate >= 1 &&
         v.bitrate <= kMaxVideoKbps && v.max_bitrate <= kMaxVideoKbps &&
         v.keyframe_interval >= 0 && v.keyframe_interval <= kMaxKeyframeSeconds &&
         (v.codec == 0 || v.codec == 1);
}

}  // namespace

RecordSession::RecordSession() = default;

RecordSession::~RecordSession() {
  stop();
  stopEventDispatcher();
  std::lock_guard<std::mutex> lock(sessionMutex_);
  releaseComponentsLocked();
}

int RecordSession::initialize(const folica_record_config& config) {
  std::lock_guard<std::mutex> lock(sessionMutex_);
  if (state_.load() != 0 || finished_) {
    folica_log_emit(FOLICA_LOG_ERROR, kTag, "[init] already recording");
    return -201;
  }
  if (config.audio_enabled) {
    const auto& a = config.audio;
    const bool codecOk = a.codec >= 0 && a.codec <= 2 && (!nativeBackend(config.backend) || a.codec == 0);
    if (a.sample_rate < kMinSampleRate || a.sample_rate > kMaxSampleRate ||
        (a.channels != 1 && a.channels != 2) || a.bitrate <= 0 || a.bitrate > kMaxAudioKbps ||
        a.bits_per_sample != 16 || !codecOk) {
      folica_log_emit(FOLICA_LOG_ERROR, kTag,
                      "[init] invalid audio config rate=%d channels=%d bitrate=%d bits=%d codec=%d",
                      a.sample_rate, a.channels, a.bitrate, a.bits_per_sample, a.codec);
      lastError_ = -203;
      return -203;
    }
  }
  if (!videoConfigSane(config.video) || !config.output_path || !*config.output_path) {
    folica_log_emit(FOLICA_LOG_ERROR, kTag, "[init] invalid video config %dx%d fps=%d bitrate=%d",
                    config.video.width, config.video.height, config.video.frame_rate,
                    config.video.bitrate);
    lastError_ = -204;
    return -204;
  }
  // A component set left by an earlier failed initialize goes first.
  releaseComponentsLocked();
  config_ = config;
  outputPath_ = config.output_path;
  config_.output_path = outputPath_.c_str();
  fallbackSizes_.clear();
  if (config.fallback_resolutions && config.fallback_count > 0)
    fallbackSizes_.assign(config.fallback_resolutions,
                          config.fallback_resolutions +
                              std::min(config.fallback_count, kMaxFallbackSizes));
  config_.fallback_resolutions = fallbackSizes_.empty() ? nullptr : fallbackSizes_.data();
  config_.fallback_count = static_cast<int32_t>(fallbackSizes_.size());
  audioFailed_ = false;
  folica_log_emit(FOLICA_LOG_INFO, kTag, "[init] %dx%d fps=%d file=%s", config.video.width,
                  config.video.height, config.video.frame_rate, outputPath_.c_str());

  const bool native = nativeBackend(config.backend);
  if (factory_.video)
    videoEncoder_ = factory_.video();
  else
    videoEncoder_ = native ? createVideoEncoder(config.video.hw_accel) : createFFmpegVideoEncoder();
  if (!videoEncoder_) {
    folica_log_emit(FOLICA_LOG_ERROR, kTag, "[init] createVideoEncoder failed");
    lastError_ = -204;
    return -204;
  }
  auto* ffmpegVideo = dynamic_cast<FFmpegVideoEncoder*>(videoEncoder_.get());
  if (ffmpegVideo && !fallbackSizes_.empty()) {
    std::vector<FFmpegVideoEncoder::Resolution> sizes;
    for (const auto& r : fallbackSizes_)
      if (r.width < config.video.width || r.height < config.video.height)
        sizes.push_back({r.width, r.height});
    ffmpegVideo->setDeviceFallbackResolutions(std::move(sizes));
  }
  const int videoResult = videoEncoder_->initialize(config_.video);
  if (videoResult != 0) {
    folica_log_emit(FOLICA_LOG_ERROR, kTag, "[init] videoEncoder.initialize failed ret=%d",
                    videoResult);
    videoEncoder_.reset();
    lastError_ = -204;
    return -204;
  }
  videoEncoder_->setCallback([this](const EncodedPacket& p) { onEncodedPacket(p); });
  frameConverter_ = std::make_unique<FrameConverter>();

  if (config_.audio_enabled) {
    auto& audio = config_.audio;
    AudioDeviceInternal device;
    if (config_.audio_device) {
      if (!AudioDeviceManager::getInstance().getDeviceSnapshot(config_.audio_device, &device)) {
        audioFailed_ = true;
      } else {
        if (device.sample_rate > 0) audio.sample_rate = device.sample_rate;
        if (device.channels > 0) audio.channels = device.channels == 1 ? 1 : 2;
        audio.bits_per_sample = 16;
      }
    }
    if (factory_.audio)
      audioEncoder_ = factory_.audio();
    else
      audioEncoder_ = native ? createAudioEncoder(audio.codec) : createFFmpegAudioEncoder();
    if (!audioEncoder_ || audioEncoder_->initialize(audio) != 0) {
      audioEncoder_.reset();
      audioFailed_ = true;
    } else {
      audioEncoder_->setCallback([this](const EncodedPacket& p) { onEncodedPacket(p); });
    }
    if (!audioFailed_ && config_.audio_device) {
      audioCapture_ = factory_.capture ? factory_.capture() : createPlatformAudioCapture();
      if (!audioCapture_) {
        audioFailed_ = true;
      } else {
        AudioCaptureConfig capture;
        capture.deviceId = device.uid;
        capture.sampleRate = audio.sample_rate;
        capture.channels = audio.channels;
        capture.bitsPerSample = audio.bits_per_sample;
        const int r = audioCapture_->initialize(
            capture, [this](const uint8_t* pcm, int bytes) { enqueueCapturedAudio(pcm, bytes); },
            [this](int code) { onAudioCaptureError(code); });
        if (r != 0) {
          audioCapture_.reset();
          audioFailed_ = true;
        }
      }
    }
    audioQueueLimit_ = (static_cast<uint64_t>(std::max(1, audio.sample_rate)) *
                        static_cast<uint64_t>(std::max(1, audio.channels)) *
                        static_cast<uint64_t>(std::max(1, audio.bits_per_sample / 8))) /
                       2;
  }

  if (factory_.muxer)
    muxer_ = factory_.muxer();
  else
    muxer_ = (native && config.container != 2 && config.container != 3) ? createMediaMuxer()
                                                                          : createFFmpegMuxer();
  if (!muxer_) {
    folica_log_emit(FOLICA_LOG_ERROR, kTag, "[init] createMuxer failed");
    releaseComponentsLocked();
    lastError_ = -205;
    return -205;
  }
  const int muxResult = muxer_->initialize(outputPath_, config.container);
  if (muxResult != 0) {
    folica_log_emit(FOLICA_LOG_ERROR, kTag, "[init] muxer.initialize failed ret=%d", muxResult);
    releaseComponentsLocked();
    lastError_ = -205;
    return -205;
  }
  StreamInfo video;
  video.video = true;
  video.width = videoEncoder_->getWidth();
  video.height = videoEncoder_->getHeight();
  video.frameRate = videoEncoder_->getFrameRate();
  video.videoCodec = config.video.codec;
  video.codecId = ffmpegVideo ? ffmpegVideo->codecId() : 0;
  video.extraData = videoEncoder_->getExtraData();
  videoStreamIndex_ = muxer_->addVideoStream(video);
  if (videoStreamIndex_ < 0) {
    folica_log_emit(FOLICA_LOG_ERROR, kTag, "[init] addVideoStream failed idx=%d",
                    videoStreamIndex_);
    releaseComponentsLocked();
    lastError_ = -205;
    return -205;
  }
  folica_log_emit(FOLICA_LOG_INFO, kTag, "[init] OK encoder=%dx%d muxer ready", video.width,
                  video.height);
  if (audioEncoder_) {
    StreamInfo audio;
    audio.sampleRate = audioEncoder_->getSampleRate();
    audio.channels = audioEncoder_->getChannels();
    audio.bitsPerSample = audioEncoder_->getBitsPerSample();
    // The stream declares what the encoder really produces.
    audio.audioCodec = audioEncoder_->producedCodec();
    audio.extraData = audioEncoder_->getExtraData();
    audioStreamIndex_ = muxer_->addAudioStream(audio);
    if (audioStreamIndex_ < 0) {
      folica_log_emit(FOLICA_LOG_ERROR, kTag, "[init] addAudioStream failed idx=%d",
                      audioStreamIndex_);
      audioFailed_ = true;
    }
  }
  return 0;
}

void RecordSession::uninitialize() {
  stop();
  stopEventDispatcher();
  std::lock_guard<std::mutex> lock(sessionMutex_);
  releaseComponentsLocked();
}

int64_t RecordSession::currentTimestampUs() {
  const int64_t us = (nowNs() - startTimeNs_.load()) / 1000 - pausedTotalMs_.load() * 1000;
  return std::max<int64_t>(0, us);
}

void RecordSession::clearQueues() {
  {
    std::lock_guard<std::mutex> lock(videoQueueMutex_);
    videoQueue_.clear();
  }
  {
    std::lock_guard<std::mutex> lock(audioQueueMutex_);
    audioQueue_.clear();
    queuedAudioBytes_ = 0;
  }
}

int RecordSession::start() {
  std::unique_lock<std::mutex> lock(sessionMutex_);
  if (state_.load() != 0 || finished_) return -201;
  if (!muxer_) return -200;
  stopOperation_.reset();
  if (config_.audio_enabled && audioFailed_) {
    lastError_ = -211;
    return -211;
  }
  if (!startEventDispatcher()) {
    lastError_ = -212;
    return -212;
  }
  clearQueues();
  framesEncoded_ = 0;
  framesDropped_ = 0;
  capturedAudioDropped_ = 0;
  captureAccepting_ = false;
  captureErrorPending_ = false;
  pausedTotalMs_ = 0;
  startTimeNs_ = nowNs();

  if (audioCapture_) {
    captureActive_ = true;
    captureAccepting_ = true;
    if (audioCapture_->start() != 0 || !audioCapture_->isRunning()) {
      captureActive_ = false;
      captureAccepting_ = false;
      audioCapture_->stop();
      state_ = 0;
      lastError_ = -211;
      clearQueues();
      lock.unlock();
      stopEventDispatcher();
      return -211;
    }
  }
  if (muxer_->start() != 0) {
    captureActive_ = false;
    if (audioCapture_) audioCapture_->stop();
    clearQueues();
    state_ = 0;
    lastError_ = -206;
    lock.unlock();
    stopEventDispatcher();
    return -206;
  }
  frameConverter_->initialize(config_.video.width, config_.video.height, kPixelBGR24,
                              config_.video.width, config_.video.height, kPixelNV12);
  try {
    videoRunning_ = true;
    videoThread_ = std::thread(&RecordSession::encodeThreadFunc, this);
    if (audioEncoder_) {
      audioRunning_ = true;
      audioThread_ = std::thread(&RecordSession::audioEncodeThreadFunc, this);
    }
  } catch (const std::exception& e) {
    if (dynamic_cast<const std::system_error*>(&e))
      folica_log_emit(FOLICA_LOG_ERROR, kTag, "[start] worker thread creation failed: %s", e.what());
    else
      folica_log_emit(FOLICA_LOG_ERROR, kTag, "[start] unexpected worker thread creation failure");
    captureActive_ = false;
    captureAccepting_ = false;
    if (audioCapture_) audioCapture_->stop();
    for (auto* t : {&audioThread_, &videoThread_}) {
      const bool video = t == &videoThread_;
      {
        std::lock_guard<std::mutex> q(video ? videoQueueMutex_ : audioQueueMutex_);
        (video ? videoRunning_ : audioRunning_) = false;
      }
      (video ? videoCondition_ : audioCondition_).notify_all();
      if (t->joinable()) t->join();
    }
    {
      std::lock_guard<std::mutex> m(muxerMutex_);
      muxer_->finish();
    }
    clearQueues();
    captureErrorPending_ = false;
    lastError_ = -212;
    state_ = 0;
    lock.unlock();
    stopEventDispatcher();
    return -212;
  }
  state_ = 1;
  lastError_ = 0;
  lock.unlock();
  notifyEvent(FOLICA_RECORD_EVENT_STARTED);
  return 0;
}

int RecordSession::pushVideoFrame(const folica_image* frame, int64_t timestampMs) {
  if (!frame || !frame->data) return -1;
  const int bpp = frame->channels;
  if ((bpp != 3 && bpp != 4) || frame->width < 1 || frame->height < 1 ||
      frame->stride < frame->width * bpp)
    return -1;
  const int state = state_.load();
  if (state == 2) return 0;
  if (state != 1) return -202;
  const int64_t pts = timestampMs != 0 ? timestampMs * 1000 : currentTimestampUs();
  std::unique_lock<std::mutex> lock(videoQueueMutex_);
  if (state_.load() != 1 || !videoRunning_.load()) return state_.load() == 2 ? 0 : -202;
  if (videoQueue_.size() >= kVideoQueueLimit) {
    framesDropped_.fetch_add(1);
    return 0;
  }
  VideoFrameData data;
  try {
    const size_t row = static_cast<size_t>(frame->width) * bpp;
    data.pixels.resize(row * static_cast<size_t>(frame->height));
    const bool rgb = frame->format == FOLICA_PIXEL_RGB;
    for (int y = 0; y < frame->height; ++y) {
      const uint8_t* src = frame->data + static_cast<size_t>(y) * frame->stride;
      uint8_t* dst = data.pixels.data() + static_cast<size_t>(y) * row;
      std::memcpy(dst, src, row);
      if (rgb)
        for (size_t x = 0; x < row; x += 3) std::swap(dst[x], dst[x + 2]);
    }
  } catch (const std::bad_alloc&) {
    framesDropped_.fetch_add(1);
    return 0;
  }
  data.width = frame->width;
  data.height = frame->height;
  data.bytesPerPixel = bpp;
  data.pts = pts;
  videoQueue_.push_back(std::move(data));
  lock.unlock();
  videoCondition_.notify_one();
  return 0;
}

void RecordSession::encodeThreadFunc() {
  while (true) {
    VideoFrameData frame;
    {
      std::unique_lock<std::mutex> lock(videoQueueMutex_);
      videoCondition_.wait(lock, [&] { return !videoQueue_.empty() || !videoRunning_.load(); });
      if (videoQueue_.empty()) break;
      frame = std::move(videoQueue_.front());
      videoQueue_.pop_front();
    }
    std::lock_guard<std::mutex> encoder(videoEncoderMutex_);
    if (videoEncoder_)
      videoEncoder_->encodeFrame(frame.pixels.data(), frame.width, frame.height,
                                 frame.bytesPerPixel, frame.pts);
  }
}

void RecordSession::enqueueCapturedAudio(const uint8_t* pcm, int bytes) {
  if (!pcm || bytes <= 0) return;
  if (!captureActive_.load() || state_.load() != 1) return;
  const auto& a = config_.audio;
  AudioFrameData data;
  try {
    data.pcm.assign(pcm, pcm + bytes);
  } catch (const std::bad_alloc&) {
    capturedAudioDropped_.fetch_add(1);
    return;
  }
  const int64_t perSecond = static_cast<int64_t>(std::max(1, a.bits_per_sample / 8)) *
                            std::max(1, a.channels) * std::max(1, a.sample_rate);
  data.pts = std::max<int64_t>(0, currentTimestampUs() - static_cast<int64_t>(bytes) * 1000000 / perSecond);
  {
    std::lock_guard<std::mutex> lock(audioQueueMutex_);
    if (!captureActive_.load() ||
        queuedAudioBytes_ + static_cast<uint64_t>(bytes) > audioQueueLimit_) {
      capturedAudioDropped_.fetch_add(1);
      return;
    }
    queuedAudioBytes_ += static_cast<uint64_t>(bytes);
    audioQueue_.push_back(std::move(data));
  }
  audioCondition_.notify_one();
}

void RecordSession::onAudioCaptureError(int code) {
  if (!captureAccepting_.exchange(false)) return;
  captureActive_ = false;
  lastError_ = code != 0 ? code : -211;
  {
    std::lock_guard<std::mutex> lock(audioQueueMutex_);
    captureErrorPending_ = true;
  }
  audioCondition_.notify_all();
}

void RecordSession::audioEncodeThreadFunc() {
  while (true) {
    AudioFrameData chunk;
    bool announce = false;
    {
      std::unique_lock<std::mutex> lock(audioQueueMutex_);
      audioCondition_.wait(lock, [&] {
        return !audioQueue_.empty() || captureErrorPending_.load() || !audioRunning_.load();
      });
      if (captureErrorPending_.exchange(false)) {
        announce = true;
      } else if (audioQueue_.empty()) {
        break;
      } else {
        chunk = std::move(audioQueue_.front());
        audioQueue_.pop_front();
        queuedAudioBytes_ -= chunk.pcm.size();
      }
    }
    if (announce) {
      notifyEvent(FOLICA_RECORD_EVENT_ERROR);
      continue;
    }
    std::lock_guard<std::mutex> encoder(audioEncoderMutex_);
    if (audioEncoder_ &&
        audioEncoder_->encodeAudio(chunk.pcm.data(), static_cast<int>(chunk.pcm.size()),
                                   chunk.pts) != 0) {
      lastError_ = -208;
      notifyEvent(FOLICA_RECORD_EVENT_ERROR);
    }
  }
}

int RecordSession::pushAudioData(const void* pcm, int bytes, int64_t timestampMs) {
  if (!pcm || bytes <= 0) return -1;
  // One source only; checked before the encoder lock, which the audio worker
  // may hold for a while.
  if (audioCapture_) return -1;
  std::lock_guard<std::mutex> encoder(audioEncoderMutex_);
  if (!audioEncoder_) return -1;
  if (state_.load() != 1) return -202;
  const int64_t pts = timestampMs != 0 ? timestampMs * 1000 : currentTimestampUs();
  return audioEncoder_->encodeAudio(static_cast<const uint8_t*>(pcm), bytes, pts);
}

void RecordSession::onEncodedPacket(const EncodedPacket& packet) {
  const int index = packet.video ? videoStreamIndex_ : audioStreamIndex_;
  if (index < 0) return;
  int result = 0;
  {
    std::lock_guard<std::mutex> lock(muxerMutex_);
    if (!muxer_) return;
    result = muxer_->writePacket(packet, index);
  }
  if (result != 0) {
    lastError_ = -207;
    notifyEvent(FOLICA_RECORD_EVENT_ERROR);
  } else if (packet.video) {
    framesEncoded_.fetch_add(1);
  }
}

int RecordSession::pause() {
  std::unique_lock<std::mutex> lock(sessionMutex_);
  if (state_.load() != 1) return -202;
  pauseStartNs_ = nowNs();
  captureActive_ = false;
  state_ = 2;
  lock.unlock();
  notifyEvent(FOLICA_RECORD_EVENT_PAUSED);
  return 0;
}

int RecordSession::resume() {
  std::unique_lock<std::mutex> lock(sessionMutex_);
  if (state_.load() != 2) return -202;
  pausedTotalMs_ += (nowNs() - pauseStartNs_.load()) / 1000000;
  state_ = 1;
  captureActive_ = captureAccepting_.load() && audioCapture_ && audioCapture_->isRunning();
  lock.unlock();
  notifyEvent(FOLICA_RECORD_EVENT_RESUMED);
  return 0;
}

int RecordSession::waitForStop(const std::shared_ptr<StopOperation>& op) {
  std::unique_lock<std::mutex> lock(op->mutex);
  op->condition.wait(lock, [&] { return op->done; });
  return op->result;
}

int RecordSession::stop() {
  std::shared_ptr<StopOperation> op;
  {
    std::unique_lock<std::mutex> lock(sessionMutex_);
    const int state = state_.load();
    if (state == 0 || state == 3) {
      if (!stopOperation_) return 0;
      op = stopOperation_;
      lock.unlock();
      return waitForStop(op);
    }
    try {
      op = std::make_shared<StopOperation>();
    } catch (const std::bad_alloc&) {
      return -212;
    }
    stopOperation_ = op;
    state_ = 3;
  }
  captureActive_ = false;
  captureAccepting_ = false;
  if (audioCapture_) audioCapture_->stop();
  {
    std::lock_guard<std::mutex> lock(audioQueueMutex_);
    audioRunning_ = false;
  }
  audioCondition_.notify_all();
  if (audioThread_.joinable()) audioThread_.join();
  {
    std::lock_guard<std::mutex> lock(videoQueueMutex_);
    videoRunning_ = false;
  }
  videoCondition_.notify_all();
  if (videoThread_.joinable()) videoThread_.join();

  int result = 0;
  {
    std::lock_guard<std::mutex> lock(videoEncoderMutex_);
    if (videoEncoder_ && videoEncoder_->flush() != 0) result = -208;
  }
  {
    std::lock_guard<std::mutex> lock(audioEncoderMutex_);
    if (audioEncoder_ && audioEncoder_->flush() != 0 && result == 0) result = -208;
  }
  {
    std::lock_guard<std::mutex> lock(muxerMutex_);
    if (muxer_ && muxer_->finish() != 0 && result == 0) result = -207;
  }
  const int dropped = capturedAudioDropped_.load();
  if (dropped > 0)
    folica_log_emit(FOLICA_LOG_WARNING, kTag, "[stop] dropped %d captured audio packet(s)", dropped);
  if (result != 0) lastError_ = result;
  {
    std::lock_guard<std::mutex> lock(op->mutex);
    op->result = result;
    op->done = true;
  }
  {
    std::lock_guard<std::mutex> lock(sessionMutex_);
    finished_ = true;
    state_ = 0;
  }
  op->condition.notify_all();
  notifyEvent(FOLICA_RECORD_EVENT_STOPPED);
  return result;
}

int64_t RecordSession::durationMs() {
  const int state = state_.load();
  if (state == 0) return 0;
  const int64_t end = state == 2 ? pauseStartNs_.load() : nowNs();
  return std::max<int64_t>(0, (end - startTimeNs_.load()) / 1000000 - pausedTotalMs_.load());
}

void RecordSession::getStats(folica_record_stats* out) {
  if (!out) return;
  std::memset(out, 0, sizeof(*out));
  std::lock_guard<std::mutex> lock(statsMutex_);
  out->state = state_.load();
  out->last_error = lastError_.load();
  out->frames_encoded = framesEncoded_.load();
  out->frames_dropped = framesDropped_.load();
  out->duration_ms = durationMs();
  {
    std::lock_guard<std::mutex> muxer(muxerMutex_);
    if (muxer_) out->file_size = muxer_->getFileSize();
  }
  if (out->duration_ms > 0) {
    if (out->file_size > 0)
      out->bitrate_kbps = static_cast<double>(out->file_size) * 8.0 / out->duration_ms;
    out->fps = out->frames_encoded * 1000.0 / out->duration_ms;
  }
}

int64_t RecordSession::getDuration() { return durationMs(); }

int RecordSession::getVideoSize(int* width, int* height) {
  std::lock_guard<std::mutex> lock(videoEncoderMutex_);
  if (!videoEncoder_) return -200;
  if (width) *width = videoEncoder_->getWidth();
  if (height) *height = videoEncoder_->getHeight();
  return 0;
}

void RecordSession::releaseComponentsLocked() {
  captureActive_ = false;
  captureAccepting_ = false;
  captureErrorPending_ = false;
  if (audioCapture_) {
    audioCapture_->stop();
    audioCapture_.reset();
  }
  if (frameConverter_) frameConverter_.reset();
  {
    std::lock_guard<std::mutex> lock(videoEncoderMutex_);
    if (videoEncoder_) videoEncoder_->uninitialize();
    videoEncoder_.reset();
  }
  {
    std::lock_guard<std::mutex> lock(audioEncoderMutex_);
    if (audioEncoder_) audioEncoder_->uninitialize();
    audioEncoder_.reset();
  }
  {
    std::lock_guard<std::mutex> lock(muxerMutex_);
    if (muxer_) muxer_->uninitialize();
    muxer_.reset();
  }
  videoStreamIndex_ = -1;
  audioStreamIndex_ = -1;
  audioFailed_ = false;
  clearQueues();
}

}  // namespace folica
