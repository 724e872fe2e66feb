#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "bookscan/glyph/glyph_geometry_internal.h"
#include "bookscan/control/processing.h"

namespace varnel::bookscan {

namespace glyph_geometry {

namespace {

constexpr double kAspectLow = 0.4065696597;
constexpr double kAspectHigh = 2.459603112;
constexpr double kPackScale = 268435456.0;  // 2^28: two 2^14 factors
constexpr double kKeepBelowFifth = 0.0042;
constexpr double kKeepFloor = 0.7379;

bool rowInRange(const float* row, int n) {
  double norm = 0.0;
  for (int i = 0; i < n; ++i) {
    if (!(row[i] >= 0.0f && row[i] < 1.0001f)) return false;
    norm += static_cast<double>(row[i]) * row[i];
  }
  return std::sqrt(norm) <= 1.0001;
}

constexpr int kQueryBlock = 4;
// References scored against every query of a chunk before the next ones are
// read: 64 packed references (128 KB) stay in the core's cache while the
// chunk's queries pass over them, instead of the whole atlas (40 MB) being
// read again from memory for every four queries.
constexpr int kReferenceTile = 64;

using DotBlock = void (*)(const int16_t* const* queries, const int16_t* reference, int n, int* out);

// Dot products of four queries with one reference. Integer sums are exact,
// so neither the order of the additions nor the vector width changes them.
void dot16Block(const int16_t* const* queries, const int16_t* reference, int n, int* out) {
  static_assert(kQueryBlock == 4);
  cv::v_int32x4 s0 = cv::v_setzero_s32(), s1 = s0, s2 = s0, s3 = s0;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const cv::v_int16x8 r = cv::v_load(reference + i);
    s0 += cv::v_dotprod(cv::v_load(queries[0] + i), r);
    s1 += cv::v_dotprod(cv::v_load(queries[1] + i), r);
    s2 += cv::v_dotprod(cv::v_load(queries[2] + i), r);
    s3 += cv::v_dotprod(cv::v_load(queries[3] + i), r);
  }
  out[0] = cv::v_reduce_sum(s0);
  out[1] = cv::v_reduce_sum(s1);
  out[2] = cv::v_reduce_sum(s2);
  out[3] = cv::v_reduce_sum(s3);
  for (; i < n; ++i) {
    for (int j = 0; j < kQueryBlock; ++j) out[j] += static_cast<int>(queries[j][i]) * reference[i];
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same sums sixteen products at a time on processors that have AVX2;
// the library itself is built for the x86-64 baseline.
__attribute__((target("avx2"))) int sum8(__m256i v) {
  const __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  const __m128i t = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(1, 0, 3, 2)));
  return _mm_cvtsi128_si32(_mm_add_epi32(t, _mm_shuffle_epi32(t, _MM_SHUFFLE(2, 3, 0, 1))));
}

__attribute__((target("avx2"))) void dot16BlockAvx2(const int16_t* const* queries, const int16_t* reference, int n,
                                                     int* out) {
  __m256i s0 = _mm256_setzero_si256(), s1 = s0, s2 = s0, s3 = s0;
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(reference + i));
    s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(queries[0] + i)), r));
    s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(queries[1] + i)), r));
    s2 = _mm256_add_epi32(s2, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(queries[2] + i)), r));
    s3 = _mm256_add_epi32(s3, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(queries[3] + i)), r));
  }
  out[0] = sum8(s0);
  out[1] = sum8(s1);
  out[2] = sum8(s2);
  out[3] = sum8(s3);
  for (; i < n; ++i) {
    for (int j = 0; j < kQueryBlock; ++j) out[j] += static_cast<int>(queries[j][i]) * reference[i];
  }
}

DotBlock chosenDotBlock() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? dot16BlockAvx2 : dot16Block;
}
#else
DotBlock chosenDotBlock() { return dot16Block; }
#endif

float dot32(const float* a, const float* b, int n) {
  cv::v_float32x4 s0 = cv::v_setzero_f32(), s1 = s0;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    s0 = cv::v_fma(cv::v_load(a + i), cv::v_load(b + i), s0);
    s1 = cv::v_fma(cv::v_load(a + i + 4), cv::v_load(b + i + 4), s1);
  }
  double sum = static_cast<double>(cv::v_reduce_sum(s0)) + cv::v_reduce_sum(s1);
  for (; i < n; ++i) sum += static_cast<double>(a[i]) * b[i];
  return static_cast<float>(sum);
}

