#include "imaging/banded_filter.h"

#include <emmintrin.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <type_traits>
#include <vector>

#include <opencv2/imgproc.hpp>

// OpenCV reduces by a non-integer factor one tap at a time through a float
// buffer in memory, so every tap waits on the previous store. These sums
// take the same taps with the same float weights in the same order, in
// registers, and each output row is written by the band that owns it.

namespace folica::banded {

namespace {

// The source taps of every output column (or row), each output padded to the
// same count with taps of weight 0 on a zero pixel (or on any finite one): a
// sum that starts at +0 is left bit for bit as it was by adding +0.
struct Taps {
  int count = 0;
  std::vector<int> source;  // [out * count + t]
  std::vector<float> weight;
  // The same taps for groups of four outputs, lane by lane: [(group * count
  // + t) * 4 + lane]. One vector then holds four outputs' sums, each summed
  // in its own order; a single output's chain of dependent adds is too long
  // for the core to overlap enough of them.
  std::vector<int> laneSource;
  std::vector<float> laneWeight;
  // Each weight four times, for pixels whose channels share a vector.
  std::vector<float> spreadWeight;
};

// Output d covers the source span [d * scale, (d + 1) * scale): a leading
// part pixel, whole pixels, a trailing part pixel, each weighted by its share
// of the span, as OpenCV's area reduction weighs them (in double, then float).
Taps areaTaps(int sourceSize, int outSize, double scale, int zeroIndex) {
  const auto each = [&](int d, auto&& take) {
    const double f1 = d * scale, f2 = f1 + scale;
    const double cell = std::min(scale, sourceSize - f1);
    const int s2 = std::min(static_cast<int>(std::floor(f2)), sourceSize - 1);
    const int s1 = std::min(static_cast<int>(std::ceil(f1)), s2);
    if (s1 - f1 > 1e-3) take(s1 - 1, static_cast<float>((s1 - f1) / cell));
    for (int s = s1; s < s2; ++s) take(s, static_cast<float>(1.0 / cell));
    if (f2 - s2 > 1e-3) take(s2, static_cast<float>(std::min(std::min(f2 - s2, 1.0), cell) / cell));
  };
  Taps taps;
  for (int d = 0; d < outSize; ++d) {
    int n = 0;
    each(d, [&](int, float) { ++n; });
    taps.count = std::max(taps.count, n);
  }
  const size_t total = static_cast<size_t>(outSize) * static_cast<size_t>(taps.count);
  taps.source.assign(total, zeroIndex);
  taps.weight.assign(total, 0.0f);
  for (int d = 0; d < outSize; ++d) {
    size_t at = static_cast<size_t>(d) * static_cast<size_t>(taps.count);
    each(d, [&](int s, float w) {
      taps.source[at] = s;
      taps.weight[at++] = w;
    });
  }
  taps.spreadWeight.resize(total * 4);
  for (size_t i = 0; i < total; ++i) std::fill_n(taps.spreadWeight.begin() + static_cast<std::ptrdiff_t>(4 * i), 4, taps.weight[i]);
  const int groups = outSize / 4;
  taps.laneSource.resize(static_cast<size_t>(groups) * static_cast<size_t>(taps.count) * 4);
  taps.laneWeight.resize(taps.laneSource.size());
  for (int g = 0; g < groups; ++g)
    for (int t = 0; t < taps.count; ++t)
      for (int lane = 0; lane < 4; ++lane) {
        const size_t from = static_cast<size_t>(4 * g + lane) * static_cast<size_t>(taps.count) + static_cast<size_t>(t);
        const size_t to = (static_cast<size_t>(g) * static_cast<size_t>(taps.count) + static_cast<size_t>(t)) * 4 + lane;
        taps.laneSource[to] = taps.source[from];
        taps.laneWeight[to] = taps.weight[from];
      }
  return taps;
}

void widen(const float* s, float* f, int n) { std::copy(s, s + n, f); }

void widen(const uchar* s, float* f, int n) {
  int i = 0;
  const __m128i z = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i lo = _mm_unpacklo_epi8(v, z), hi = _mm_unpackhi_epi8(v, z);
    _mm_storeu_ps(f + i, _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, z)));
    _mm_storeu_ps(f + i + 4, _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, z)));
    _mm_storeu_ps(f + i + 8, _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, z)));
    _mm_storeu_ps(f + i + 12, _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, z)));
  }
  for (; i < n; ++i) f[i] = static_cast<float>(s[i]);
}

// The pixels at four taps of a single-channel row, as floats.
inline __m128 fourTaps(const float* row, const int* i) {
  return _mm_setr_ps(row[i[0]], row[i[1]], row[i[2]], row[i[3]]);
}

inline __m128 fourTaps(const uchar* row, const int* i) {
  return _mm_cvtepi32_ps(_mm_setr_epi32(row[i[0]], row[i[1]], row[i[2]], row[i[3]]));
}

