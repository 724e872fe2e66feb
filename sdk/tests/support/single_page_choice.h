#pragma once

// The page the Book module keeps in single-page mode with the side left to
// it: automatic layout's detection through the single-page choice.

#include <opencv2/core.hpp>

#include "varnel/bookscan/book_pipeline.h"

namespace devset {

// -1 when it keeps none.
inline int capturedPage(const varnel::bookscan::DetectionResult& detection, cv::Size image) {
  if (!detection.ok) return -1;
  return varnel::bookscan::singlePageKept(detection, image, -1);
}

}  // namespace devset
