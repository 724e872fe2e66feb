#pragma once

#include <opencv2/core.hpp>

namespace varnel::bookscan::detail {

// The binary page as BGR with red and blue stamp ink inside `support`
// painted back in its white-balanced colour.
cv::Mat preserveColoredStampInk(const cv::Mat& page, const cv::Mat& binary,
                                const cv::Mat& coverage, const cv::Mat& support);
// 255 wherever stamp ink would be painted on the whole page, else 0.
cv::Mat potentialStampInk(const cv::Mat& page, const cv::Mat& coverage);

}  // namespace varnel::bookscan::detail
