#pragma once

// Repaints the verified gutter crease of a dewarped page with ink-free paper
// of the same leaf; the page's geometry and text mesh stay as they are.

#include <opencv2/core.hpp>

#include "varnel/bookscan/book_records.h"

namespace varnel::bookscan {

void excludeVerifiedSamplingCrease(const cv::Mat& bgr, const cv::Mat& creaseMask, const PageGeometry& page,
                                   DewarpResult& result);
// `outMask` (page size) receives the repainted pixels and the blank paper
// beside them; it stays empty when nothing was examined.
void excludeVerifiedSamplingCrease(const cv::Mat& bgr, const cv::Mat& creaseMask, const PageGeometry& page,
                                   DewarpResult& result, cv::Mat* outMask);

}  // namespace varnel::bookscan
