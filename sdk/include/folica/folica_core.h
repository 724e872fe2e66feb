#ifndef FOLICA_CORE_H
#define FOLICA_CORE_H

/* Conventions of the flat interface: status codes, logging, version text,
 * data folder, start and stop. */

#include <stdint.h>
#include "folica/folica_export.h"

FOLICA_EXTERN_C_BEGIN

/* Status codes: 0 is success, negative values are failures; one meaning per
 * value in every family. */
enum {
  FOLICA_OK = 0,
  FOLICA_ERR_INVALID_ARGUMENT = -1,
  FOLICA_ERR_BUFFER_TOO_SMALL = -2,
  FOLICA_ERR_OPEN_FAILED = -5,
  FOLICA_ERR_DEVICE_NOT_OPEN = -6,
  FOLICA_ERR_PREVIEW_START_FAILED = -9,
  FOLICA_ERR_PREVIEW_STOP_FAILED = -10,
  FOLICA_ERR_PROBE_UNAVAILABLE = -11,
  FOLICA_ERR_PROBE_FAILED = -12,
  FOLICA_ERR_OUT_OF_MEMORY = -400,
  FOLICA_ERR_UNSUPPORTED_FORMAT = -401,
  FOLICA_ERR_MODEL_UNAVAILABLE = -402,
  FOLICA_ERR_PROCESSING_FAILED = -403,
  FOLICA_ERR_CANCELLED = -404,
  FOLICA_ERR_WRITE_FAILED = -405
};

typedef int folica_log_level;
enum {
  FOLICA_LOG_DEBUG = 1,
  FOLICA_LOG_INFO = 2,
  FOLICA_LOG_WARNING = 3,
  FOLICA_LOG_ERROR = 4
};

/* Called synchronously on the logging thread; both texts are valid only
 * during the call. */
typedef void (*folica_log_callback)(folica_log_level level, const char* tag,
                                    const char* message, void* user);

FOLICA_API int folica_get_version(char* buffer, int size);
FOLICA_API void folica_set_log_callback(folica_log_callback callback, void* user);
FOLICA_API int folica_set_data_directory(const char* path);

FOLICA_API int folica_initialize(void);
FOLICA_API int folica_uninitialize(void);

FOLICA_EXTERN_C_END

#endif
