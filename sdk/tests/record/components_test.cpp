// The components one at a time: frame converter, bitstream helpers,
// encoders, muxer and the factories' choices.

#include <gtest/gtest.h>

#include <cstring>

#include "media_probe.h"
#include "record/bitstream.h"
#include "record/factories.h"
#include "record/ffmpeg_audio_encoder.h"
#include "record/ffmpeg_muxer.h"
#include "record/ffmpeg_video_encoder.h"
#include "record/frame_converter.h"
#include "record_test_support.h"
#include "support/log_capture.h"

using namespace folica;
using namespace folica_test;

namespace {

// One source pixel in memory order with the Y, U and V bytes it must become; what only labels a
// failing case.
struct ColourCase {
  const char* what;
  PixelFormat format;
  std::vector<uint8_t> pixel;
  uint8_t y, u, v;
};

// Each case fills a 2x2 image with one colour, so the way the converter picks its chroma sample
// cannot affect the result. Red appears once as BGR and once as RGB to catch swapped channels, and
// white has alpha 0 to show that alpha does not darken the luma.
TEST(FrameConverter, Bt601LimitedRangeValues) {
  const ColourCase cases[] = {
      {"red BGR24", kPixelBGR24, {0, 0, 255}, 82, 90, 240},
      {"red RGB24", kPixelRGB24, {255, 0, 0}, 82, 90, 240},
      {"white RGBA", kPixelRGBA, {255, 255, 255, 0}, 235, 128, 128},
      {"black BGRA", kPixelBGRA, {0, 0, 0, 255}, 16, 128, 128},
  };
  for (const auto& c : cases) {
    FrameConverter converter;
    ASSERT_EQ(converter.initialize(2, 2, c.format, 2, 2, kPixelNV12), 0);
    std::vector<uint8_t> src;
    for (int i = 0; i < 4; ++i) src.insert(src.end(), c.pixel.begin(), c.pixel.end());
    const auto out = converter.convert(src.data(), static_cast<int>(src.size()));
    // NV12 at 2x2 is four luma bytes followed by one interleaved U, V pair for the whole block,
    // hence 6 bytes with U at index 4 and V at index 5.
    ASSERT_EQ(out.size(), 6u) << c.what;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.y) << c.what;
    EXPECT_EQ(out[4], c.u) << c.what;
    EXPECT_EQ(out[5], c.v) << c.what;
  }
}

TEST(FrameConverter, HalvingSamplesEveryOtherPixelAndChromaFromTheTopLeft) {
  // 4x4 gray ramp in BGR24: pixel (x, y) has value 10 * (y * 4 + x).
  std::vector<uint8_t> src;
  // Three equal bytes per pixel make a gray whose luma depends on one value only. The largest is
  // 10 * 15 = 150, so nothing wraps in the byte.
  for (int i = 0; i < 16; ++i) src.insert(src.end(), 3, static_cast<uint8_t>(10 * i));
  FrameConverter converter;
  converter.initialize(4, 4, kPixelBGR24, 2, 2, kPixelNV12);
  std::vector<uint8_t> dst(6, 0);
  // The source stride is 4 pixels * 3 bytes = 12, and the NV12 stride is the output width, 2.
  ASSERT_EQ(converter.convert(src.data(), 12, dst.data(), 2), 0);
  // The weights add up to 220, and the 128 rounds before the shift. For g = 20 that is 4528 >> 8 =
  // 17, plus 16 = 33; for g = 100 it is 22128 >> 8 = 86, plus 16 = 102. Averaging neighbouring
  // pixels instead of skipping them would give other values.
  auto luma = [](int g) { return ((66 * g + 129 * g + 25 * g + 128) >> 8) + 16; };
  EXPECT_EQ(dst[0], luma(0));    // (0, 0)
  EXPECT_EQ(dst[1], luma(20));   // (2, 0)
  EXPECT_EQ(dst[2], luma(80));   // (0, 2)
  EXPECT_EQ(dst[3], luma(100));  // (2, 2)
}