// One source row summed across into out[dx * CN + c]. Several channels go
// in one vector; the lanes past CN are dropped (the next pixel's store
// overwrites them; `out` has room for the last one).
template <int CN, int M, typename S>
void across(const S* row, const Taps& x, int outWidth, float* out) {
  int dx = 0;
  if constexpr (CN == 1) {
    const int* src = x.laneSource.data();
    const float* w = x.laneWeight.data();
    for (; dx + 4 <= outWidth; dx += 4, src += 4 * M, w += 4 * M) {
      __m128 acc = _mm_setzero_ps();
#pragma GCC unroll 12
      for (int t = 0; t < M; ++t) acc = _mm_add_ps(acc, _mm_mul_ps(fourTaps(row, src + 4 * t), _mm_loadu_ps(w + 4 * t)));
      _mm_storeu_ps(out + dx, acc);
    }
  }
  if constexpr (CN > 1) {
    // Two pixels' chains of dependent adds side by side, each in its own
    // order, so the core overlaps them.
    const int* src = x.source.data();
    const float* spread = x.spreadWeight.data();
    for (; dx + 2 <= outWidth; dx += 2, src += 2 * M, spread += 8 * M) {
      __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps();
#pragma GCC unroll 12
      for (int t = 0; t < M; ++t) {
        a = _mm_add_ps(a, _mm_mul_ps(_mm_loadu_ps(row + src[t] * CN), _mm_loadu_ps(spread + 4 * t)));
        b = _mm_add_ps(b, _mm_mul_ps(_mm_loadu_ps(row + src[M + t] * CN), _mm_loadu_ps(spread + 4 * (M + t))));
      }
      _mm_storeu_ps(out + dx * CN, a);
      _mm_storeu_ps(out + (dx + 1) * CN, b);
    }
  }
  const int* src = x.source.data() + static_cast<size_t>(dx) * M;
  const float* w = x.weight.data() + static_cast<size_t>(dx) * M;
  for (; dx < outWidth; ++dx, src += M, w += M) {
    if constexpr (CN == 1) {
      float acc = 0.0f;
      for (int t = 0; t < M; ++t) acc = acc + static_cast<float>(row[src[t]]) * w[t];
      out[dx] = acc;
    } else {
      const float* spread = x.spreadWeight.data() + static_cast<size_t>(dx) * M * 4;
      __m128 acc = _mm_setzero_ps();
#pragma GCC unroll 12
      for (int t = 0; t < M; ++t)
        acc = _mm_add_ps(acc, _mm_mul_ps(_mm_loadu_ps(row + src[t] * CN), _mm_loadu_ps(spread + 4 * t)));
      _mm_storeu_ps(out + dx * CN, acc);
    }
  }
}

template <int CN, typename S>
void acrossAnyCount(const S* row, const Taps& x, int outWidth, float* out) {
  switch (x.count) {
    case 2: return across<CN, 2>(row, x, outWidth, out);
    case 3: return across<CN, 3>(row, x, outWidth, out);
    case 4: return across<CN, 4>(row, x, outWidth, out);
    case 5: return across<CN, 5>(row, x, outWidth, out);
    case 6: return across<CN, 6>(row, x, outWidth, out);
    case 7: return across<CN, 7>(row, x, outWidth, out);
    case 8: return across<CN, 8>(row, x, outWidth, out);
    case 9: return across<CN, 9>(row, x, outWidth, out);
    case 10: return across<CN, 10>(row, x, outWidth, out);
    case 11: return across<CN, 11>(row, x, outWidth, out);
    case 12: return across<CN, 12>(row, x, outWidth, out);
    default: break;
  }
  const int M = x.count;
  const int* src = x.source.data();
  const float* w = x.weight.data();
  for (int dx = 0; dx < outWidth; ++dx, src += M, w += M) {
    for (int c = 0; c < CN; ++c) {
      float acc = 0.0f;
      for (int t = 0; t < M; ++t) acc = acc + static_cast<float>(row[src[t] * CN + c]) * w[t];
      out[dx * CN + c] = acc;
    }
  }
}

void accumulate(float* sum, const float* buf, float b, int n, bool first) {
  const __m128 vb = _mm_set1_ps(b);
  int i = 0;
  if (first) {
    for (; i + 4 <= n; i += 4)
      _mm_storeu_ps(sum + i, _mm_add_ps(_mm_setzero_ps(), _mm_mul_ps(vb, _mm_loadu_ps(buf + i))));
    for (; i < n; ++i) sum[i] = 0.0f + b * buf[i];
  } else {
    for (; i + 4 <= n; i += 4)
      _mm_storeu_ps(sum + i, _mm_add_ps(_mm_loadu_ps(sum + i), _mm_mul_ps(vb, _mm_loadu_ps(buf + i))));
    for (; i < n; ++i) sum[i] = sum[i] + b * buf[i];
  }
}

void store(const float* sum, float* d, int n) { std::copy(sum, sum + n, d); }

// Rounded to nearest even and saturated, as saturate_cast<uchar>(float).
void store(const float* sum, uchar* d, int n) {
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i a = _mm_packs_epi32(_mm_cvtps_epi32(_mm_loadu_ps(sum + i)), _mm_cvtps_epi32(_mm_loadu_ps(sum + i + 4)));
    const __m128i b =
        _mm_packs_epi32(_mm_cvtps_epi32(_mm_loadu_ps(sum + i + 8)), _mm_cvtps_epi32(_mm_loadu_ps(sum + i + 12)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(a, b));
  }
  for (; i < n; ++i) d[i] = cv::saturate_cast<uchar>(sum[i]);
}