void keepTop(int* top, int dot) {
  if (dot <= top[4]) return;
  int k = 4;
  while (k > 0 && dot > top[k - 1]) {
    top[k] = top[k - 1];
    --k;
  }
  top[k] = dot;
}

DescriptorScores fullScores(const cv::Mat& queries, const cv::Mat& descriptors) {
  DescriptorScores out;
  out.references.resize(descriptors.rows);
  for (int i = 0; i < descriptors.rows; ++i) out.references[i] = i;
  cv::gemm(queries, descriptors, 1.0, cv::noArray(), 0.0, out.scores, cv::GEMM_2_T);
  return out;
}

// The reference aspects a query accepts (their ratio to its own within
// [kAspectLow, kAspectHigh]) as two limits, so that the search compares
// instead of dividing. Rounded division is monotonic in the numerator, so
// the accepted aspects form an interval; its ends are found by stepping from
// the product to the last value the division still accepts.
struct AspectRange {
  double query = 1.0;
  double low = 0.0, high = 0.0;
  bool exact = false;

  bool accepts(double aspect) const {
    const double h = aspect / query;
    return !(h < kAspectLow || h > kAspectHigh);
  }

  static AspectRange of(double query) {
    AspectRange range;
    range.query = query;
    if (!(query > 0.0) || !std::isfinite(query) || !std::isfinite(kAspectHigh * query) ||
        !(kAspectLow * query > 0.0))
      return range;
    const double inf = std::numeric_limits<double>::infinity();
    double low = kAspectLow * query;
    while (range.accepts(std::nextafter(low, 0.0))) low = std::nextafter(low, 0.0);
    while (!range.accepts(low)) low = std::nextafter(low, inf);
    double high = kAspectHigh * query;
    while (range.accepts(std::nextafter(high, inf))) high = std::nextafter(high, inf);
    while (!range.accepts(high)) high = std::nextafter(high, 0.0);
    range.low = low;
    range.high = high;
    range.exact = true;
    return range;
  }
};

// The first kSpectralTerms terms of a 32 x 32 spectrum by rising frequency
// (u + v), so they hold what blurred glyph shapes mostly are: all of the
// first 16 diagonals and the start of the next, within u, v <= 16.
constexpr int kSpectralSpan = 17;
constexpr int kSpectralPad = 18;

struct SpectralBasis {
  std::vector<std::pair<int, int>> terms;  // (u, v)
  double columns[32][kSpectralPad];        // [n][u]: the orthonormal cosine basis, zero beyond the span
};

const SpectralBasis& spectralBasis() {
  static const SpectralBasis basis = [] {
    SpectralBasis b{};
    for (int d = 0; static_cast<int>(b.terms.size()) < kSpectralTerms; ++d)
      for (int u = 0; u <= d && static_cast<int>(b.terms.size()) < kSpectralTerms; ++u) b.terms.emplace_back(u, d - u);
    for (int n = 0; n < 32; ++n)
      for (int u = 0; u < kSpectralSpan; ++u)
        b.columns[n][u] = std::sqrt((u == 0 ? 1.0 : 2.0) / 32.0) * std::cos(CV_PI * (2 * n + 1) * u / 64.0);
    return b;
  }();
  return basis;
}

// The bound is taken on the packed vectors themselves, whose product is the
// one compared, so the only slack is the rounding of the transform and of
// the packed low terms (under 0.001 for unit vectors).
constexpr double kSpectralMargin = 0.003;

}  // namespace

