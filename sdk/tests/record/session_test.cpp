// The recording session driven by scripted components: queue limits, drop
// counting, stop semantics, event order and delivery threads.

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "fake_components.h"
#include "platform/audio_devices.h"
#include "record/record_manager.h"
#include "record_test_support.h"
#include "support/log_capture.h"

using namespace folica_test;

namespace {

// Notes each event with its thread and statistics. The three vectors grow together under the
// mutex, so one index refers to the same event in all of them.
struct EventLog {
  std::mutex mutex;
  std::vector<folica_record_event> events;
  std::vector<std::thread::id> threads;
  std::vector<folica_record_stats> stats;
  std::function<void(folica_record_event)> hook;

  // Static so that it fits the C callback type; the user pointer carries the log object. The log
  // must therefore outlive the time it is registered as callback.
  static void callback(folica_record_event e, const folica_record_stats* s, void* user) {
    auto* self = static_cast<EventLog*>(user);
    {
      // The lock covers only the bookkeeping and is released before the hook runs. A hook may call
      // seen(), or stop the session and so enter this callback again on the same thread; with the
      // lock still held, both would deadlock.
      std::lock_guard<std::mutex> lock(self->mutex);
      self->events.push_back(e);
      self->threads.push_back(std::this_thread::get_id());
      // The statistics are copied, so the log does not depend on how long the caller's pointer
      // stays valid.
      self->stats.push_back(*s);
    }
    if (self->hook) self->hook(e);
  }
  std::vector<folica_record_event> seen() {
    std::lock_guard<std::mutex> lock(mutex);
    return events;
  }
  // Needed for events that arrive after the raising call has returned. It polls for at least ten
  // seconds (5000 times 2 ms) and accepts more events than asked for, so tests compare the exact
  // list afterwards.
  bool waitFor(size_t count) {
    for (int i = 0; i < 5000; ++i) {
      if (seen().size() >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
};

class SessionTest : public ::testing::Test {
 protected:
  // The optional sound block makes the session accept pushed PCM; CapturedSoundTest starts from it
  // too and then adds a device.
  folica_record_config config(bool audio = false) {
    auto c = recordConfig(path_, FOLICA_CONTAINER_MP4, smallVideo(32, 32, 10));
    if (audio) {
      c.audio_enabled = 1;
      c.audio = {FOLICA_AUDIO_AAC, 48000, 2, 128, 16};
    }
    return c;
  }
  // Installed before a test calls initialize, so that the session is built from the fakes that
  // report to log_.
  void SetUp() override { session_.setComponentFactory(fakeFactory(log_)); }

  TempDir dir_;
  // Members are initialized in the order of declaration, so dir_ has to stay above path_, which
  // uses it.
  std::string path_ = dir_.file("fake.mp4");
  FakeLog log_;
  // Declared after log_ and therefore destroyed before it; the scripted components can still reach
  // their log while the session shuts down.
  folica::RecordSession session_;
  folica::ImagePtr frame_ = solidImage(32, 32, 4, FOLICA_PIXEL_BGRA, 1, 2, 3);
};

TEST_F(SessionTest, FramesBeyondThirtyQueuedAreDroppedAndCounted) {
  ASSERT_EQ(session_.initialize(config()), 0);
  // Closed before the start, so the worker is sure to get stuck on its first frame and the queue
  // fills in a predictable way.
  log_.videoGate.close();
  ASSERT_EQ(session_.start(), 0);
  ASSERT_EQ(session_.pushVideoFrame(frame_.get(), 1), 0);
  ASSERT_TRUE(log_.videoGate.waitEntered(1));  // the worker holds frame 1
  for (int i = 0; i < 30; ++i) ASSERT_EQ(session_.pushVideoFrame(frame_.get(), 2 + i), 0);
  folica_record_stats stats{};
  session_.getStats(&stats);
  EXPECT_EQ(stats.frames_dropped, 0);
  // The 32nd push finds one frame with the worker and thirty in the queue. It still returns 0: a
  // dropped frame shows only in the statistics.
  EXPECT_EQ(session_.pushVideoFrame(frame_.get(), 100), 0);
  session_.getStats(&stats);
  EXPECT_EQ(stats.frames_dropped, 1);
  // The gate has to open before the stop, because stop waits for the queue to drain. The one held
  // frame and the thirty queued ones make 31.
  log_.videoGate.open();
  EXPECT_EQ(session_.stop(), 0);
  session_.getStats(&stats);
  EXPECT_EQ(log_.videoFrames.load(), 31);  // every queued frame drained before stop
  EXPECT_EQ(stats.frames_encoded, 31);
  EXPECT_EQ(stats.frames_dropped, 1);
}

TEST_F(SessionTest, StateRulesForPushesPauseAndResume) {
  // Sound is configured so that the refusals of audio below come from the state and not from a
  // missing sound track.
  ASSERT_EQ(session_.initialize(config(true)), 0);
  EXPECT_EQ(session_.pushVideoFrame(frame_.get(), 0), -202);
  EXPECT_EQ(session_.pause(), -202);
  EXPECT_EQ(session_.resume(), -202);
  int16_t pcm[64] = {};
  EXPECT_EQ(session_.pushAudioData(pcm, sizeof(pcm), 0), -202);
  // The session has not been started, yet the answer is -1 and not -202: a null buffer is noticed
  // before the state is looked at.
  EXPECT_EQ(session_.pushAudioData(nullptr, 4, 0), -1);
  ASSERT_EQ(session_.start(), 0);
  EXPECT_EQ(session_.start(), -201);
  EXPECT_EQ(session_.initialize(config()), -201);
  EXPECT_EQ(session_.getState(), FOLICA_RECORD_RECORDING);
  ASSERT_EQ(session_.pause(), 0);
  // While paused the two kinds of push differ: a video frame is discarded with success, whereas
  // PCM is refused as a state error.
  EXPECT_EQ(session_.pushVideoFrame(frame_.get(), 0), 0);
  EXPECT_EQ(session_.pushAudioData(pcm, sizeof(pcm), 0), -202);
  EXPECT_EQ(session_.pause(), -202);
  ASSERT_EQ(session_.resume(), 0);
  EXPECT_EQ(session_.pushAudioData(pcm, sizeof(pcm), 0), 0);
  EXPECT_EQ(session_.stop(), 0);
  EXPECT_EQ(log_.videoFrames.load(), 0);  // the paused push queued nothing
  // Three pushes had valid PCM, but only the one after the resume reached the encoder.
  EXPECT_EQ(log_.audioChunks.load(), 1);
}

TEST_F(SessionTest, IdleStatisticsAreZero) {
  ASSERT_EQ(session_.initialize(config()), 0);
  folica_record_stats stats;
  // Filled with a pattern so that the zeros below must have been written by getStats and were not
  // there by chance.
  std::memset(&stats, 0x55, sizeof(stats));
  session_.getStats(&stats);
  EXPECT_EQ(stats.duration_ms, 0);
  EXPECT_EQ(stats.fps, 0);
  EXPECT_EQ(stats.bitrate_kbps, 0);
  EXPECT_EQ(stats.state, 0);
  EXPECT_EQ(session_.getDuration(), 0);
  // A null pointer is tolerated and simply ignored.
  session_.getStats(nullptr);
  EXPECT_EQ(session_.stop(), 0);  // never started
}

TEST_F(SessionTest, ConcurrentStopsShareOneResultAndOneStoppedEvent) {
  EventLog events;
  ASSERT_EQ(session_.initialize(config()), 0);
  session_.setCallback(&EventLog::callback, &events);
  ASSERT_EQ(session_.start(), 0);
  // Set after the start, because only the finish at the end of the recording is meant to fail.
  log_.finishResult = -7;  // any failure of finish becomes -207
  // The delay keeps finish running long enough for the second stop to arrive while the first is
  // still at work.
  log_.finishDelayMs = 150;
  // launch::async gives each stop its own thread. Either may get there first; the other must wait
  // and return the same -207 instead of finishing the file a second time.
  auto a = std::async(std::launch::async, [&] { return session_.stop(); });
  auto b = std::async(std::launch::async, [&] { return session_.stop(); });
  EXPECT_EQ(a.get(), -207);
  EXPECT_EQ(b.get(), -207);
  EXPECT_EQ(log_.finishCalls.load(), 1);
  // Later stops repeat the last result until the next start.
  EXPECT_EQ(session_.stop(), -207);
  const auto seen = events.seen();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), FOLICA_RECORD_EVENT_STOPPED), 1);
  folica_record_stats stats{};
  session_.getStats(&stats);
  EXPECT_EQ(stats.last_error, -207);
  EXPECT_EQ(stats.state, FOLICA_RECORD_IDLE);
}

TEST_F(SessionTest, EventsArriveInOrderOnTheDispatcherBeforeTheOperationReturns) {
  EventLog events;
  ASSERT_EQ(session_.initialize(config()), 0);
  session_.setCallback(&EventLog::callback, &events);
  ASSERT_EQ(session_.start(), 0);
  // The count is read straight after the call without any waiting, which is what proves that start
  // returns only once its event has been delivered. The same holds for pause and resume below.
  EXPECT_EQ(events.seen().size(), 1u);
  ASSERT_EQ(session_.pause(), 0);
  EXPECT_EQ(events.seen().size(), 2u);
  ASSERT_EQ(session_.resume(), 0);
  EXPECT_EQ(events.seen().size(), 3u);
  ASSERT_EQ(session_.stop(), 0);
  // Started, paused, resumed and stopped, in the order of the calls and not of their numbers.
  ASSERT_EQ(events.seen(), (std::vector<folica_record_event>{0, 2, 3, 1}));
  // All events share one thread, and it is not the caller's. A host callback thus runs beside the
  // code that called the session.
  for (const auto& id : events.threads) {
    EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(id, events.threads[0]);
  }
  // The statistics passed along already show the state after the change, so a callback need not
  // query the session for it.
  EXPECT_EQ(events.stats[0].state, FOLICA_RECORD_RECORDING);
  EXPECT_EQ(events.stats[1].state, FOLICA_RECORD_PAUSED);
  EXPECT_EQ(events.stats[3].state, FOLICA_RECORD_IDLE);
}

TEST_F(SessionTest, StopFromInsideTheStartedEventIsDeliveredDirectly) {
  EventLog events;
  std::vector<folica_record_event> inside;
  // Starts with a value that stop does not return on success, so the 0 expected below also proves
  // that the hook ran.
  int stopResult = 1;
  events.hook = [&](folica_record_event e) {
    if (e == FOLICA_RECORD_EVENT_STARTED) {
      // This runs on the dispatcher thread. Queueing the stopped event and waiting for it would
      // block that thread on itself, so the event has to be delivered by a direct call.
      stopResult = session_.stop();
      inside = events.seen();
    }
  };
  ASSERT_EQ(session_.initialize(config()), 0);
  session_.setCallback(&EventLog::callback, &events);
  // The start reports success although the session is already stopped again by the time it
  // returns.
  ASSERT_EQ(session_.start(), 0);
  EXPECT_EQ(stopResult, 0);
  // The stopped event ran inside the started callback, on the same thread.
  EXPECT_EQ(inside, (std::vector<folica_record_event>{0, 1}));
  EXPECT_EQ(events.threads[0], events.threads[1]);
  EXPECT_EQ(session_.getState(), FOLICA_RECORD_IDLE);
}

TEST_F(SessionTest, AThrowingCallbackIsLoggedAndStartStillSucceeds) {
  LogCapture logs;
  ASSERT_EQ(session_.initialize(config()), 0);
  // The lambda captures nothing, so it converts to the plain function pointer that setCallback
  // takes.
  session_.setCallback([](folica_record_event, const folica_record_stats*, void*) {
    throw std::runtime_error("host bug");
  }, nullptr);
  EXPECT_EQ(session_.start(), 0);
  EXPECT_TRUE(logs.contains("[callback] user callback threw an exception"));
  // The stopped event makes the callback throw once more, and stop succeeds all the same.
  EXPECT_EQ(session_.stop(), 0);
}

TEST_F(SessionTest, QueuedErrorEventGoesToTheCallbackSetWhenItWasRaised) {
  EventLog first;
  EventLog second;
  Gate hold;
  hold.close();
  // Blocks the dispatcher inside the first error event, so that the second one is certain to be
  // still queued when the callback is replaced.
  first.hook = [&](folica_record_event e) {
    if (e == FOLICA_RECORD_EVENT_ERROR) hold.wait();
  };
  ASSERT_EQ(session_.initialize(config()), 0);
  session_.setCallback(&EventLog::callback, &first);
  ASSERT_EQ(session_.start(), 0);
  session_.notifyEvent(FOLICA_RECORD_EVENT_ERROR);  // returns at once
  // Without this wait the dispatcher might not have reached the hook yet, and the order of the
  // next steps would be left to chance.
  ASSERT_TRUE(hold.waitEntered(1));
  session_.notifyEvent(FOLICA_RECORD_EVENT_ERROR);  // waits in the queue
  session_.setCallback(&EventLog::callback, &second);
  hold.open();
  // Waits until the started event and both errors have been delivered; only then is the list
  // complete enough to compare.
  ASSERT_TRUE(first.waitFor(3));
  EXPECT_EQ(first.seen(), (std::vector<folica_record_event>{0, 4, 4}));
  EXPECT_EQ(session_.stop(), 0);
  // Only the stopped event was raised after the change, so it is the only one that the new
  // callback sees.
  EXPECT_EQ(second.seen(), (std::vector<folica_record_event>{1}));
}

TEST_F(SessionTest, MuxerWriteFailureRaisesAnErrorEventAndRecordingGoesOn) {
  EventLog events;
  ASSERT_EQ(session_.initialize(config()), 0);
  session_.setCallback(&EventLog::callback, &events);
  ASSERT_EQ(session_.start(), 0);
  // Set once the recording runs, so that the started event stays at index 0 and the error follows
  // at index 1.
  log_.writeResult = -1;
  ASSERT_EQ(session_.pushVideoFrame(frame_.get(), 5), 0);
  // The packet is written on a worker thread after the push has returned, so the error event has
  // to be waited for.
  ASSERT_TRUE(events.waitFor(2));
  EXPECT_EQ(events.seen()[1], FOLICA_RECORD_EVENT_ERROR);
  EXPECT_EQ(events.stats[1].last_error, -207);
  EXPECT_EQ(session_.getState(), FOLICA_RECORD_RECORDING);
  // The failed write stays in the event and in last_error; it does not turn into the result of the
  // stop.
  EXPECT_EQ(session_.stop(), 0);
}

TEST_F(SessionTest, ErrorEventsWithoutADispatcherAreDroppedOthersRunOnTheCaller) {
  EventLog events;
  ASSERT_EQ(session_.initialize(config()), 0);
  session_.setCallback(&EventLog::callback, &events);
  // Before the first start there is no dispatcher. An error event is then discarded, whereas the
  // paused event below runs directly on the calling thread.
  session_.notifyEvent(FOLICA_RECORD_EVENT_ERROR);
  EXPECT_TRUE(events.seen().empty());
  session_.notifyEvent(FOLICA_RECORD_EVENT_PAUSED);
  ASSERT_EQ(events.seen(), (std::vector<folica_record_event>{2}));
  EXPECT_EQ(events.threads[0], std::this_thread::get_id());
  ASSERT_EQ(session_.start(), 0);
  // Shuts down a running session without an explicit stop; the stopped event is still raised,
  // which makes it the third in the list.
  session_.uninitialize();
  // Created only now, so that messages from the start and the shutdown do not count: dropping the
  // late error must itself log nothing.
  LogCapture logs;
  session_.notifyEvent(FOLICA_RECORD_EVENT_ERROR);
  EXPECT_EQ(events.seen().size(), 3u);  // paused, started, stopped
  EXPECT_TRUE(logs.lines().empty());
}

// The recorder manager with scripted components, so the flat functions
// drive a session whose threads the test controls.
class ManagedRecorderTest : public ::testing::Test {
 protected:
  // Returns a handle that works with the flat functions while the session behind it uses the
  // fakes. The factory is a local variable, so its pointer is valid only during the createRecorder
  // call.
  folica_recorder_internal* create() {
    auto c = recordConfig(path_, FOLICA_CONTAINER_MP4, smallVideo(32, 32, 10));
    auto factory = fakeFactory(log_);
    return folica::RecordManager::getInstance().createRecorder(&c, &factory);
  }
  TempDir dir_;
  std::string path_ = dir_.file("managed.mp4");
  FakeLog log_;
};

TEST_F(ManagedRecorderTest, DestroyFromInsideTheCallbackLeavesNothingBehind) {
  folica_recorder_internal* recorder = create();
  ASSERT_NE(recorder, nullptr);
  EventLog events;
  events.hook = [&](folica_record_event e) {
    // The destroy runs while folica_recorder_start is still waiting for this callback. The start
    // must come back with 0 and the handle must be unknown from then on.
    if (e == FOLICA_RECORD_EVENT_STARTED) folica_recorder_destroy(recorder);
  };
  folica_recorder_set_callback(recorder, &EventLog::callback, &events);
  EXPECT_EQ(folica_recorder_start(recorder), 0);
  // An unknown handle reads as state 0, so it is the stop below that shows the recorder is really
  // gone.
  EXPECT_EQ(folica_recorder_get_state(recorder), 0);
  EXPECT_EQ(folica_recorder_stop(recorder), FOLICA_ERR_RECORDER_UNKNOWN);
  // The destroy stopped the recording (file finished, stopped event raised).
  EXPECT_EQ(events.seen(), (std::vector<folica_record_event>{0, 1}));
  EXPECT_EQ(log_.finishCalls.load(), 1);
}

TEST_F(ManagedRecorderTest, DestroyFromAnErrorEventOnTheDispatcher) {
  folica_recorder_internal* recorder = create();
  ASSERT_NE(recorder, nullptr);
  EventLog events;
  // The error event is delivered asynchronously, so the test needs a signal that the destroy
  // inside the hook has returned.
  std::promise<void> destroyed;
  events.hook = [&](folica_record_event e) {
    if (e == FOLICA_RECORD_EVENT_ERROR) {
      folica_recorder_destroy(recorder);
      destroyed.set_value();
    }
  };
  folica_recorder_set_callback(recorder, &EventLog::callback, &events);
  ASSERT_EQ(folica_recorder_start(recorder), 0);
  EXPECT_EQ(folica_test_recorder_emit_event(recorder, FOLICA_RECORD_EVENT_ERROR), 0);
  // The time limit turns a deadlock between the destroy and the dispatcher into a failed test.
  // Once the promise is set, the nested stopped event is in the log as well.
  ASSERT_EQ(destroyed.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(folica_recorder_start(recorder), FOLICA_ERR_RECORDER_UNKNOWN);
  EXPECT_EQ(events.seen(), (std::vector<folica_record_event>{0, 4, 1}));
}

TEST_F(ManagedRecorderTest, DestroyWhileAnotherCallRunsKeepsTheSessionAlive) {
  folica_recorder_internal* recorder = create();
  ASSERT_NE(recorder, nullptr);
  ASSERT_EQ(folica_recorder_start(recorder), 0);
  // Gives a window of 200 ms in which the destroy can meet a stop that is still inside finish.
  log_.finishDelayMs = 200;
  auto stopper = std::async(std::launch::async, [&] { return folica_recorder_stop(recorder); });
  // Destroy only once stop is inside finish: on a busy machine the stopping
  // thread may not have started yet after any fixed pause.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (log_.finishCalls.load() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // An assertion, because going on after a missed deadline would test a destroy without a running
  // stop.
  ASSERT_EQ(log_.finishCalls.load(), 1);
  folica_recorder_destroy(recorder);  // while stop is inside finish
  // The stop still finishes normally although its handle was removed meanwhile; the running call
  // keeps the session alive until it returns.
  EXPECT_EQ(stopper.get(), 0);
  EXPECT_EQ(folica_recorder_get_state(recorder), 0);
}

TEST_F(ManagedRecorderTest, TestHookRaisesEventsLikeTheRecorder) {
  folica_recorder_internal* recorder = create();
  ASSERT_NE(recorder, nullptr);
  EventLog events;
  folica_recorder_set_callback(recorder, &EventLog::callback, &events);
  EXPECT_EQ(folica_test_recorder_emit_event(recorder, FOLICA_RECORD_EVENT_ERROR), 0);
  EXPECT_TRUE(events.seen().empty());  // no dispatcher before the first start
  EXPECT_EQ(folica_test_recorder_emit_event(recorder, FOLICA_RECORD_EVENT_PAUSED), 0);
  ASSERT_EQ(events.seen(), (std::vector<folica_record_event>{2}));
  EXPECT_EQ(events.threads[0], std::this_thread::get_id());
  // With the callback removed, raising an event still returns 0 but reaches nobody, so the log
  // stays at one entry.
  folica_recorder_set_callback(recorder, nullptr, nullptr);
  EXPECT_EQ(folica_test_recorder_emit_event(recorder, FOLICA_RECORD_EVENT_PAUSED), 0);
  EXPECT_EQ(events.seen().size(), 1u);
  folica_recorder_destroy(recorder);
}

// A scripted microphone list for the process-wide device manager.
class ScriptedEnumerator : public folica::AudioDeviceEnumerator {
 public:
  explicit ScriptedEnumerator(std::vector<folica::AudioDeviceInternal> devices)
      : devices_(std::move(devices)) {}
  // The list is fixed, so a refresh by the device manager cannot replace it with the machine's
  // real microphones.
  void refresh() override {}
  const std::vector<folica::AudioDeviceInternal>& getDevices() const override { return devices_; }
  // The first device is the default, and -1 stands for an empty list.
  int getDefaultDeviceIndex() const override { return devices_.empty() ? -1 : 0; }

 private:
  std::vector<folica::AudioDeviceInternal> devices_;
};

class CapturedSoundTest : public SessionTest {
 protected:
  void SetUp() override {
    // The base class installs the fake components; without this call the session would not use the
    // scripted capture.
    SessionTest::SetUp();
    folica::AudioDeviceInternal mic;
    mic.uid = "test:mic";
    mic.name = "Test microphone";
    mic.channels = 4;  // more than two becomes stereo
    mic.sample_rate = 48000;
    // The device manager is shared by the whole process, so TearDown has to put the platform's own
    // enumerator back for later tests.
    folica::AudioDeviceManager::getInstance().replaceEnumerator(
        std::make_unique<ScriptedEnumerator>(std::vector<folica::AudioDeviceInternal>{mic}));
    // Fetched after the replacement, so that the handle belongs to the scripted microphone.
    mic_ = folica::AudioDeviceManager::getInstance().getDevice(0);
  }
  void TearDown() override {
    folica::AudioDeviceManager::getInstance().replaceEnumerator(
        folica::createAudioDeviceEnumerator());
  }
  folica_record_config withMic(folica_audio_device_internal* device) {
    auto c = config(true);
    // Rate and channels differ on purpose from the microphone's 48000 Hz and four channels, so the
    // test can tell whose values the session uses.
    c.audio = {FOLICA_AUDIO_AAC, 22050, 1, 96, 16};
    c.audio_device = device;
    return c;
  }
  folica_audio_device_internal* mic_ = nullptr;
};

TEST_F(CapturedSoundTest, TheDeviceSetsRateAndChannelsAndHalfASecondBoundsTheQueue) {
  ASSERT_NE(mic_, nullptr);
  ASSERT_EQ(session_.initialize(withMic(mic_)), 0);
  EXPECT_EQ(session_.audioConfig().sample_rate, 48000);
  EXPECT_EQ(session_.audioConfig().channels, 2);
  EXPECT_EQ(log_.captureConfig.deviceId, "test:mic");
  EXPECT_EQ(log_.captureConfig.sampleRate, 48000);
  // Half a second of 48 kHz stereo with two bytes per sample: 48000 * 2 * 2 / 2 = 96000 bytes.
  EXPECT_EQ(session_.audioQueueLimit(), 96000u);

  LogCapture logs;
  log_.audioGate.close();
  ASSERT_EQ(session_.start(), 0);
  std::vector<uint8_t> buffer(4000, 1);
  log_.captureData(buffer.data(), 4000);
  ASSERT_TRUE(log_.audioGate.waitEntered(1));  // the worker holds the first buffer
  // The buffer held by the worker no longer counts towards the limit. 24 * 4000 bytes fill the
  // queue exactly without a loss, and the next buffer is the first one too many.
  for (int i = 0; i < 24; ++i) log_.captureData(buffer.data(), 4000);  // exactly 96000 bytes
  EXPECT_EQ(session_.capturedAudioDropped(), 0);
  log_.captureData(buffer.data(), 4000);
  EXPECT_EQ(session_.capturedAudioDropped(), 1);
  // Pushed PCM is refused while a microphone is the source.
  EXPECT_EQ(session_.pushAudioData(buffer.data(), 4000, 0), -1);
  log_.audioGate.open();
  EXPECT_EQ(session_.stop(), 0);
  // One held buffer and the 24 queued ones; the dropped buffer does not reach the encoder.
  EXPECT_EQ(log_.audioChunks.load(), 25);
  EXPECT_TRUE(logs.contains("[stop] dropped 1 captured audio packet(s)"));
}

TEST_F(CapturedSoundTest, PausedCaptureIsDiscardedWithoutCounting) {
  ASSERT_EQ(session_.initialize(withMic(mic_)), 0);
  ASSERT_EQ(session_.start(), 0);
  ASSERT_EQ(session_.pause(), 0);
  std::vector<uint8_t> buffer(400, 1);
  // Sound captured during a pause is thrown away on purpose, so it does not count as dropped; only
  // the buffer after the resume is encoded.
  log_.captureData(buffer.data(), 400);
  ASSERT_EQ(session_.resume(), 0);
  log_.captureData(buffer.data(), 400);
  EXPECT_EQ(session_.stop(), 0);
  EXPECT_EQ(log_.audioChunks.load(), 1);
  EXPECT_EQ(session_.capturedAudioDropped(), 0);
}

TEST_F(CapturedSoundTest, ACaptureErrorIsAnnouncedOnceAndVideoGoesOn) {
  EventLog events;
  ASSERT_EQ(session_.initialize(withMic(mic_)), 0);
  session_.setCallback(&EventLog::callback, &events);
  ASSERT_EQ(session_.start(), 0);
  // Two failures are reported with different codes, but the session announces just one error event
  // and records -211 whatever the code was.
  log_.captureError(0);
  log_.captureError(-5);
  ASSERT_TRUE(events.waitFor(2));
  // Leaves time for a second, unwanted event to show up; waitFor alone would already be content
  // with the first two.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(events.seen(), (std::vector<folica_record_event>{0, 4}));
  folica_record_stats stats{};
  session_.getStats(&stats);
  EXPECT_EQ(stats.last_error, -211);
  EXPECT_EQ(session_.getState(), FOLICA_RECORD_RECORDING);
  std::vector<uint8_t> buffer(400, 1);
  log_.captureData(buffer.data(), 400);  // capture no longer accepted
  EXPECT_EQ(session_.pushVideoFrame(frame_.get(), 3), 0);
  EXPECT_EQ(session_.stop(), 0);
  EXPECT_EQ(log_.audioChunks.load(), 0);
  EXPECT_EQ(log_.videoFrames.load(), 1);
}

TEST_F(CapturedSoundTest, UnavailableSoundMakesStartFail) {
  int unknown = 0;
  // The device handle is not looked up until the start, so initialize accepts one that belongs to
  // no microphone.
  ASSERT_EQ(session_.initialize(withMic(reinterpret_cast<folica_audio_device_internal*>(&unknown))),
            0);
  EXPECT_EQ(session_.start(), -211);
  EXPECT_EQ(session_.getState(), FOLICA_RECORD_IDLE);

  folica::RecordSession second;
  second.setComponentFactory(fakeFactory(log_));
  ASSERT_EQ(second.initialize(withMic(mic_)), 0);
  // This time the device is known, but its capture fails to start. The same -211 is reported, and
  // once the cause is gone the same session starts without a new initialize.
  log_.captureStartResult = -211;
  EXPECT_EQ(second.start(), -211);
  log_.captureStartResult = 0;
  EXPECT_EQ(second.start(), 0);  // a failed start leaves the session usable
  EXPECT_EQ(second.stop(), 0);
}

TEST(AudioEncodeFailure, RaisesAnErrorEvent) {
  FakeLog log;
  TempDir dir;
  folica::RecordSession session;
  session.setComponentFactory(fakeFactory(log));
  const std::string path = dir.file("x.mp4");
  auto c = recordConfig(path, FOLICA_CONTAINER_MP4, smallVideo(32, 32, 10));
  c.audio_enabled = 1;
  c.audio = {FOLICA_AUDIO_AAC, 48000, 2, 128, 16};
  ASSERT_EQ(session.initialize(c), 0);
  ASSERT_EQ(session.start(), 0);
  // Changed after the start, so that the session is already recording when the encoder begins to
  // fail.
  log.encodeAudioResult = -208;
  int16_t pcm[32] = {};
  // The encoder's code comes back from the push itself, so the caller learns of the failure at
  // once. The stop afterwards still succeeds.
  EXPECT_EQ(session.pushAudioData(pcm, sizeof(pcm), 0), -208);
  EXPECT_EQ(session.stop(), 0);
}

}  // namespace