// Single-channel 8-bit rows are read in place: their padding taps read the
// row's first pixel, finite, with weight 0. Float pixels may be infinite or
// NaN, and several channels are read as vectors of floats, so those rows are
// first copied as floats beside a zero pixel.
template <typename T, int CN>
constexpr bool readsSourceRow() {
  return CN == 1 && std::is_same_v<T, uchar>;
}

template <typename T, int CN>
void reduceRows(const cv::Mat& src, cv::Mat& dst, const Taps& x, const Taps& y, int y0, int y1) {
  const int sourceWidth = src.cols, n = dst.cols * CN;
  // The source row in float, then the zero pixel the padding taps read, then
  // room for a whole vector read at the last pixel.
  std::vector<float> row(static_cast<size_t>(sourceWidth + 2) * CN, 0.0f);
  std::vector<float> buf(static_cast<size_t>(n) + 4), sum(static_cast<size_t>(n));
  // A source row split between two output rows is the last of one and the
  // first of the next; its sums across are kept for the second.
  int summedRow = -1;
  for (int dy = y0; dy < y1; ++dy) {
    const size_t at = static_cast<size_t>(dy) * static_cast<size_t>(y.count);
    for (int t = 0; t < y.count; ++t) {
      const int sy = y.source[at + t];
      if (sy == src.rows) break;  // padding
      if (sy != summedRow) {
        if constexpr (readsSourceRow<T, CN>()) {
          acrossAnyCount<CN>(src.ptr<T>(sy), x, dst.cols, buf.data());
        } else {
          widen(src.ptr<T>(sy), row.data(), sourceWidth * CN);
          acrossAnyCount<CN>(row.data(), x, dst.cols, buf.data());
        }
        summedRow = sy;
      }
      accumulate(sum.data(), buf.data(), y.weight[at + t], n, t == 0);
    }
    store(sum.data(), dst.ptr<T>(dy), n);
  }
}

template <typename T>
void reduceRowsAnyChannels(int cn, const cv::Mat& src, cv::Mat& dst, const Taps& x, const Taps& y, int y0, int y1) {
  switch (cn) {
    case 1: return reduceRows<T, 1>(src, dst, x, y, y0, y1);
    case 2: return reduceRows<T, 2>(src, dst, x, y, y0, y1);
    case 3: return reduceRows<T, 3>(src, dst, x, y, y0, y1);
    default: return reduceRows<T, 4>(src, dst, x, y, y0, y1);
  }
}

}  // namespace

void resizeArea(const cv::Mat& src, cv::Mat& dst, cv::Size dsize, double fx, double fy) {
  // The output size and the scales exactly as cv::resize derives them.
  double inverseX = fx, inverseY = fy;
  if (!src.empty() && dsize.empty() && fx > 0 && fy > 0) {
    dsize = cv::Size(cv::saturate_cast<int>(src.cols * fx), cv::saturate_cast<int>(src.rows * fy));
  } else if (!src.empty() && !dsize.empty()) {
    inverseX = static_cast<double>(dsize.width) / src.cols;
    inverseY = static_cast<double>(dsize.height) / src.rows;
  }
  const double scaleX = 1.0 / inverseX, scaleY = 1.0 / inverseY;
  const int wholeX = cv::saturate_cast<int>(scaleX), wholeY = cv::saturate_cast<int>(scaleY);
  const bool wholeFactors = std::abs(scaleX - wholeX) < DBL_EPSILON && std::abs(scaleY - wholeY) < DBL_EPSILON;
  const int depth = src.depth(), cn = src.channels();
  // Whole factors (OpenCV's own fast path), enlargements, other depths and
  // bad arguments stay with OpenCV.
  if (src.empty() || dsize.empty() || src.dims > 2 || wholeFactors || !(scaleX >= 1.0 && scaleY >= 1.0) ||
      (depth != CV_8U && depth != CV_32F) || cn > 4) {
    cv::resize(src, dst, dsize, fx, fy, cv::INTER_AREA);
    return;
  }
  // The source is held (it may be `dst` itself), and an output that would
  // overlap it gets memory of its own.
  const cv::Mat in = src;
  if (!dst.empty() && dst.datastart < in.dataend && in.datastart < dst.dataend) dst.release();
  dst.create(dsize, src.type());
  const Taps x = areaTaps(in.cols, dsize.width, scaleX, depth == CV_8U && cn == 1 ? 0 : in.cols);
  const Taps y = areaTaps(in.rows, dsize.height, scaleY, in.rows);
  forEachRowBand(dsize.height, [&](int y0, int y1) {
    if (depth == CV_8U) reduceRowsAnyChannels<uchar>(cn, in, dst, x, y, y0, y1);
    else reduceRowsAnyChannels<float>(cn, in, dst, x, y, y0, y1);
  });
}

}  // namespace folica::banded
