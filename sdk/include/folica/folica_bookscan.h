#ifndef FOLICA_BOOKSCAN_H
#define FOLICA_BOOKSCAN_H

/* The native two-page book pipeline: one photographed spread in, flat pages
 * out. Results are opaque and freed with folica_bookscan_release. Message
 * buffers (char* plus size) receive an empty string on entry and, on
 * failure, at most size - 1 bytes of the message and a terminating zero. */

#include <stddef.h>
#include <stdint.h>

#include "folica/folica_export.h"
#include "folica/folica_image.h"

FOLICA_EXTERN_C_BEGIN

typedef struct folica_bookscan_result folica_bookscan_result;

typedef struct zv_bookscan_size {
  int32_t width;
  int32_t height;
} zv_bookscan_size;

/* Strings are owned by the result and live as long as it. */
typedef struct zv_bookscan_detection {
  int32_t ok;
  int32_t needsReview;
  int32_t partial;
  const char* method;
  const char* message;
} zv_bookscan_detection;

typedef struct zv_bookscan_page_info {
  int32_t hasImage;
  const char* message;
  double minimumJacobian;
  int32_t textRows;
  float corners[8]; /* x, y of top-left, top-right, bottom-right, bottom-left */
  zv_bookscan_size outputSize;
} zv_bookscan_page_info;

typedef struct folica_bookscan_page_info {
  int32_t status; /* 0, or -403 when the page is unavailable */
  int32_t rightSide;
  const char* message;
  int32_t pixelWidth;
  int32_t pixelHeight;
  zv_bookscan_size outputSize;
  float corners[8];
} folica_bookscan_page_info;

/* Output modes of folica_bookscan_process. */
#define FOLICA_BOOKSCAN_MODE_COLOR 0
#define FOLICA_BOOKSCAN_MODE_GRAY 1
#define FOLICA_BOOKSCAN_MODE_BINARY 2
#define FOLICA_BOOKSCAN_MODE_BINARY_STAMPS 3

/* Page selections of folica_bookscan_process. */
#define FOLICA_BOOKSCAN_PAGES_ALL 0
#define FOLICA_BOOKSCAN_PAGES_AUTOMATIC 1
#define FOLICA_BOOKSCAN_PAGES_LEFT 2
#define FOLICA_BOOKSCAN_PAGES_RIGHT 3

typedef struct folica_bookscan_options {
  uint32_t structSize; /* at least 32 */
  int32_t mode;          /* 0..3 */
  int32_t pageSelection; /* 0..3 */
  int32_t noBinary;      /* 0..1 */
  const char* modelDirectory; /* NULL: the library's book model folder */
  const char* textModelPath;  /* NULL: "bookscan_ctc.onnx" in that folder */
} folica_bookscan_options;

/* Polylines: 0 outline, 1 top, 2 right, 3 bottom, 4 left edge, 5 spine. */
typedef uint32_t folica_bookscan_curve;
#define FOLICA_BOOKSCAN_CURVE_OUTLINE 0u
#define FOLICA_BOOKSCAN_CURVE_TOP 1u
#define FOLICA_BOOKSCAN_CURVE_RIGHT 2u
#define FOLICA_BOOKSCAN_CURVE_BOTTOM 3u
#define FOLICA_BOOKSCAN_CURVE_LEFT 4u
#define FOLICA_BOOKSCAN_CURVE_SPINE 5u

/* Page rasters: 0 page (BGR), 1 tone (GRAY8), 2 bilevel (1-bit), 3 coverage (GRAY8). */
typedef int32_t zv_bookscan_image_kind;
#define ZV_BOOKSCAN_IMAGE_PAGE 0
#define ZV_BOOKSCAN_IMAGE_TONE 1
#define ZV_BOOKSCAN_IMAGE_BINARY 2
#define ZV_BOOKSCAN_IMAGE_COVERAGE 3

/* Processing entries: 0 success, 1 invalid argument, 3 processing error,
 * 4 cancelled or out of time; *out is NULL on every failure. binaryScale is
 * 0, 2, 4 or 8. */
FOLICA_API int zv_bookscan_process_spread(const folica_image* image, const char* modelDirectory,
                                          const char* textModelPath, int binaryScale,
                                          folica_bookscan_result** out, char* message,
                                          size_t messageSize);
FOLICA_API int zv_bookscan_process_stamped_spread(const folica_image* image, const char* modelDirectory,
                                                  const char* textModelPath, const char* sealModelPath,
                                                  int binaryScale, folica_bookscan_result** out,
                                                  char* message, size_t messageSize);

FOLICA_API int zv_bookscan_get_detection(const folica_bookscan_result* result, zv_bookscan_detection* out);
FOLICA_API int zv_bookscan_get_page_info(const folica_bookscan_result* result, int page,
                                         zv_bookscan_page_info* out);
/* *out must be NULL; receives a new handle sharing the raster. */
FOLICA_API int zv_bookscan_get_image(const folica_bookscan_result* result, int page, zv_bookscan_image_kind kind,
                                     folica_image** out);
/* Number of points; copied only when points is non-NULL and capacity suffices. */
FOLICA_API size_t zv_bookscan_get_curve(const folica_bookscan_result* result, int page, folica_bookscan_curve kind,
                                        folica_point2f* points, size_t capacity);
/* Length of the JSON text plus one; copied only when outSize suffices. */
FOLICA_API size_t zv_bookscan_finger_diagnostics_v1(const folica_bookscan_result* result, char* out,
                                                    size_t outSize);

/* 0 success, -1 invalid argument, -400 out of memory, -402 model missing,
 * -403 processing failed or no usable page, -404 cancelled or out of time.
 * *out must be NULL on entry. */
FOLICA_API int folica_bookscan_process(const folica_image* image, const folica_bookscan_options* options,
                                       folica_bookscan_result** out);
FOLICA_API void folica_bookscan_release(folica_bookscan_result* result);
FOLICA_API int folica_bookscan_get_page_count(const folica_bookscan_result* result, int* count);
FOLICA_API int folica_bookscan_get_detection(const folica_bookscan_result* result, zv_bookscan_detection* out);
FOLICA_API int folica_bookscan_get_page_info(const folica_bookscan_result* result, int position,
                                             folica_bookscan_page_info* out);
/* *out must be NULL; receives a retained handle (release it). */
FOLICA_API int folica_bookscan_get_page_image(const folica_bookscan_result* result, int position,
                                              folica_image** out);
/* -2 when capacity is below the count, which is stored in *count. */
FOLICA_API int folica_bookscan_get_curve(const folica_bookscan_result* result, int position,
                                         folica_bookscan_curve kind, folica_point2f* points, size_t capacity,
                                         size_t* count);

FOLICA_EXTERN_C_END

#endif
