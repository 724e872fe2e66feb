#pragma once

// Stamp (seal) detection results shared by the colour modes, the book
// effect presets and the application.

#include <vector>

#include <opencv2/core.hpp>

namespace varnel::bookscan::detail {

struct StampRegion {
  cv::Rect box;                  // page pixels, inside the page
  float confidence = 0.0f;       // detector score that accepted the region
  float sourceConfidence = 0.0f; // plain-page score that supports it
  bool enhanced = false;         // accepted through the colour-rendering check
};

struct StampDetection {
  cv::Mat support;                  // CV_8UC1, 255 inside kept regions
  std::vector<StampRegion> regions; // at most 32, highest confidence first
  double elapsedMs = 0.0;
};

}  // namespace varnel::bookscan::detail
