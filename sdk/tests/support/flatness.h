#pragma once

// The tests' name for the library's text-line flatness measure (see
// bookscan/text/text_flatness.h): per text line the bow of its centre line from
// a straight fit, in character heights; the 90th percentile per page.

#include <vector>

#include <opencv2/core.hpp>

#include "bookscan/text/text_flatness.h"

namespace flatness {

using PageFlatness = varnel::bookscan::TextFlatness;

namespace detail {
inline double quantile(std::vector<double> v, double q) { return varnel::bookscan::flatnessQuantile(std::move(v), q); }
}  // namespace detail

inline PageFlatness measure(const cv::Mat& image) { return varnel::bookscan::measureTextFlatness(image); }

}  // namespace flatness
