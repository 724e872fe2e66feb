#ifndef FOLICA_OCR_H
#define FOLICA_OCR_H

/* Text recognition: plain text, files of page texts, page orientation, full
 * page analysis with its page JSON, and the table review workbook. */

#include <stdint.h>
#include "folica/folica_export.h"
#include "folica/folica_image.h"

FOLICA_EXTERN_C_BEGIN

enum {
  FOLICA_OCR_ERR_NO_ENGINE = -7000,
  FOLICA_OCR_ERR_LANGUAGE = -7001,
  FOLICA_OCR_ERR_ANALYSIS = -7002,
  FOLICA_OCR_ERR_NO_TABLE = -7003,
  FOLICA_OCR_ERR_TABLE_EXPORT = -7004
};

typedef int32_t folica_ocr_output_format;
enum {
  FOLICA_OCR_OUTPUT_TXT = 0,
  FOLICA_OCR_OUTPUT_DOCX = 1,
  FOLICA_OCR_OUTPUT_XLSX = 2
};

typedef struct folica_ocr_config {
  /* Language codes or display names joined by '+' or ','; NULL means "eng". */
  const char* language;
  folica_ocr_output_format output_format;
} folica_ocr_config;

typedef struct folica_ocr_result {
  char* text;      /* UTF-8, owned by the result */
  int32_t success; /* 1 when the text is not empty */
  void* extra;     /* always NULL */
} folica_ocr_result;

typedef struct folica_ocr_analysis_options {
  uint32_t struct_size;       /* at least sizeof(folica_ocr_analysis_options) */
  uint32_t version;           /* 1 */
  const char* language;       /* required */
  int32_t table_mode;         /* 0 words only, 1 words and ruled table */
  int32_t detect_orientation; /* 0 off, 1 detect and turn the page upright */
} folica_ocr_analysis_options;

/* Opaque analysed page. */
typedef struct folica_ocr_page folica_ocr_page;

FOLICA_API folica_ocr_config folica_create_default_ocr_config(void);
FOLICA_API int folica_is_ocr_available(void);
FOLICA_API char** folica_get_ocr_languages(int* count);
FOLICA_API void folica_free_ocr_languages(char** list, int count);
FOLICA_API folica_ocr_result* folica_ocr_image(const folica_image* image, const folica_ocr_config* config);
FOLICA_API void folica_free_ocr_result(folica_ocr_result* result);
FOLICA_API int folica_ocr_to_file(const folica_image* image, const char* path, const folica_ocr_config* config);
FOLICA_API int folica_ocr_batch_to_file(const folica_image* const* images, int count, const char* path,
                                        const folica_ocr_config* config);
FOLICA_API int folica_ocr_text_to_file(const char* const* texts, int count, const char* path, int format);
FOLICA_API int folica_ocr_detect_orientation(const folica_image* image, int* degrees, float* confidence);

FOLICA_API folica_ocr_analysis_options folica_create_default_ocr_analysis_options(void);
FOLICA_API int folica_ocr_analyze_image(const folica_image* image, const folica_ocr_analysis_options* options,
                                        folica_ocr_page** out);
FOLICA_API const char* folica_ocr_page_text(const folica_ocr_page* page);
FOLICA_API const char* folica_ocr_page_json(const folica_ocr_page* page);
FOLICA_API void folica_free_ocr_page(folica_ocr_page* page);
FOLICA_API int folica_ocr_pages_to_table_xlsx(const folica_ocr_page* const* pages, int count, const char* path);

FOLICA_EXTERN_C_END

#endif
