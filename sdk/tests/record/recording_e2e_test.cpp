// Real recordings through the flat functions, read back with libavformat.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

#include <opencv2/imgcodecs.hpp>

#include "folica/folica.h"
#include "media_probe.h"
#include "platform/simulated_camera.h"
#include "record/record_session.h"
#include "record_test_support.h"
#include "support/log_capture.h"

using namespace folica_test;

namespace {

// A loaded machine encodes slower than a loop pushes; the recorder then
// drops frames by design. Tests that count frames push at the encoder's pace.
void waitForQueueRoom(folica_recorder_internal* recorder, int pushed) {
  // The wait is bounded: 5000 sleeps of 1 ms give a stuck encoder at least five seconds, then the
  // helper returns without failing, and the caller's own checks on the file decide the test.
  for (int i = 0; i < 5000; ++i) {
    folica_record_stats stats{};
    folica_recorder_get_stats(recorder, &stats);
    // Frames neither encoded nor dropped are still on their way. With 25 pushed and 5 encoded, 20
    // are pending and the loop goes on; at 6 encoded, 19 are pending and it returns. That stays
    // well below the thirty queued frames at which the session starts to drop.
    if (pushed - stats.frames_encoded - stats.frames_dropped < 20) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The name serves twice: it is the output file inside the temporary directory, and its extension
// becomes the test's suffix.
struct ContainerCase {
  folica_container_format container;
  const char* name;
};

class ContainerRecording : public ::testing::TestWithParam<ContainerCase> {};

// Pushes 60 frames with explicit timestamps, stops, then compares the recorder's own statistics
// with what libavformat finds in the finished file.
TEST_P(ContainerRecording, SixtyBgraFramesAtThirtyFpsGiveTwoSecondsOfH264) {
  TempDir dir;
  const std::string path = dir.file(GetParam().name);
  auto config = recordConfig(path, GetParam().container, smallVideo());
  folica_recorder_internal* recorder = folica_recorder_create(&config);
  ASSERT_NE(recorder, nullptr);
  ASSERT_EQ(folica_recorder_start(recorder), 0);
  // One image serves all pushes, since only the count, the size and the timestamps matter here,
  // not the picture.
  auto frame = solidImage(64, 48, 4, FOLICA_PIXEL_BGRA, 40, 160, 220);
  for (int i = 0; i < 60; ++i) {
    // Host timestamps in ms; the first frame sits at 1 ms so 0 (the
    // recorder's clock) is never used.
    ASSERT_EQ(folica_recorder_push_video_frame(recorder, frame.get(), 1 + i * 1000 / 30), 0);
    // Frame i has been pushed by now, so i + 1 is the number of pushes so far.
    waitForQueueRoom(recorder, i + 1);
  }
  EXPECT_EQ(folica_recorder_stop(recorder), 0);
  folica_record_stats stats{};
  // The statistics are copied out before the destroy, because afterwards the handle is unknown;
  // they are needed again for the packet count below.
  ASSERT_EQ(folica_recorder_get_stats(recorder, &stats), 0);
  // This sum holds only after stop has drained the queue; before that, some frames may be neither
  // encoded nor dropped.
  EXPECT_EQ(stats.frames_encoded + stats.frames_dropped, 60);
  EXPECT_GT(stats.file_size, 0);
  folica_recorder_destroy(recorder);

  const ProbedFile file = probeFile(path);
  ASSERT_TRUE(file.opened);
  ASSERT_EQ(file.streams.size(), 1u);
  const ProbedStream* video = file.find(AVMEDIA_TYPE_VIDEO);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->codec, AV_CODEC_ID_H264);
  EXPECT_EQ(video->width, 64);
  EXPECT_EQ(video->height, 48);
  // Each encoded frame must arrive as exactly one packet, which shows that the muxer lost none
  // between the encoder and the file.
  EXPECT_EQ(video->packets, stats.frames_encoded);
  EXPECT_EQ(stats.frames_dropped, 0);
  // The last push has i = 59 and 59 * 1000 / 30 is 1966 in integer arithmetic, so it lies 1966 ms
  // after the first. With the last frame's own 33 ms the span is 1999 ms. Container rounding fits
  // in the 0.1 s tolerance.
  const double span = video->endTime - video->firstPts;
  EXPECT_NEAR(span, 2.0, 0.1) << GetParam().name;
  if (GetParam().container == FOLICA_CONTAINER_MP4 || GetParam().container == FOLICA_CONTAINER_MOV) {
    // The index comes before the media data, so playback can start at once.
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator matter: without them the line would declare
    // a function instead of building a string.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Checked on its own so that a missing index is reported as such and not as an index in the
    // wrong place.
    ASSERT_NE(bytes.find("moov"), std::string::npos);
    EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));
  }
}

