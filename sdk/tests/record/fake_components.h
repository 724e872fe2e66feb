#pragma once

// Scripted recording components: they record what the session asks of them
// and can be held inside a call to stall the session's workers.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "record/components.h"
#include "record/record_session.h"

namespace folica_test {

// Holds every caller of wait() while closed.
class Gate {
 public:
  // A thread that open() has woken but that has not yet run checks open_ again, so closing quickly
  // after opening can still hold it.
  void close() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
  }
  void open() {
    {
      // The lock ends before the notification so that woken threads do not run straight into a
      // held mutex.
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    cv_.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Counts the caller before it blocks, and also when the gate is open. The count is never
    // reset, so waitEntered takes a total over the gate's life.
    ++entered_;
    // Held callers and waitEntered share one condition variable; waking a single thread could pick
    // the wrong kind.
    cv_.notify_all();
    cv_.wait(lock, [&] { return open_; });
  }
  // Waits until n callers have entered wait().
  bool waitEntered(int n) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Gives up after five seconds and returns false, so a worker that never arrives fails the test
    // and does not hang it.
    return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return entered_ >= n; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  // Starts open, so tests that do not stall anything need not touch the gates.
  bool open_ = true;
  int entered_ = 0;
};

// The mutex guards written; counters and results are atomics, so a test can change or read them
// during a recording. The capture callbacks have no lock and are set only by
// FakeCapture::initialize, so they must not be called earlier.
struct FakeLog {
  std::mutex mutex;
  std::vector<folica::EncodedPacket> written;
  std::atomic<int> videoFrames{0};
  std::atomic<int> audioChunks{0};
  std::atomic<int> writeResult{0};
  std::atomic<int> finishResult{0};
  std::atomic<int> finishDelayMs{0};
  std::atomic<int> flushResult{0};
  std::atomic<int> encodeAudioResult{0};
  std::atomic<int> captureStartResult{0};
  std::atomic<int> finishCalls{0};
  Gate videoGate;
  Gate audioGate;
  folica::AudioCapture::DataCallback captureData;
  folica::AudioCapture::ErrorCallback captureError;
  folica::AudioCaptureConfig captureConfig;
};

class FakeVideoEncoder : public folica::VideoEncoder {
 public:
  explicit FakeVideoEncoder(FakeLog& log) : log_(log) {}
  int initialize(const folica_video_config& c) override {
    width_ = c.width;
    height_ = c.height;
    fps_ = c.frame_rate;
    return 0;
  }
  void uninitialize() override {}
  // Waits at the gate before counting, so videoFrames holds only frames that got through. The
  // packet is delivered on the calling thread before the call returns.
  int encodeFrame(const uint8_t*, int, int, int, int64_t pts) override {
    log_.videoGate.wait();
    ++log_.videoFrames;
    folica::EncodedPacket p;
    // A start code and one IDR byte, enough to look like a key frame in start-code form.
    p.data = {0, 0, 0, 1, 0x65};
    p.pts = p.dts = pts;
    p.keyFrame = true;
    p.video = true;
    if (callback_) callback_(p);
    return 0;
  }
  int flush() override { return log_.flushResult.load(); }
  void setCallback(folica::PacketCallback cb) override { callback_ = std::move(cb); }
  const char* getCodecName() override { return "fake"; }
  bool isHardwareAccelerated() override { return false; }
  int getWidth() override { return width_; }
  int getHeight() override { return height_; }
  int getFrameRate() override { return fps_; }
  int getBitrate() override { return 1; }
  const std::vector<uint8_t>& getExtraData() override { return extra_; }

