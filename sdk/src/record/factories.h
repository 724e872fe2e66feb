#pragma once

// Picking one implementation of each recording component. On Linux the
// platform's "native" components are the FFmpeg ones: the native video
// encoder is the FFmpeg encoder (which tries the hardware encoders first),
// the native audio encoder is FFmpeg's AAC encoder whatever codec is asked,
// and the native muxer is the libavformat muxer.

#include <memory>

#include "record/components.h"

namespace folica {

enum class EncoderBackend : int32_t { Automatic = 0, Native = 1, FFmpeg = 2 };

std::unique_ptr<VideoEncoder> createNativeVideoEncoder();
std::unique_ptr<AudioEncoder> createNativeAudioEncoder();
std::unique_ptr<MediaMuxer> createNativeMuxer();
std::unique_ptr<VideoEncoder> createFFmpegVideoEncoder();
std::unique_ptr<AudioEncoder> createFFmpegAudioEncoder();
std::unique_ptr<MediaMuxer> createFFmpegMuxer();

// Native encoder for types 1 and 2, else the FFmpeg one.
std::unique_ptr<VideoEncoder> createVideoEncoder(folica_hw_accel_type type);
std::unique_ptr<AudioEncoder> createAudioEncoder();
std::unique_ptr<AudioEncoder> createAudioEncoder(folica_audio_codec codec);
std::unique_ptr<MediaMuxer> createMediaMuxer();

// Whether a component is the native one (for the choice tests and logs).
bool isNativeComponent(const VideoEncoder* encoder);
bool isNativeComponent(const AudioEncoder* encoder);
bool isNativeComponent(const MediaMuxer* muxer);

class EncoderFactory {
 public:
  static std::unique_ptr<VideoEncoder> createVideoEncoder(folica_hw_accel_type type,
                                                          EncoderBackend backend);
  static std::unique_ptr<AudioEncoder> createAudioEncoder(folica_audio_codec codec,
                                                          EncoderBackend backend);
};

class MuxerFactory {
 public:
  static std::unique_ptr<MediaMuxer> createMuxer(folica_container_format container,
                                                 EncoderBackend backend);
};

}  // namespace folica
