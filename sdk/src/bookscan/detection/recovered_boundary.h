#pragma once

// Page boundaries checked against the photograph itself: colour refinement
// of recovered page labels, and the test for automatic page edges that no
// visible paper edge supports. Internal to the library.

#include <string>

#include <opencv2/core.hpp>

#include "varnel/bookscan/book_records.h"

namespace varnel::bookscan {

struct RecoveredBoundary {
  cv::Mat labels;  // CV_8U 0/1/2; empty unless status is "source_color_boundary"
  std::string status;
  double addedFraction = 0.0;
  double removedFraction = 0.0;
};

// image: BGR8; labels: CV_8U of the same size (0 background, 1 left, 2 right).
// Throws ProcessingStopped from its checkpoints; the calling thread's OpenCV
// random generator is left as it was in every case.
RecoveredBoundary refineRecoveredPageBoundary(const cv::Mat& image, const cv::Mat& labels);

// page: -1 either page, 0 left, 1 right.
bool hasUnsupportedAutomaticExterior(const cv::Mat& image, const DetectionResult& detection, int page);

}  // namespace varnel::bookscan