// The automatic hardware choice tries this platform's hardware encoder and
// falls back to software; the native components (backend 1) record too.
TEST(Recording, AutomaticHardwareAndNativeComponentsStillRecord) {
  struct Case {
    int32_t backend;
    folica_hw_accel_type hw;
    const char* file;
  };
  // The cases cover backend 0 with automatic hardware, and backend 1 both with automatic hardware
  // and with hardware switched off. Each also uses another container.
  for (const auto& c : {Case{0, FOLICA_HW_AUTO, "auto.mp4"}, Case{1, FOLICA_HW_AUTO, "native.mov"},
                        Case{1, FOLICA_HW_NONE, "native-sw.mkv"}}) {
    TempDir dir;
    const std::string path = dir.file(c.file);
    auto video = smallVideo(64, 48, 10);
    video.hw_accel = c.hw;
    // The container number follows from the file's extension: .mov gives 1, .mkv gives 2 and
    // everything else 0, so "auto.mp4" is recorded with 0. A new case with another extension needs
    // its own branch here.
    auto config = recordConfig(path, std::string(c.file).find(".mov") != std::string::npos ? 1
                                     : std::string(c.file).find(".mkv") != std::string::npos ? 2
                                                                                             : 0,
                               video);
    config.backend = c.backend;
    config.audio_enabled = 1;
    config.audio = {FOLICA_AUDIO_AAC, 48000, 2, 128, 16};
    folica_recorder_internal* recorder = folica_recorder_create(&config);
    ASSERT_NE(recorder, nullptr) << c.file;
    ASSERT_EQ(folica_recorder_start(recorder), 0) << c.file;
    auto frame = solidImage(64, 48, 4, FOLICA_PIXEL_BGRA, 9, 99, 199);
    // 4800 sample frames of two channels are 100 ms of silence at 48 kHz, which matches the 100 ms
    // step of the timestamps. The vector holds 9600 samples, and the push doubles that to 19200
    // because it counts bytes.
    std::vector<int16_t> pcm(4800 * 2, 0);
    // Ten frames cannot fill the queue of thirty, so this loop needs no waiting and the packet
    // count below can be exact.
    for (int i = 0; i < 10; ++i) {
      ASSERT_EQ(folica_recorder_push_video_frame(recorder, frame.get(), 1 + i * 100), 0);
      ASSERT_EQ(folica_recorder_push_audio_data(recorder, pcm.data(),
                                                static_cast<int>(pcm.size() * 2), 1 + i * 100),
                0);
    }
    int w = 0;
    int h = 0;
    // Asked while the recorder still runs: the hardware or native encoder must have kept the
    // configured size.
    ASSERT_EQ(folica_recorder_get_video_size(recorder, &w, &h), 0);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    EXPECT_EQ(folica_recorder_stop(recorder), 0) << c.file;
    folica_recorder_destroy(recorder);
    const ProbedFile file = probeFile(path);
    ASSERT_TRUE(file.opened) << c.file;
    ASSERT_NE(file.find(AVMEDIA_TYPE_VIDEO), nullptr);
    EXPECT_EQ(file.find(AVMEDIA_TYPE_VIDEO)->packets, 10) << c.file;
    ASSERT_NE(file.find(AVMEDIA_TYPE_AUDIO), nullptr);
    EXPECT_EQ(file.find(AVMEDIA_TYPE_AUDIO)->codec, AV_CODEC_ID_AAC);
  }
}

INSTANTIATE_TEST_SUITE_P(AllContainers, ContainerRecording,
                         ::testing::Values(ContainerCase{FOLICA_CONTAINER_MP4, "out.mp4"},
                                           ContainerCase{FOLICA_CONTAINER_MOV, "out.mov"},
                                           ContainerCase{FOLICA_CONTAINER_MKV, "out.mkv"},
                                           ContainerCase{FOLICA_CONTAINER_AVI, "out.avi"},
                                           ContainerCase{FOLICA_CONTAINER_FLV, "out.flv"}),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           // GoogleTest allows no dots in test names, so only the part after the
                           // dot is used: "out.mp4" has its dot at 3 and yields "mp4". The
                           // extensions must therefore differ between the cases.
                           return n.substr(n.find('.') + 1);
                         });

