#ifndef FOLICA_DEVICE_H
#define FOLICA_DEVICE_H

/* Cameras: the device list and its listener, diagnosis records, opening,
 * live preview and still capture. */

#include <stdint.h>
#include "folica/folica_export.h"
#include "folica/folica_image.h"

FOLICA_EXTERN_C_BEGIN

/* One capture size in pixels. */
typedef struct folica_resolution {
  int32_t width;
  int32_t height;
} folica_resolution;

/* Opaque camera handle: valid while the camera stays present. */
typedef struct folica_device_internal folica_device_internal;
typedef folica_device_internal* folica_device_handle;

enum {
  FOLICA_DEVICE_ADDED = 1,
  FOLICA_DEVICE_REMOVED = 2
};

/* Called on a library thread for every change, and on the registering thread
 * for every camera present at registration (as FOLICA_DEVICE_ADDED). */
typedef void (*folica_device_listener_callback)(int event, folica_device_handle device, void* user);

/* One camera as the last enumeration saw it, usable or not. */
typedef struct folica_probe_device_info {
  int32_t transport;   /* 1: USB */
  int32_t flags;       /* 1 USB confirmed, 2 vendor and product id valid, 8 id truncated */
  uint16_t vid;
  uint16_t pid;
  int32_t match_kind;  /* 1: ids from an exact structured match */
  char id[512];
  char name[256];
  uint8_t reserved[32];
} folica_probe_device_info;

/* Called on the camera's capture thread; the view and its pixels are valid
 * only during the call. */
typedef void (*folica_frame_callback)(const folica_image_view* frame, void* user);

FOLICA_API int folica_get_device_count(void);
FOLICA_API folica_device_handle folica_get_device(int index);
FOLICA_API const char* folica_device_get_id(folica_device_handle device);
FOLICA_API const char* folica_device_get_name(folica_device_handle device);
FOLICA_API int folica_device_get_transport(folica_device_handle device);
FOLICA_API int folica_device_has_capability(folica_device_handle device, int bits);
FOLICA_API int folica_device_get_resolution_count(folica_device_handle device);
FOLICA_API int folica_device_get_resolution(folica_device_handle device, int index, int* width,
                                            int* height);
FOLICA_API void folica_register_device_listener(folica_device_listener_callback callback, void* user);
FOLICA_API void folica_unregister_device_listener(void);
FOLICA_API int folica_diagnose_devices(folica_probe_device_info* records, int capacity);

FOLICA_API int folica_open_device(folica_device_handle device);
FOLICA_API int folica_close_device(folica_device_handle device);
FOLICA_API void folica_close_all_devices(void);
FOLICA_API int folica_start_preview(folica_device_handle device, int width, int height,
                                    folica_frame_callback callback, void* user);
FOLICA_API int folica_stop_preview(folica_device_handle device);
FOLICA_API folica_image* folica_capture_frame(folica_device_handle device);

FOLICA_EXTERN_C_END

#endif
