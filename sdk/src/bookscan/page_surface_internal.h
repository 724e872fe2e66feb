#pragma once

// Steps of the page-geometry layer that its own modules share and that the
// tests reach directly.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "bookscan/page_surface.h"

namespace varnel::bookscan {

// Robust bulge fit of an ordered chain between its first and last point.
std::vector<cv::Point2f> fitEdge(const std::vector<cv::Point2f>& polyline, double& maxResidual, cv::Size bounds,
                                 bool* restricted);
cv::Point2f boundedNormalPoint(cv::Point2f base, cv::Point2f normal, float offset, cv::Size bounds, bool& hit);

// The supported bilinear sampler, inline for the per-pixel loops.
inline SupportedSourceSample supportedSample(const cv::Mat& bgr, const cv::Mat& mask, float x, float y) {
  SupportedSourceSample out;
  if (bgr.type() != CV_8UC3 || (!mask.empty() && (mask.type() != CV_8UC1 || mask.size() != bgr.size()))) return out;
  if (!std::isfinite(x) || !std::isfinite(y) || x <= -1.f || y <= -1.f || x >= static_cast<float>(bgr.cols) ||
      y >= static_cast<float>(bgr.rows))
    return out;
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  const float tw[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
  const bool masked = !mask.empty();
  float W = 0.f;
  cv::Vec3f sum(0, 0, 0);
  // Taps in the order top-left, top-right, bottom-left, bottom-right.
  for (int k = 0; k < 4; ++k) {
    const int tx = x0 + (k & 1), ty = y0 + (k >> 1);
    if (!(tw[k] > 0.f) || tx < 0 || ty < 0 || tx >= bgr.cols || ty >= bgr.rows) continue;
    if (masked && mask.ptr<uchar>(ty)[tx] == 0) continue;
    const uchar* p = bgr.ptr<uchar>(ty) + 3 * tx;
    W += tw[k];
    sum[0] += static_cast<float>(p[0]) * tw[k];
    sum[1] += static_cast<float>(p[1]) * tw[k];
    sum[2] += static_cast<float>(p[2]) * tw[k];
  }
  out.weight = std::clamp(W, 0.f, 1.f);
  if (out.weight > 1e-7f) out.color = sum / out.weight;
  return out;
}

// Grid helpers of the boundary constraint, the retarget and the sampler.
bool sourceGridValid(const cv::Mat& sourceGrid, cv::Size sourceSize, double* areaRatio, std::string* message);
cv::Point2f transform(const cv::Matx33d& m, cv::Point2f point);
cv::Mat sourceToNormalized(const cv::Mat& sourceGrid, const cv::Matx33d& transform, cv::Size pageSize);
std::vector<cv::Point2f> correspondingEdge(const std::vector<cv::Point2f>& edge,
                                           const std::vector<cv::Point2f>& modelBoundary, double& minWeight,
                                           double strength);
BoundaryGridResult constrainPageGridImpl(const cv::Mat& prior, const cv::Matx33d& transform, cv::Size pageSize,
                                         const BookPageSurface& surface, bool localized);

// Gutter evidence of both modes.
SpreadGutterEvidence analyzeSpreadGutterImpl(const cv::Mat& image, const DetectionResult& detection,
                                             bool verifiedSampling);
float gutterMedian(std::vector<float> values);

GutterInkSupport computeGutterInkSupport(const cv::Mat& image, const cv::Mat& crease);
bool sameCrease(const cv::Mat& a, const cv::Mat& b);
// How many times the gutter ink map was computed in this process.
long gutterInkComputations();

namespace source_boundary {
// Clears every 8-connected component of `selection` that holds fewer than
// `minimum` pixels set in `exterior` (same size, 8-bit).
void keepVerifiedComponents(cv::Mat& selection, const cv::Mat& exterior, int minimum);
}  // namespace source_boundary

// Working size of the ink maps: longer side at most 1200.
cv::Size inkWorkingSize(cv::Size source);

}  // namespace varnel::bookscan
