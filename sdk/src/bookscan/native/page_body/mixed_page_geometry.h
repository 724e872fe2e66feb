#pragma once

// Camera maps for pages that mix text and pictures: resampling onto other
// grids and the audit that decides whether a candidate map is safe.

#include <limits>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "bookscan/native/gcs/gcs_features.h"

namespace varnel::bookscan::native_spread {

struct MixedPageAudit {
  bool accepted = false;
  double paperCoverage = 0.0;
  double pictureCoverage = 0.0;
  double minScale = std::numeric_limits<double>::infinity();
  double maxScale = 0.0;
  double displacement = 0.0;
  std::string reason;
};

// Bilinear, corners aligned: the stored photograph coordinates are
// interpolated, never rescaled.
cv::Mat resizeCameraMap(const cv::Mat& source, cv::Size size);

MixedPageAudit auditMixedPageMap(const cv::Mat& candidate, const cv::Mat& reference, const cv::Mat& paperMask,
                                 const cv::Mat& pictureMask);

// Blends `candidate` into `base` only on and around the pictures, fading
// with distance from them and from the border, each move capped.
cv::Mat boundedIllustrationMap(const cv::Mat& base, const cv::Mat& candidate, const cv::Mat& pictureMask,
                               double strength);
// Blends `refined` into `base` everywhere except on the pictures.
cv::Mat protectedMixedTextMap(const cv::Mat& base, const cv::Mat& refined, const cv::Mat& pictureMask,
                              double strength);

struct MixedTextLineFit {
  cv::Mat map;
  int rows = 0;
  double maximumCorrection = 0.0;
};

// One accepted text row: reference height, x extent, residual cubic in
// t = 2 (x - left) / (right - left) - 1, and its block.
struct Row {
  double y = 0, left = 0, right = 0;
  double c0 = 0, c1 = 0, c2 = 0, c3 = 0;
  int block = 0;
};

// Re-anchors the rows (sorted by y, at least 3) at their block centres,
// builds the per-row correction field and, when it reaches 0.75 px,
// resamples `base` vertically into fit.map.
void mixedTextCorrectionMap(std::vector<Row> rows, double em, int blocks, int width, int height,
                            const cv::Mat& base, MixedTextLineFit& fit);

// Measures the bow left in the text lines of the page rendered through
// `baseMap` and offers a vertically corrected map (empty when none is due).
// The base map must be CV_32FC2 of the grey page's size with 2 rows or more.
MixedTextLineFit fitMixedTextLines(const cv::Mat& gray, const cv::Mat& pictureMask, const cv::Mat& baseMap,
                                   bool glyphMode);

// Glyph rows of an already flattened grey page as GCS text lines (one
// block, page pixels); no lines and em 20 when fewer than 80 glyphs show.
native_gcs::Features residualGlyphFeatures(const cv::Mat& gray, const cv::Mat& pictureMask);

}  // namespace varnel::bookscan::native_spread
