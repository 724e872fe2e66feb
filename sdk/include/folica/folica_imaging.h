#ifndef FOLICA_IMAGING_H
#define FOLICA_IMAGING_H

/* Image operations: zoom, rotate, crops, merges, frame change, outlines,
 * edge restore and repair, watermarks and font lookup.
 *
 * Every image argument is read only; every image returned is new (reference
 * count 1) and released by the caller with folica_image_release. NULL is the
 * failure result. An RGB input gives an RGB result. Only the two merges accept
 * 1-bit images. Non-finite numbers and sizes beyond the image limits are
 * refused with NULL. */

#include <stdint.h>
#include "folica/folica_export.h"
#include "folica/folica_image.h"
#include "folica/folica_detect.h"

FOLICA_EXTERN_C_BEGIN

/* ---- Geometry and merges ---- */

/* factor > 0: bicubic above 1, area averaging otherwise. */
FOLICA_API folica_image* folica_zoom_image(const folica_image* image, float factor);
/* Degrees, positive counter-clockwise. Multiples of 90 are exact; other
 * angles enlarge the canvas to hold the whole picture, with black corners. */
FOLICA_API folica_image* folica_rotate_image(const folica_image* image, double angle);
/* The rectangle must lie inside the image; it is never clipped. */
FOLICA_API folica_image* folica_crop_rect(const folica_image* image, int x, int y, int width,
                                          int height);
/* corners: top-left, top-right, bottom-right, bottom-left. When width or
 * height is below 1 the size comes from the longer opposite edges. Parts of
 * the quadrilateral outside the image come out white. */
FOLICA_API folica_image* folica_crop_perspective(const folica_image* image,
                                                 const folica_point2f corners[4], int width,
                                                 int height);
/* a on the left / on top; the smaller image is centred and padded with its
 * own top-left colour. Two 1-bit images merge on a white canvas. */
FOLICA_API folica_image* folica_merge_horizontal(const folica_image* a, const folica_image* b);
FOLICA_API folica_image* folica_merge_vertical(const folica_image* a, const folica_image* b);

/* ---- Frame change and outlines ---- */

typedef struct folica_frame_change_config {
  float similarity_threshold; /* a change needs a similarity below this */
  int32_t min_changed_pixels; /* and at least this many changed pixels */
  float pixel_threshold;      /* grey difference above this marks a pixel changed */
} folica_frame_change_config;

typedef struct folica_frame_change_result {
  int32_t changed;        /* 1 when the frames count as changed */
  float similarity;       /* 1 - changed pixels / pixel count */
  int32_t changed_pixels;
  float mean_difference;  /* mean absolute grey difference, 0 to 255 */
} folica_frame_change_result;

FOLICA_API folica_frame_change_config folica_create_default_frame_change_config(void);
FOLICA_API folica_frame_change_result* folica_detect_frame_change(
    const folica_image* a, const folica_image* b, const folica_frame_change_config* config);
FOLICA_API void folica_free_frame_change_result(folica_frame_change_result* result);

/* Outlines every quadrilateral of `rects` with the config's colour and line
 * thickness on a copy of the image. */
FOLICA_API folica_image* folica_draw_rects(const folica_image* image,
                                           const folica_detection_result* rects,
                                           const folica_rect_detect_config* config);

/* ---- Dark borders of cropped pages ---- */

/* Cuts dark bands off the four sides; NULL when none was found. */
FOLICA_API folica_image* folica_edge_restore(const folica_image* image);
/* Repaints thin dark strips along the sides in the paper colour, keeping the
 * size; NULL when a border is too wide to be a crop artefact. */
FOLICA_API folica_image* folica_edge_repair(const folica_image* image);

/* ---- Watermarks and fonts ---- */

enum {
  FOLICA_WATERMARK_TEXT = 0,
  FOLICA_WATERMARK_IMAGE = 1
};

typedef struct folica_watermark_config {
  int32_t type;          /* 1 image watermark; any other value text */
  const char* text;      /* UTF-8 text (not copied) */
  const char* font_path; /* font file; NULL = folica_get_default_font_path() */
  double font_size;      /* pixels for images up to 1920 wide; <= 0 means 24 */
  uint8_t color[4];      /* red, green, blue, alpha (alpha not read) */
  int32_t style;         /* 1 half transparent; otherwise opaque */
  int32_t position;      /* 0 tiled; 1..9 grid cells row by row; others as 1 */
  int32_t rotation;      /* text only: 1 = -90 degrees, 2 = -45, otherwise none */
  int32_t margin;        /* pixels from the border for grid positions */
  const char* image_path; /* picture of an image watermark */
  double image_scale;    /* picture width / image width; <= 0 means 0.15 */
} folica_watermark_config;

FOLICA_API folica_image* folica_watermark_image(const folica_image* image,
                                                const folica_watermark_config* config);
FOLICA_API folica_watermark_config folica_create_default_watermark_config(const char* text);
/* The file of the default watermark font; constant, never freed. */
FOLICA_API const char* folica_get_default_font_path(void);
/* Writes the file of the installed font whose family, full or PostScript name
 * equals `font_name` (cut to out_size - 1 bytes). 1 found, 0 otherwise. */
FOLICA_API int folica_resolve_font_path(const char* font_name, char* out, int out_size);

FOLICA_EXTERN_C_END

#endif
