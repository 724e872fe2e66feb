#pragma once

// Cleanup of dewarped book pages: material that survived flattening but is
// not page paper (the gutter strip, the spine hairline, the outer leaf
// layers) is removed only where the photograph proves it safe.

#include <vector>

#include <opencv2/core.hpp>

#include "varnel/bookscan/book_records.h"

namespace varnel::bookscan {

// The whole cleanup: gutter margin first, then the photograph-checked passes.
void cleanBookGutter(std::vector<DewarpResult>& pages, const std::vector<cv::Mat>& creaseMasks, const cv::Mat& image,
                     const DetectionResult& detection);
// The gutter margin cleanup of a two-page spread alone.
void cleanBookGutter(std::vector<DewarpResult>& pages, const std::vector<cv::Mat>& creaseMasks);
void cleanBookGutter(std::vector<DewarpResult>& pages);

}  // namespace varnel::bookscan
