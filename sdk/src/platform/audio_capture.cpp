#include "platform/audio_capture.h"

#include <cstring>

#include "common/log.h"

namespace folica {

namespace {

constexpr const char* kTag = "audio";

std::mutex& factoryMutex() {
  static std::mutex m;
  return m;
}
std::function<std::unique_ptr<AudioCapture>()>& testFactory() {
  static std::function<std::unique_ptr<AudioCapture>()> f;
  return f;
}

}  // namespace

std::unique_ptr<AudioCapture> createPlatformAudioCapture() {
  {
    std::lock_guard<std::mutex> lock(factoryMutex());
    if (testFactory()) return testFactory()();
  }
  return std::make_unique<RingAudioCapture>(createAlsaPcmSource());
}

void setAudioCaptureFactoryForTesting(std::function<std::unique_ptr<AudioCapture>()> factory) {
  std::lock_guard<std::mutex> lock(factoryMutex());
  testFactory() = std::move(factory);
}

RingAudioCapture::RingAudioCapture(std::unique_ptr<PcmSource> source)
    : source_(std::move(source)) {}

RingAudioCapture::~RingAudioCapture() { stop(); }

int RingAudioCapture::initialize(const AudioCaptureConfig& config, DataCallback onData,
                                 ErrorCallback onError) {
  if (config.deviceId.empty() || config.sampleRate <= 0 ||
      (config.channels != 1 && config.channels != 2) || config.bitsPerSample != 16 || !onData)
    return -1;
  deviceId_ = config.deviceId;
  sampleRate_ = config.sampleRate;
  channels_ = config.channels;
  bitsPerSample_ = config.bitsPerSample;
  onData_ = std::move(onData);
  onError_ = std::move(onError);
  return 0;
}

void RingAudioCapture::releaseBuffers() {
  renderBuffer_.clear();
  renderBuffer_.shrink_to_fit();
  ring_.clear();
  ring_.shrink_to_fit();
  slotSize_ = 0;
}

void RingAudioCapture::fail() {
  bool expected = true;
  if (running_.compare_exchange_strong(expected, false)) {
    capturing_ = false;
    failurePending_ = true;
  }
}

int RingAudioCapture::start() {
  std::lock_guard<std::mutex> lock(lifecycleMutex_);
  if (running_) return 0;
  if (!onData_) return -211;
  if (!source_) return -211;
  stopDeliveryThread();
  reading_ = false;
  if (readerThread_.joinable() && readerThread_.get_id() != std::this_thread::get_id())
    readerThread_.join();
  if (sourceOpen_) {
    source_->close();
    sourceOpen_ = false;
  }
  errorReported_ = false;
  failurePending_ = false;
  capturing_ = false;
  droppedPackets_ = 0;

  int frames = 0;
  const int opened = source_->open(deviceId_, sampleRate_, channels_, &frames);
  if (opened == -EACCES || opened == -EPERM) {
    folica_log_emit(FOLICA_LOG_ERROR, kTag,
                    "[capture] microphone permission is not authorized status=%ld",
                    static_cast<long>(opened));
    return -211;
  }
  if (opened != 0) {
    folica_log_emit(FOLICA_LOG_ERROR, kTag, "[capture] open input device failed status=%d device=%s",
                    opened, deviceId_.c_str());
    return -211;
  }
  sourceOpen_ = true;
  if (frames <= 0) {
    folica_log_emit(FOLICA_LOG_WARNING, kTag,
                    "[capture] read input period size failed status=%d; using fallback", frames);
    frames = kMinFramesPerSlot;
  }
  if (frames < kMinFramesPerSlot) frames = kMinFramesPerSlot;
  framesPerRead_ = frames;
  slotSize_ = static_cast<uint64_t>(frames) * static_cast<uint64_t>(channels_) * 2;
  try {
    renderBuffer_.assign(slotSize_, 0);
    ring_.assign(slotSize_ * kSlots, 0);
  } catch (const std::bad_alloc&) {
    source_->close();
    sourceOpen_ = false;
    releaseBuffers();
    return -211;
  }
  slotLengths_.fill(0);
  writeIndex_ = 0;
  readIndex_ = 0;
  callbackCount_ = 0;
  delivering_ = true;
  try {
    deliveryThread_ = std::thread(&RingAudioCapture::deliveryThreadFunc, this);
  } catch (const std::exception&) {
    delivering_ = false;
    source_->close();
    sourceOpen_ = false;
    releaseBuffers();
    return -211;
  }
  running_ = true;
  reading_ = true;
  try {
    readerThread_ = std::thread(&RingAudioCapture::readerThreadFunc, this);
  } catch (const std::exception&) {
    folica_log_emit(FOLICA_LOG_ERROR, kTag, "[capture] %s failed status=%d", "start reader thread",
                    -1);
    running_ = false;
    reading_ = false;
    stopDeliveryThread();
    source_->close();
    sourceOpen_ = false;
    releaseBuffers();
    return -211;
  }
  capturing_.store(true, std::memory_order_release);
  return 0;
}

void RingAudioCapture::readerThreadFunc() {
  while (reading_.load() && running_.load()) {
    const int frames = source_->read(renderBuffer_.data(), framesPerRead_);
    if (!running_.load()) break;
    if (frames < 0) {
      fail();
      break;
    }
    const uint64_t bytes = static_cast<uint64_t>(frames) * channels_ * 2;
    if (bytes == 0) continue;
    if (bytes > slotSize_) {
      fail();
      break;
    }
    callbackCount_.fetch_add(1);
    const uint64_t w = writeIndex_.load(std::memory_order_relaxed);
    if (w - readIndex_.load(std::memory_order_acquire) < kSlots) {
      const uint64_t slot = w % kSlots;
      std::memcpy(ring_.data() + slot * slotSize_, renderBuffer_.data(), bytes);
      slotLengths_[slot] = static_cast<int32_t>(bytes);
      writeIndex_.store(w + 1, std::memory_order_release);
    } else {
      droppedPackets_.fetch_add(1);
    }
  }
}

void RingAudioCapture::deliveryThreadFunc() {
  using clock = std::chrono::steady_clock;
  auto deadline = clock::now() + watchdogInterval_;
  int stallCount = 0;
  uint64_t lastCount = 0;
  while (true) {
    bool worked = false;
    const uint64_t end = writeIndex_.load(std::memory_order_acquire);
    for (uint64_t r = readIndex_.load(std::memory_order_relaxed); r < end; ++r) {
      const uint64_t slot = r % kSlots;
      try {
        onData_(ring_.data() + slot * slotSize_, slotLengths_[slot]);
      } catch (...) {
        fail();
      }
      readIndex_.store(r + 1, std::memory_order_release);
      worked = true;
    }
    if (capturing_.load(std::memory_order_acquire) && running_.load() && clock::now() >= deadline) {
      worked = true;
      const uint64_t count = callbackCount_.load();
      const int candidate = count == lastCount ? stallCount + 1 : 0;
      deadline = clock::now() + watchdogInterval_;
      const bool alive = source_->isAlive();
      if (alive && candidate < 5) {
        stallCount = candidate;
      } else {
        bool expected = true;
        if (running_.compare_exchange_strong(expected, false)) {
          capturing_ = false;
          failurePending_ = true;
          folica_log_emit(FOLICA_LOG_WARNING, kTag,
                          alive ? "[capture] input callbacks stalled"
                                : "[capture] input device is no longer alive");
        }
      }
      lastCount = count;
    }
    if (failurePending_.exchange(false)) {
      worked = true;
      delivering_ = false;
      if (!errorReported_.exchange(true) && onError_) {
        try {
          onError_(-211);
        } catch (...) {
        }
      }
    }
    if (!delivering_.load() &&
        readIndex_.load() >= writeIndex_.load(std::memory_order_acquire))
      return;
    if (!worked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void RingAudioCapture::stopDeliveryThread() {
  delivering_ = false;
  if (deliveryThread_.joinable() && deliveryThread_.get_id() != std::this_thread::get_id())
    deliveryThread_.join();
}

void RingAudioCapture::stop() {
  std::lock_guard<std::mutex> lock(lifecycleMutex_);
  capturing_ = false;
  running_ = false;
  reading_ = false;
  // The reader ends within one read timeout; after it the ring gets no more
  // buffers, and the delivery thread drains what it holds.
  if (readerThread_.joinable()) readerThread_.join();
  if (sourceOpen_) {
    source_->close();
    sourceOpen_ = false;
  }
  const bool onDeliveryThread = deliveryThread_.get_id() == std::this_thread::get_id();
  stopDeliveryThread();
  const int dropped = droppedPackets_.exchange(0);
  if (dropped > 0)
    folica_log_emit(FOLICA_LOG_WARNING, kTag, "[capture] dropped %d input packet(s)", dropped);
  // Called from inside a callable the delivery thread still reads the ring
  // until it ends by itself, so its storage stays.
  if (!onDeliveryThread) releaseBuffers();
}

}  // namespace folica
