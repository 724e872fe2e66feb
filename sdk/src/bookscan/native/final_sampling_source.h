#pragma once

// A repaired copy of the photograph that the native driver samples its
// final pages from, with the mask of the pixels the repair changed.

#include <opencv2/core.hpp>

namespace varnel::bookscan::native_spread {

struct FinalSamplingSource {
  cv::Mat source;      // CV_8UC3 BGR, the photograph's size
  cv::Mat repairMask;  // CV_8UC1, the photograph's size, non-zero = repaired

  // Throws std::invalid_argument unless the source fits the photograph and
  // differs from it only under the mask.
  void validate(const cv::Mat& photograph) const;
};

}  // namespace varnel::bookscan::native_spread
