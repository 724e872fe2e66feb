#pragma once

// Grey page tones shared by the document colour modes and the book outputs:
// paper normalisation, the clean reading grey and its standard threshold.

#include <opencv2/core.hpp>

namespace folica::document_tone {

// Local paper level -> 245; pixels with coverage below 250 become white.
cv::Mat normalizePaper(const cv::Mat& gray, const cv::Mat& coverage);
// Paper pure white, ink darkened by its contrast, thin strokes protected.
cv::Mat cleanReadingGray(const cv::Mat& gray, const cv::Mat& coverage);
// 0 for values up to 174, 255 above.
cv::Mat standardBinary(const cv::Mat& cleanGray);

}  // namespace folica::document_tone
