#include "bookscan/glyph/glyph_field_limiter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/control/processing.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan {

namespace {

constexpr double kFoldArea = 0.08;
constexpr int kMaxPasses = 18;
constexpr double kKernelPixels = 24.0;
constexpr int kCheckRows = 32;
constexpr int kMaxWorkers = 8;

int kernelRadius(int cells, int pixels) {
  int r = static_cast<int>(std::lround((cells - 1) * kKernelPixels / (pixels - 1)));
  r = std::min(r, 48);
  return r < 3 ? 2 : r;
}

inline double cross(const cv::Point2f& a, const cv::Point2f& b) {
  return static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
}

}  // namespace

std::pair<double, double> vectorAt(const cv::Mat& field, double x, double y, cv::Size page) {
  const int R = field.rows, C = field.cols;
  const double u = std::clamp(x * (C - 1) / (page.width - 1), 0.0, static_cast<double>(C - 1));
  const double v = std::clamp(y * (R - 1) / (page.height - 1), 0.0, static_cast<double>(R - 1));
  const int j0 = std::min(static_cast<int>(u), C - 2);
  const int i0 = std::min(static_cast<int>(v), R - 2);
  const double a = u - j0, b = v - i0;
  const cv::Vec2f& f00 = field.at<cv::Vec2f>(i0, j0);
  const cv::Vec2f& f01 = field.at<cv::Vec2f>(i0, j0 + 1);
  const cv::Vec2f& f10 = field.at<cv::Vec2f>(i0 + 1, j0);
  const cv::Vec2f& f11 = field.at<cv::Vec2f>(i0 + 1, j0 + 1);
  double out[2];
  for (int c = 0; c < 2; ++c)
    out[c] = (1 - a) * (1 - b) * f00[c] + a * (1 - b) * f01[c] + (1 - a) * b * f10[c] + a * b * f11[c];
  return {out[0], out[1]};
}

namespace glyph_geometry {

LimitedGlyphField limitGlyphField(const cv::Mat& field, cv::Size page) {
  processingCheckpoint();
  LimitedGlyphField out;
  if (field.type() != CV_32FC2 || field.cols < 2 || field.rows < 2 || page.width < 2 || page.height < 2)
    return out;
  if (!cv::checkRange(field, true, nullptr, -std::numeric_limits<double>::max(),
                      std::numeric_limits<double>::max()))
    return out;

  const int R = field.rows, C = field.cols;
  const double W = page.width, H = page.height;
  out.strength = cv::Mat(R, C, CV_32F, cv::Scalar(1.0f));
  const double unit = 4.0 / ((R - 1.0) * (C - 1.0));
  const int rx = kernelRadius(C, page.width), ry = kernelRadius(R, page.height);
  const cv::Size kernelSize(2 * rx + 1, 2 * ry + 1);
  const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, kernelSize);
  cv::Mat map(R, C, CV_32FC2);
  cv::Mat mask(R, C, CV_8U);

