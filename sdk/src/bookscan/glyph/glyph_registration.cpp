#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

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
  const float* a0 = r0 + 4 * x0;
  const float* c0 = r0 + 4 * std::min(x0 + 1, samples.cols - 1);
  const float* a1 = r1 + 4 * x0;
  const float* c1 = r1 + 4 * std::min(x0 + 1, samples.cols - 1);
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
  cv::merge(std::vector<cv::Mat>{ink, gradX, gradY, cv::Mat::zeros(ink.size(), CV_32F)}, samples);
  cv::Mat nonZero = (ink != 0) | (gradX != 0) | (gradY != 0);
  // Grow by the 2x2 cell (towards +x, +y; clamped at the far edges as the
  // lookup clamps).
  cv::Mat grown;
  cv::dilate(nonZero, grown, cv::Mat::ones(2, 2, CV_8U), cv::Point(0, 0), 1, cv::BORDER_REPLICATE);
  emptyCell = grown == 0;
}

namespace {

// What one Gauss-Newton iteration reads: the smoothed template, the
// prepared observation and the current warp.
struct MomentInputs {
  const cv::Mat& tmpl;
  const PreparedGlyph& prepared;
  const double* warp;
  double cx, cy, maxX, maxY;
};

// The thirteen weighted moments of template row y:
// yy, yy.dx, yy.dx2, xx, xx.dx, xx.dx2, xy, xy.dx, xy.dx2, ry, ry.dx, rx, rx.dx
// (yy = w.gy.gy, ry = w.r.gy, ...), summed along the row from left to right.
void rowMoments(const MomentInputs& in, int y, double* m) {
  const double* warp = in.warp;
  const float* t = in.tmpl.ptr<float>(y);
  const double dy = y - in.cy;
  for (int k = 0; k < 13; ++k) m[k] = 0.0;
  for (int x = 0; x < in.tmpl.cols; ++x) {
    const double dx = x - in.cx;
    const double xs = std::clamp(x + warp[3] + warp[4] * dx + warp[5] * dy, 0.0, in.maxX);
    const double ys = std::clamp(y + warp[0] + warp[1] * dy + warp[2] * dx, 0.0, in.maxY);
    const int x0 = static_cast<int>(xs), y0 = static_cast<int>(ys);
    // Where every corner of the cell is blank the sampled gradient is
    // exactly zero, and every term of H and b carries a gradient factor,
    // so the pixel cannot change them whatever the template holds there.
    if (in.prepared.emptyCell.ptr<uchar>(y0)[x0]) continue;
    const Sample s = bilinear3(in.prepared.samples, x0, y0, xs, ys);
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
}

using RowMomentsBlock = void (*)(const MomentInputs&, int, double*);

#if defined(__x86_64__) && defined(__GNUC__)
// Four rows at once, one per lane: each lane runs exactly the operations of
// `rowMoments` on its own row in the same order (no fused multiply-add, a
// blank cell adds an exact zero), so the moments are the same to the bit.
__attribute__((target("avx2"))) void rowMoments4Avx2(const MomentInputs& in, int y, double* out) {
  const double* warp = in.warp;
  const cv::Mat& samples = in.prepared.samples;
  const cv::Mat& empty = in.prepared.emptyCell;
  const float* base = samples.ptr<float>(0);
  const int sampleStep = static_cast<int>(samples.step1());
  const int emptyStep = static_cast<int>(empty.step1());
  const uchar* emptyData = empty.ptr<uchar>(0);
  const float* t[4] = {in.tmpl.ptr<float>(y), in.tmpl.ptr<float>(y + 1), in.tmpl.ptr<float>(y + 2),
                       in.tmpl.ptr<float>(y + 3)};
  const __m256d rowsY = _mm256_setr_pd(y, y + 1, y + 2, y + 3);
  const __m256d dy = _mm256_setr_pd(y - in.cy, y + 1 - in.cy, y + 2 - in.cy, y + 3 - in.cy);
  const __m256d xShear = _mm256_mul_pd(_mm256_set1_pd(warp[5]), dy);
  const __m256d yBase = _mm256_add_pd(_mm256_add_pd(rowsY, _mm256_set1_pd(warp[0])),
                                      _mm256_mul_pd(_mm256_set1_pd(warp[1]), dy));
  const __m256d zero = _mm256_setzero_pd(), maxX = _mm256_set1_pd(in.maxX), maxY = _mm256_set1_pd(in.maxY);
  const __m256d quarter = _mm256_set1_pd(0.25), one = _mm256_set1_pd(1.0);
  const __m256d signBit = _mm256_set1_pd(-0.0);
  const __m128 onef = _mm_set1_ps(1.0f);
  const int lastRow = samples.rows - 1, lastCol = samples.cols - 1;
  __m256d m[13];
  for (auto& v : m) v = zero;
  alignas(16) int xi[4], yi[4];
  for (int x = 0; x < in.tmpl.cols; ++x) {
    const double dxs = x - in.cx;
    // The same association as the scalar expression, lane by lane.
    const __m256d xs = _mm256_min_pd(
        maxX, _mm256_max_pd(zero, _mm256_add_pd(_mm256_set1_pd(x + warp[3] + warp[4] * dxs), xShear)));
    const __m256d ys =
        _mm256_min_pd(maxY, _mm256_max_pd(zero, _mm256_add_pd(yBase, _mm256_set1_pd(warp[2] * dxs))));
    const __m128i x0 = _mm256_cvttpd_epi32(xs), y0 = _mm256_cvttpd_epi32(ys);
    _mm_store_si128(reinterpret_cast<__m128i*>(xi), x0);
    _mm_store_si128(reinterpret_cast<__m128i*>(yi), y0);
    const bool blank[4] = {emptyData[yi[0] * emptyStep + xi[0]] != 0, emptyData[yi[1] * emptyStep + xi[1]] != 0,
                           emptyData[yi[2] * emptyStep + xi[2]] != 0, emptyData[yi[3] * emptyStep + xi[3]] != 0};
    if (blank[0] && blank[1] && blank[2] && blank[3]) continue;
    const __m256d live = _mm256_castsi256_pd(
        _mm256_setr_epi64x(blank[0] ? 0 : -1, blank[1] ? 0 : -1, blank[2] ? 0 : -1, blank[3] ? 0 : -1));
    const __m128 fx = _mm256_cvtpd_ps(_mm256_sub_pd(xs, _mm256_cvtepi32_pd(x0)));
    const __m128 fy = _mm256_cvtpd_ps(_mm256_sub_pd(ys, _mm256_cvtepi32_pd(y0)));
    const __m128 gxw = _mm_sub_ps(onef, fx), gyw = _mm_sub_ps(onef, fy);
    // One load per lane and corner, turned into one vector per
    // channel (ink, gx, gy, padding).
    __m128 corner[4][4];
    for (int lane = 0; lane < 4; ++lane) {
      const int x1 = std::min(xi[lane] + 1, lastCol), y1 = std::min(yi[lane] + 1, lastRow);
      const float* top = base + static_cast<size_t>(yi[lane]) * sampleStep;
      const float* bottom = base + static_cast<size_t>(y1) * sampleStep;
      corner[0][lane] = _mm_loadu_ps(top + 4 * xi[lane]);
      corner[1][lane] = _mm_loadu_ps(top + 4 * x1);
      corner[2][lane] = _mm_loadu_ps(bottom + 4 * xi[lane]);
      corner[3][lane] = _mm_loadu_ps(bottom + 4 * x1);
    }
    for (auto& c : corner) _MM_TRANSPOSE4_PS(c[0], c[1], c[2], c[3]);
    __m128 channel[3];
    for (int c = 0; c < 3; ++c)
      channel[c] = _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(corner[0][c], gxw), _mm_mul_ps(corner[1][c], fx)), gyw),
                              _mm_mul_ps(_mm_add_ps(_mm_mul_ps(corner[2][c], gxw), _mm_mul_ps(corner[3][c], fx)), fy));
    const __m128 tv = _mm_setr_ps(t[0][x], t[1][x], t[2][x], t[3][x]);
    const __m256d r = _mm256_cvtps_pd(_mm_sub_ps(channel[0], tv));
    const __m256d gx = _mm256_cvtps_pd(channel[1]), gy = _mm256_cvtps_pd(channel[2]);
    const __m256d magnitude = _mm256_andnot_pd(signBit, r);
    const __m256d w = _mm256_blendv_pd(one, _mm256_div_pd(quarter, magnitude),
                                       _mm256_cmp_pd(magnitude, quarter, _CMP_GT_OQ));
    const __m256d wgy = _mm256_mul_pd(w, gy), wgx = _mm256_mul_pd(w, gx);
    const __m256d yy = _mm256_and_pd(live, _mm256_mul_pd(wgy, gy));
    const __m256d xx = _mm256_and_pd(live, _mm256_mul_pd(wgx, gx));
    const __m256d xy = _mm256_and_pd(live, _mm256_mul_pd(wgx, gy));
    const __m256d ry = _mm256_and_pd(live, _mm256_mul_pd(wgy, r));
    const __m256d rx = _mm256_and_pd(live, _mm256_mul_pd(wgx, r));
    const __m256d dx = _mm256_set1_pd(dxs), dx2 = _mm256_set1_pd(dxs * dxs);
    m[0] = _mm256_add_pd(m[0], yy), m[1] = _mm256_add_pd(m[1], _mm256_mul_pd(yy, dx));
    m[2] = _mm256_add_pd(m[2], _mm256_mul_pd(yy, dx2));
    m[3] = _mm256_add_pd(m[3], xx), m[4] = _mm256_add_pd(m[4], _mm256_mul_pd(xx, dx));
    m[5] = _mm256_add_pd(m[5], _mm256_mul_pd(xx, dx2));
    m[6] = _mm256_add_pd(m[6], xy), m[7] = _mm256_add_pd(m[7], _mm256_mul_pd(xy, dx));
    m[8] = _mm256_add_pd(m[8], _mm256_mul_pd(xy, dx2));
    m[9] = _mm256_add_pd(m[9], ry), m[10] = _mm256_add_pd(m[10], _mm256_mul_pd(ry, dx));
    m[11] = _mm256_add_pd(m[11], rx), m[12] = _mm256_add_pd(m[12], _mm256_mul_pd(rx, dx));
  }
  alignas(32) double lanes[4];
  for (int k = 0; k < 13; ++k) {
    _mm256_store_pd(lanes, m[k]);
    for (int lane = 0; lane < 4; ++lane) out[lane * 13 + k] = lanes[lane];
  }
}

