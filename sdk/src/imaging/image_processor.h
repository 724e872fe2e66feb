#pragma once

// The library's image operations. Each reads its input unchanged (a BGRA,
// BGR or GRAY8 record; the flat functions hand RGB callers' pixels over as a
// BGR copy) and returns a new image with reference count 1, or NULL.

#include "common/image.h"
#include "folica/folica_detect.h"
#include "folica/folica_imaging.h"

namespace folica {

class ImageProcessor {
 public:
  ImageProcessor() = delete;

  // ---- Geometry, merges and conversions ----
  static folica_image* zoomImage(const folica_image* image, float factor);
  // Degrees, positive counter-clockwise.
  static folica_image* rotateImage(const folica_image* image, double angle);
  static folica_image* cropImage(const folica_image* image, int x, int y, int width, int height);
  static folica_image* cropPerspective(const folica_image* image, const folica_point2f corners[4],
                                       int width, int height);
  static folica_image* mergeHorizontal(const folica_image* a, const folica_image* b);
  static folica_image* mergeVertical(const folica_image* a, const folica_image* b);
  static folica_image* toGrayscale(const folica_image* image);
  static folica_image* allocateImage(int width, int height, int bytesPerPixel);
  static void freeImage(folica_image* image);
  static folica_image* adjustBrightnessContrast(const folica_image* image, int brightness,
                                                double contrast);

  // ---- Frame change and outlines ----
  static folica_frame_change_result* detectFrameChange(const folica_image* a, const folica_image* b,
                                                       const folica_frame_change_config* config);
  static folica_image* drawRects(const folica_image* image, const folica_detection_result* rects,
                                 const folica_rect_detect_config* config);

  // ---- Dark borders of cropped pages ----
  static folica_image* edgeRestore(const folica_image* image);
  static folica_image* edgeRepair(const folica_image* image);

  // ---- Watermarks ----
  static folica_image* addWatermark(const folica_image* image, const folica_watermark_config* config);

  // ---- Document quadrilaterals ----
  // The corner model refines the classical detector's candidates, with the
  // classical result as fallback.
  static folica_detection_result* detectRects(folica_image* image, const folica_rect_detect_config* config);
};

// Shared by the operations: a matrix header over a record's pixels (1, 3 or
// 4 channels by bytes per pixel; empty for anything else), and the copy of a
// finished matrix into a new record.
cv::Mat wrapPixels(const folica_image* image);
folica_image* imageFromMat(const cv::Mat& matrix, int32_t format = 0);

// Largest pixel buffer an image may have.
inline constexpr int64_t kMaxImageBytes = INT32_MAX;
inline bool fitsImageLimit(int64_t width, int64_t height, int64_t bytesPerPixel) {
  return width > 0 && height > 0 && bytesPerPixel > 0 &&
         width <= kMaxImageBytes / bytesPerPixel / height;
}

}  // namespace folica