TEST(FrameConverter, CopiesSameFormatsRefusesOtherPairsAndSizes) {
  FrameConverter converter;
  std::vector<uint8_t> src(12, 7);
  std::vector<uint8_t> dst(16, 0);
  // Before initialize the pointer overload reports -1 and the vector overload returns an empty
  // vector, so callers of the latter must test for emptiness.
  EXPECT_EQ(converter.convert(src.data(), 6, dst.data(), 6), -1);
  EXPECT_TRUE(converter.convert(src.data(), 12).empty());
  converter.initialize(2, 2, kPixelBGR24, 2, 2, kPixelBGR24);
  EXPECT_EQ(converter.convert(src.data(), 6, dst.data(), 6), 0);
  EXPECT_TRUE(std::equal(src.begin(), src.end(), dst.begin()));
  converter.initialize(2, 2, kPixelBGR24, 2, 2, kPixelBGRA);
  // The refusal of an unsupported pair shows up at convert as -2, distinct from the -1 of a
  // converter that is not initialized.
  EXPECT_EQ(converter.convert(src.data(), 6, dst.data(), 8), -2);
  // Odd sizes use integer division over the whole image: 5 * 3 * 3 / 2 = 45 / 2 = 22. Chroma is
  // not rounded up to whole 2x2 blocks.
  EXPECT_EQ(FrameConverter::calculateBufferSize(5, 3, kPixelNV12), 22);
  EXPECT_EQ(FrameConverter::calculateLineSize(640, kPixelBGRA), 2560);
  // A format value outside the enum yields size 0, not an error code.
  EXPECT_EQ(FrameConverter::calculateBufferSize(5, 3, static_cast<PixelFormat>(9)), 0);
  converter.uninitialize();
  EXPECT_EQ(converter.convert(src.data(), 6, dst.data(), 6), -1);
}