void rowMoments4(const MomentInputs& in, int y, double* out) {
  for (int lane = 0; lane < 4; ++lane) rowMoments(in, y + lane, out + lane * 13);
}

RowMomentsBlock chosenRowMoments4(RegistrationKernel kernel) {
  if (kernel == RegistrationKernel::Scalar) return rowMoments4;
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? rowMoments4Avx2 : rowMoments4;
}
#else
RowMomentsBlock chosenRowMoments4(RegistrationKernel) {
  return [](const MomentInputs& in, int y, double* out) {
    for (int lane = 0; lane < 4; ++lane) rowMoments(in, y + lane, out + lane * 13);
  };
}
#endif

}  // namespace

GlyphRegistration registerGlyph(const cv::Mat& crop, const glyph_geometry::Reference& reference,
                                const PreparedGlyph& prepared, RegistrationKernel kernel) {
  static const RowMomentsBlock best = chosenRowMoments4(RegistrationKernel::Best);
  const RowMomentsBlock block = kernel == RegistrationKernel::Best ? best : chosenRowMoments4(kernel);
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

  const MomentInputs inputs{tmpl, prepared, warp, cx, cy, maxX, maxY};
  std::vector<double> moments(static_cast<size_t>(rows) * 13);
  for (int iteration = 0; iteration < kIterations; ++iteration) {
    processingCheckpoint();
    cv::Matx66d H = cv::Matx66d::zeros();
    cv::Vec6d b = cv::Vec6d::all(0.0);
    // Along one template row dy is constant, so every entry of H and b is a
    // row sum of one of five per-pixel weights times 1, dx or dx^2: each row
    // gathers those moments and adds them once, in row order.
    int y = 0;
    for (; y + 4 <= rows; y += 4) block(inputs, y, &moments[static_cast<size_t>(y) * 13]);
    for (; y < rows; ++y) rowMoments(inputs, y, &moments[static_cast<size_t>(y) * 13]);
    double total[15] = {};
    for (y = 0; y < rows; ++y) {
      const double* m = &moments[static_cast<size_t>(y) * 13];
      const double dy = y - cy;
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
