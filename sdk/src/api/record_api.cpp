#include "common/boundary.h"
#include "common/image.h"
#include "folica/folica_record.h"
#include "record/camera_defaults.h"
#include "record/hw_caps.h"
#include "record/record_manager.h"

namespace {

constexpr const char* kTag = "record";

std::shared_ptr<folica::RecordSession> lookup(folica_recorder_internal* recorder) {
  return folica::RecordManager::getInstance().getSession(recorder);
}

}  // namespace

extern "C" {

FOLICA_API int folica_get_hw_accel_caps(folica_hw_accel_caps* out) {
  return folica::guarded("get_hw_accel_caps", kTag, -1, [&] {
    if (!out) return -1;
    folica::HwCapsDetector::detect(out);
    return 0;
  });
}

FOLICA_API int folica_is_hw_accel_available(folica_hw_accel_type type) {
  return folica::guarded("is_hw_accel_available", kTag, 0,
                         [&] { return folica::HwCapsDetector::isAvailable(type) ? 1 : 0; });
}

FOLICA_API folica_recorder_internal* folica_recorder_create(const folica_record_config* config) {
  return folica::guarded("recorder_create", kTag, static_cast<folica_recorder_internal*>(nullptr),
                         [&] { return folica::RecordManager::getInstance().createRecorder(config); });
}

FOLICA_API void folica_recorder_destroy(folica_recorder_internal* recorder) {
  folica::guardedVoid("recorder_destroy", kTag,
                      [&] { folica::RecordManager::getInstance().destroyRecorder(recorder); });
}

FOLICA_API void folica_recorder_set_callback(folica_recorder_internal* recorder,
                                             folica_record_callback callback, void* user) {
  folica::guardedVoid("recorder_set_callback", kTag, [&] {
    if (auto session = lookup(recorder)) session->setCallback(callback, user);
  });
}

FOLICA_API int folica_recorder_start(folica_recorder_internal* recorder) {
  return folica::guarded("recorder_start", kTag, -212, [&] {
    auto session = lookup(recorder);
    if (!session) return -200;
    const int result = session->start();
    if (result != 0)
      folica_log_emit(FOLICA_LOG_ERROR, kTag, "[recorder_start] failed err=%d", result);
    else
      folica_log_emit(FOLICA_LOG_INFO, kTag, "[recorder_start] started");
    return result;
  });
}

FOLICA_API int folica_recorder_stop(folica_recorder_internal* recorder) {
  return folica::guarded("recorder_stop", kTag, -212, [&] {
    auto session = lookup(recorder);
    if (!session) return -200;
    folica_log_emit(FOLICA_LOG_INFO, kTag, "[recorder_stop]");
    return session->stop();
  });
}

FOLICA_API int folica_recorder_pause(folica_recorder_internal* recorder) {
  return folica::guarded("recorder_pause", kTag, -212, [&] {
    auto session = lookup(recorder);
    return session ? session->pause() : -200;
  });
}

FOLICA_API int folica_recorder_resume(folica_recorder_internal* recorder) {
  return folica::guarded("recorder_resume", kTag, -212, [&] {
    auto session = lookup(recorder);
    return session ? session->resume() : -200;
  });
}

FOLICA_API int folica_recorder_push_video_frame(folica_recorder_internal* recorder,
                                                const folica_image* frame, int64_t timestamp_ms) {
  return folica::guarded("recorder_push_video_frame", kTag, -1, [&] {
    auto session = lookup(recorder);
    if (!session) return -200;
    folica_image borrowed;
    if (!folica::borrowImage(frame, borrowed)) return -1;
    if (borrowed.format == FOLICA_PIXEL_GRAY8) return -1;
    return session->pushVideoFrame(&borrowed, timestamp_ms);
  });
}

FOLICA_API int folica_recorder_push_audio_data(folica_recorder_internal* recorder, const void* pcm,
                                               int bytes, int64_t timestamp_ms) {
  return folica::guarded("recorder_push_audio_data", kTag, -1, [&] {
    auto session = lookup(recorder);
    return session ? session->pushAudioData(pcm, bytes, timestamp_ms) : -200;
  });
}

FOLICA_API int folica_recorder_get_state(folica_recorder_internal* recorder) {
  return folica::guarded("recorder_get_state", kTag, 0, [&] {
    auto session = lookup(recorder);
    return session ? session->getState() : 0;
  });
}

FOLICA_API int folica_recorder_get_stats(folica_recorder_internal* recorder,
                                         folica_record_stats* out) {
  return folica::guarded("recorder_get_stats", kTag, -1, [&] {
    if (!out) return -1;
    auto session = lookup(recorder);
    if (!session) return -200;
    session->getStats(out);
    return 0;
  });
}

FOLICA_API int64_t folica_recorder_get_duration(folica_recorder_internal* recorder) {
  return folica::guarded("recorder_get_duration", kTag, int64_t{0}, [&] {
    auto session = lookup(recorder);
    return session ? session->getDuration() : int64_t{0};
  });
}

FOLICA_API int folica_recorder_get_video_size(folica_recorder_internal* recorder, int* width,
                                              int* height) {
  return folica::guarded("recorder_get_video_size", kTag, -200, [&] {
    auto session = lookup(recorder);
    return session ? session->getVideoSize(width, height) : -200;
  });
}

FOLICA_API folica_recorder_internal* folica_start_recording_ex(
    folica_device_handle device, const char* output_path, const folica_video_config* video,
    folica_audio_device_internal* audio_device) {
  return folica::guarded(
      "start_recording", kTag, static_cast<folica_recorder_internal*>(nullptr),
      [&]() -> folica_recorder_internal* {
        if (!device || !output_path) return nullptr;
        const auto camera = folica::cameraDefaultsFor(device);
        if (!camera) return nullptr;
        folica_record_config config{};
        config.output_path = output_path;
        config.container = FOLICA_CONTAINER_MP4;
        config.backend = 0;
        if (video) {
          config.video = *video;
        } else {
          const bool listed = camera->width > 0 && camera->height > 0;
          config.video.codec = FOLICA_VIDEO_H264;
          config.video.width = listed ? camera->width : 1920;
          config.video.height = listed ? camera->height : 1080;
          config.video.frame_rate = 30;
          config.video.bitrate = 8000;
          config.video.max_bitrate = 12000;
          config.video.reserved1 = 1;
          config.video.profile = 2;
          config.video.keyframe_interval = 2;
          config.video.reserved2 = 80;
          config.video.hw_accel = FOLICA_HW_AUTO;
        }
        if (audio_device) {
          config.audio_enabled = 1;
          config.audio = {FOLICA_AUDIO_AAC, 48000, 2, 192, 16};
        }
        config.audio_device = audio_device;
        auto& manager = folica::RecordManager::getInstance();
        folica_recorder_internal* recorder = manager.createRecorder(&config);
        if (!recorder) return nullptr;
        auto session = manager.getSession(recorder);
        const int result = session ? session->start() : -200;
        if (result != 0) {
          folica_log_emit(FOLICA_LOG_ERROR, kTag, "[recorder_start] failed err=%d", result);
          manager.destroyRecorder(recorder);
          return nullptr;
        }
        folica_log_emit(FOLICA_LOG_INFO, kTag, "[recorder_start] started");
        return recorder;
      });
}

FOLICA_API folica_recorder_internal* folica_start_recording(folica_device_handle device,
                                                            const char* output_path,
                                                            folica_audio_device_internal* audio_device) {
  return folica_start_recording_ex(device, output_path, nullptr, audio_device);
}

FOLICA_API int folica_test_recorder_emit_event(folica_recorder_internal* recorder,
                                               folica_record_event event) {
  return folica::guarded("test_recorder_emit_event", kTag, -1, [&] {
    auto session = lookup(recorder);
    if (!session) return -200;
    session->notifyEvent(event);
    return 0;
  });
}

}  // extern "C"
