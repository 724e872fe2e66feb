#include "ocr/ocr_image_ops.h"

#include <opencv2/imgproc.hpp>

namespace folica::ocr {

ImagePtr scaledCopy(const folica_image& image, double factor) {
  if (!validImage(&image, false) || !(factor > 0)) return nullptr;
  cv::Mat scaled;
  cv::resize(matView(image), scaled, cv::Size(), factor, factor, factor < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
  if (scaled.empty()) return nullptr;
  return ImagePtr(wrapImage(scaled, image.format));
}

ImagePtr turnedClockwise(const folica_image& image, int degrees) {
  if (!validImage(&image, false)) return nullptr;
  int code = 0;
  switch (degrees) {
    case 90: code = cv::ROTATE_90_CLOCKWISE; break;
    case 180: code = cv::ROTATE_180; break;
    case 270: code = cv::ROTATE_90_COUNTERCLOCKWISE; break;
    default: return nullptr;
  }
  cv::Mat turned;
  cv::rotate(matView(image), turned, code);
  return ImagePtr(wrapImage(turned, image.format));
}

}  // namespace folica::ocr
