#ifndef FOLICA_AUDIO_H
#define FOLICA_AUDIO_H

/* Microphones and other audio inputs. A handle stands for one device's
 * unique identifier: it stays the same across refreshes and across
 * unplugging and replugging, and lives until the process exits. */

#include <stdint.h>
#include "folica/folica_export.h"

FOLICA_EXTERN_C_BEGIN

typedef struct folica_audio_device_internal folica_audio_device_internal;

typedef struct folica_audio_device_info {
  char name[256];
  int32_t channels;
  int32_t sample_rate;
  int32_t bits_per_sample;
} folica_audio_device_info;

/* Refreshes the list and returns its size. */
FOLICA_API int folica_get_audio_device_count(void);
/* Handle of the device at index in the list of the last refresh; NULL when
 * out of range. */
FOLICA_API folica_audio_device_internal* folica_get_audio_device(int index);
/* The device's current name, or NULL when the device is not present. The
 * text stays valid until the process exits. */
FOLICA_API const char* folica_audio_device_get_name(folica_audio_device_internal* device);
/* -1 when info is NULL or the device is unknown or absent. */
FOLICA_API int folica_audio_device_get_info(folica_audio_device_internal* device,
                                            folica_audio_device_info* info);
/* Refreshes the list, then the system's default input; NULL when none. */
FOLICA_API folica_audio_device_internal* folica_get_default_audio_device(void);

FOLICA_EXTERN_C_END

#endif
