#pragma once

// The image variants the barcode cascade reads when the caller's image alone
// yields nothing. All results are 8-bit single-channel; an empty input gives
// an empty output.

#include <opencv2/core.hpp>

#include "common/image.h"

namespace folica::barcode {

cv::Mat toGrayscale(const folica_image* image);
// White border: left/right max(16, 10% of the width), top/bottom max(8, 10%).
cv::Mat addQuietZone(const cv::Mat& grey);
// The grey range without the darkest and the brightest 1 % of the pixels.
void trimmedRange(const cv::Mat& grey, int& low, int& high);
// Stretches the 1%-trimmed value range to 0..255; narrow ranges stay as is.
cv::Mat autoContrast(const cv::Mat& grey);
// Nearest-neighbour enlargement, capped so the longer side stays <= maxSide.
cv::Mat scaleNearest(const cv::Mat& grey, double factor, int maxSide);
// Positive degrees turn counter-clockwise; the canvas grows to hold the whole
// turned image on white, then shrinks to maxSide when that is >= 1.
cv::Mat rotateNearest(const cv::Mat& grey, double degrees, int maxSide);
cv::Mat soften(const cv::Mat& grey);

}  // namespace folica::barcode
