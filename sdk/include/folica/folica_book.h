#ifndef FOLICA_BOOK_H
#define FOLICA_BOOK_H

/* The classical book pipeline for hosts without the engine's classes.
 * Functions returning int32_t give 0 on success, 1 for an invalid argument
 * and 2 for any other error; err buffers receive an empty string on entry
 * and, on failure, at most errLen - 1 bytes of the message. */

#include <stddef.h>
#include <stdint.h>

#include "folica/folica_export.h"
#include "folica/folica_image.h"

FOLICA_EXTERN_C_BEGIN

typedef struct zv_book_engine zv_book_engine;
typedef struct zv_book_result zv_book_result;
typedef struct zv_book_binary_result zv_book_binary_result;

typedef struct zv_book_image {
  const uint8_t* data;
  size_t size; /* bytes available at data */
  int32_t width;
  int32_t height;
  size_t stride;
  int32_t format; /* 0 BGR, 1 RGB; 3 bytes per pixel */
} zv_book_image;

typedef struct zv_book_gray_image {
  const uint8_t* data;
  size_t size;
  int32_t width;
  int32_t height;
  size_t stride;
} zv_book_gray_image;

typedef struct zv_book_float_image {
  const float* data;
  int32_t width;
  int32_t height;
  size_t step; /* bytes per row */
} zv_book_float_image;

typedef struct zv_book_strengths {
  float faintInkRetention;
  float speckleRemoval;
  float bleedthroughSuppression;
  int32_t flag; /* non-zero: repair broken strokes */
} zv_book_strengths;

/* layout: 0 automatic, 1 single page, 2 spread. */
FOLICA_API zv_book_engine* zv_book_create(const char* modelDirectory, int32_t threads, char* err, size_t errLen);
FOLICA_API void zv_book_destroy(zv_book_engine* engine);
FOLICA_API int32_t zv_book_process(zv_book_engine* engine, const zv_book_image* image, int32_t layout,
                                   zv_book_result** out, char* err, size_t errLen);
FOLICA_API void zv_book_result_destroy(zv_book_result* result);
FOLICA_API int32_t zv_book_result_success(const zv_book_result* result);
FOLICA_API int32_t zv_book_result_used_fallback(const zv_book_result* result);
FOLICA_API int32_t zv_book_result_needs_review(const zv_book_result* result);
FOLICA_API int32_t zv_book_result_is_partial(const zv_book_result* result);
FOLICA_API int32_t zv_book_result_page_count(const zv_book_result* result);
FOLICA_API int32_t zv_book_result_page_used_model(const zv_book_result* result, int32_t page);
FOLICA_API double zv_book_result_elapsed_ms(const zv_book_result* result);
FOLICA_API const char* zv_book_result_message(const zv_book_result* result);
FOLICA_API int32_t zv_book_result_page(const zv_book_result* result, int32_t page, zv_book_image* out);
/* page -1 = spine. Returns the point count; copies only when capacity suffices. */
FOLICA_API size_t zv_book_result_outline(const zv_book_result* result, int32_t page, folica_point2f* out,
                                         size_t capacity);
FOLICA_API int32_t zv_book_result_coverage(const zv_book_result* result, int32_t page, zv_book_float_image* out);
FOLICA_API int32_t zv_book_result_grid(const zv_book_result* result, int32_t page, const float** data,
                                       int32_t* cols, int32_t* rows, size_t* step);
FOLICA_API int32_t zv_book_result_page_content_risk(const zv_book_result* result, int32_t page);
FOLICA_API double zv_book_result_page_invalid_fraction(const zv_book_result* result, int32_t page);
FOLICA_API int32_t zv_book_binarize(const zv_book_gray_image* gray, const zv_book_gray_image* coverage,
                                    const zv_book_strengths* strengths, zv_book_binary_result** out, char* err,
                                    size_t errLen);
FOLICA_API int32_t zv_book_binary_image(const zv_book_binary_result* result, zv_book_gray_image* out);
FOLICA_API void zv_book_binary_destroy(zv_book_binary_result* result);

FOLICA_EXTERN_C_END

#endif
