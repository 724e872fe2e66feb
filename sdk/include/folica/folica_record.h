#ifndef FOLICA_RECORD_H
#define FOLICA_RECORD_H

/* Video recording with sound: the host pushes frames (and optionally PCM),
 * the library encodes and writes one MP4, MOV, MKV, AVI or FLV file. */

#include <stdint.h>
#include "folica/folica_export.h"
#include "folica/folica_image.h"
#include "folica/folica_audio.h"
#include "folica/folica_device.h"

FOLICA_EXTERN_C_BEGIN

/* Recording status codes. */
enum {
  FOLICA_ERR_RECORDER_UNKNOWN = -200,
  FOLICA_ERR_RECORDER_BUSY = -201,
  FOLICA_ERR_RECORDER_STATE = -202,
  FOLICA_ERR_RECORDER_AUDIO_CONFIG = -203,
  FOLICA_ERR_RECORDER_VIDEO_ENCODER = -204,
  FOLICA_ERR_RECORDER_MUXER = -205,
  FOLICA_ERR_RECORDER_MUXER_START = -206,
  FOLICA_ERR_RECORDER_WRITE = -207,
  FOLICA_ERR_RECORDER_ENCODE = -208,
  FOLICA_ERR_RECORDER_AUDIO_UNAVAILABLE = -211,
  FOLICA_ERR_RECORDER_RESOURCES = -212
};

typedef int32_t folica_video_codec;
enum { FOLICA_VIDEO_H264 = 0, FOLICA_VIDEO_HEVC = 1 };

typedef int32_t folica_audio_codec;
enum { FOLICA_AUDIO_AAC = 0, FOLICA_AUDIO_MP3 = 1, FOLICA_AUDIO_OPUS = 2, FOLICA_AUDIO_PCM = 3 };

typedef int32_t folica_container_format;
enum {
  FOLICA_CONTAINER_MP4 = 0,
  FOLICA_CONTAINER_MOV = 1,
  FOLICA_CONTAINER_MKV = 2,
  FOLICA_CONTAINER_AVI = 3,
  FOLICA_CONTAINER_FLV = 4
};

typedef int32_t folica_hw_accel_type;
enum {
  FOLICA_HW_NONE = 0,
  FOLICA_HW_AUTO = 1,
  FOLICA_HW_VIDEOTOOLBOX = 2,
  FOLICA_HW_NVENC = 3,
  FOLICA_HW_QSV = 4,
  FOLICA_HW_AMF = 5,
  FOLICA_HW_VAAPI = 6,
  FOLICA_HW_MEDIA_FOUNDATION = 7,
  FOLICA_HW_OTHER = 8
};

typedef struct folica_video_config {
  folica_video_codec codec;
  int32_t width;
  int32_t height;
  int32_t frame_rate;
  int32_t bitrate;     /* kbit/s */
  int32_t max_bitrate; /* kbit/s; 0 or less: no limit */
  int32_t reserved1;   /* 1 */
  int32_t profile;     /* 0 baseline, 1 main, other high */
  int32_t keyframe_interval; /* seconds */
  int32_t reserved2;   /* 80 */
  folica_hw_accel_type hw_accel;
} folica_video_config;

typedef struct folica_audio_config {
  folica_audio_codec codec;
  int32_t sample_rate;
  int32_t channels;
  int32_t bitrate; /* kbit/s */
  int32_t bits_per_sample;
} folica_audio_config;

typedef struct folica_hw_accel_caps {
  int32_t hardware_available;
  int32_t hardware_available2;
  folica_hw_accel_type preferred_type;
  int32_t max_width;
  int32_t max_height;
  char name[256];
  int32_t reserved;
} folica_hw_accel_caps;

typedef struct folica_record_config {
  const char* output_path;
  folica_container_format container;
  int32_t backend; /* 0 or 2: FFmpeg components; other: native components */
  folica_video_config video;
  int32_t audio_enabled;
  folica_audio_config audio;
  folica_audio_device_internal* audio_device; /* NULL: the host pushes PCM */
  const folica_resolution* fallback_resolutions;
  int32_t fallback_count;
} folica_record_config;

typedef int32_t folica_record_state;
enum {
  FOLICA_RECORD_IDLE = 0,
  FOLICA_RECORD_RECORDING = 1,
  FOLICA_RECORD_PAUSED = 2,
  FOLICA_RECORD_STOPPING = 3
};

typedef int32_t folica_record_event;
enum {
  FOLICA_RECORD_EVENT_STARTED = 0,
  FOLICA_RECORD_EVENT_STOPPED = 1,
  FOLICA_RECORD_EVENT_PAUSED = 2,
  FOLICA_RECORD_EVENT_RESUMED = 3,
  FOLICA_RECORD_EVENT_ERROR = 4
};

typedef struct folica_record_stats {
  int64_t duration_ms;
  int64_t file_size;
  int32_t frames_encoded;
  int32_t frames_dropped;
  double fps;
  double bitrate_kbps;
  folica_record_state state;
  int32_t last_error;
} folica_record_stats;

/* Runs on the recorder's event thread (or the raising thread); stats is
 * valid only during the call. */
typedef void (*folica_record_callback)(folica_record_event event, const folica_record_stats* stats,
                                       void* user);

typedef struct folica_recorder_internal folica_recorder_internal;

FOLICA_API int folica_get_hw_accel_caps(folica_hw_accel_caps* out);
FOLICA_API int folica_is_hw_accel_available(folica_hw_accel_type type);

FOLICA_API folica_recorder_internal* folica_recorder_create(const folica_record_config* config);
FOLICA_API void folica_recorder_destroy(folica_recorder_internal* recorder);
FOLICA_API void folica_recorder_set_callback(folica_recorder_internal* recorder,
                                             folica_record_callback callback, void* user);
FOLICA_API int folica_recorder_start(folica_recorder_internal* recorder);
FOLICA_API int folica_recorder_stop(folica_recorder_internal* recorder);
FOLICA_API int folica_recorder_pause(folica_recorder_internal* recorder);
FOLICA_API int folica_recorder_resume(folica_recorder_internal* recorder);
FOLICA_API int folica_recorder_push_video_frame(folica_recorder_internal* recorder,
                                                const folica_image* frame, int64_t timestamp_ms);
FOLICA_API int folica_recorder_push_audio_data(folica_recorder_internal* recorder, const void* pcm,
                                               int bytes, int64_t timestamp_ms);
FOLICA_API int folica_recorder_get_state(folica_recorder_internal* recorder);
FOLICA_API int folica_recorder_get_stats(folica_recorder_internal* recorder,
                                         folica_record_stats* out);
FOLICA_API int64_t folica_recorder_get_duration(folica_recorder_internal* recorder);
FOLICA_API int folica_recorder_get_video_size(folica_recorder_internal* recorder, int* width,
                                              int* height);
FOLICA_API folica_recorder_internal* folica_start_recording(folica_device_handle device,
                                                            const char* output_path,
                                                            folica_audio_device_internal* audio_device);
FOLICA_API folica_recorder_internal* folica_start_recording_ex(
    folica_device_handle device, const char* output_path, const folica_video_config* video,
    folica_audio_device_internal* audio_device);
/* Test hook: raises an event exactly as the recorder would. */
FOLICA_API int folica_test_recorder_emit_event(folica_recorder_internal* recorder,
                                               folica_record_event event);

FOLICA_EXTERN_C_END

#endif