DescriptorSpectra descriptorSpectra(const cv::Mat& packed) {
  DescriptorSpectra out;
  if (packed.empty() || packed.cols != 1024 || packed.type() != CV_16S) return out;
  out.low.create(packed.rows, kSpectralTerms, CV_16S);
  out.residuals.create(packed.rows, 2, CV_32F);
  // Only the low terms are transformed; the norm of the rest is what the
  // packed vector's exact norm leaves. The sums run across the terms so that
  // they are taken several at a time.
  const SpectralBasis& basis = spectralBasis();
  for (int r = 0; r < packed.rows; ++r) {
    const int16_t* x = packed.ptr<int16_t>(r);
    int64_t square = 0;
    for (int k = 0; k < 1024; ++k) square += static_cast<int64_t>(x[k]) * x[k];
    constexpr int kLanes = cv::v_float64x2::nlanes;
    static_assert(kSpectralPad % kLanes == 0);
    cv::v_float64x2 across[32][kSpectralPad / kLanes];  // each pixel row through the low column terms
    for (int n = 0; n < 32; ++n) {
      for (auto& lanes : across[n]) lanes = cv::v_setzero_f64();
      for (int k = 0; k < 32; ++k) {
        const cv::v_float64x2 value = cv::v_setall_f64(x[n * 32 + k]);
        for (int v = 0; v < kSpectralPad / kLanes; ++v)
          across[n][v] = cv::v_muladd(value, cv::v_load(basis.columns[k] + v * kLanes), across[n][v]);
      }
    }
    double spectrum[kSpectralSpan][kSpectralPad];
    for (int u = 0; u < kSpectralSpan; ++u) {
      cv::v_float64x2 sum[kSpectralPad / kLanes];
      for (auto& lanes : sum) lanes = cv::v_setzero_f64();
      for (int n = 0; n < 32; ++n) {
        const cv::v_float64x2 c = cv::v_setall_f64(basis.columns[n][u]);
        for (int v = 0; v < kSpectralPad / kLanes; ++v) sum[v] = cv::v_muladd(c, across[n][v], sum[v]);
      }
      for (int v = 0; v < kSpectralPad / kLanes; ++v) cv::v_store(spectrum[u] + v * kLanes, sum[v]);
    }
    int16_t* low = out.low.ptr<int16_t>(r);
    double energy = static_cast<double>(square) / 268435456.0;
    double rest[2] = {0.0, 0.0};
    for (int k = 0; k < kSpectralTerms; ++k) {
      const double term = spectrum[basis.terms[k].first][basis.terms[k].second] / 16384.0;
      low[k] = cv::saturate_cast<int16_t>(term * 16384.0);
      energy -= term * term;
      if (k + 1 == kSpectralFirst) rest[0] = energy;
    }
    rest[1] = energy;
    out.residuals.at<float>(r, 0) = static_cast<float>(std::sqrt(std::max(rest[0], 0.0)));
    out.residuals.at<float>(r, 1) = static_cast<float>(std::sqrt(std::max(rest[1], 0.0)));
  }
  return out;
}

