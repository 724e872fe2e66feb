#pragma once

// Microphone capture. A reader thread pulls periods of interleaved 16-bit
// PCM from a PcmSource and only copies each into a lock-free ring of 64
// slots; a delivery thread empties the ring into the data callable and
// watches that the device stays alive and keeps delivering. A failure while
// running stops the capture and is reported once with -211.

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "record/components.h"

namespace folica {

// The device side of a capture: ALSA on Linux, scripted in the tests.
class PcmSource {
 public:
  virtual ~PcmSource() = default;
  // Opens the device for interleaved signed 16-bit capture at this rate and
  // channel count. 0, or a negative errno (-EACCES when access is denied).
  // framesPerRead receives the largest read the source will deliver.
  virtual int open(const std::string& device, int sampleRate, int channels, int* framesPerRead) = 0;
  // Reads up to `frames` frames into buffer, waiting at most ~100 ms.
  // Frames read (0 when none arrived in time), or a negative error.
  virtual int read(uint8_t* buffer, int frames) = 0;
  virtual bool isAlive() = 0;
  virtual void close() = 0;
};

std::unique_ptr<PcmSource> createAlsaPcmSource();

class RingAudioCapture : public AudioCapture {
 public:
  static constexpr int kSlots = 64;
  static constexpr int kMinFramesPerSlot = 4096;

  explicit RingAudioCapture(std::unique_ptr<PcmSource> source);
  ~RingAudioCapture() override;

  int initialize(const AudioCaptureConfig& config, DataCallback onData,
                 ErrorCallback onError) override;
  int start() override;
  void stop() override;
  bool isRunning() override { return running_.load(); }

  // Time between two watchdog checks (one second by default).
  void setWatchdogInterval(std::chrono::milliseconds interval) { watchdogInterval_ = interval; }
  uint64_t slotSize() const { return slotSize_; }

 private:
  void readerThreadFunc();
  void deliveryThreadFunc();
  void stopDeliveryThread();
  void fail();
  void releaseBuffers();

  std::unique_ptr<PcmSource> source_;
  std::string deviceId_;
  int sampleRate_ = 48000;
  int channels_ = 2;
  int bitsPerSample_ = 16;
  DataCallback onData_;
  ErrorCallback onError_;
  std::vector<uint8_t> renderBuffer_;
  std::vector<uint8_t> ring_;
  std::array<int32_t, kSlots> slotLengths_{};
  uint64_t slotSize_ = 0;
  int framesPerRead_ = 0;
  bool sourceOpen_ = false;
  std::atomic<uint64_t> writeIndex_{0};
  std::atomic<uint64_t> readIndex_{0};
  std::atomic<uint64_t> callbackCount_{0};
  std::atomic<bool> running_{false};
  std::atomic<bool> delivering_{false};
  std::atomic<bool> capturing_{false};
  std::atomic<bool> failurePending_{false};
  std::atomic<bool> errorReported_{false};
  std::atomic<bool> reading_{false};
  std::atomic<int32_t> droppedPackets_{0};
  std::thread readerThread_;
  std::thread deliveryThread_;
  std::chrono::milliseconds watchdogInterval_{1000};
  std::mutex lifecycleMutex_;
};

// A new capture with 48000 Hz, 2 channels, 16 bits over the platform's
// device layer, or over what the test factory makes when one is installed.
std::unique_ptr<AudioCapture> createPlatformAudioCapture();
void setAudioCaptureFactoryForTesting(std::function<std::unique_ptr<AudioCapture>()> factory);

}  // namespace folica