// Makes interleaved 16-bit PCM with the same 440 Hz tone in each channel. For 48000 Hz, two
// channels and 2.0 seconds that is 96000 sample frames, or 192000 values. The peak of 8000 lies
// far inside the int16_t range, so nothing clips.
std::vector<int16_t> sine(int sampleRate, int channels, double seconds) {
  const int frames = static_cast<int>(sampleRate * seconds);
  std::vector<int16_t> pcm(static_cast<size_t>(frames) * channels);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      pcm[static_cast<size_t>(i) * channels + c] =
          static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * i / sampleRate));
  return pcm;
}

// The sample rate and channel count describe the pushed PCM; expected is the codec id that
// libavformat must report for the finished track.
struct AudioCase {
  folica_audio_codec codec;
  folica_container_format container;
  int sampleRate;
  int channels;
  AVCodecID expected;
  const char* file;
};

class PushedAudioRecording : public ::testing::TestWithParam<AudioCase> {};

// Two seconds of pushed PCM in 100 ms chunks next to 2 s of video; the
// file's sound track must be the codec asked for and last as long.
TEST_P(PushedAudioRecording, TrackHasTheCodecAndLengthOfThePushedSound) {
  const AudioCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.file(c.file);
  auto config = recordConfig(path, c.container, smallVideo(32, 32, 10));
  config.audio_enabled = 1;
  config.audio = {c.codec, c.sampleRate, c.channels, 128, 16};
  folica_recorder_internal* recorder = folica_recorder_create(&config);
  ASSERT_NE(recorder, nullptr);
  ASSERT_EQ(folica_recorder_start(recorder), 0);
  const auto pcm = sine(c.sampleRate, c.channels, 2.0);
  // The chunk size counts samples over all channels: 48000 / 10 * 2 is 9600, and 44100 / 10 * 1 is
  // 4410. Both rates divide by ten without a remainder, so twenty chunks use up the two seconds
  // exactly.
  const size_t chunk = static_cast<size_t>(c.sampleRate / 10) * c.channels;
  auto frame = solidImage(32, 32, 3, FOLICA_PIXEL_BGR, 10, 20, 30);
  for (int i = 0; i < 20; ++i) {
    // The offset is in samples and the length in bytes. For 48 kHz stereo the last chunk starts at
    // 19 * 9600 = 182400 and ends at 192000, the end of the vector.
    ASSERT_EQ(folica_recorder_push_audio_data(recorder, pcm.data() + i * chunk,
                                              static_cast<int>(chunk * 2), 1 + i * 100),
              0);
    ASSERT_EQ(folica_recorder_push_video_frame(recorder, frame.get(), 1 + i * 100), 0);
    // Only video frames count here, because the statistics that the helper reads are about frames;
    // the sound chunk pushed alongside is not part of i + 1.
    waitForQueueRoom(recorder, i + 1);
  }
  EXPECT_EQ(folica_recorder_stop(recorder), 0);
  folica_recorder_destroy(recorder);

  const ProbedFile file = probeFile(path);
  ASSERT_TRUE(file.opened);
  const ProbedStream* audio = file.find(AVMEDIA_TYPE_AUDIO);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->codec, c.expected);
  EXPECT_EQ(audio->channels, c.channels);
  // Only a low floor against an almost empty track. AAC packs 1024 samples into a packet, so two
  // seconds at 48 kHz give about 94 packets.
  EXPECT_GT(audio->packets, 10);
  // Encoders such as AAC and Opus put priming samples in front of the sound, which can give the
  // first packet a negative timestamp. Clamping the start to zero keeps them out of the length.
  // The tolerance of 0.12 s leaves room for padding in the last packets.
  EXPECT_NEAR(audio->endTime - std::max(0.0, audio->firstPts), 2.0, 0.12) << c.file;
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, PushedAudioRecording,
    ::testing::Values(
        AudioCase{FOLICA_AUDIO_AAC, FOLICA_CONTAINER_MP4, 48000, 2, AV_CODEC_ID_AAC, "aac.mp4"},
        AudioCase{FOLICA_AUDIO_AAC, FOLICA_CONTAINER_FLV, 44100, 1, AV_CODEC_ID_AAC, "aac.flv"},
        AudioCase{FOLICA_AUDIO_MP3, FOLICA_CONTAINER_AVI, 44100, 2, AV_CODEC_ID_MP3, "mp3.avi"},
        // Opus runs at 48 kHz whatever the input rate.
        AudioCase{FOLICA_AUDIO_OPUS, FOLICA_CONTAINER_MKV, 48000, 2, AV_CODEC_ID_OPUS, "opus.mkv"},
        AudioCase{FOLICA_AUDIO_OPUS, FOLICA_CONTAINER_MKV, 44100, 1, AV_CODEC_ID_OPUS,
                  "opus44.mkv"}),
    [](const auto& info) {
      // The whole file name is kept because neither half is unique: two cases start with "aac" and
      // two end in "mkv". "opus44.mkv" becomes "opus44_mkv", which GoogleTest accepts.
      std::string n = info.param.file;
      for (char& ch : n)
        if (ch == '.') ch = '_';
      return n;
    });

