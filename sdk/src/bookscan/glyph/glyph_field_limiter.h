#pragma once

// Turns a glyph displacement field into a sampling map that never folds,
// damping the displacement only around the cells that would fold.

#include <utility>

#include <opencv2/core.hpp>

namespace varnel::bookscan::glyph_geometry {

struct LimitedGlyphField {
  cv::Mat map;       // CV_32FC2 normalised source positions; empty when unsafe
  cv::Mat strength;  // CV_32F factor in (0, 1] per vertex
  double minimumArea = 0.0;
  double strengthMin = 1.0;
  double strengthMedian = 1.0;
  double limitedFraction = 0.0;
  double maxDisplacement = 0.0;
  int limitedVertices = 0;
  int limiterPasses = 0;
};

// `field`: CV_32FC2 displacements in page pixels, vertex (i, j) at page
// position (j (W - 1) / (C - 1), i (H - 1) / (R - 1)) for page size W x H.
LimitedGlyphField limitGlyphField(const cv::Mat& field, cv::Size page);

}  // namespace varnel::bookscan::glyph_geometry

namespace varnel::bookscan {

// Bilinear lookup of a two-channel float field at page position (x, y).
std::pair<double, double> vectorAt(const cv::Mat& field, double x, double y, cv::Size page);

}  // namespace varnel::bookscan
