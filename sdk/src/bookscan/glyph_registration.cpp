#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "bookscan/glyph_geometry_internal.h"
#include "bookscan/processing.h"

namespace varnel::bookscan {

namespace {

constexpr int kPad = 10;
constexpr int kIterations = 28;
constexpr double kValueBound[6] = {4.0, 0.16, 0.35, 4.0, 0.16, 0.25};
constexpr double kStepBound[6] = {0.5, 0.02, 0.02, 0.4, 0.02, 0.02};
constexpr double kDamping[6] = {0.001, 0.05, 0.05, 0.001, 0.05, 0.05};

// Grey level at rank `position` (fractional) of the histogram, interpolated
// between neighbouring ranks.
double percentile(const int histogram[256], int n, double q) {
  const double position = (n - 1) * q;
  const int k = static_cast<int>(std::floor(position));
  auto rank = [&](int r) {
    int cumulative = 0;
    for (int v = 0; v < 256; ++v) {
      cumulative += histogram[v];
      if (cumulative > r) return v;
    }
    return 255;
  };
  const int a = rank(k);
  const int b = rank(std::min(k + 1, n - 1));
  return a + (b - a) * (position - k);
}

cv::Mat paddedSmooth(const cv::Mat& image) {
  cv::Mat padded, smooth;
  cv::copyMakeBorder(image, padded, kPad, kPad, kPad, kPad, cv::BORDER_CONSTANT, cv::Scalar(0));
  cv::GaussianBlur(padded, smooth, cv::Size(5, 5), 0.8, 0.0, cv::BORDER_REFLECT_101);
  return smooth;
}

inline float bilinear(const cv::Mat& image, double x, double y) {
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  const float fx = static_cast<float>(x - x0), fy = static_cast<float>(y - y0);
  const float* r0 = image.ptr<float>(y0);
  const float* r1 = image.ptr<float>(std::min(y0 + 1, image.rows - 1));
  const int x1 = std::min(x0 + 1, image.cols - 1);
  return (r0[x0] * (1 - fx) + r0[x1] * fx) * (1 - fy) + (r1[x0] * (1 - fx) + r1[x1] * fx) * fy;
}

}  // namespace

PreparedGlyph::PreparedGlyph(const cv::Mat& crop) {
  CV_Assert(crop.type() == CV_8UC1 && !crop.empty());
  int histogram[256] = {};
  for (int y = 0; y < crop.rows; ++y) {
    const uchar* p = crop.ptr<uchar>(y);
    for (int x = 0; x < crop.cols; ++x) ++histogram[p[x]];
  }
  const int n = crop.rows * crop.cols;
  const double lo = percentile(histogram, n, 0.05);
  const double hi = percentile(histogram, n, 0.95);
  const double range = std::max(hi - lo, 1.0);
  cv::Mat normalised(crop.size(), CV_32F);
  for (int y = 0; y < crop.rows; ++y) {
    const uchar* p = crop.ptr<uchar>(y);
    float* q = normalised.ptr<float>(y);
    for (int x = 0; x < crop.cols; ++x) {
      const double t = std::clamp((hi - p[x]) / range, 0.0, 1.0);
      q[x] = t < 0.06 ? 0.0f : static_cast<float>(t);
    }
  }
  ink = paddedSmooth(normalised);
  cv::Sobel(ink, gradX, CV_32F, 1, 0, 1, 0.5, 0.0, cv::BORDER_REFLECT_101);
  cv::Sobel(ink, gradY, CV_32F, 0, 1, 1, 0.5, 0.0, cv::BORDER_REFLECT_101);
}

GlyphRegistration registerGlyph(const cv::Mat& crop, const glyph_geometry::Reference& reference,
                                const PreparedGlyph& prepared) {
  GlyphRegistration result;
  cv::Mat resized, scaled;
  cv::resize(reference.image, resized, crop.size(), 0, 0, cv::INTER_CUBIC);
  resized.convertTo(scaled, CV_32F, 1.0 / 255.0);
  const cv::Mat tmpl = paddedSmooth(scaled);
  const int rows = tmpl.rows, cols = tmpl.cols;
  const double cx = (cols - 1) * 0.5, cy = (rows - 1) * 0.5;
  const double maxX = cols - 1.001, maxY = rows - 1.001;
  double* warp = result.warp;
  // Where template pixel (x, y) lands in the padded observed crop.
  const auto observedAt = [&](int x, int y, double dx, double dy, double& xs, double& ys) {
    xs = std::clamp(x + warp[3] + warp[4] * dx + warp[5] * dy, 0.0, maxX);
    ys = std::clamp(y + warp[0] + warp[1] * dy + warp[2] * dx, 0.0, maxY);
  };

  for (int iteration = 0; iteration < kIterations; ++iteration) {
    processingCheckpoint();
    cv::Matx66d H = cv::Matx66d::zeros();
    cv::Vec6d b = cv::Vec6d::all(0.0);
    for (int y = 0; y < rows; ++y) {
      const float* t = tmpl.ptr<float>(y);
      const double dy = y - cy;
      for (int x = 0; x < cols; ++x) {
        const double dx = x - cx;
        double xs, ys;
        observedAt(x, y, dx, dy, xs, ys);
        const double I = bilinear(prepared.ink, xs, ys);
        const double gx = bilinear(prepared.gradX, xs, ys);
        const double gy = bilinear(prepared.gradY, xs, ys);
        const double r = I - t[x];
        const double w = std::min(1.0, 0.25 / std::max(std::abs(r), 1e-6));
        const double J[6] = {gy, gy * dy, gy * dx, gx, gx * dx, gx * dy};
        for (int i = 0; i < 6; ++i) {
          const double wj = w * J[i];
          b[i] -= wj * r;
          for (int j = i; j < 6; ++j) H(i, j) += wj * J[j];
        }
      }
    }
    for (int i = 0; i < 6; ++i) {
      for (int j = 0; j < i; ++j) H(i, j) = H(j, i);
      H(i, i) += kDamping[i];
    }
    cv::Vec6d step;
    if (!cv::solve(H, b, step, cv::DECOMP_CHOLESKY)) break;
    for (int i = 0; i < 6; ++i) {
      step[i] = std::clamp(step[i], -kStepBound[i], kStepBound[i]);
      warp[i] = std::clamp(warp[i] + step[i], -kValueBound[i], kValueBound[i]);
    }
    const double size = step[0] * step[0] + step[3] * step[3] +
                        400.0 * (step[1] * step[1] + step[2] * step[2] + step[4] * step[4] + step[5] * step[5]);
    if (size < 1e-6) break;
  }

  double squared = 0.0, cross = 0.0, observed = 0.0, expected = 0.0;
  for (int y = 0; y < rows; ++y) {
    const float* t = tmpl.ptr<float>(y);
    const double dy = y - cy;
    for (int x = 0; x < cols; ++x) {
      const double dx = x - cx;
      double xs, ys;
      observedAt(x, y, dx, dy, xs, ys);
      const double o = bilinear(prepared.ink, xs, ys);
      const double v = t[x];
      squared += (o - v) * (o - v);
      cross += o * v;
      observed += o * o;
      expected += v * v;
    }
  }
  result.error = squared / (static_cast<double>(rows) * cols);
  result.score = cross / std::max(std::sqrt(observed * expected), 1e-9);
  return result;
}

}  // namespace varnel::bookscan