 private:
  FakeLog& log_;
  folica::PacketCallback callback_;
  int width_ = 0, height_ = 0, fps_ = 0;
  std::vector<uint8_t> extra_;
};

class FakeAudioEncoder : public folica::AudioEncoder {
 public:
  explicit FakeAudioEncoder(FakeLog& log) : log_(log) {}
  int initialize(const folica_audio_config& c) override {
    rate_ = c.sample_rate;
    channels_ = c.channels;
    return 0;
  }
  void uninitialize() override {}
  int encodeAudio(const uint8_t*, int, int64_t pts) override {
    log_.audioGate.wait();
    ++log_.audioChunks;
    folica::EncodedPacket p;
    p.data = {1, 2, 3};
    p.pts = p.dts = pts;
    p.keyFrame = true;
    if (callback_) callback_(p);
    // The result is returned after the packet has been delivered, so a scripted failure still
    // leaves a packet behind.
    return log_.encodeAudioResult.load();
  }
  int flush() override { return 0; }
  void setCallback(folica::PacketCallback cb) override { callback_ = std::move(cb); }
  const char* getCodecName() override { return "fake"; }
  int getSampleRate() override { return rate_; }
  int getChannels() override { return channels_; }
  int getBitsPerSample() override { return 16; }
  int getBitrate() override { return 1; }
  const std::vector<uint8_t>& getExtraData() override { return extra_; }
  folica_audio_codec producedCodec() override { return 0; }

 private:
  FakeLog& log_;
  folica::PacketCallback callback_;
  int rate_ = 0, channels_ = 0;
  std::vector<uint8_t> extra_;
};

class FakeMuxer : public folica::MediaMuxer {
 public:
  explicit FakeMuxer(FakeLog& log) : log_(log) {}
  int initialize(const std::string&, folica_container_format) override { return 0; }
  void uninitialize() override {}
  int addVideoStream(const folica::StreamInfo&) override { return 0; }
  // Stream indexes are fixed, video 0 and audio 1, whatever the order of the calls.
  int addAudioStream(const folica::StreamInfo&) override { return 1; }
  int start() override { return 0; }
  int writePacket(const folica::EncodedPacket& p, int) override {
    std::lock_guard<std::mutex> lock(log_.mutex);
    // Packets are logged even when writeResult reports failure, so written shows attempts, not
    // successes.
    log_.written.push_back(p);
    return log_.writeResult.load();
  }
  int finish() override {
    // Counted before the delay, so a test can see that finish has begun while it is still
    // sleeping.
    ++log_.finishCalls;
    std::this_thread::sleep_for(std::chrono::milliseconds(log_.finishDelayMs.load()));
    return log_.finishResult.load();
  }
  int64_t getFileSize() override { return 0; }
  int64_t getDuration() override { return 0; }

 private:
  FakeLog& log_;
};

class FakeCapture : public folica::AudioCapture {
 public:
  explicit FakeCapture(FakeLog& log) : log_(log) {}
  int initialize(const folica::AudioCaptureConfig& c, DataCallback d, ErrorCallback e) override {
    log_.captureConfig = c;
    // Kept in the log so that the test can play the device by calling them itself. stop() leaves
    // them there, so data arriving late can be imitated too.
    log_.captureData = std::move(d);
    log_.captureError = std::move(e);
    return 0;
  }
  int start() override {
    // A nonzero scripted result leaves the capture not running.
    running_ = log_.captureStartResult.load() == 0;
    return log_.captureStartResult.load();
  }
  void stop() override { running_ = false; }
  bool isRunning() override { return running_; }

 private:
  FakeLog& log_;
  std::atomic<bool> running_{false};
};

inline folica::RecordComponentFactory fakeFactory(FakeLog& log) {
  folica::RecordComponentFactory f;
  // Each call builds a new component on the same log, so counts add up across components.
  f.video = [&log] { return std::make_unique<FakeVideoEncoder>(log); };
  f.audio = [&log] { return std::make_unique<FakeAudioEncoder>(log); };
  f.muxer = [&log] { return std::make_unique<FakeMuxer>(log); };
  f.capture = [&log] { return std::make_unique<FakeCapture>(log); };
  return f;
}

}  // namespace folica_test