  // Rows are filled, checked and damped in bands side by side; each band
  // writes only its own rows, and the band results (smallest area, folds)
  // are joined afterwards, so the outcome does not depend on the split.
  const int bands = (R + kCheckRows - 1) / kCheckRows;
  std::vector<uchar> badCell(static_cast<size_t>(R - 1) * (C - 1));
  std::vector<double> bandSmallest(static_cast<size_t>(bands));
  std::vector<char> bandFolded(static_cast<size_t>(bands));
  for (int pass = 0;; ++pass) {
    processingCheckpoint();
    processingParallelFor(
        bands,
        [&](int band) {
          for (int i = band * kCheckRows; i < std::min(R, (band + 1) * kCheckRows); ++i) {
            const cv::Vec2f* d = field.ptr<cv::Vec2f>(i);
            const float* s = out.strength.ptr<float>(i);
            cv::Vec2f* m = map.ptr<cv::Vec2f>(i);
            for (int j = 0; j < C; ++j) {
              const bool border = i == 0 || j == 0 || i == R - 1 || j == C - 1;
              const double k = border ? 0.0 : s[j];
              m[j] = cv::Vec2f(static_cast<float>(2.0 * j / (C - 1) - 1.0 + k * 2.0 * d[j][0] / (W - 1)),
                               static_cast<float>(2.0 * i / (R - 1) - 1.0 + k * 2.0 * d[j][1] / (H - 1)));
            }
          }
        },
        kMaxWorkers);
    processingParallelFor(
        bands,
        [&](int band) {
          double smallest = 1e30;
          bool folded = false;
          for (int i = band * kCheckRows; i < std::min(R - 1, (band + 1) * kCheckRows); ++i) {
            const cv::Vec2f* top = map.ptr<cv::Vec2f>(i);
            const cv::Vec2f* bottom = map.ptr<cv::Vec2f>(i + 1);
            uchar* bad = &badCell[static_cast<size_t>(i) * (C - 1)];
            for (int j = 0; j + 1 < C; ++j) {
              const cv::Point2f p00(top[j][0], top[j][1]), p01(top[j + 1][0], top[j + 1][1]);
              const cv::Point2f p10(bottom[j][0], bottom[j][1]), p11(bottom[j + 1][0], bottom[j + 1][1]);
              const double ratios[4] = {cross(p01 - p00, p10 - p00) / unit, cross(p11 - p10, p11 - p01) / unit,
                                        cross(p11 - p10, p10 - p00) / unit, cross(p01 - p00, p11 - p01) / unit};
              bool isBad = false;
              for (double r : ratios) {
                if (!std::isfinite(r) || r <= kFoldArea) isBad = true;
                if (r < smallest) smallest = r;
              }
              bad[j] = isBad;
              folded = folded || isBad;
            }
          }
          bandSmallest[static_cast<size_t>(band)] = smallest;
          bandFolded[static_cast<size_t>(band)] = folded;
        },
        kMaxWorkers);
    bool folded = false;
    double smallest = 1e30;
    for (int band = 0; band < bands; ++band) {
      folded = folded || bandFolded[static_cast<size_t>(band)];
      smallest = std::min(smallest, bandSmallest[static_cast<size_t>(band)]);
    }
    out.minimumArea = smallest;
    out.limiterPasses = pass;
    if (!folded) break;
    if (pass == kMaxPasses) {
      out.map.release();
      return out;
    }
    mask.setTo(0);
    for (int i = 0; i + 1 < R; ++i) {
      const uchar* bad = &badCell[static_cast<size_t>(i) * (C - 1)];
      for (int j = 0; j + 1 < C; ++j)
        if (bad[j]) {
          mask.at<uchar>(i, j) = mask.at<uchar>(i, j + 1) = 255;
          mask.at<uchar>(i + 1, j) = mask.at<uchar>(i + 1, j + 1) = 255;
        }
    }
    // The field is as wide as the page, so its wide kernels take most of a
    // pass; the banded filters give the same values on every core.
    cv::Mat grown, spread, soft;
    folica::banded::dilate(mask, grown, kernel);
    grown.convertTo(spread, CV_32F, 1.0 / 255.0);
    folica::banded::gaussianBlur(spread, soft, kernelSize, 0.0, 0.0, cv::BORDER_REPLICATE);
    for (int i = 0; i < R; ++i) {
      if (i % kCheckRows == 0) processingCheckpoint();
      float* s = out.strength.ptr<float>(i);
      const float* b = soft.ptr<float>(i);
      for (int j = 0; j < C; ++j) s[j] *= 1.0f - 0.5f * b[j];
    }
  }
  out.map = map;

  std::vector<float> strengths(static_cast<size_t>(R) * C);
  std::vector<double> bandMinimum(static_cast<size_t>(bands)), bandDisplacement(static_cast<size_t>(bands));
  std::vector<int> bandLimited(static_cast<size_t>(bands));
  processingParallelFor(
      bands,
      [&](int band) {
        double minimum = std::numeric_limits<double>::infinity(), displacement = 0.0;
        int limited = 0;
        for (int i = band * kCheckRows; i < std::min(R, (band + 1) * kCheckRows); ++i) {
          const float* s = out.strength.ptr<float>(i);
          const cv::Vec2f* d = field.ptr<cv::Vec2f>(i);
          std::copy(s, s + C, strengths.begin() + static_cast<std::ptrdiff_t>(i) * C);
          for (int j = 0; j < C; ++j) {
            minimum = std::min(minimum, static_cast<double>(s[j]));
            if (s[j] < 0.999f) ++limited;
            if (i > 0 && j > 0 && i < R - 1 && j < C - 1)
              displacement = std::max(
                  displacement, std::hypot(static_cast<double>(d[j][0]), static_cast<double>(d[j][1])) * s[j]);
          }
        }
        bandMinimum[static_cast<size_t>(band)] = minimum;
        bandDisplacement[static_cast<size_t>(band)] = displacement;
        bandLimited[static_cast<size_t>(band)] = limited;
      },
      kMaxWorkers);
  double smallest = std::numeric_limits<double>::infinity();
  for (int band = 0; band < bands; ++band) {
    smallest = std::min(smallest, bandMinimum[static_cast<size_t>(band)]);
    out.maxDisplacement = std::max(out.maxDisplacement, bandDisplacement[static_cast<size_t>(band)]);
    out.limitedVertices += bandLimited[static_cast<size_t>(band)];
  }
  const size_t n = strengths.size();
  std::nth_element(strengths.begin(), strengths.begin() + n / 2, strengths.end());
  out.strengthMedian = strengths[n / 2];
  out.strengthMin = std::min(1.0, smallest);
  out.limitedFraction = static_cast<double>(out.limitedVertices) / n;
  return out;
}

}  // namespace glyph_geometry

}  // namespace varnel::bookscan