// Records for half a second, pauses for two and a half, and records for another half. The
// recorder's duration and the file must both come to about one second.
TEST(Recording, PausedTimeIsNotInTheFile) {
  TempDir dir;
  const std::string path = dir.file("pause.mp4");
  auto config = recordConfig(path, FOLICA_CONTAINER_MP4, smallVideo(32, 32, 20));
  folica_recorder_internal* recorder = folica_recorder_create(&config);
  ASSERT_NE(recorder, nullptr);
  ASSERT_EQ(folica_recorder_start(recorder), 0);
  auto frame = solidImage(32, 32, 4, FOLICA_PIXEL_BGRA, 0, 0, 0);
  // Pushes one frame about every 50 ms, the pace of the 20 fps configured above. An ASSERT in here
  // leaves only the lambda, not the whole test.
  auto pushFor = [&](int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      // 0: the recorder's own clock, which leaves pauses out.
      ASSERT_EQ(folica_recorder_push_video_frame(recorder, frame.get(), 0), 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  };
  pushFor(500);
  ASSERT_EQ(folica_recorder_pause(recorder), 0);
  EXPECT_EQ(folica_recorder_get_state(recorder), FOLICA_RECORD_PAUSED);
  // A push during a pause reports success although the frame is discarded, so a host need not stop
  // its camera loop while paused.
  EXPECT_EQ(folica_recorder_push_video_frame(recorder, frame.get(), 0), 0);
  // The pause is far longer than the tolerances below: if it were counted, the duration would be
  // near 3500 ms instead of 1000.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  // Read just before resuming, so a clock that went on during the pause would show about 3000 ms
  // here.
  const int64_t pausedDuration = folica_recorder_get_duration(recorder);
  ASSERT_EQ(folica_recorder_resume(recorder), 0);
  pushFor(500);
  // Read before the stop, while the recording is still active.
  const int64_t duration = folica_recorder_get_duration(recorder);
  EXPECT_EQ(folica_recorder_stop(recorder), 0);
  folica_recorder_destroy(recorder);

  EXPECT_NEAR(pausedDuration, 500, 100);
  EXPECT_NEAR(duration, 1000, 150);
  const ProbedFile file = probeFile(path);
  const ProbedStream* video = file.find(AVMEDIA_TYPE_VIDEO);
  ASSERT_NE(video, nullptr);
  // With the pause left in the timestamps, the last frame would end near 3.5 s; the lower limit
  // below catches a second half that was lost.
  EXPECT_LT(video->endTime, 1.3);
  EXPECT_GT(video->endTime, 0.8);
}

// Sends red through conversion, encoding and decoding. A mix-up of RGB and BGR anywhere on the way
// would turn it blue.
TEST(Recording, RgbFramesKeepTheirColours) {
  TempDir dir;
  const std::string path = dir.file("rgb.mkv");
  auto config = recordConfig(path, FOLICA_CONTAINER_MKV, smallVideo(32, 32, 10));
  folica_recorder_internal* recorder = folica_recorder_create(&config);
  ASSERT_NE(recorder, nullptr);
  ASSERT_EQ(folica_recorder_start(recorder), 0);
  // Pure red in RGB byte order.
  auto red = solidImage(32, 32, 3, FOLICA_PIXEL_RGB, 255, 0, 0);
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(folica_recorder_push_video_frame(recorder, red.get(), 1 + i * 100), 0);
  ASSERT_EQ(folica_recorder_stop(recorder), 0);
  folica_recorder_destroy(recorder);
  int w = 0;
  int h = 0;
  const auto bgr = firstFrameBgr(path, &w, &h);
  ASSERT_EQ(bgr.size(), 32u * 32u * 3u);
  // Row 16, column 16 of a 32 pixel wide picture with three bytes per pixel, which is byte 1584.
  // Rows must follow each other without padding, as the size check above confirms.
  const uint8_t* centre = &bgr[(16 * 32 + 16) * 3];
  // The limits are loose because the conversion to YUV and lossy coding shift the values a little.
  // Swapped channels would still miss them by far, with blue near 255.
  EXPECT_LT(centre[0], 40);   // blue
  EXPECT_LT(centre[1], 40);   // green
  EXPECT_GT(centre[2], 200);  // red
}

TEST(Recording, FramesThatCannotBeRecordedAreRefused) {
  TempDir dir;
  const std::string path = dir.file("refuse.mp4");
  auto config = recordConfig(path, FOLICA_CONTAINER_MP4, smallVideo(32, 32, 10));
  folica_recorder_internal* recorder = folica_recorder_create(&config);
  ASSERT_NE(recorder, nullptr);
  auto bgr = solidImage(32, 32, 3, FOLICA_PIXEL_BGR, 1, 2, 3);
  // The image itself is acceptable, so this error can only come from the recorder not having been
  // started.
  EXPECT_EQ(folica_recorder_push_video_frame(recorder, bgr.get(), 0), FOLICA_ERR_RECORDER_STATE);
  ASSERT_EQ(folica_recorder_start(recorder), 0);
  // The refusals below are tested after the start, so that -1 is about the image or the sound and
  // not about the state.
  auto gray = solidImage(32, 32, 1, FOLICA_PIXEL_GRAY8, 7, 0, 0);
  folica::ImagePtr mono(folica::allocateMonoImage(32, 32));
  EXPECT_EQ(folica_recorder_push_video_frame(recorder, gray.get(), 0), -1);
  EXPECT_EQ(folica_recorder_push_video_frame(recorder, mono.get(), 0), -1);
  EXPECT_EQ(folica_recorder_push_video_frame(recorder, nullptr, 0), -1);
  EXPECT_EQ(folica_recorder_push_audio_data(recorder, "abcd", 4, 0), -1);  // no sound configured
  // No frame was accepted, and stopping such an empty recording still succeeds.
  EXPECT_EQ(folica_recorder_stop(recorder), 0);
  folica_recorder_destroy(recorder);
}

TEST(Recording, AStoppedRecorderCannotStartAgain) {
  TempDir dir;
  const std::string path = dir.file("once.mp4");
  auto config = recordConfig(path, FOLICA_CONTAINER_MP4, smallVideo(32, 32, 10));
  folica_recorder_internal* recorder = folica_recorder_create(&config);
  ASSERT_NE(recorder, nullptr);
  ASSERT_EQ(folica_recorder_start(recorder), 0);
  // A second start while recording is refused and leaves the running recording as it is; the
  // pushes below go on into the same file.
  EXPECT_EQ(folica_recorder_start(recorder), FOLICA_ERR_RECORDER_BUSY);
  auto frame = solidImage(32, 32, 3, FOLICA_PIXEL_BGR, 1, 2, 3);
  for (int i = 0; i < 5; ++i) folica_recorder_push_video_frame(recorder, frame.get(), 1 + i * 100);
  ASSERT_EQ(folica_recorder_stop(recorder), 0);
  // Despite its name this holds the number of video packets, not bytes. It is compared again at
  // the end to show that the refused start did not truncate the file.
  const auto sizeAfterStop = probeFile(path).find(AVMEDIA_TYPE_VIDEO)->packets;
  // The recorder reports idle after the stop and yet refuses to start, so the idle state alone
  // does not mean that a start will work.
  EXPECT_EQ(folica_recorder_start(recorder), FOLICA_ERR_RECORDER_BUSY);
  EXPECT_EQ(folica_recorder_get_state(recorder), FOLICA_RECORD_IDLE);
  EXPECT_EQ(folica_recorder_stop(recorder), 0);
  folica_recorder_destroy(recorder);
  // The finished file is untouched.
  EXPECT_EQ(probeFile(path).find(AVMEDIA_TYPE_VIDEO)->packets, sizeAfterStop);
}

// Configurations no encoder or muxer can honour are refused before any
// file is touched.
TEST(Recording, ImpossibleConfigurationsAreRefusedAtCreate) {
  TempDir dir;
  const std::string path = dir.file("never.mp4");
  // The mutation is a plain function pointer, so the lambdas in the table must not capture
  // anything.
  struct Case {
    const char* what;
    void (*mutate)(folica_record_config&);
    int expected;
  };
  // Each entry breaks one thing in a configuration that is otherwise valid. Video settings are
  // answered with -204 and sound settings with -203, so the code also tells which half was at
  // fault.
  const Case cases[] = {
      {"zero width", [](folica_record_config& c) { c.video.width = 0; }, -204},
      {"huge height", [](folica_record_config& c) { c.video.height = 1 << 30; }, -204},
      {"zero fps", [](folica_record_config& c) { c.video.frame_rate = 0; }, -204},
      {"absurd fps", [](folica_record_config& c) { c.video.frame_rate = 1 << 24; }, -204},
      {"negative bitrate", [](folica_record_config& c) { c.video.bitrate = -5; }, -204},
      {"overflowing bitrate", [](folica_record_config& c) { c.video.bitrate = 1 << 30; }, -204},
      {"unknown video codec", [](folica_record_config& c) { c.video.codec = 5; }, -204},
      {"pcm sound", [](folica_record_config& c) {
         c.audio_enabled = 1;
         c.audio = {FOLICA_AUDIO_PCM, 48000, 2, 1536, 16};
       }, -203},
      {"unknown audio codec", [](folica_record_config& c) {
         c.audio_enabled = 1;
         c.audio = {9, 48000, 2, 128, 16};
       }, -203},
      {"mp3 from the native AAC encoder", [](folica_record_config& c) {
         // MP3 is accepted with the backend that recordConfig sets, as the AVI case above shows;
         // it is the change to backend 1 that makes it impossible.
         c.backend = 1;
         c.audio_enabled = 1;
         c.audio = {FOLICA_AUDIO_MP3, 48000, 2, 128, 16};
       }, -203},
      {"three channels", [](folica_record_config& c) {
         c.audio_enabled = 1;
         c.audio = {FOLICA_AUDIO_AAC, 48000, 3, 128, 16};
       }, -203},
      {"absurd sample rate", [](folica_record_config& c) {
         c.audio_enabled = 1;
         // Two billion still fits a signed 32-bit integer, whose limit is 2147483647, so a range
         // check must refuse it; overflow cannot hide it.
         c.audio = {FOLICA_AUDIO_AAC, 2000000000, 2, 128, 16};
       }, -203},
      {"24-bit sound", [](folica_record_config& c) {
         c.audio_enabled = 1;
         c.audio = {FOLICA_AUDIO_AAC, 48000, 2, 128, 24};
       }, -203},
  };
  for (const auto& c : cases) {
    // Built anew for each case, so that one mutation cannot carry over into the next.
    auto config = recordConfig(path, FOLICA_CONTAINER_MP4, smallVideo(32, 32, 10));
    c.mutate(config);
    // The session returns the exact error code, while the flat function can only answer with null.
    // Both paths are checked with the same configuration.
    folica::RecordSession session;
    EXPECT_EQ(session.initialize(config), c.expected) << c.what;
    EXPECT_EQ(folica_recorder_create(&config), nullptr) << c.what;
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Streams a container cannot carry are refused when they are added: a video
// stream fails the creation, a sound stream makes start report sound as
// unavailable, so no recording silently lacks its sound.
TEST(Recording, StreamsTheContainerCannotCarry) {
  TempDir dir;
  const std::string flv = dir.file("hevc.flv");
  auto video = smallVideo(32, 32, 10);
  video.codec = FOLICA_VIDEO_HEVC;
  auto config = recordConfig(flv, FOLICA_CONTAINER_FLV, video);
  {
    // The inner block ends the log capture before the second half of the test begins.
    LogCapture logs;
    EXPECT_EQ(folica_recorder_create(&config), nullptr);
    EXPECT_TRUE(logs.contains("[stream] flv cannot hold video codec hevc"));
  }
  const std::string opus = dir.file("opus.flv");
  config = recordConfig(opus, FOLICA_CONTAINER_FLV, smallVideo(32, 32, 10));
  config.audio_enabled = 1;
  config.audio = {FOLICA_AUDIO_OPUS, 48000, 2, 96, 16};
  folica_recorder_internal* recorder = folica_recorder_create(&config);
  ASSERT_NE(recorder, nullptr);
  // Creation succeeded above because the sound stream is only added at start. The failed start
  // must not leave a file behind either.
  EXPECT_EQ(folica_recorder_start(recorder), FOLICA_ERR_RECORDER_AUDIO_UNAVAILABLE);
  folica_recorder_destroy(recorder);
  EXPECT_FALSE(std::filesystem::exists(opus));
}

TEST(Recording, HandlesAreSequenceNumbersNeverReused) {
  TempDir dir;
  const std::string path = dir.file("h.mkv");
  EXPECT_EQ(folica_recorder_create(nullptr), nullptr);
  // Apart from the path this configuration is valid, so the null path alone causes the refusal.
  folica_record_config noPath = recordConfig(path, FOLICA_CONTAINER_MKV, smallVideo(32, 32, 10));
  noPath.output_path = nullptr;
  EXPECT_EQ(folica_recorder_create(&noPath), nullptr);

  auto config = recordConfig(path, FOLICA_CONTAINER_MKV, smallVideo(32, 32, 10));
  // Both recorders name the same file, which works here because neither is ever started.
  folica_recorder_internal* a = folica_recorder_create(&config);
  folica_recorder_internal* b = folica_recorder_create(&config);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The handle is a number dressed as a pointer and must not be dereferenced. The difference of
  // one requires that nothing else creates a recorder between the two calls.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b), reinterpret_cast<uintptr_t>(a) + 1);
  folica_recorder_destroy(a);
  // The destroyed handle can still be passed in: it is looked up, not followed, so each call
  // reports it as unknown. State and duration have no error value and answer 0.
  EXPECT_EQ(folica_recorder_start(a), FOLICA_ERR_RECORDER_UNKNOWN);
  EXPECT_EQ(folica_recorder_stop(a), FOLICA_ERR_RECORDER_UNKNOWN);
  EXPECT_EQ(folica_recorder_pause(a), FOLICA_ERR_RECORDER_UNKNOWN);
  EXPECT_EQ(folica_recorder_get_state(a), 0);
  EXPECT_EQ(folica_recorder_get_duration(a), 0);
  folica_record_stats stats{};
  EXPECT_EQ(folica_recorder_get_stats(a, &stats), FOLICA_ERR_RECORDER_UNKNOWN);
  // The null output is noticed before the handle is looked up, hence -1. The size query below is
  // the other way round and reports the unknown handle despite its null outputs.
  EXPECT_EQ(folica_recorder_get_stats(a, nullptr), -1);
  EXPECT_EQ(folica_recorder_get_video_size(a, nullptr, nullptr), FOLICA_ERR_RECORDER_UNKNOWN);
  EXPECT_EQ(folica_test_recorder_emit_event(a, 0), FOLICA_ERR_RECORDER_UNKNOWN);
  int w = 0;
  int h = 0;
  EXPECT_EQ(folica_recorder_get_video_size(b, &w, &h), 0);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);
  folica_recorder_destroy(b);
  folica_recorder_internal* c = folica_recorder_create(&config);
  // Both earlier recorders are gone by now, and still the next number is used. An old handle
  // therefore cannot come to mean a newer recorder.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(c), reinterpret_cast<uintptr_t>(b) + 1);
  folica_recorder_destroy(c);
  folica_recorder_destroy(nullptr);
}

TEST(Recording, StartForACameraNeedsAKnownCamera) {
  TempDir dir;
  const std::string path = dir.file("cam.mp4");
  int fake = 0;
  // The address of a local variable gives a handle that is not null but belongs to no camera,
  // which tests the lookup and not just the null check.
  auto* unknown = reinterpret_cast<folica_device_handle>(&fake);
  EXPECT_EQ(folica_start_recording(nullptr, path.c_str(), nullptr), nullptr);
  EXPECT_EQ(folica_start_recording(unknown, nullptr, nullptr), nullptr);
  EXPECT_EQ(folica_start_recording(unknown, path.c_str(), nullptr), nullptr);
  folica_video_config video = smallVideo();
  EXPECT_EQ(folica_start_recording_ex(unknown, path.c_str(), &video, nullptr), nullptr);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Recording, StartForTheSimulatedCameraUsesItsFirstSize) {
  TempDir dir;
  const std::string image = dir.file("frame.png");
  // cv::Mat takes rows first, so this picture is 64 wide and 48 high.
  ASSERT_TRUE(cv::imwrite(image, cv::Mat(48, 64, CV_8UC3, cv::Scalar(30, 90, 200))));
  // Set before the library is initialized and removed at the end, so that tests which run later in
  // the same process do not find a simulated camera.
  setenv("FOLICA_SIMULATED_CAMERA", image.c_str(), 1);
  ASSERT_EQ(folica_initialize(), 0);
  folica_device_handle cam = nullptr;
  // The machine may have real cameras as well, so the simulated one is found by its id and not by
  // its position.
  for (int i = 0; i < folica_get_device_count(); ++i)
    if (std::string(folica_device_get_id(folica_get_device(i))) == folica::kSimulatedCameraId) cam = folica_get_device(i);
  ASSERT_NE(cam, nullptr);
  int firstW = 0, firstH = 0;
  ASSERT_EQ(folica_device_get_resolution(cam, 0, &firstW, &firstH), 0);

  // The temporary path string lives until the end of this statement, so its pointer is valid
  // during the call only. Without video settings the recorder takes the camera's resolution at
  // index 0, read just above.
  folica_recorder_internal* rec = folica_start_recording(cam, dir.file("cam.mp4").c_str(), nullptr);
  ASSERT_NE(rec, nullptr);
  int w = 0, h = 0;
  EXPECT_EQ(folica_recorder_get_video_size(rec, &w, &h), 0);
  EXPECT_EQ(w, firstW);
  EXPECT_EQ(h, firstH);
  folica_recorder_stop(rec);
  folica_recorder_destroy(rec);

  // Given video settings are used unchanged.
  folica_video_config video = smallVideo();
  rec = folica_start_recording_ex(cam, dir.file("small.mp4").c_str(), &video, nullptr);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(folica_recorder_get_video_size(rec, &w, &h), 0);
  EXPECT_EQ(w, video.width);
  EXPECT_EQ(h, video.height);
  folica_recorder_stop(rec);
  folica_recorder_destroy(rec);
  folica_uninitialize();
  unsetenv("FOLICA_SIMULATED_CAMERA");
}

TEST(HardwareReport, TellsTheTruthAboutThisMachine) {
  EXPECT_EQ(folica_get_hw_accel_caps(nullptr), -1);
  folica_hw_accel_caps caps;
  // The structure is filled with a pattern first, so that a field the call forgets to write cannot
  // pass as zero.
  std::memset(&caps, 0x7f, sizeof(caps));
  ASSERT_EQ(folica_get_hw_accel_caps(&caps), 0);
  EXPECT_NE(std::memchr(caps.name, 0, sizeof(caps.name)), nullptr);
  EXPECT_GT(std::strlen(caps.name), 0u);
  EXPECT_EQ(caps.reserved, 0);
  // Linux lists its graphics devices under this directory. The check goes one way only: without it
  // there can be no hardware encoder, but its presence does not prove that one works.
  const bool renderNode = std::filesystem::exists("/dev/dri");
  if (!renderNode) {
    EXPECT_EQ(caps.hardware_available, 0);
    EXPECT_EQ(caps.preferred_type, FOLICA_HW_NONE);
  }
  // The answer for these values is 1 even though some lie outside the known types, while 8 below
  // is answered with 0; callers cannot use the function to validate a type.
  for (int type : {0, -1, 9, 100}) EXPECT_EQ(folica_is_hw_accel_available(type), 1) << type;
  EXPECT_EQ(folica_is_hw_accel_available(8), 0);
  EXPECT_EQ(folica_is_hw_accel_available(FOLICA_HW_VIDEOTOOLBOX), 0);
  EXPECT_EQ(folica_is_hw_accel_available(FOLICA_HW_AUTO), caps.hardware_available ? 1 : 0);
  // This compares with what the linked libavcodec was built with. Finding the encoder by name does
  // not open a device.
  EXPECT_EQ(folica_is_hw_accel_available(FOLICA_HW_NVENC),
            avcodec_find_encoder_by_name("h264_nvenc") ? 1 : 0);
  EXPECT_EQ(folica_is_hw_accel_available(FOLICA_HW_MEDIA_FOUNDATION),
            avcodec_find_encoder_by_name("h264_mf") ? 1 : 0);
}

}  // namespace
