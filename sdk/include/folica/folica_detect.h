#ifndef FOLICA_DETECT_H
#define FOLICA_DETECT_H

/* Records shared by the document rectangle detectors and the outline drawer. */

#include <stdint.h>
#include "folica/folica_export.h"
#include "folica/folica_image.h"

FOLICA_EXTERN_C_BEGIN

typedef struct folica_rect_detect_config {
  int32_t edge_threshold;   /* cap of the classical low edge threshold */
  int32_t kernel_size;      /* side of the square closing kernel */
  float min_area_ratio;     /* smallest quad area as a fraction of the image */
  float max_corner_cosine;  /* largest corner cosine of a classical quad */
  int32_t max_results;      /* 1: single document; otherwise multi (clamped 0..64) */
  int32_t refine_edges;     /* non-zero refines corners on image edges */
  int32_t color[3];         /* red, green, blue of drawn outlines */
  int32_t line_thickness;   /* thickness of drawn outlines */
} folica_rect_detect_config;

typedef struct folica_detected_rect {
  float angle;  /* degrees, direction of the edge from corner 0 to corner 3 */
  folica_point2f corners[4];  /* top-left, top-right, bottom-right, bottom-left */
  int32_t corner_count;
} folica_detected_rect;

typedef struct folica_detection_result {
  folica_detected_rect* rects; /* NULL when count is 0 */
  int32_t count;
} folica_detection_result;

FOLICA_API folica_rect_detect_config folica_create_default_rect_detect_config(void);
FOLICA_API void folica_free_detection_result(folica_detection_result* result);

/* Finds document quadrilaterals in an image. max_results 1 asks for the one
   main document, any other value for several (at most 64). Returns a new
   result (count may be 0) to free with folica_free_detection_result, or NULL
   for a NULL or invalid image or a NULL config. */
FOLICA_API folica_detection_result* folica_detect_rects(folica_image* image,
                                                       const folica_rect_detect_config* config);

FOLICA_EXTERN_C_END

#endif
