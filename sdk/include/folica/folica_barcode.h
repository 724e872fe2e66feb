#ifndef FOLICA_BARCODE_H
#define FOLICA_BARCODE_H

/* Reading one- and two-dimensional barcodes in an image. */

#include <stdint.h>
#include "folica/folica_export.h"
#include "folica/folica_image.h"

FOLICA_EXTERN_C_BEGIN

typedef struct folica_barcode_config {
  int32_t try_harder;  /* non-zero: every image variant and row fallback; 0: one fast read */
  int32_t max_symbols; /* 1..255 symbols per read; any other value allows 255 */
  int32_t reserved;    /* > 0: milliseconds the try-harder stages may take
                          (a live frame); a scan out of time reports
                          nothing; 0: no limit (a still capture) */
} folica_barcode_config;

typedef struct folica_barcode_item {
  char text[4096];  /* UTF-8, NUL-terminated, cut on a character boundary */
  char format[64];  /* e.g. "QRCode", "EAN-13" */
  int32_t valid;    /* always 1 */
} folica_barcode_item;

typedef struct folica_barcode_result {
  folica_barcode_item* items;
  int32_t count; /* at least 1: a scan without codes gives no record */
} folica_barcode_result;

FOLICA_API folica_barcode_config folica_create_default_barcode_config(void);
FOLICA_API int folica_is_barcode_available(void);
/* NULL when nothing was found or the input was refused; free with
 * folica_free_barcode_results. */
FOLICA_API folica_barcode_result* folica_scan_barcodes(const folica_image* image,
                                                       const folica_barcode_config* config);
FOLICA_API void folica_free_barcode_results(folica_barcode_result* result);
/* The text of item `index` as the code holds it, where `text` shows a
 * readable form. For GS1 data: the symbology identifier ("]C1", "]d2",
 * "]Q3", "]e0") and the element strings, a GS character (0x1D) ending each
 * variable-length field not at the end: "]C10101234567890128<GS>10ABC"
 * where `text` reads "(01)01234567890128(10)ABC". For any other code the
 * same as `text`, but never cut. UTF-8, NUL-terminated, owned by the result
 * and valid until it is freed; NULL for a NULL result or an index outside
 * 0..count-1. Only for results returned by folica_scan_barcodes. */
FOLICA_API const char* folica_barcode_raw_text(const folica_barcode_result* result, int32_t index);

FOLICA_EXTERN_C_END

#endif
