#ifndef FOLICA_PROPERTY_H
#define FOLICA_PROPERTY_H

/* Camera properties of an open camera, and the mirror and rotation applied to
 * its preview frames. Values travel in the control's own units. */

#include <stdint.h>
#include "folica/folica_device.h"
#include "folica/folica_export.h"

FOLICA_EXTERN_C_BEGIN

typedef int32_t folica_property_id;
enum {
  FOLICA_PROP_BRIGHTNESS = 1,
  FOLICA_PROP_CONTRAST = 2,
  FOLICA_PROP_SATURATION = 3,
  FOLICA_PROP_SHARPNESS = 4,
  FOLICA_PROP_HUE = 5,
  FOLICA_PROP_GAMMA = 6,
  FOLICA_PROP_GAIN = 7,
  FOLICA_PROP_EXPOSURE_MODE = 10, /* 0 automatic, 1 manual */
  FOLICA_PROP_EXPOSURE_TIME = 11,
  FOLICA_PROP_FOCUS_MODE = 20, /* 0 automatic, 1 manual */
  FOLICA_PROP_FOCUS_DISTANCE = 21,
  FOLICA_PROP_WHITE_BALANCE_MODE = 30, /* 0 automatic, 1 manual */
  FOLICA_PROP_WHITE_BALANCE_TEMPERATURE = 31,
  FOLICA_PROP_BACKLIGHT_COMPENSATION = 40,
  FOLICA_PROP_POWER_LINE_FREQUENCY = 41, /* 0 disabled, 1 50 Hz, 2 60 Hz */
  FOLICA_PROP_ZOOM = 42,
  FOLICA_PROP_PAN = 44,
  FOLICA_PROP_TILT = 45,
  FOLICA_PROP_ROLL = 46
};

typedef int32_t folica_property_type;
enum {
  FOLICA_PROPERTY_RANGE = 0,
  FOLICA_PROPERTY_TOGGLE = 1,
  FOLICA_PROPERTY_MENU = 2
};

enum {
  FOLICA_PROPERTY_READABLE = 1,
  FOLICA_PROPERTY_WRITABLE = 2
};

/* Property errors. */
enum {
  FOLICA_ERR_PROPERTY_UNSUPPORTED = -100,
  FOLICA_ERR_PROPERTY_INVALID = -101,
  FOLICA_ERR_PROPERTY_READ_FAILED = -103,
  FOLICA_ERR_PROPERTY_WRITE_FAILED = -104
};

typedef struct folica_property_info {
  int32_t id;
  folica_property_type type;
  int32_t flags;
  double min;
  double max;
  double step;
  double default_value;
} folica_property_info;

typedef int32_t folica_flip_mode;
enum {
  FOLICA_FLIP_NONE = 0,
  FOLICA_FLIP_HORIZONTAL = 1,
  FOLICA_FLIP_VERTICAL = 2,
  FOLICA_FLIP_BOTH = 3
};

/* Clockwise rotation in degrees: 0, 90, 180 or 270. */
typedef int32_t folica_rotation_mode;

FOLICA_API int folica_get_property(folica_device_handle device, folica_property_id id, double* value);
FOLICA_API int folica_set_property(folica_device_handle device, folica_property_id id, double value);
FOLICA_API int folica_get_property_info(folica_device_handle device, folica_property_id id,
                                        folica_property_info* info);
FOLICA_API int folica_list_properties(folica_device_handle device, folica_property_info* infos, int* count);
FOLICA_API int folica_reset_properties(folica_device_handle device);
FOLICA_API int folica_set_flip(folica_device_handle device, folica_flip_mode flip);
FOLICA_API int folica_get_flip(folica_device_handle device, folica_flip_mode* flip);
FOLICA_API int folica_set_rotation(folica_device_handle device, folica_rotation_mode rotation);
FOLICA_API int folica_get_rotation(folica_device_handle device, folica_rotation_mode* rotation);

FOLICA_EXTERN_C_END

#endif
