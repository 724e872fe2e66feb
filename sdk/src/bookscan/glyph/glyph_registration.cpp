#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "bookscan/glyph/glyph_geometry_internal.h"
#include "bookscan/control/processing.h"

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

struct Sample {
  float ink, gx, gy;
};

// Same arithmetic per channel as `bilinear`, on the interleaved samples.
inline Sample bilinear3(const cv::Mat& samples, int x0, int y0, double x, double y) {
  const float fx = static_cast<float>(x - x0), fy = static_cast<float>(y - y0);
  const float gx = 1 - fx, gy = 1 - fy;
  const float* r0 = samples.ptr<float>(y0);
  const float* r1 = samples.ptr<float>(std::min(y0 + 1, samples.rows - 1));
  const float* a0 = r0 + 3 * x0;
  const float* c0 = r0 + 3 * std::min(x0 + 1, samples.cols - 1);
  const float* a1 = r1 + 3 * x0;
  const float* c1 = r1 + 3 * std::min(x0 + 1, samples.cols - 1);
  return {(a0[0] * gx + c0[0] * fx) * gy + (a1[0] * gx + c1[0] * fx) * fy,
          (a0[1] * gx + c0[1] * fx) * gy + (a1[1] * gx + c1[1] * fx) * fy,
          (a0[2] * gx + c0[2] * fx) * gy + (a1[2] * gx + c1[2] * fx) * fy};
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
  cv::merge(std::vector<cv::Mat>{ink, gradX, gradY}, samples);
  cv::Mat nonZero = (ink != 0) | (gradX != 0) | (gradY != 0);
  // Grow by the 2x2 cell (towards +x, +y; clamped at the far edges as the
  // lookup clamps).
  cv::Mat grown;
  cv::dilate(nonZero, grown, cv::Mat::ones(2, 2, CV_8U), cv::Point(0, 0), 1, cv::BORDER_REPLICATE);
  emptyCell = grown == 0;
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

  const cv::Mat& empty = prepared.emptyCell;
  for (int iteration = 0; iteration < kIterations; ++iteration) {
    processingCheckpoint();
    cv::Matx66d H = cv::Matx66d::zeros();
    cv::Vec6d b = cv::Vec6d::all(0.0);
    // Along one template row dy is constant, so every entry of H and b is a
    // row sum of one of five per-pixel weights times 1, dx or dx^2: the
    // inner loop gathers those moments and each row adds them once.
    double total[15] = {};
    for (int y = 0; y < rows; ++y) {
      const float* t = tmpl.ptr<float>(y);
      const double dy = y - cy;
      // yy, yy.dx, yy.dx2, xx, xx.dx, xx.dx2, xy, xy.dx, xy.dx2,
      // ry, ry.dx, rx, rx.dx  (yy = w.gy.gy, ry = w.r.gy, ...)
      double m[13] = {};
      for (int x = 0; x < cols; ++x) {
        const double dx = x - cx;
        double xs, ys;
        observedAt(x, y, dx, dy, xs, ys);
        const int x0 = static_cast<int>(xs), y0 = static_cast<int>(ys);
        // Where every corner of the cell is blank the sampled gradient is
        // exactly zero, and every term of H and b carries a gradient factor,
        // so the pixel cannot change them whatever the template holds there.
        if (empty.ptr<uchar>(y0)[x0]) continue;
        const Sample s = bilinear3(prepared.samples, x0, y0, xs, ys);
        const double gx = s.gx;
        const double gy = s.gy;
        const double r = s.ink - t[x];
        // Robust weight min(1, 0.25 / |r|), without a division for small r.
        const double magnitude = std::abs(r);
        const double w = magnitude > 0.25 ? 0.25 / magnitude : 1.0;
        const double wgy = w * gy, wgx = w * gx;
        const double yy = wgy * gy, xx = wgx * gx, xy = wgx * gy, ry = wgy * r, rx = wgx * r;
        const double dx2 = dx * dx;
        m[0] += yy, m[1] += yy * dx, m[2] += yy * dx2;
        m[3] += xx, m[4] += xx * dx, m[5] += xx * dx2;
        m[6] += xy, m[7] += xy * dx, m[8] += xy * dx2;
        m[9] += ry, m[10] += ry * dx;
        m[11] += rx, m[12] += rx * dx;
      }
      // Upper triangle in warp order (0 y-shift, 1 y-scale, 2 y-shear,
      // 3 x-shift, 4 x-scale, 5 x-shear); J = (gy, gy.dy, gy.dx, gx, gx.dx, gx.dy).
      const double dy2 = dy * dy;
      const double row[15] = {
          m[0],      m[0] * dy, m[1],      m[6],      m[7],      m[6] * dy,  // H00..H05
          m[0] * dy2, m[1] * dy, m[6] * dy, m[7] * dy, m[6] * dy2,            // H11..H15
          m[2],      m[7],      m[8],      m[7] * dy};                        // H22..H25
      for (int k = 0; k < 15; ++k) total[k] += row[k];
      H(3, 3) += m[3], H(3, 4) += m[4], H(3, 5) += m[3] * dy;
      H(4, 4) += m[5], H(4, 5) += m[4] * dy, H(5, 5) += m[3] * dy2;
      b[0] -= m[9], b[1] -= m[9] * dy, b[2] -= m[10];
      b[3] -= m[11], b[4] -= m[12], b[5] -= m[11] * dy;
    }
    for (int i = 0, k = 0; i < 3; ++i)
      for (int j = i; j < 6; ++j) H(i, j) = total[k++];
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
