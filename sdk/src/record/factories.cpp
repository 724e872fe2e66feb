/*
 * Maps an acceleration type or a backend value to a concrete component and hands the caller sole
 * ownership. The free functions and the factory classes end in the same few create calls, so a
 * choice is expressed by which class gets built. The native classes add no behaviour and exist to
 * be recognised by their dynamic type.
 */
#include "record/factories.h"

#include "record/ffmpeg_audio_encoder.h"
#include "record/ffmpeg_muxer.h"
#include "record/ffmpeg_video_encoder.h"

namespace folica {

namespace {

// Distinct types so a caller (and the tests) can tell which choice was made.
class NativeVideoEncoder final : public FFmpegVideoEncoder {};
class NativeMuxer final : public FFmpegMuxer {};
// Derives from the AAC variant, so a configured MP3 or Opus still produces AAC; producedCodec
// reports that.
class NativeAudioEncoder final : public NativeAacEncoder {};

}  // namespace

std::unique_ptr<VideoEncoder> createNativeVideoEncoder() {
  return std::make_unique<NativeVideoEncoder>();
}
std::unique_ptr<AudioEncoder> createNativeAudioEncoder() {
  return std::make_unique<NativeAudioEncoder>();
}
std::unique_ptr<MediaMuxer> createNativeMuxer() { return std::make_unique<NativeMuxer>(); }
std::unique_ptr<VideoEncoder> createFFmpegVideoEncoder() {
  return std::make_unique<FFmpegVideoEncoder>();
}
std::unique_ptr<AudioEncoder> createFFmpegAudioEncoder() {
  return std::make_unique<FFmpegAudioEncoder>();
}
std::unique_ptr<MediaMuxer> createFFmpegMuxer() { return std::make_unique<FFmpegMuxer>(); }

std::unique_ptr<VideoEncoder> createVideoEncoder(folica_hw_accel_type type) {
  if (type == 1 || type == 2) return createNativeVideoEncoder();
  return createFFmpegVideoEncoder();
}
std::unique_ptr<AudioEncoder> createAudioEncoder() { return createNativeAudioEncoder(); }
// The codec argument is ignored, since the native encoder opens AAC for each value.
std::unique_ptr<AudioEncoder> createAudioEncoder(folica_audio_codec) {
  return createNativeAudioEncoder();
}
std::unique_ptr<MediaMuxer> createMediaMuxer() { return createNativeMuxer(); }

// The cast looks at the object's real type, so a plain FFmpegVideoEncoder gives false, and so does
// a null pointer.
bool isNativeComponent(const VideoEncoder* encoder) {
  return dynamic_cast<const NativeVideoEncoder*>(encoder) != nullptr;
}
bool isNativeComponent(const AudioEncoder* encoder) {
  return dynamic_cast<const NativeAudioEncoder*>(encoder) != nullptr;
}
bool isNativeComponent(const MediaMuxer* muxer) {
  return dynamic_cast<const NativeMuxer*>(muxer) != nullptr;
}

// The type matters only for Automatic: type 1 with FFmpeg still gives the FFmpeg encoder, and type
// 0 with Native gives the native one.
std::unique_ptr<VideoEncoder> EncoderFactory::createVideoEncoder(folica_hw_accel_type type,
                                                                 EncoderBackend backend) {
  if (backend == EncoderBackend::Native ||
      (backend == EncoderBackend::Automatic && (type == 1 || type == 2)))
    return createNativeVideoEncoder();
  return createFFmpegVideoEncoder();
}

std::unique_ptr<AudioEncoder> EncoderFactory::createAudioEncoder(folica_audio_codec,
                                                                 EncoderBackend backend) {
  // Automatic (0) and Native (1) both take the native encoder; FFmpeg (2) goes on to the line
  // below.
  if (static_cast<int32_t>(backend) <= 1) return createNativeAudioEncoder();
  return createFFmpegAudioEncoder();
}

std::unique_ptr<MediaMuxer> MuxerFactory::createMuxer(folica_container_format,
                                                      EncoderBackend backend) {
  if (static_cast<int32_t>(backend) <= 1) return createNativeMuxer();
  return createFFmpegMuxer();
}

}  // namespace folica
