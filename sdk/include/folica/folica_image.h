#ifndef FOLICA_IMAGE_H
#define FOLICA_IMAGE_H

/* The reference-counted image handle and the borrowed views of its pixels. */

#include <stdint.h>
#include "folica/folica_export.h"

FOLICA_EXTERN_C_BEGIN

typedef int32_t folica_pixel_format;
enum {
  FOLICA_PIXEL_BGRA = 1,
  FOLICA_PIXEL_BGR = 2,
  FOLICA_PIXEL_RGB = 3,
  FOLICA_PIXEL_GRAY8 = 4,
  /* 8 pixels per byte, leftmost in the most significant bit, 1 is white,
   * each row starts on a byte. */
  FOLICA_PIXEL_MONO1 = 5
};

/* Image pixel coordinates (perspective-crop corners, detected quads). */
typedef struct folica_point2f {
  float x;
  float y;
} folica_point2f;

/* Opaque: the host reads pixels only through views. */
typedef struct folica_image folica_image;

typedef struct folica_image_view {
  const uint8_t* data;
  int64_t size;
  int64_t stride;
  int32_t width;
  int32_t height;
  folica_pixel_format format;
} folica_image_view;

/* A view plus the one reference it holds on its image. Zero-initialise,
 * fill with folica_image_acquire_view, empty with folica_image_release_view. */
typedef struct folica_image_lease {
  folica_image_view view;
  folica_image* image;
} folica_image_lease;

FOLICA_API folica_image* folica_image_retain(folica_image* image);
FOLICA_API void folica_image_release(folica_image* image);
FOLICA_API int folica_image_acquire_view(const folica_image* image, folica_image_lease* lease);
FOLICA_API void folica_image_release_view(folica_image_lease* lease);
FOLICA_API int folica_image_create_copy(const folica_image_view* view, folica_image** out);

FOLICA_EXTERN_C_END

#endif
