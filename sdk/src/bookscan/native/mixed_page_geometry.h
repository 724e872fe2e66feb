#pragma once

// Camera maps for pages that mix text and pictures: resampling onto other
// grids and the audit that decides whether a candidate map is safe.

#include <limits>
#include <string>

#include <opencv2/core.hpp>

#include "bookscan/native/gcs_features.h"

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

// Glyph rows of an already flattened grey page as GCS text lines (one
// block, page pixels); no lines and em 20 when fewer than 80 glyphs show.
native_gcs::Features residualGlyphFeatures(const cv::Mat& gray, const cv::Mat& pictureMask);

}  // namespace varnel::bookscan::native_spread
