#pragma once

// Per-page evidence of the single-page choice. Internal to the library.

#include <vector>

#include <opencv2/core.hpp>

namespace varnel::bookscan {

struct PageEvidence {
  bool usable = false;
  double score = 0.0;
  double minX = 0.0, minY = 0.0;
  double maxX = 0.0, maxY = 0.0;
};

PageEvidence evidence(const std::vector<cv::Point2d>& outline, cv::Size imageSize);

}  // namespace varnel::bookscan
