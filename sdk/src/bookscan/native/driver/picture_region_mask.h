#pragma once

#include <vector>

#include <opencv2/core.hpp>

namespace varnel::bookscan::detail {

// CV_8U mask of `size`: 255 inside every picture region (convex
// quadrilaterals in image pixels), 0 elsewhere. Throws std::invalid_argument
// for more than 64 regions or a region that is not a proper in-image quad.
cv::Mat pictureRegionMask(cv::Size size, const std::vector<std::vector<cv::Point2f>>& regions);

}  // namespace varnel::bookscan::detail
