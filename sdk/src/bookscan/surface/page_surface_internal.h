#pragma once

// Steps of the page-geometry layer that its own modules share and that the
// tests reach directly.

#include <algorithm>
#include <cmath>
#include <string>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "bookscan/surface/page_surface.h"

namespace varnel::bookscan {

// Robust bulge fit of an ordered chain between its first and last point.
std::vector<cv::Point2f> fitEdge(const std::vector<cv::Point2f>& polyline, double& maxResidual, cv::Size bounds,
                                 bool* restricted);
cv::Point2f boundedNormalPoint(cv::Point2f base, cv::Point2f normal, float offset, cv::Size bounds, bool& hit);

// A BGR8 photograph and its optional support mask (same size, 8-bit) as
// raw rows, checked once by the caller, for the per-pixel loops.
struct SourceView {
  SourceView(const cv::Mat& bgr, const cv::Mat& mask)
      : data(bgr.data), step(bgr.step[0]), cols(bgr.cols), rows(bgr.rows), mask(mask.empty() ? nullptr : mask.data),
        maskStep(mask.empty() ? 0 : mask.step[0]) {}
  const uchar* data;
  size_t step;
  int cols, rows;
  const uchar* mask;  // null: every pixel is supported
  size_t maskStep;
};

// floor(v) for finite v within the int range; the baseline instruction set
// has no rounding instruction, and the library call costs more than the
// sample around it.
__attribute__((always_inline)) inline int floorToInt(float v) {
  const int t = static_cast<int>(v);
  return static_cast<float>(t) > v ? t - 1 : t;
}

// The supported bilinear sampler: taps outside the photograph or the support
// are left out and the rest renormalised.
__attribute__((always_inline)) inline SupportedSourceSample supportedSample(const SourceView& src, float x, float y) {
  SupportedSourceSample out;
  if (!std::isfinite(x) || !std::isfinite(y) || x <= -1.f || y <= -1.f || x >= static_cast<float>(src.cols) ||
      y >= static_cast<float>(src.rows))
    return out;
  const int x0 = floorToInt(x), y0 = floorToInt(y);
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  const float tw[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
  float W = 0.f;
  cv::Vec3f sum(0, 0, 0);
  // Taps in the order top-left, top-right, bottom-left, bottom-right.
  if (x0 >= 0 && y0 >= 0 && x0 + 1 < src.cols && y0 + 1 < src.rows) {
    // All four taps lie inside; a tap of weight zero adds exactly nothing,
    // so only the support decides.
    const uchar* top = src.data + static_cast<size_t>(y0) * src.step + 3 * static_cast<size_t>(x0);
    const uchar* taps[4] = {top, top + 3, top + src.step, top + src.step + 3};
    const uchar* m = src.mask ? src.mask + static_cast<size_t>(y0) * src.maskStep + x0 : nullptr;
    const bool in[4] = {!m || m[0] != 0, !m || m[1] != 0, !m || m[src.maskStep] != 0, !m || m[src.maskStep + 1] != 0};
    if (in[0] && in[1] && in[2] && in[3]) {
      // The usual case, written out: the same sums in the same order.
      W = ((tw[0] + tw[1]) + tw[2]) + tw[3];
      for (int c = 0; c < 3; ++c)
        sum[c] = ((static_cast<float>(taps[0][c]) * tw[0] + static_cast<float>(taps[1][c]) * tw[1]) +
                  static_cast<float>(taps[2][c]) * tw[2]) +
                 static_cast<float>(taps[3][c]) * tw[3];
      out.weight = std::clamp(W, 0.f, 1.f);
      if (out.weight > 1e-7f) out.color = sum / out.weight;
      return out;
    }
    for (int k = 0; k < 4; ++k) {
      if (!in[k]) continue;
      const uchar* p = taps[k];
      W += tw[k];
      sum[0] += static_cast<float>(p[0]) * tw[k];
      sum[1] += static_cast<float>(p[1]) * tw[k];
      sum[2] += static_cast<float>(p[2]) * tw[k];
    }
  } else {
    for (int k = 0; k < 4; ++k) {
      const int tx = x0 + (k & 1), ty = y0 + (k >> 1);
      if (!(tw[k] > 0.f) || tx < 0 || ty < 0 || tx >= src.cols || ty >= src.rows) continue;
      if (src.mask && src.mask[static_cast<size_t>(ty) * src.maskStep + tx] == 0) continue;
      const uchar* p = src.data + static_cast<size_t>(ty) * src.step + 3 * static_cast<size_t>(tx);
      W += tw[k];
      sum[0] += static_cast<float>(p[0]) * tw[k];
      sum[1] += static_cast<float>(p[1]) * tw[k];
      sum[2] += static_cast<float>(p[2]) * tw[k];
    }
  }
  out.weight = std::clamp(W, 0.f, 1.f);
  if (out.weight > 1e-7f) out.color = sum / out.weight;
  return out;
}

inline SupportedSourceSample supportedSample(const cv::Mat& bgr, const cv::Mat& mask, float x, float y) {
  if (bgr.type() != CV_8UC3 || (!mask.empty() && (mask.type() != CV_8UC1 || mask.size() != bgr.size()))) return {};
  return supportedSample(SourceView(bgr, mask), x, y);
}

// Four supported bilinear samples side by side, when all four read four
// supported taps inside the photograph (false otherwise, nothing written);
// the same values as `supportedSample`, with each 2x2 cell's range per
// channel and its largest spread.
bool bilinearQuad(const SourceView& src, const cv::Point2f q[4], SupportedSourceSample s[4], cv::Vec3f lo[4],
                  cv::Vec3f hi[4], float contrast[4]);

// A preview of the page rendered from a grid through the transform of a
// frame of `frame` pixels: the supported bilinear sampler, each channel
// clamped and truncated. `message` null: a singular point renders white
// instead of throwing `message`.
cv::Mat renderPlainGridPreview(const cv::Mat& bgr, const cv::Mat& support, const cv::Mat& grid, const cv::Matx33d& transform,
                               cv::Size frame, cv::Size size, const char* message);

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

// What the ink audits read of a photograph at a size: its grey (area
// reduction, then the grey conversion), the grey's 31 x 31 box mean and its
// 5 x 5 closing. Within a GutterInkReuseScope of the photograph those at the
// working size are made once and shared, read only.
struct PhotographInk {
  cv::Mat grey;
  cv::Mat mean;    // CV_32F
  cv::Mat closed;
};
std::shared_ptr<const PhotographInk> photographInk(const cv::Mat& bgr, cv::Size size);

}  // namespace varnel::bookscan
