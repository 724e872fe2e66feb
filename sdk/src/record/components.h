/*
 * Encoders and the capture push their results through callbacks, while the muxer is called with
 * finished packets. A StreamInfo describes an encoder's output to the muxer before the first
 * packet is written. Integer results report success or a negative error code, except that adding a
 * stream returns its index.
 */
#pragma once

// What passes between the recording components: encoded packets, stream
// descriptions, and the four replaceable component interfaces. Timestamps
// between components are microseconds.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "folica/folica_record.h"

namespace folica {

// Owns its bytes, so it may outlive the encoder's own buffer. The FFmpeg audio encoder sets dts
// equal to pts and marks each packet as a key frame.
struct EncodedPacket {
  std::vector<uint8_t> data;
  int64_t pts = 0;
  int64_t dts = 0;
  bool keyFrame = false;
  // FFmpegMuxer picks the stream from writePacket's streamIndex, not from this flag.
  bool video = false;
};

// Serves both kinds of stream; the fields of the other kind keep their defaults.
struct StreamInfo {
  bool video = false;
  int32_t width = 0;
  int32_t height = 0;
  int32_t frameRate = 0;
  // Consulted by FFmpegMuxer only when codecId is 0: 1 means HEVC, other values H.264.
  folica_video_codec videoCodec = 0;
  int32_t codecId = 0;  // FFmpeg codec actually opened (video), else 0
  int32_t sampleRate = 0;
  int32_t channels = 0;
  int32_t bitsPerSample = 0;
  folica_audio_codec audioCodec = 0;
  std::vector<uint8_t> extraData;
};

// The defaults amount to 48000 * 2 * 2 = 192000 bytes of PCM per second.
struct AudioCaptureConfig {
  std::string deviceId;
  int32_t sampleRate = 48000;
  int32_t channels = 2;
  int32_t bitsPerSample = 16;
};

using PacketCallback = std::function<void(const EncodedPacket&)>;

class VideoEncoder {
 public:
  virtual ~VideoEncoder() = default;
  virtual int initialize(const folica_video_config& config) = 0;
  virtual void uninitialize() = 0;
  virtual int encodeFrame(const uint8_t* data, int width, int height, int bytesPerPixel,
                          int64_t ptsUs) = 0;
  virtual int flush() = 0;
  virtual void setCallback(PacketCallback callback) = 0;
  virtual const char* getCodecName() = 0;
  virtual bool isHardwareAccelerated() = 0;
  virtual int getWidth() = 0;
  virtual int getHeight() = 0;
  virtual int getFrameRate() = 0;
  virtual int getBitrate() = 0;
  virtual const std::vector<uint8_t>& getExtraData() = 0;
};

// Set the callback before the first encodeAudio, because FFmpegAudioEncoder drops packets that
// have nowhere to go. Call flush at the end, or the last incomplete codec frame is not delivered.
class AudioEncoder {
 public:
  virtual ~AudioEncoder() = default;
  virtual int initialize(const folica_audio_config& config) = 0;
  virtual void uninitialize() = 0;
  virtual int encodeAudio(const uint8_t* pcm, int bytes, int64_t ptsUs) = 0;
  virtual int flush() = 0;
  virtual void setCallback(PacketCallback callback) = 0;
  virtual const char* getCodecName() = 0;
  virtual int getSampleRate() = 0;
  virtual int getChannels() = 0;
  virtual int getBitsPerSample() = 0;
  virtual int getBitrate() = 0;
  virtual const std::vector<uint8_t>& getExtraData() = 0;
  // The codec whose packets this encoder actually produces; the muxer's
  // stream must declare exactly this one.
  virtual folica_audio_codec producedCodec() = 0;
};

// The order is initialize, add streams, start, write packets, finish. FFmpegMuxer refuses new
// streams once started and refuses packets before that.
class MediaMuxer {
 public:
  virtual ~MediaMuxer() = default;
  virtual int initialize(const std::string& path, folica_container_format container) = 0;
  virtual void uninitialize() = 0;
  virtual int addVideoStream(const StreamInfo& info) = 0;
  virtual int addAudioStream(const StreamInfo& info) = 0;
  virtual int start() = 0;
  virtual int writePacket(const EncodedPacket& packet, int streamIndex) = 0;
  virtual int finish() = 0;
  virtual int64_t getFileSize() = 0;
  virtual int64_t getDuration() = 0;
};

class AudioCapture {
 public:
  using DataCallback = std::function<void(const uint8_t* pcm, int bytes)>;
  using ErrorCallback = std::function<void(int code)>;
  virtual ~AudioCapture() = default;
  virtual int initialize(const AudioCaptureConfig& config, DataCallback onData,
                         ErrorCallback onError) = 0;
  virtual int start() = 0;
  virtual void stop() = 0;
  virtual bool isRunning() = 0;
};

}  // namespace folica