DescriptorScores descriptorScores(const cv::Mat& queries, const cv::Mat& descriptors, const cv::Mat& packed,
                                  const std::vector<double>& queryAspects,
                                  const std::vector<double>& referenceAspects,
                                  const DescriptorSpectra* spectra) {
  const int m = descriptors.rows;
  const int q = queries.rows;
  if (m == 0) {
    DescriptorScores out;
    out.scores = cv::Mat::zeros(q, 0, CV_32F);
    return out;
  }
  const bool pruned = m >= 128 && queries.cols == 1024 && queries.type() == CV_32F &&
                      packed.type() == CV_16S && packed.size() == descriptors.size() &&
                      static_cast<int>(queryAspects.size()) == q &&
                      static_cast<int>(referenceAspects.size()) == m;
  if (!pruned) return fullScores(queries, descriptors);

  cv::Mat packedQueries;
  queries.convertTo(packedQueries, CV_16S, 16384.0);
  for (int r = 0; r < q; ++r) {
    if (!rowInRange(queries.ptr<float>(r), queries.cols)) return fullScores(queries, descriptors);
  }
  static const DotBlock dotBlock = chosenDotBlock();
  const int blocks = (q + kQueryBlock - 1) / kQueryBlock;
  // A short last block repeats its first query; the extra sums are unused.
  std::vector<const int16_t*> blockQueries(static_cast<size_t>(blocks) * kQueryBlock);
  for (int b = 0; b < blocks; ++b)
    for (int j = 0; j < kQueryBlock; ++j) {
      const int r = b * kQueryBlock + j;
      blockQueries[static_cast<size_t>(b) * kQueryBlock + j] = packedQueries.ptr<int16_t>(r < q ? r : b * kQueryBlock);
    }
  std::vector<AspectRange> aspectRanges;
  aspectRanges.reserve(static_cast<size_t>(q));
  for (int r = 0; r < q; ++r) aspectRanges.push_back(AspectRange::of(queryAspects[r]));
  // A reference whose bound is below the floor for every query of a block
  // is passed over: it could not be kept, and had it been among a query's
  // five best, the fifth best would be below the floor too, where the
  // threshold no longer follows it.
  const bool spectral = spectra && spectra->low.rows == m && spectra->low.cols == kSpectralTerms &&
                        spectra->low.type() == CV_16S && spectra->residuals.rows == m &&
                        spectra->residuals.cols == 2 && spectra->residuals.type() == CV_32F;
  DescriptorSpectra querySpectra;
  std::vector<const int16_t*> blockLow, blockHigh;
  if (spectral) {
    querySpectra = descriptorSpectra(packedQueries);
    blockLow.resize(blockQueries.size());
    blockHigh.resize(blockQueries.size());
    for (size_t k = 0; k < blockQueries.size(); ++k) {
      const int r = static_cast<int>(k / kQueryBlock) * kQueryBlock + static_cast<int>(k % kQueryBlock);
      blockLow[k] = querySpectra.low.ptr<int16_t>(r < q ? r : static_cast<int>(k / kQueryBlock) * kQueryBlock);
      blockHigh[k] = blockLow[k] + kSpectralFirst;
    }
  }
  const auto mayReachFloor = [&](int b, int count, const bool* within, int i) {
    const int r0 = b * kQueryBlock;
    const size_t at = static_cast<size_t>(b) * kQueryBlock;
    const int16_t* low = spectra->low.ptr<int16_t>(i);
    const float* rest = spectra->residuals.ptr<float>(i);
    int first[kQueryBlock];
    dotBlock(blockLow.data() + at, low, kSpectralFirst, first);
    bool reach = false;
    for (int j = 0; j < count; ++j)
      reach = reach || (within[j] && first[j] / kPackScale +
                                             static_cast<double>(querySpectra.residuals.at<float>(r0 + j, 0)) * rest[0] +
                                             kSpectralMargin >= kKeepFloor);
    if (!reach) return false;
    int second[kQueryBlock];
    dotBlock(blockHigh.data() + at, low + kSpectralFirst, kSpectralTerms - kSpectralFirst, second);
    for (int j = 0; j < count; ++j)
      if (within[j] && (first[j] + static_cast<double>(second[j])) / kPackScale +
                               static_cast<double>(querySpectra.residuals.at<float>(r0 + j, 1)) * rest[1] +
                               kSpectralMargin >= kKeepFloor)
        return true;
    return false;
  };
  // No reference below the floor can be kept whatever the fifth best turns
  // out to be, so only the products at or above it are held (a few hundred
  // of the atlas per query).
  std::vector<std::vector<std::pair<int, int>>> above(static_cast<size_t>(q));
  std::vector<int> top(static_cast<size_t>(q) * 5, INT_MIN);  // descending per query
  for (int t0 = 0; t0 < m; t0 += kReferenceTile) {
    processingCheckpoint();
    const int t1 = std::min(m, t0 + kReferenceTile);
    for (int b = 0; b < blocks; ++b) {
      const int r0 = b * kQueryBlock;
      const int count = std::min(kQueryBlock, q - r0);
      const int16_t* const* block = blockQueries.data() + static_cast<size_t>(b) * kQueryBlock;
      for (int i = t0; i < t1; ++i) {
        bool within[kQueryBlock];
        bool any = false;
        const double aspect = referenceAspects[i];
        for (int j = 0; j < count; ++j) {
          const AspectRange& range = aspectRanges[static_cast<size_t>(r0 + j)];
          within[j] = range.exact ? aspect >= range.low && aspect <= range.high : range.accepts(aspect);
          any = any || within[j];
        }
        if (any && spectral && !mayReachFloor(b, count, within, i)) continue;
        int value[kQueryBlock];
        if (any) dotBlock(block, packed.ptr<int16_t>(i), 1024, value);
        for (int j = 0; j < count; ++j) {
          const int dot = within[j] ? value[j] : INT_MIN;
          if (dot / kPackScale >= kKeepFloor) above[static_cast<size_t>(r0 + j)].emplace_back(i, dot);
          keepTop(top.data() + static_cast<size_t>(r0 + j) * 5, dot);
        }
      }
    }
  }
  std::vector<char> keep(m, 0);
  for (int j = 0; j < q; ++j) {
    const double threshold = std::max(top[static_cast<size_t>(j) * 5 + 4] / kPackScale - kKeepBelowFifth, kKeepFloor);
    for (const auto& [i, dot] : above[static_cast<size_t>(j)])
      if (dot / kPackScale >= threshold) keep[i] = 1;
  }
  DescriptorScores out;
  for (int i = 0; i < m; ++i)
    if (keep[i]) out.references.push_back(i);
  const int k = static_cast<int>(out.references.size());
  if (k == 0) {
    out.scores = cv::Mat::zeros(q, 0, CV_32F);
    return out;
  }
  // The kept references are few (a few hundred of the atlas), so their
  // products are taken directly: a general matrix product of this shape
  // costs more to set up than to run.
  out.scores = cv::Mat::zeros(q, std::max(k, 128), CV_32F);
  for (int r = 0; r < q; ++r) {
    const float* query = queries.ptr<float>(r);
    float* scores = out.scores.ptr<float>(r);
    for (int j = 0; j < k; ++j) scores[j] = dot32(query, descriptors.ptr<float>(out.references[j]), 1024);
  }
  return out;
}

}  // namespace glyph_geometry

