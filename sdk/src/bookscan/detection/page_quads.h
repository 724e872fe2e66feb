#pragma once

// Geometry shared by the page detectors: region contours, page
// quadrilaterals, spine tracing down a rectified spread and the split of a
// spread into two pages. Internal to the library.

#include <array>
#include <vector>

#include <opencv2/core.hpp>

#include "varnel/bookscan/book_records.h"

namespace varnel::bookscan {

using Quad = std::array<cv::Point2f, 4>;  // top-left, top-right, bottom-right, bottom-left

struct SpinePath {
  std::vector<cv::Point2f> points;
  double score = 0.0;
  double meanResponse = 0.0;
  double coverage = 0.0;
  double longestGap = 1.0;
  bool notchSupported = false;
  bool valid = false;
};

// Longer of the top/bottom sides by the longer of the left/right sides,
// rounded half away from zero, each at least 2.
cv::Size quadSize(const Quad& quad);
// Maps the corners onto (0,0), (w-1,0), (w-1,h-1), (0,h-1) of the quad size.
cv::Mat quadHomography(const Quad& quad);

// Closes `mask` in place (the pixels are shared with the caller's header).
std::vector<cv::Point> largestContour(cv::Mat mask, double minArea);
Quad contourQuad(const std::vector<cv::Point>& contour);
Quad transform(const Quad& quad, const cv::Mat& homography);
SpinePath followSpine(const cv::Mat& image, bool probabilityMap);
void splitPages(DetectionResult& result, const Quad& spread, const SpinePath& spine);
// Index of the contour with the largest unsigned area (the first of equal
// ones); -1 for none.
int largestContourIndex(const std::vector<std::vector<cv::Point>>& contours);
// Sorted first non-zero rows of the mask's columns lo..hi (clipped to the
// mask), scanning from the top or from the bottom; columns without any
// contribute nothing.
std::vector<int> firstRowsOf(const cv::Mat& mask, int lo, int hi, bool fromTop);

Quad inImageAnalysisQuad(const std::vector<cv::Point>& contour, cv::Size imageSize, bool* fellBack);
// The contour's quad with a corner a hand cut off the region restored, and
// the contour run through that corner; `quad`, the contour untouched, where
// it shows no such cut.
Quad quadOverCutCorner(std::vector<cv::Point>& contour, const Quad& quad, cv::Size imageSize);

}  // namespace varnel::bookscan
