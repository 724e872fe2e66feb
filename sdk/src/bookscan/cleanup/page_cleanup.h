#pragma once

// Stage folder cleanup/: what flattening left that is not page paper.
// In: the dewarped pages with their crease masks, the photograph and the
// detection. Out: the pages without gutter strip, spine hairline and outer
// leaf layers where the photograph proves it safe, the verified crease
// repainted; and a copy of the photograph with holding fingers painted out.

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