namespace {

constexpr int kEndReach = 65;
constexpr int kShearPad = 14;
constexpr double kShears[4] = {-0.3, -0.15, 0.15, 0.3};
constexpr int kQueryChunk = 96;
constexpr int kMaxWorkers = 8;
constexpr double kMaxDistance = 0.26;
constexpr double kMaxAspectLog = 0.9;
constexpr size_t kCandidates = 5;
constexpr int kMaxRegistrations = 4;

using Candidate = std::pair<double, int>;  // (distance, reference)

cv::Mat shearedCrop(const cv::Mat& crop, double shear) {
  cv::Mat padded, warped;
  cv::copyMakeBorder(crop, padded, kShearPad, kShearPad, kShearPad, kShearPad, cv::BORDER_CONSTANT, cv::Scalar(0));
  const double c = padded.cols;
  // Destination (x, y) reads source (x, y + s (x - (c - 1) / 2)).
  const cv::Matx23d inverse(1, 0, 0, shear, 1, -shear * (c - 1) * 0.5);
  cv::warpAffine(padded, warped, inverse, padded.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                 cv::BORDER_CONSTANT, cv::Scalar(0));
  if (cv::countNonZero(warped) == 0) return cv::Mat();
  return warped(cv::boundingRect(warped)).clone();
}

bool overlaps(const cv::Rect& a, const cv::Rect& b) { return (a & b).area() > 0; }

}  // namespace

