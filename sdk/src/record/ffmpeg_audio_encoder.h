#pragma once

// Audio encoder over libavcodec, fed through libswresample: interleaved
// 16-bit PCM in, one packet per codec frame out. The sample format and
// rate are ones the opened encoder supports; when its rate differs from
// the input's, libswresample converts the rate too.

#include <deque>
#include <vector>
#include <vector>

#include "record/components.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct AVAudioFifo;

namespace folica {

class FFmpegAudioEncoder : public AudioEncoder {
 public:
  FFmpegAudioEncoder();
  ~FFmpegAudioEncoder() override;

  int initialize(const folica_audio_config& config) override;
  void uninitialize() override;
  int encodeAudio(const uint8_t* pcm, int bytes, int64_t ptsUs) override;
  int flush() override;
  void setCallback(PacketCallback callback) override { callback_ = std::move(callback); }
  const char* getCodecName() override;
  int getSampleRate() override { return outputRate_; }
  int getChannels() override { return channels_; }
  int getBitsPerSample() override { return bitsPerSample_; }
  int getBitrate() override { return bitrate_; }
  const std::vector<uint8_t>& getExtraData() override { return extraData_; }
  folica_audio_codec producedCodec() override { return producedCodec_; }

  // Input bytes waiting for a whole codec frame (in input sample layout).
  int stagedBytes() const;
  // Samples per codec frame per channel (0 before initialize).
  int frameSize() const;
  // pts (1/sample rate) of the last frame sent to the codec; -1 before any.
  int64_t lastFramePts() const { return lastFramePts_; }

 protected:
  // Codec to open for a configured codec value.
  virtual folica_audio_codec codecToOpen(folica_audio_codec configured) const;

 private:
  struct Marker {
    int64_t firstSample;  // absolute output-sample index of the chunk's first sample
    int64_t ptsUs;
  };
  int sendFrames(bool padLast);
  int drain();
  void processEncodedPacket(AVPacket* packet);
  int64_t timestampOfSample(int64_t sample) const;

  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwrContext* resampler_ = nullptr;
  AVAudioFifo* fifo_ = nullptr;
  PacketCallback callback_;
  int sampleRate_ = 48000;
  int outputRate_ = 48000;
  int channels_ = 2;
  int bitsPerSample_ = 16;
  int bitrate_ = 192;
  folica_audio_codec codec_ = 0;
  folica_audio_codec producedCodec_ = 0;
  std::vector<uint8_t> extraData_;
  int64_t nextPts_ = 0;
  int64_t lastFramePts_ = -1;
  int64_t writtenSamples_ = 0;  // output samples ever put into the fifo
  int64_t readSamples_ = 0;     // output samples ever taken from the fifo
  std::deque<Marker> markers_;
  std::vector<uint8_t> partial_;  // bytes of an incomplete sample frame
  std::vector<uint8_t*> convertPlanes_;
};

// The platform's own AAC encoder: AAC whatever codec is configured.
class NativeAacEncoder : public FFmpegAudioEncoder {
 public:
  // The AudioSpecificConfig built for the stream, as the platform encoder
  // reports it.
  const std::vector<uint8_t>& getExtraData() override;

 protected:
  folica_audio_codec codecToOpen(folica_audio_codec) const override { return 0; }

 private:
  std::vector<uint8_t> config_;
};

}  // namespace folica
