#pragma once

// Video encoder over libavcodec: a hardware encoder known to FFmpeg by name
// first, stepping down through smaller sizes and profiles, then x264/x265,
// FFmpeg's default encoder for the codec, or MPEG-4 part 2.

#include <string>
#include <vector>

#include "record/components.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct AVBufferRef;

namespace folica {

struct HwAttempt {
  int width;
  int height;
  int profile;  // FFmpeg profile, or kDefaultProfile to leave the encoder's own
  bool operator==(const HwAttempt&) const = default;
};

class FFmpegVideoEncoder : public VideoEncoder {
 public:
  struct Resolution {
    int width;
    int height;
  };
  static constexpr int kDefaultProfile = -99;

  FFmpegVideoEncoder();
  ~FFmpegVideoEncoder() override;

  int initialize(const folica_video_config& config) override;
  void uninitialize() override;
  int encodeFrame(const uint8_t* data, int width, int height, int bytesPerPixel,
                  int64_t ptsUs) override;
  int flush() override;
  void setCallback(PacketCallback callback) override { callback_ = std::move(callback); }
  const char* getCodecName() override;
  bool isHardwareAccelerated() override { return hardware_; }
  int getWidth() override { return width_; }
  int getHeight() override { return height_; }
  int getFrameRate() override { return frameRate_; }
  int getBitrate() override { return bitrate_; }
  const std::vector<uint8_t>& getExtraData() override { return extraData_; }

  // FFmpeg codec identifier of the opened context (0 when not open).
  int codecId() const;
  void setDeviceFallbackResolutions(std::vector<Resolution> sizes) {
    fallbacks_ = std::move(sizes);
  }

  // Table name for types 2 to 7 and codecs 0 and 1; null otherwise.
  static const char* getHwEncoderName(folica_video_codec codec, folica_hw_accel_type type);
  // The encoder name the hardware search tries for a type (null: none).
  static const char* hardwareEncoderFor(folica_video_codec codec, folica_hw_accel_type type);
  // Sizes and profiles the hardware search tries, in order, for a source of
  // width x height.
  static std::vector<HwAttempt> hardwareAttempts(int width, int height, folica_video_codec codec,
                                                 int profile, const std::string& encoderName,
                                                 const std::vector<Resolution>& fallbacks);

 private:
  int initHardwareAccel(const folica_video_config& config);
  int initSoftwareEncoder(const folica_video_config& config);
  bool makeConverter(int srcFormat, int srcWidth, int srcHeight);
  int drain();
  void processEncodedPacket(AVPacket* packet);
  // Pixel format the frames are prepared in before encoding.
  int inputFormat() const;
  bool attachHardwareFrames(int width, int height);

  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* converter_ = nullptr;
  AVBufferRef* hwDevice_ = nullptr;  // VAAPI device, when that encoder is tried
  int sourceFormat_ = -1;
  PacketCallback callback_;
  int width_ = 0;
  int height_ = 0;
  int sourceWidth_ = 0;
  int sourceHeight_ = 0;
  int frameRate_ = 30;
  int bitrate_ = 8000;
  folica_video_codec codec_ = 0;
  bool hardware_ = false;
  std::vector<uint8_t> extraData_;
  int64_t nextPts_ = 0;
  std::vector<Resolution> fallbacks_;
};

}  // namespace folica