// The 7350 Hz case expects five bytes where the others expect two, so code that stores this
// configuration must not assume a fixed length.
TEST(Bitstream, AudioSpecificConfigBytes) {
  struct Case {
    int rate;
    int channels;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {48000, 2, {0x11, 0x90}},
      {44100, 2, {0x12, 0x10}},
      {48000, 1, {0x11, 0x88}},
      {44100, 1, {0x12, 0x08}},
      {7350, 2, {0x17, 0x80, 0x0E, 0x5B, 0x10}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(aacAudioSpecificConfig(c.rate, c.channels), c.bytes) << c.rate << "/" << c.channels;
}

TEST(Bitstream, NalSplittingAndLengthPrefixes) {
  // Junk, 4-byte start + SPS, 3-byte start + PPS, 4-byte start + IDR.
  const std::vector<uint8_t> data = {0xAA, 0, 0, 0, 1, 0x67, 1, 2, 0, 0, 1, 0x68, 3,
                                     0,    0, 0, 1, 0x65, 9, 9, 9};
  // Each unit is an offset and a length, both without the start code. The junk byte at 0 is
  // skipped, and the extra zero of the 4-byte start code at 13 does not count towards the PPS,
  // which therefore has length 2 and not 3.
  const auto units = splitNalUnits(data.data(), data.size());
  ASSERT_EQ(units.size(), 3u);
  EXPECT_EQ(units[0], (std::pair<size_t, size_t>{5, 3}));
  EXPECT_EQ(units[1], (std::pair<size_t, size_t>{11, 2}));
  EXPECT_EQ(units[2], (std::pair<size_t, size_t>{17, 4}));
  // With the flag true the SPS and PPS are dropped and just the IDR unit remains, its start code
  // replaced by a 4-byte big-endian length.
  EXPECT_EQ(toLengthPrefixed(data.data(), data.size(), true),
            (std::vector<uint8_t>{0, 0, 0, 4, 0x65, 9, 9, 9}));
  const auto hevc = toLengthPrefixed(data.data(), data.size(), false);
  // With the flag false all three units survive: three 4-byte lengths plus 3 + 2 + 4 payload bytes
  // make 21.
  EXPECT_EQ(hevc.size(), 3u * 4 + 3 + 2 + 4);
  // Two start codes with nothing after them produce no zero-length units, and a null pointer gives
  // an empty result even with a nonzero size.
  const std::vector<uint8_t> empty = {0, 0, 1, 0, 0, 1};
  EXPECT_TRUE(splitNalUnits(empty.data(), empty.size()).empty());
  EXPECT_TRUE(splitNalUnits(nullptr, 10).empty());
}

TEST(VideoEncoderSearch, CandidateSizesAndProfiles) {
  using R = FFmpegVideoEncoder::Resolution;
  const int D = FFmpegVideoEncoder::kDefaultProfile;
  // Order matters here because attempts are a preference list: at each size the requested profile
  // comes first and the default profile second, and only then does the search step down to a
  // smaller size.
  EXPECT_EQ(FFmpegVideoEncoder::hardwareAttempts(1920, 1080, 0, 2, "h264_vaapi", {}),
            (std::vector<HwAttempt>{{1920, 1080, 100}, {1920, 1080, D}, {1280, 720, 100},
                                    {1280, 720, D}}));
  // Keeps one entry per attempt without removing duplicates, so the lists below also prove that
  // those calls try each size exactly once.
  auto sizes = [](const std::vector<HwAttempt>& a) {
    std::vector<std::pair<int, int>> out;
    for (const auto& x : a) out.emplace_back(x.width, x.height);
    return out;
  };
  EXPECT_EQ(sizes(FFmpegVideoEncoder::hardwareAttempts(3840, 2160, 1, 0, "hevc_vaapi", {})),
            (std::vector<std::pair<int, int>>{{3840, 2160}, {2560, 1440}, {1920, 1080}, {1280, 720}}));
  // Smaller sizes keep the source's shape and round down to even numbers. For height 2160 the
  // width is 2160 * 4208 / 3120 = 2913.2, which becomes 2912; for height 720 it is 971.1, which
  // becomes 970.
  EXPECT_EQ(sizes(FFmpegVideoEncoder::hardwareAttempts(4208, 3120, 1, 0, "hevc_qsv", {})),
            (std::vector<std::pair<int, int>>{
                {4208, 3120}, {2912, 2160}, {1942, 1440}, {1456, 1080}, {970, 720}}));
  // Media Foundation: 16-pixel alignment and nothing above 4096.
  const auto mf = sizes(FFmpegVideoEncoder::hardwareAttempts(5000, 3000, 1, 0, "hevc_mf", {}));
  for (const auto& [w, h] : mf) {
    EXPECT_LE(w, 4096);
    EXPECT_EQ(w % 16, 0);
    EXPECT_EQ(h % 16, 0);
  }
  EXPECT_NE(mf.front(), (std::pair<int, int>{5000, 3000}));
  // A device list replaces the defaults; sizes at or above the source go.
  EXPECT_EQ(sizes(FFmpegVideoEncoder::hardwareAttempts(1281, 721, 1, 0, "x",
                                                       {R{640, 480}, R{2000, 2000}})),
            (std::vector<std::pair<int, int>>{{1280, 720}, {640, 360}}));
  EXPECT_STREQ(FFmpegVideoEncoder::getHwEncoderName(0, 3), "h264_nvenc");
  EXPECT_STREQ(FFmpegVideoEncoder::getHwEncoderName(1, 7), "hevc_mf");
  // Pairs of codec and hardware type without an encoder give a null pointer, so the result must be
  // checked before it is used as a string.
  EXPECT_EQ(FFmpegVideoEncoder::getHwEncoderName(0, 1), nullptr);
  EXPECT_EQ(FFmpegVideoEncoder::getHwEncoderName(2, 3), nullptr);
}

// Collects copies of the packets an encoder emits. The callback captures this, so the sink has to
// stay in place, neither moved nor destroyed, for as long as the encoder may call it.
struct PacketSink {
  std::vector<EncodedPacket> packets;
  PacketCallback callback() {
    return [this](const EncodedPacket& p) { packets.push_back(p); };
  }
};

TEST(FFmpegVideoEncoder, EncodesBgraAndBgrWithMonotonicTimestamps) {
  LogCapture logs;
  FFmpegVideoEncoder encoder;
  // Flushing an encoder that was never opened counts as success, and the codec name is then the
  // generic one; the real encoder name appears only after initialize.
  EXPECT_EQ(encoder.flush(), 0);  // never opened
  EXPECT_STREQ(encoder.getCodecName(), "h264");
  PacketSink sink;
  encoder.setCallback(sink.callback());
  auto config = smallVideo(32, 32, 30);
  // Hardware type 8 maps to no encoder name. Initialize must still succeed by logging this and
  // opening the software encoder.
  config.hw_accel = 8;
  ASSERT_EQ(encoder.initialize(config), 0);
  EXPECT_TRUE(logs.contains("[hw] no hw encoder name for hw_accel=8"));
  EXPECT_STREQ(encoder.getCodecName(), "libx264");
  EXPECT_FALSE(encoder.isHardwareAccelerated());
  EXPECT_FALSE(encoder.getExtraData().empty());
  EXPECT_EQ(encoder.codecId(), AV_CODEC_ID_H264);
  std::vector<uint8_t> bgra(32 * 32 * 4, 128);
  std::vector<uint8_t> bgr(32 * 32 * 3, 64);
  // Two frames inside one frame interval get consecutive timestamps.
  ASSERT_EQ(encoder.encodeFrame(bgra.data(), 32, 32, 4, 0), 0);
  // At 30 fps a frame lasts 33333 us, so 10000 us falls on tick 0, which is already taken. The
  // frame moves to tick 1 and comes out as 33333, while the next one at 100000 us is exactly tick
  // 3 and keeps its time.
  ASSERT_EQ(encoder.encodeFrame(bgra.data(), 32, 32, 4, 10000), 0);
  ASSERT_EQ(encoder.encodeFrame(bgr.data(), 32, 32, 3, 100000), 0);
  ASSERT_EQ(encoder.encodeFrame(bgr.data(), 16, 16, 3, 200000), 0);  // other size: rescaled
  // A null frame is refused without disturbing the stream: the packet count below stays at the
  // four accepted frames.
  EXPECT_EQ(encoder.encodeFrame(nullptr, 32, 32, 4, 300000), -1);
  // The encoder may hold frames back, so the packets can be counted only after the flush.
  ASSERT_EQ(encoder.flush(), 0);
  ASSERT_EQ(sink.packets.size(), 4u);
  EXPECT_EQ(sink.packets[0].pts, 0);
  EXPECT_EQ(sink.packets[1].pts, 33333);
  EXPECT_EQ(sink.packets[2].pts, 100000);
  EXPECT_TRUE(sink.packets[0].keyFrame);
  for (const auto& p : sink.packets) EXPECT_TRUE(p.video);
  encoder.uninitialize();
  // Uninitialize also clears the extra data, so whoever needs it for a stream header must copy it
  // before this call.
  EXPECT_TRUE(encoder.getExtraData().empty());
  EXPECT_EQ(encoder.encodeFrame(bgra.data(), 32, 32, 4, 0), -1);
}

TEST(FFmpegVideoEncoder, RefusesImpossibleSizesAndFallsBackFromMissingHardware) {
  FFmpegVideoEncoder encoder;
  auto config = smallVideo(0, 32, 30);
  // A zero width and a zero frame rate are both refused with -204, before the same object is
  // opened with a usable configuration further down.
  EXPECT_EQ(encoder.initialize(config), -204);
  config = smallVideo(32, 32, 0);
  EXPECT_EQ(encoder.initialize(config), -204);
  LogCapture logs;
  config = smallVideo(32, 32, 30);
  config.hw_accel = FOLICA_HW_VIDEOTOOLBOX;
  ASSERT_EQ(encoder.initialize(config), 0);
  EXPECT_TRUE(logs.contains("[hw] encoder 'h264_videotoolbox' not found in ffmpeg"));
  EXPECT_TRUE(logs.contains("[sw] using codec: libx264"));
  // Automatic means VAAPI here: opened on a machine with a VAAPI device,
  // software everywhere else.
  logs.clear();
  config.hw_accel = FOLICA_HW_AUTO;
  // The encoder is initialized again without uninitialize in between, so initialize has to replace
  // whatever was open before.
  ASSERT_EQ(encoder.initialize(config), 0);
  EXPECT_TRUE(logs.contains("[hw] trying encoder 'h264_vaapi' 32x32"));
  // The outcome depends on the machine, so the software line is required only if hardware did not
  // open. The attempt itself must be logged either way.
  if (!encoder.isHardwareAccelerated()) {
    EXPECT_TRUE(logs.contains("[sw] using codec: libx264"));
  }
  std::vector<uint8_t> bgra(32 * 32 * 4, 77);
  EXPECT_EQ(encoder.encodeFrame(bgra.data(), 32, 32, 4, 0), 0);
  EXPECT_EQ(encoder.flush(), 0);
  // Switches the same object to the other codec after a flush; name and codec id must both follow.
  config.codec = FOLICA_VIDEO_HEVC;
  config.hw_accel = 0;
  ASSERT_EQ(encoder.initialize(config), 0);
  EXPECT_STREQ(encoder.getCodecName(), "libx265");
  EXPECT_EQ(encoder.codecId(), AV_CODEC_ID_HEVC);
}

TEST(FFmpegAudioEncoder, RefusesRecordsItCannotHonour) {
  FFmpegAudioEncoder encoder;
  // Each record breaks one rule: three channels, 24 bits per sample, a zero sample rate, a zero
  // bitrate. All give the same code, -203.
  for (const folica_audio_config& c :
       {folica_audio_config{0, 48000, 3, 128, 16}, folica_audio_config{0, 48000, 2, 128, 24},
        folica_audio_config{0, 0, 2, 128, 16}, folica_audio_config{0, 48000, 2, 0, 16}})
    EXPECT_EQ(encoder.initialize(c), -203);
  EXPECT_STREQ(encoder.getCodecName(), "aac");
  EXPECT_EQ(encoder.flush(), 0);
  uint8_t pcm[4] = {};
  // After a refused initialize the encoder behaves as unopened: audio is rejected, yet flush
  // succeeds.
  EXPECT_EQ(encoder.encodeAudio(pcm, 4, 0), -1);
}

TEST(FFmpegAudioEncoder, FramesAreStampedFromTheCallWhereTheirFirstByteArrived) {
  FFmpegAudioEncoder encoder;
  PacketSink sink;
  encoder.setCallback(sink.callback());
  // PCM (codec 3) opens the AAC encoder, which the encoder says it produces.
  ASSERT_EQ(encoder.initialize({FOLICA_AUDIO_PCM, 48000, 2, 128, 16}), 0);
  EXPECT_STREQ(encoder.getCodecName(), "aac");
  EXPECT_EQ(encoder.producedCodec(), FOLICA_AUDIO_AAC);
  ASSERT_EQ(encoder.frameSize(), 1024);
  // FFmpeg's AAC configuration: AAC-LC, 48 kHz, stereo, then its own tail.
  ASSERT_GE(encoder.getExtraData().size(), 2u);
  EXPECT_EQ(encoder.getExtraData()[0], 0x11);
  EXPECT_EQ(encoder.getExtraData()[1], 0x90);
  std::vector<uint8_t> pcm(6000, 0);
  // 6000 bytes are 1500 stereo samples of 4 bytes. One frame takes 1024 samples, or 4096 bytes,
  // and 1904 bytes stay staged. lastFramePts counts samples, not microseconds.
  ASSERT_EQ(encoder.encodeAudio(pcm.data(), 6000, 0), 0);
  EXPECT_EQ(encoder.lastFramePts(), 0);
  EXPECT_EQ(encoder.stagedBytes(), 1904);
  // Frame 1 starts at sample 1024 of the first call.
  ASSERT_EQ(encoder.encodeAudio(pcm.data(), 6000, 500000), 0);
  EXPECT_EQ(encoder.lastFramePts(), 1024);
  // Frame 2 starts at sample 548 (2048 - 1500) of the second call.
  ASSERT_EQ(encoder.flush(), 0);
  // 500000 + 548 * 1e6 / 48000 = 511416 us, rounded to 24548 samples.
  EXPECT_EQ(encoder.lastFramePts(), 24548);
  // Only a lower bound, because FFmpeg's AAC encoder delays its output and may emit an extra
  // packet when drained.
  ASSERT_GE(sink.packets.size(), 3u);
  for (const auto& p : sink.packets) {
    EXPECT_FALSE(p.video);
    EXPECT_TRUE(p.keyFrame);
    EXPECT_EQ(p.pts, p.dts);
  }
}

TEST(FFmpegAudioEncoder, AFrameNotLaterThanThePreviousOneFollowsIt) {
  FFmpegAudioEncoder encoder;
  ASSERT_EQ(encoder.initialize({FOLICA_AUDIO_AAC, 48000, 1, 64, 16}), 0);
  std::vector<uint8_t> pcm(2048, 0);
  // 2048 bytes of 16-bit mono are exactly one frame of 1024 samples, and 1000000 us at 48 kHz is
  // sample 48000.
  ASSERT_EQ(encoder.encodeAudio(pcm.data(), 2048, 1000000), 0);
  EXPECT_EQ(encoder.lastFramePts(), 48000);
  // The repeated time would map to 48000 again, so the frame is placed right behind the previous
  // one, at 48000 + 1024 = 49024, which keeps timestamps increasing.
  ASSERT_EQ(encoder.encodeAudio(pcm.data(), 2048, 1000000), 0);  // same timestamp again
  EXPECT_EQ(encoder.lastFramePts(), 48000 + 1024);
}

TEST(FFmpegAudioEncoder, BytesOfAnUnfinishedSampleWaitForTheNextCall) {
  FFmpegAudioEncoder encoder;
  ASSERT_EQ(encoder.initialize({FOLICA_AUDIO_AAC, 48000, 2, 128, 16}), 0);
  std::vector<uint8_t> pcm(4097, 0);  // 1024 stereo samples and one byte
  // A frame needs 4096 bytes, so with 4095 none is sent, and lastFramePts is still -1, its value
  // before the first frame.
  ASSERT_EQ(encoder.encodeAudio(pcm.data(), 4095, 0), 0);  // ends mid-sample
  EXPECT_EQ(encoder.lastFramePts(), -1);
  // The frame keeps time 0 because its first byte came with the first call. Taking the time of
  // this call would give 21000 * 48000 / 1000000 = 1008 instead.
  ASSERT_EQ(encoder.encodeAudio(pcm.data(), 1, 21000), 0);  // completes sample 1023
  EXPECT_EQ(encoder.lastFramePts(), 0);
  EXPECT_EQ(encoder.stagedBytes(), 0);
}

TEST(FFmpegAudioEncoder, OpusRunsAtARateAndFormatItSupports) {
  // Opus has no 44100 Hz mode, so that input must be resampled. The caller has to read the real
  // rate from getSampleRate and not reuse the one it asked for.
  for (int rate : {48000, 44100, 16000}) {
    FFmpegAudioEncoder encoder;
    PacketSink sink;
    encoder.setCallback(sink.callback());
    ASSERT_EQ(encoder.initialize({FOLICA_AUDIO_OPUS, rate, 1, 64, 16}), 0) << rate;
    EXPECT_EQ(encoder.producedCodec(), FOLICA_AUDIO_OPUS);
    const int outRate = encoder.getSampleRate();
    EXPECT_TRUE(outRate == 48000 || outRate == 16000) << outRate;
    std::vector<int16_t> pcm(rate / 2, 1000);  // half a second
    // The length argument is in bytes, two for each 16-bit mono sample.
    ASSERT_EQ(encoder.encodeAudio(reinterpret_cast<uint8_t*>(pcm.data()),
                                  static_cast<int>(pcm.size() * 2), 0),
              0);
    ASSERT_EQ(encoder.flush(), 0);
    // 20 ms frames: about 25 packets for half a second.
    EXPECT_NEAR(static_cast<double>(sink.packets.size()), 25.0, 2.0) << rate;
  }
}

TEST(NativeAudioEncoder, EncodesAacWhateverCodecIsAsked) {
  auto encoder = createNativeAudioEncoder();
  // Asking for Opus succeeds and yields AAC, so callers must consult producedCodec before
  // describing the stream to a muxer.
  ASSERT_EQ(encoder->initialize({FOLICA_AUDIO_OPUS, 44100, 1, 96, 16}), 0);
  EXPECT_EQ(encoder->producedCodec(), FOLICA_AUDIO_AAC);
  EXPECT_STREQ(encoder->getCodecName(), "aac");
  EXPECT_EQ(encoder->getExtraData(), aacAudioSpecificConfig(44100, 1));
}

TEST(FFmpegMuxer, LifecycleRulesAndFormats) {
  TempDir dir;
  EXPECT_STREQ(FFmpegMuxer::getFormatName(2), "matroska");
  EXPECT_STREQ(FFmpegMuxer::getFormatName(4), "flv");
  EXPECT_STREQ(FFmpegMuxer::getFormatName(7), "mp4");
  FFmpegMuxer muxer;
  // Finishing before start is harmless and returns 0, whereas adding a stream before initialize is
  // an error.
  EXPECT_EQ(muxer.finish(), 0);  // before start
  EXPECT_EQ(muxer.getFileSize(), 0);
  StreamInfo video;
  video.video = true;
  video.width = 32;
  video.height = 32;
  video.frameRate = 30;
  EXPECT_EQ(muxer.addVideoStream(video), -1);  // not initialized
  const std::string path = dir.file("x.bin");
  // The format number decides the container, not the file name: x.bin must be read back as MP4
  // below.
  ASSERT_EQ(muxer.initialize(path, 7), 0);  // unknown container: MP4
  EXPECT_EQ(muxer.getFileSize(), 0);         // nothing written yet
  // Packets are refused until start has run.
  EXPECT_EQ(muxer.writePacket(EncodedPacket{}, 0), -1);

  // A real encoder's stream so the header is valid.
  FFmpegVideoEncoder encoder;
  PacketSink sink;
  encoder.setCallback(sink.callback());
  ASSERT_EQ(encoder.initialize(smallVideo(32, 32, 30)), 0);
  // The codec configuration has to be in the stream description before addVideoStream, since the
  // header is made from it. It exists only once the encoder is initialized.
  video.extraData = encoder.getExtraData();
  video.codecId = encoder.codecId();
  ASSERT_EQ(muxer.addVideoStream(video), 0);
  ASSERT_EQ(muxer.start(), 0);
  StreamInfo audio;
  audio.sampleRate = 48000;
  audio.channels = 2;
  // The set of streams is fixed by start, so a late stream is refused.
  EXPECT_EQ(muxer.addAudioStream(audio), -1);  // after start
  std::vector<uint8_t> frame(32 * 32 * 4, 90);
  for (int i = 0; i < 3; ++i) encoder.encodeFrame(frame.data(), 32, 32, 4, i * 750000);
  // Drains the encoder first, so that the loop below writes every packet from the sink.
  encoder.flush();
  for (const auto& p : sink.packets) ASSERT_EQ(muxer.writePacket(p, 0), 0);
  EXPECT_EQ(muxer.writePacket(sink.packets[0], 5), -1);  // unknown stream
  // The duration is the last packet's timestamp, 2 * 750000 us, without the length of that packet.
  EXPECT_EQ(muxer.getDuration(), 1500000);
  ASSERT_EQ(muxer.finish(), 0);
  EXPECT_GT(muxer.getFileSize(), 0);
  // Releases the muxer before the file is opened for reading.
  muxer.uninitialize();
  const ProbedFile file = probeFile(path);
  ASSERT_TRUE(file.opened);
  // FFmpeg's demuxer name for this family is a comma-separated list, so the test searches inside
  // it and does not compare for equality.
  EXPECT_NE(file.format.find("mp4"), std::string::npos);
  // The last packet, written at 1 500 000 us, lands at 1.5 s.
  const ProbedStream* s = file.find(AVMEDIA_TYPE_VIDEO);
  ASSERT_NE(s, nullptr);
  // Subtracting firstPts cancels any start offset. The end includes the last frame's own 1/30 s,
  // and the 0.02 s tolerance is less than one frame, so a last packet one frame off would fail.
  EXPECT_NEAR(s->endTime - s->firstPts, 1.5 + 1.0 / 30, 0.02);
}

TEST(FFmpegMuxer, StartFailsWhenTheFileCannotBeOpened) {
  FFmpegMuxer muxer;
  // Initialize accepts a path that cannot be opened, because the file is first opened in start;
  // callers must be ready for the error there.
  ASSERT_EQ(muxer.initialize("/nonexistent-folder/x.mkv", 2), 0);
  StreamInfo video;
  video.video = true;
  video.width = 32;
  video.height = 32;
  video.frameRate = 30;
  ASSERT_EQ(muxer.addVideoStream(video), 0);
  LogCapture logs;
  EXPECT_EQ(muxer.start(), -206);
  EXPECT_TRUE(logs.contains("[start] avio_open failed"));
}

// Automatic picks the native encoder for hardware types 1 and 2 and FFmpeg for 0 and 6. An
// explicit backend overrides the type: type 1 gives FFmpeg when FFmpeg is asked for, and type 3
// gives native when Native is.
TEST(Factories, ChoiceByBackendAndHardwareType) {
  using B = EncoderBackend;
  struct VideoCase {
    folica_hw_accel_type type;
    B backend;
    bool native;
  };
  for (const auto& c : {VideoCase{0, B::Automatic, false}, VideoCase{1, B::Automatic, true},
                        VideoCase{2, B::Automatic, true}, VideoCase{3, B::Native, true},
                        VideoCase{1, B::FFmpeg, false}, VideoCase{6, B::Automatic, false}}) {
    auto encoder = EncoderFactory::createVideoEncoder(c.type, c.backend);
    EXPECT_EQ(isNativeComponent(encoder.get()), c.native)
        << c.type << "/" << static_cast<int>(c.backend);
  }
  // The temporary smart pointer lives until the end of the full expression, so the raw pointer
  // from get() is still valid inside the check.
  EXPECT_TRUE(isNativeComponent(EncoderFactory::createAudioEncoder(2, B::Automatic).get()));
  EXPECT_TRUE(isNativeComponent(EncoderFactory::createAudioEncoder(0, B::Native).get()));
  EXPECT_FALSE(isNativeComponent(EncoderFactory::createAudioEncoder(0, B::FFmpeg).get()));
  EXPECT_TRUE(isNativeComponent(MuxerFactory::createMuxer(2, B::Native).get()));
  EXPECT_FALSE(isNativeComponent(MuxerFactory::createMuxer(0, B::FFmpeg).get()));
  // The free functions take no backend, so these lines pin down their defaults.
  EXPECT_TRUE(isNativeComponent(createAudioEncoder(FOLICA_AUDIO_PCM).get()));
  EXPECT_TRUE(isNativeComponent(createVideoEncoder(1).get()));
  EXPECT_FALSE(isNativeComponent(createVideoEncoder(0).get()));
  EXPECT_TRUE(isNativeComponent(createMediaMuxer().get()));
}

}  // namespace