void identify(const cv::Mat& gray, const cv::Mat& ink, std::vector<Row>& rows, std::vector<Glyph>& glyphs,
              const glyph_geometry::Atlas& atlas) {
  // Queries: the plain crop, and sheared crops near the row ends where
  // curl shears the print most. Each glyph's queries are made on their own
  // (side by side), then laid out glyph by glyph as a single pass would.
  std::vector<std::vector<std::pair<double, cv::Mat>>> perGlyphQueries(glyphs.size());
  processingParallelFor(
      static_cast<int>(glyphs.size()),
      [&](int g) {
        const Glyph& glyph = glyphs[static_cast<size_t>(g)];
        const Row& row = rows[glyph.row];
        const cv::Mat crop = ink(glyph.box);
        auto& queries = perGlyphQueries[static_cast<size_t>(g)];
        queries.emplace_back(0.0, glyph_geometry::glyphDescriptor(crop));
        if (glyph.box.x < row.left + kEndReach || glyph.box.x + glyph.box.width > row.right - kEndReach) {
          for (double s : kShears) {
            const cv::Mat sheared = shearedCrop(crop, s);
            if (sheared.empty()) continue;
            queries.emplace_back(s, glyph_geometry::glyphDescriptor(sheared));
          }
        }
      },
      kMaxWorkers);
  std::vector<Variant> variants;
  std::vector<cv::Mat> descriptors;
  for (size_t g = 0; g < glyphs.size(); ++g)
    for (auto& [shear, descriptor] : perGlyphQueries[g]) {
      descriptors.push_back(std::move(descriptor));
      variants.push_back({g, shear});
    }

  processingStage("glyph-search");
  const int queries = static_cast<int>(variants.size());
  std::vector<std::vector<Candidate>> perQuery(queries);
  const int chunks = (queries + kQueryChunk - 1) / kQueryChunk;
  processingParallelFor(
      chunks,
      [&](int chunk) {
        processingCheckpoint();
        const int begin = chunk * kQueryChunk;
        const int end = std::min(queries, begin + kQueryChunk);
        cv::Mat block(end - begin, 1024, CV_32F);
        std::vector<double> aspects;
        for (int i = begin; i < end; ++i) {
          descriptors[i].copyTo(block.row(i - begin));
          const cv::Rect& box = glyphs[variants[i].glyph].box;
          aspects.push_back(static_cast<double>(box.width) / box.height);
        }
        const glyph_geometry::DescriptorScores scored = glyph_geometry::descriptorScores(
            block, atlas.descriptors, atlas.packedDescriptors, aspects, atlas.aspectRatios, &atlas.spectra);
        for (int i = begin; i < end; ++i) {
          std::vector<Candidate> list;
          const float* s = scored.scores.ptr<float>(i - begin);
          for (size_t j = 0; j < scored.references.size(); ++j) {
            const double d = 1.0 - s[j];
            const int r = scored.references[j];
            const cv::Mat& image = atlas.references[r].image;
            const double ratio = (static_cast<double>(image.cols) / image.rows) / aspects[i - begin];
            if (d <= kMaxDistance && std::abs(std::log(ratio)) <= kMaxAspectLog) list.emplace_back(d, r);
          }
          const size_t keep = std::min(kCandidates, list.size());
          std::partial_sort(list.begin(), list.begin() + keep, list.end());
          list.resize(keep);
          perQuery[i] = std::move(list);
        }
      },
      kMaxWorkers);

  std::vector<std::vector<Candidate>> perGlyph(glyphs.size());
  for (int i = 0; i < queries; ++i) {
    auto& list = perGlyph[variants[i].glyph];
    list.insert(list.end(), perQuery[i].begin(), perQuery[i].end());
  }

  processingStage("glyph-register");
  std::vector<Glyph> results(glyphs.size());
  processingParallelFor(
      static_cast<int>(glyphs.size()),
      [&](int a) {
        std::vector<Candidate>& pairs = perGlyph[a];
        std::sort(pairs.begin(), pairs.end());
        processingCheckpoint();
        Glyph best = glyphs[a];
        double bestCost = 1.0, otherCost = 1.0;
        int bestCode = 0, registrations = 0;
        std::set<int> seen;
        const cv::Mat crop = gray(glyphs[a].box);
        std::unique_ptr<PreparedGlyph> prepared;
        for (const Candidate& pair : pairs) {
          if (!seen.insert(pair.second).second) continue;
          if (registrations == kMaxRegistrations) break;
          if (!prepared) prepared = std::make_unique<PreparedGlyph>(crop);
          const glyph_geometry::Reference& reference = atlas.references[pair.second];
          const GlyphRegistration r = registerGlyph(crop, reference, *prepared);
          ++registrations;
          if (r.score < 0.92 || r.error > 0.035) continue;
          const double cost = 0.5 * r.error + (1.0 - r.score);
          const int code = reference.code;
          if (cost < bestCost) {
            if (code != bestCode) otherCost = bestCost;
            best.reference = pair.second;
            best.distance = pair.first;
            std::copy(r.warp, r.warp + 6, best.warp);
            best.error = r.error;
            best.score = r.score;
            bestCost = cost;
            bestCode = code;
          } else if (code != bestCode) {
            otherCost = std::min(otherCost, cost);
          }
        }
        if (best.reference >= 0 && bestCost <= 0.96 * otherCost) results[a] = best;
      },
      kMaxWorkers);

  for (size_t g = 0; g < glyphs.size(); ++g) {
    if (results[g].reference < 0) continue;
    glyphs[g] = results[g];
    rows[glyphs[g].row].glyphs.push_back(glyphs[g]);
  }
  for (Row& row : rows) {
    std::stable_sort(row.glyphs.begin(), row.glyphs.end(),
                     [](const Glyph& a, const Glyph& b) { return a.error < b.error; });
    std::vector<Glyph> kept;
    for (const Glyph& glyph : row.glyphs) {
      bool free = true;
      for (const Glyph& other : kept) free = free && !overlaps(glyph.box, other.box);
      if (free) kept.push_back(glyph);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Glyph& a, const Glyph& b) { return a.box.x < b.box.x; });
    row.glyphs = std::move(kept);
  }
}

void identify(const cv::Mat& gray, const cv::Mat& ink, std::vector<Row>& rows, std::vector<Glyph>& glyphs) {
  identify(gray, ink, rows, glyphs, glyph_geometry::systemGlyphAtlas());
}

}  // namespace varnel::bookscan
