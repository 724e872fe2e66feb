#pragma once

// One recording: a video encoder, an optional audio encoder, a muxer, an
// optional microphone capture and a frame converter, two bounded queues
// with one worker thread each, and an event dispatcher thread that delivers
// the recorder's events to the host in order.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/image.h"
#include "record/components.h"
#include "record/frame_converter.h"

namespace folica {

struct PendingRecordEvent {
  folica_record_event event = 0;
  folica_record_callback callback = nullptr;
  void* user = nullptr;
  folica_record_stats stats{};
  uint64_t sequence = 0;
};

struct EventDispatcherState {
  std::mutex mutex;
  std::condition_variable condition;
  std::deque<PendingRecordEvent> queue;
  bool running = true;
  uint64_t nextSequence = 0;
  uint64_t completedSequence = 0;
  std::thread::id thread;
};

// Replaces the component choice of initialize (the tests drive the session
// with scripted components). Any empty member keeps the normal choice.
struct RecordComponentFactory {
  std::function<std::unique_ptr<VideoEncoder>()> video;
  std::function<std::unique_ptr<AudioEncoder>()> audio;
  std::function<std::unique_ptr<MediaMuxer>()> muxer;
  std::function<std::unique_ptr<AudioCapture>()> capture;
};

class RecordSession {
 public:
  static constexpr size_t kVideoQueueLimit = 30;

  RecordSession();
  ~RecordSession();
  RecordSession(const RecordSession&) = delete;
  RecordSession& operator=(const RecordSession&) = delete;

  void setComponentFactory(RecordComponentFactory factory) { factory_ = std::move(factory); }

  int initialize(const folica_record_config& config);
  void uninitialize();
  int start();
  int stop();
  int pause();
  int resume();
  int pushVideoFrame(const folica_image* frame, int64_t timestampMs);
  int pushAudioData(const void* pcm, int bytes, int64_t timestampMs);
  void setCallback(folica_record_callback callback, void* user);
  int getState() const { return state_.load(); }
  void getStats(folica_record_stats* out);
  int64_t getDuration();
  int getVideoSize(int* width, int* height);
  void notifyEvent(folica_record_event event);

  void enqueueCapturedAudio(const uint8_t* pcm, int bytes);
  void onAudioCaptureError(int code);
  void onEncodedPacket(const EncodedPacket& packet);
  int64_t currentTimestampUs();

  // The audio configuration after the input device was applied.
  folica_audio_config audioConfig() const { return config_.audio; }
  int32_t capturedAudioDropped() const { return capturedAudioDropped_.load(); }
  uint64_t audioQueueLimit() const { return audioQueueLimit_; }

 private:
  struct VideoFrameData {
    std::vector<uint8_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerPixel = 0;
    int64_t pts = 0;
  };
  struct AudioFrameData {
    std::vector<uint8_t> pcm;
    int64_t pts = 0;
  };
  struct StopOperation {
    std::mutex mutex;
    std::condition_variable condition;
    bool done = false;
    int32_t result = 0;
  };

  static void invokeRecordCallback(const PendingRecordEvent& event);
  bool startEventDispatcher();
  void stopEventDispatcher();
  static void eventDispatcherThread(std::shared_ptr<EventDispatcherState> state);
  void encodeThreadFunc();
  void audioEncodeThreadFunc();
  void releaseComponentsLocked();
  void clearQueues();
  int64_t durationMs();
  int waitForStop(const std::shared_ptr<StopOperation>& op);

  RecordComponentFactory factory_;
  folica_record_config config_{};
  std::string outputPath_;
  std::vector<folica_resolution> fallbackSizes_;
  std::unique_ptr<VideoEncoder> videoEncoder_;
  std::unique_ptr<AudioEncoder> audioEncoder_;
  std::unique_ptr<MediaMuxer> muxer_;
  std::unique_ptr<FrameConverter> frameConverter_;
  std::unique_ptr<AudioCapture> audioCapture_;
  bool audioFailed_ = false;
  int32_t videoStreamIndex_ = -1;
  int32_t audioStreamIndex_ = -1;
  std::atomic<int32_t> state_{0};
  std::atomic<int32_t> lastError_{0};
  // Set once a recording has run to its end: its components are flushed and
  // finished, so the session cannot record again.
  bool finished_ = false;
  std::atomic<int64_t> startTimeNs_{0};
  std::atomic<int64_t> pauseStartNs_{0};
  std::atomic<int64_t> pausedTotalMs_{0};
  std::atomic<int32_t> framesEncoded_{0};
  std::atomic<int32_t> framesDropped_{0};
  std::mutex statsMutex_;
  std::mutex callbackMutex_;
  folica_record_callback callback_ = nullptr;
  void* callbackUser_ = nullptr;
  std::mutex dispatcherMutex_;
  std::shared_ptr<EventDispatcherState> dispatcherState_;
  std::unique_ptr<std::thread> dispatcherThread_;
  std::mutex sessionMutex_;
  std::shared_ptr<StopOperation> stopOperation_;
  std::mutex videoEncoderMutex_;
  std::mutex audioEncoderMutex_;
  std::mutex muxerMutex_;
  std::deque<VideoFrameData> videoQueue_;
  std::mutex videoQueueMutex_;
  std::condition_variable videoCondition_;
  std::thread videoThread_;
  std::atomic<bool> videoRunning_{false};
  std::deque<AudioFrameData> audioQueue_;
  std::mutex audioQueueMutex_;
  std::condition_variable audioCondition_;
  std::thread audioThread_;
  std::atomic<bool> audioRunning_{false};
  std::atomic<bool> captureActive_{false};
  std::atomic<bool> captureAccepting_{false};
  std::atomic<bool> captureErrorPending_{false};
  uint64_t queuedAudioBytes_ = 0;
  uint64_t audioQueueLimit_ = 0;
  std::atomic<int32_t> capturedAudioDropped_{0};
};

}  // namespace folica
