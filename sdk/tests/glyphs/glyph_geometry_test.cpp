#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bookscan/glyph/glyph_atlas.h"
#include "bookscan/glyph/glyph_geometry_internal.h"
#include "bookscan/control/processing.h"
#include "support/through_mesh.h"

using namespace varnel::bookscan;
using namespace varnel::bookscan::glyph_geometry;

namespace {

const detail::AtlasFonts& fonts() {
  static const detail::AtlasFonts f = detail::systemAtlasFonts();
  return f;
}

#define REQUIRE_FONTS()                                                   \
  if (fonts().serif.name.empty() || fonts().sans.name.empty())            \
  GTEST_SKIP() << "no serif or sans CJK face installed"

const Reference* find(const Atlas& atlas, int code, int variant) {
  for (const Reference& r : atlas.references)
    if (r.code == code && r.variant == variant) return &r;
  return nullptr;
}

// Paper with uneven light, fibre noise and a JPEG round trip, as a page
// photographed and dewarped would look.
cv::Mat paper(cv::Size size, unsigned seed) {
  cv::Mat page(size, CV_32F);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x)
      page.at<float>(y, x) = 228.0f - 18.0f * static_cast<float>(x) / size.width -
                             10.0f * static_cast<float>(y) / size.height;
  cv::Mat noise(size, CV_32F);
  cv::RNG rng(seed);
  rng.fill(noise, cv::RNG::NORMAL, 0.0, 4.0);
  cv::GaussianBlur(noise, noise, cv::Size(3, 3), 0.8);
  page += noise;
  cv::Mat out;
  page.convertTo(out, CV_8U);
  return out;
}

// Darkens `page` with the reference's ink scaled to `size`, top-left at `at`.
cv::Rect stamp(cv::Mat& page, const Reference& reference, cv::Point at, cv::Size size, double strength = 0.8) {
  cv::Mat ink;
  cv::resize(reference.image, ink, size, 0, 0, cv::INTER_CUBIC);
  const cv::Rect box(at, size);
  cv::Mat roi = page(box);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) {
      const double a = strength * ink.at<uchar>(y, x) / 255.0;
      roi.at<uchar>(y, x) = cv::saturate_cast<uchar>(roi.at<uchar>(y, x) * (1.0 - a) + 25.0 * a);
    }
  return box;
}

cv::Mat jpeg(const cv::Mat& page) {
  std::vector<uchar> bytes;
  cv::imencode(".jpg", page, bytes, {cv::IMWRITE_JPEG_QUALITY, 88});
  return cv::imdecode(bytes, cv::IMREAD_GRAYSCALE);
}

}  // namespace

// ---- Atlas -------------------------------------------------------------------

// First in the file: it must reach the process-wide atlas before anything
// else builds it.
TEST(GlyphAtlas, CancelledBuildThrowsAndTheNextCallBuilds) {
  REQUIRE_FONTS();
  const unsigned char cancelled = 1;
  Control control;
  control.cancelFlag = &cancelled;
  {
    ScopedControl scope(control);
    EXPECT_THROW(systemGlyphAtlas(), ProcessingStopped);
  }
  EXPECT_GT(systemGlyphAtlas().references.size(), 18000u);
}

TEST(GlyphAtlas, CodeListIsTheGb2312HanziBlockInGbOrder) {
  const std::vector<int> codes = detail::gb2312HanziCodes(nullptr);
  ASSERT_EQ(codes.size(), 6763u);
  EXPECT_EQ(codes.front(), 0x554A);
  EXPECT_EQ(codes.back(), 0x9F44);
  const std::vector<int> only = {0x9F44, 0x41, 0x56FD};
  std::vector<int> sorted = only;
  std::sort(sorted.begin(), sorted.end());
  // GB order: U+56FD (guo, level 1) comes before U+9F44 (level 2).
  EXPECT_EQ(detail::gb2312HanziCodes(&sorted), (std::vector<int>{0x56FD, 0x9F44}));
  const std::vector<int> none;
  EXPECT_TRUE(detail::gb2312HanziCodes(&none).empty());
}

TEST(GlyphAtlas, SystemAtlasHoldsThreeVariantsAnchoredAtGuo) {
  REQUIRE_FONTS();
  const Atlas& atlas = systemGlyphAtlas();
  EXPECT_EQ(atlas.backend, "freetype-fontconfig");
  EXPECT_EQ(atlas.fonts[0], fonts().serif.name);
  EXPECT_EQ(atlas.fonts[1], fonts().serif.name);
  EXPECT_EQ(atlas.fonts[2], fonts().sans.name);
  ASSERT_GT(atlas.references.size(), 3u * 6000u);
  ASSERT_EQ(atlas.descriptors.rows, static_cast<int>(atlas.references.size()));
  ASSERT_EQ(atlas.aspectRatios.size(), atlas.references.size());
  ASSERT_EQ(atlas.packedDescriptors.size(), atlas.descriptors.size());
  for (size_t i = 1; i < atlas.references.size(); ++i)
    ASSERT_LE(atlas.references[i - 1].variant, atlas.references[i].variant);
  for (int variant = 0; variant < 3; ++variant) {
    const Reference* guo = find(atlas, kAnchorCode, variant);
    ASSERT_NE(guo, nullptr);
    EXPECT_EQ(guo->centreX, 0.0);
    EXPECT_EQ(guo->centreY, 0.0);
  }
  for (int code : {0x554A, 0x4E00, 0x6C34}) {
    const Reference* plain = find(atlas, code, 0);
    const Reference* bold = find(atlas, code, 1);
    ASSERT_TRUE(plain && bold);
    EXPECT_EQ(bold->image.cols, plain->image.cols + 2);
    EXPECT_EQ(bold->image.rows, plain->image.rows + 2);
    EXPECT_EQ(bold->centreX, plain->centreX);
    EXPECT_GT(cv::countNonZero(bold->image), cv::countNonZero(plain->image));
  }
  // Yi (one stroke) sits well above its box centre relative to guo: the
  // centres carry real font geometry, not the box alone.
  const Reference* yi = find(atlas, 0x4E00, 0);
  EXPECT_LT(yi->image.rows, 20);
  EXPECT_NEAR(yi->centreY, 0.0, 12.0);
  // The same atlas again, at once.
  EXPECT_EQ(&systemGlyphAtlas(), &atlas);
}

TEST(GlyphAtlas, GuidedAtlasOfUnsortedDuplicatesEqualsTheSortedList) {
  REQUIRE_FONTS();
  const Atlas a = guidedMeasurementGlyphAtlas({0x6C34, 0x4E2D, 0x6C34, 0x41, 0x4E2D});
  const Atlas b = guidedMeasurementGlyphAtlas({0x41, 0x4E2D, 0x6C34});
  ASSERT_EQ(a.references.size(), 6u);
  ASSERT_EQ(a.references.size(), b.references.size());
  EXPECT_TRUE(a.descriptors.empty());
  EXPECT_TRUE(a.aspectRatios.empty());
  for (size_t i = 0; i < a.references.size(); ++i) {
    EXPECT_EQ(a.references[i].code, b.references[i].code);
    EXPECT_EQ(a.references[i].variant, static_cast<int>(i / 2));
    EXPECT_EQ(cv::norm(a.references[i].image, b.references[i].image, cv::NORM_INF), 0.0);
  }
  EXPECT_TRUE(guidedMeasurementGlyphAtlas({}).references.empty());
}

TEST(GlyphAtlas, MissingFamilyGivesAnEmptyAtlasAndSubstitutesAreRefused) {
  REQUIRE_FONTS();
  detail::AtlasFonts noSerif;
  noSerif.sans = fonts().sans;
  const Atlas atlas = detail::build(true, nullptr, noSerif);
  EXPECT_TRUE(atlas.references.empty());
  EXPECT_TRUE(atlas.descriptors.empty());
  EXPECT_EQ(atlas.backend, "freetype-fontconfig");
  EXPECT_EQ(atlas.fonts[0], "");
  EXPECT_EQ(atlas.fonts[1], "");
  EXPECT_EQ(atlas.fonts[2], fonts().sans.name);
  // A file that holds another face under the requested name is no match.
  detail::FontFace impostor = fonts().sans;
  impostor.name = "SimHei";
  EXPECT_FALSE(detail::acceptableFace(impostor));
  detail::FontFace missing = fonts().sans;
  missing.file = "/nonexistent/font.ttc";
  EXPECT_FALSE(detail::acceptableFace(missing));
  EXPECT_TRUE(detail::acceptableFace(fonts().sans));
}

TEST(GlyphAtlas, DescriptorIsUnitOrZero) {
  const cv::Mat zero = cv::Mat::zeros(20, 30, CV_8U);
  const cv::Mat d0 = glyphDescriptor(zero);
  ASSERT_EQ(d0.size(), cv::Size(1024, 1));
  EXPECT_EQ(cv::countNonZero(d0), 0);
  cv::Mat stroke = cv::Mat::zeros(40, 40, CV_8U);
  cv::line(stroke, {5, 20}, {35, 20}, cv::Scalar(255), 3);
  EXPECT_NEAR(cv::norm(glyphDescriptor(stroke)), 1.0, 1e-5);
}

// ---- Registration ------------------------------------------------------------

namespace {

cv::Mat darkCrop(const Reference& reference, cv::Size size, int shiftX = 0) {
  cv::Mat ink;
  cv::resize(reference.image, ink, size, 0, 0, cv::INTER_CUBIC);
  cv::Mat shifted = cv::Mat::zeros(size, CV_8U);
  const int w = size.width - std::abs(shiftX);
  ink(cv::Rect(shiftX < 0 ? -shiftX : 0, 0, w, size.height))
      .copyTo(shifted(cv::Rect(shiftX > 0 ? shiftX : 0, 0, w, size.height)));
  cv::Mat crop = 235 - shifted * (200.0 / 255.0);
  return crop;
}

}  // namespace

TEST(GlyphRegistration, RecoversIdentityShiftAndStaysInBounds) {
  REQUIRE_FONTS();
  const Atlas atlas = guidedMeasurementGlyphAtlas({0x56FD, 0x6C34, 0x4E00});
  const Reference* guo = find(atlas, 0x56FD, 0);
  ASSERT_NE(guo, nullptr);
  const cv::Size size(guo->image.cols, guo->image.rows);

  const cv::Mat same = darkCrop(*guo, size);
  const GlyphRegistration identity = registerGlyph(same, *guo, PreparedGlyph(same));
  for (double w : identity.warp) EXPECT_NEAR(w, 0.0, 0.05);
  EXPECT_GT(identity.score, 0.97);
  EXPECT_LT(identity.error, 0.01);

  const cv::Mat moved = darkCrop(*guo, size, 2);
  const GlyphRegistration shift = registerGlyph(moved, *guo, PreparedGlyph(moved));
  EXPECT_NEAR(shift.warp[3], 2.0, 0.3);
  EXPECT_NEAR(shift.warp[0], 0.0, 0.3);
  EXPECT_GT(shift.score, 0.95);

  const double bound[6] = {4.0, 0.16, 0.35, 4.0, 0.16, 0.25};
  const Reference* yi = find(atlas, 0x4E00, 2);
  const Reference* water = find(atlas, 0x6C34, 0);
  const cv::Mat other = darkCrop(*water, size);
  const GlyphRegistration wrong = registerGlyph(other, *yi, PreparedGlyph(other));
  for (int i = 0; i < 6; ++i) EXPECT_LE(std::abs(wrong.warp[i]), bound[i] + 1e-12) << i;
  EXPECT_LT(wrong.score, 0.92);

  const cv::Mat flat(size, CV_8U, cv::Scalar(200));
  const GlyphRegistration none = registerGlyph(flat, *guo, PreparedGlyph(flat));
  EXPECT_EQ(none.score, 0.0);
}

// The vector kernel must not move any decision of the search: on photographed
// glyphs of every row count modulo four, against right and wrong references,
// its warp, error and score equal the scalar kernel's to the bit.
TEST(GlyphRegistration, VectorKernelMatchesTheScalarKernelBitForBit) {
  REQUIRE_FONTS();
#if defined(__x86_64__) && defined(__GNUC__)
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 on this processor";
#endif
  const std::vector<int> codes = {0x56FD, 0x6C34, 0x4E00, 0x9053, 0x5B66};
  const Atlas atlas = guidedMeasurementGlyphAtlas(codes);
  cv::Mat page = paper(cv::Size(400, 120), 7);
  std::vector<std::pair<cv::Rect, const Reference*>> glyphs;
  const cv::Size sizes[] = {{30, 31}, {27, 33}, {33, 28}, {25, 26}, {31, 34}};
  for (int i = 0; i < 5; ++i) {
    const Reference* r = find(atlas, codes[i], i % 2);
    ASSERT_NE(r, nullptr);
    glyphs.push_back({stamp(page, *r, cv::Point(10 + 75 * i, 20 + 7 * i), sizes[i]), r});
  }
  page = jpeg(page);
  int compared = 0;
  for (const auto& [box, truth] : glyphs) {
    // A box a little off the glyph, as the row finder cuts it.
    const cv::Mat crop = page(cv::Rect(box.x - 2, box.y + 1, box.width + 3, box.height - 1)).clone();
    const PreparedGlyph prepared(crop);
    for (const Reference& reference : atlas.references) {
      if (reference.code != truth->code && reference.variant != 0) continue;
      const GlyphRegistration a = registerGlyph(crop, reference, prepared, RegistrationKernel::Best);
      const GlyphRegistration b = registerGlyph(crop, reference, prepared, RegistrationKernel::Scalar);
      for (int i = 0; i < 6; ++i) EXPECT_EQ(a.warp[i], b.warp[i]) << reference.code << " warp " << i;
      EXPECT_EQ(a.error, b.error) << reference.code;
      EXPECT_EQ(a.score, b.score) << reference.code;
      ++compared;
    }
  }
  EXPECT_GT(compared, 20);
}

// ---- Search -------------------------------------------------------------------

namespace {

// `rows` descriptors of uniform noise scaled to unit length; their products
// lie close to the keep floor.
cv::Mat unitRows(cv::RNG& rng, int rows) {
  cv::Mat out(rows, 1024, CV_32F);
  rng.fill(out, cv::RNG::UNIFORM, 0.0, 1.0);
  for (int i = 0; i < rows; ++i) cv::normalize(out.row(i), out.row(i));
  return out;
}

}  // namespace

TEST(GlyphSearch, PrunedSearchKeepsNearTheFifthBestAndMatchesTheFullProduct) {
  cv::RNG rng(7);
  const int m = 300;
  cv::Mat descriptors = unitRows(rng, m);
  cv::Mat packed;
  descriptors.convertTo(packed, CV_16S, 16384.0);
  std::vector<double> aspects(m, 1.0);
  aspects[11] = 3.0;  // too wide for a square query

  cv::Mat queries;
  descriptors.row(40).copyTo(queries);
  queries.push_back(descriptors.row(11));
  const DescriptorScores pruned = descriptorScores(queries, descriptors, packed, {1.0, 1.0}, aspects);
  const DescriptorScores full = descriptorScores(queries, descriptors, cv::Mat(), {1.0, 1.0}, aspects);
  ASSERT_EQ(full.references.size(), static_cast<size_t>(m));
  ASSERT_FALSE(pruned.references.empty());
  EXPECT_LT(pruned.references.size(), static_cast<size_t>(m));
  EXPECT_GE(pruned.scores.rows, 2);
  EXPECT_GE(pruned.scores.cols, 128);
  EXPECT_TRUE(std::is_sorted(pruned.references.begin(), pruned.references.end()));
  // Row 40 is kept for its own query; row 11 fails the aspect test even for
  // an identical query.
  EXPECT_NE(std::find(pruned.references.begin(), pruned.references.end(), 40), pruned.references.end());
  EXPECT_EQ(std::find(pruned.references.begin(), pruned.references.end(), 11), pruned.references.end());
  for (size_t j = 0; j < pruned.references.size(); ++j) {
    const int r = pruned.references[j];
    EXPECT_NEAR(pruned.scores.at<float>(0, static_cast<int>(j)), full.scores.at<float>(0, r), 1e-5);
  }
  // Small atlases are scored in full.
  const DescriptorScores small = descriptorScores(queries, descriptors.rowRange(0, 100),
                                                  packed.rowRange(0, 100), {1.0, 1.0},
                                                  std::vector<double>(100, 1.0));
  EXPECT_EQ(small.references.size(), 100u);
  EXPECT_EQ(small.scores.size(), cv::Size(100, 2));
}

// The kept set is defined on the packed integer products: per query the
// references within 0.0042 of its fifth best (at least 0.7379), among those
// whose aspect is within range. Uniform random descriptors lie near that
// floor, so a wrong product anywhere changes the set. The sizes leave a short
// last block of queries and a short last tile of references.
TEST(GlyphSearch, KeptReferencesFollowTheIntegerProductsForEveryBlockAndTile) {
  cv::RNG rng(11);
  const int m = 1003, q = 7;
  cv::Mat descriptors = unitRows(rng, m);
  cv::Mat packed;
  descriptors.convertTo(packed, CV_16S, 16384.0);
  std::vector<double> referenceAspects(m);
  for (double& a : referenceAspects) a = rng.uniform(0.3, 2.5);
  cv::Mat queries(q, 1024, CV_32F);
  // The last query is the last reference, which must therefore be kept.
  for (int r = 0; r < q; ++r) descriptors.row(r + 1 < q ? r * 131 + 5 : m - 1).copyTo(queries.row(r));
  const std::vector<double> queryAspects = {1.0, 0.5, 2.0, 1.0, 0.8, 1.2, referenceAspects[m - 1]};

  cv::Mat packedQueries;
  queries.convertTo(packedQueries, CV_16S, 16384.0);
  std::vector<char> expected(m, 0);
  for (int r = 0; r < q; ++r) {
    std::vector<long long> dots(m, -1);
    for (int i = 0; i < m; ++i) {
      const double h = referenceAspects[i] / queryAspects[r];
      if (h < 0.4065696597 || h > 2.459603112) continue;
      long long sum = 0;
      for (int k = 0; k < 1024; ++k) sum += packedQueries.at<int16_t>(r, k) * packed.at<int16_t>(i, k);
      dots[i] = sum;
    }
    std::vector<long long> sorted = dots;
    std::sort(sorted.rbegin(), sorted.rend());
    const double threshold = std::max(sorted[4] / 268435456.0 - 0.0042, 0.7379);
    for (int i = 0; i < m; ++i)
      if (dots[i] >= 0 && dots[i] / 268435456.0 >= threshold) expected[i] = 1;
  }
  std::vector<int> expectedList;
  for (int i = 0; i < m; ++i)
    if (expected[i]) expectedList.push_back(i);
  ASSERT_EQ(expectedList.back(), m - 1);
  ASSERT_GT(expectedList.size(), 5u);
  ASSERT_LT(expectedList.size(), static_cast<size_t>(m) / 2);

  const DescriptorScores pruned = descriptorScores(queries, descriptors, packed, queryAspects, referenceAspects);
  EXPECT_EQ(pruned.references, expectedList);
  const DescriptorSpectra spectra = descriptorSpectra(packed);
  EXPECT_EQ(descriptorScores(queries, descriptors, packed, queryAspects, referenceAspects, &spectra).references,
            expectedList);
  ASSERT_EQ(pruned.scores.rows, q);
  ASSERT_GE(pruned.scores.cols, static_cast<int>(expectedList.size()));
  for (int r = 0; r < q; ++r)
    for (size_t j = 0; j < pruned.references.size(); ++j)
      EXPECT_NEAR(pruned.scores.at<float>(r, static_cast<int>(j)),
                  queries.row(r).dot(descriptors.row(pruned.references[j])), 1e-5);
}

// Whether a reference's aspect suits a query is decided by the rounded
// ratio of the two; copies of each query with aspects up to three steps
// either side of its limits are kept exactly when that ratio accepts them
// (each query accepts at least five, which then set its threshold).
TEST(GlyphSearch, AspectLimitsFollowTheRoundedRatio) {
  cv::RNG rng(3);
  const int m = 320;
  cv::Mat descriptors = unitRows(rng, m);
  std::vector<double> referenceAspects(m, 50.0);  // too wide for any query
  const std::vector<double> queryAspects = {1.0, 0.7, 1.3, 0.45, 0.33, 1.9, 0.61};
  const int q = static_cast<int>(queryAspects.size());
  cv::Mat queries(q, 1024, CV_32F);
  std::vector<int> expected;
  int at = 0;
  for (int r = 0; r < q; ++r) {
    rng.fill(queries.row(r), cv::RNG::UNIFORM, 0.0, 1.0);
    cv::normalize(queries.row(r), queries.row(r));
    for (double limit : {0.4065696597, 2.459603112}) {
      double a = limit * queryAspects[r];
      for (int step = 0; step < 3; ++step) a = std::nextafter(a, 0.0);
      for (int step = 0; step < 7; ++step, a = std::nextafter(a, 9.0), at += 3) {
        queries.row(r).copyTo(descriptors.row(at));
        referenceAspects[at] = a;
        const double h = a / queryAspects[r];
        if (!(h < 0.4065696597 || h > 2.459603112)) expected.push_back(at);
      }
    }
  }
  ASSERT_GE(expected.size(), static_cast<size_t>(5 * q));
  ASSERT_LE(expected.size(), static_cast<size_t>(9 * q));
  cv::Mat packed;
  descriptors.convertTo(packed, CV_16S, 16384.0);
  const DescriptorSpectra spectra = descriptorSpectra(packed);
  EXPECT_EQ(descriptorScores(queries, descriptors, packed, queryAspects, referenceAspects).references, expected);
  EXPECT_EQ(descriptorScores(queries, descriptors, packed, queryAspects, referenceAspects, &spectra).references,
            expected);
}

// Photographed glyphs against the whole atlas: the spectral bound is above
// every packed product (it may rule out only what cannot be kept), it rules
// out most of the atlas, and the search with it keeps and scores exactly what
// the search without it does.
TEST(GlyphSearch, SpectralBoundPassesOverOnlyWhatCannotBeKept) {
  REQUIRE_FONTS();
  const Atlas& atlas = systemGlyphAtlas();
  ASSERT_EQ(atlas.spectra.low.rows, atlas.packedDescriptors.rows);
  cv::RNG rng(5);
  cv::Mat queries;
  std::vector<double> aspects;
  for (int code : {0x6C34, 0x5927, 0x4E2D, 0x56FD, 0x4EBA, 0x5B66, 0x5929, 0x6587, 0x9F44, 0x4E00}) {
    for (int variant : {0, 2}) {
      const Reference* reference = find(atlas, code, variant);
      ASSERT_NE(reference, nullptr);
      // Smaller, softer and noisier than the drawn shape, as a page photo gives it.
      cv::Mat glyph, noise(cv::Size(reference->image.cols * 2 / 3 + 1, reference->image.rows * 2 / 3 + 1), CV_8U);
      cv::resize(reference->image, glyph, noise.size(), 0, 0, cv::INTER_AREA);
      cv::GaussianBlur(glyph, glyph, cv::Size(3, 3), 0.9);
      rng.fill(noise, cv::RNG::UNIFORM, 0, 40);
      glyph = cv::max(glyph, noise);
      queries.push_back(glyphDescriptor(glyph));
      aspects.push_back(static_cast<double>(glyph.cols) / glyph.rows);
    }
  }
  // Two references themselves, whose own products are the largest there are.
  queries.push_back(atlas.descriptors.row(100));
  aspects.push_back(atlas.aspectRatios[100]);
  queries.push_back(atlas.descriptors.row(atlas.descriptors.rows - 1));
  aspects.push_back(atlas.aspectRatios.back());

  cv::Mat packedQueries;
  queries.convertTo(packedQueries, CV_16S, 16384.0);
  const DescriptorSpectra querySpectra = descriptorSpectra(packedQueries);
  int ruledOut = 0, compared = 0;
  for (int r = 0; r < queries.rows; ++r)
    for (int i = r; i < atlas.packedDescriptors.rows; i += 37) {
      long long exact = 0, low = 0;
      for (int k = 0; k < 1024; ++k) exact += packedQueries.at<int16_t>(r, k) * atlas.packedDescriptors.at<int16_t>(i, k);
      for (int k = 0; k < kSpectralTerms; ++k) low += querySpectra.low.at<int16_t>(r, k) * atlas.spectra.low.at<int16_t>(i, k);
      const double bound = low / 268435456.0 + static_cast<double>(querySpectra.residuals.at<float>(r, 1)) *
                                                    atlas.spectra.residuals.at<float>(i, 1);
      ASSERT_GE(bound + 1e-3, exact / 268435456.0) << r << " " << i;
      ruledOut += bound + 0.003 < 0.7379;
      ++compared;
    }
  EXPECT_GT(ruledOut, compared / 2);

  const DescriptorScores with =
      descriptorScores(queries, atlas.descriptors, atlas.packedDescriptors, aspects, atlas.aspectRatios, &atlas.spectra);
  const DescriptorScores without =
      descriptorScores(queries, atlas.descriptors, atlas.packedDescriptors, aspects, atlas.aspectRatios);
  ASSERT_GE(with.references.size(), static_cast<size_t>(queries.rows) / 2);
  EXPECT_LT(with.references.size(), static_cast<size_t>(atlas.descriptors.rows) / 10);
  EXPECT_EQ(with.references, without.references);
  ASSERT_EQ(with.scores.size(), without.scores.size());
  EXPECT_EQ(cv::norm(with.scores, without.scores, cv::NORM_INF), 0.0);
}

TEST(GlyphSearch, IdentifiesDrawnHanziAndDropsOverlaps) {
  REQUIRE_FONTS();
  const Atlas& atlas = systemGlyphAtlas();
  const std::vector<int> codes = {0x6C34, 0x5927, 0x4E2D, 0x56FD, 0x4EBA, 0x5B66, 0x5929, 0x6587};
  cv::Mat page = paper(cv::Size(1000, 200), 3);
  std::vector<cv::Rect> boxes;
  int x = 120;
  for (size_t i = 0; i < codes.size(); ++i) {
    const Reference* ref = find(atlas, codes[i], i % 2 ? 2 : 0);
    ASSERT_NE(ref, nullptr);
    const cv::Size size(ref->image.cols * 44 / 60, ref->image.rows * 44 / 60);
    const int top = 80 + (44 - size.height) / 2;
    boxes.push_back(stamp(page, *ref, {x, top}, size));
    x += 60;
  }
  page = jpeg(page);
  cv::Mat ink;
  cv::threshold(page, ink, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
  std::vector<Row> rows = {Row{70, 134, 100, 600, {}}};
  std::vector<Glyph> glyphs;
  for (const cv::Rect& box : boxes) glyphs.push_back(Glyph{box, 0});
  // A candidate overlapping the first glyph, one pixel larger on each side.
  glyphs.push_back(Glyph{cv::Rect(boxes[0].x - 1, boxes[0].y - 1, boxes[0].width + 2, boxes[0].height + 2), 0});
  identify(page, ink, rows, glyphs);
  int right = 0;
  for (size_t i = 0; i < codes.size(); ++i)
    if (glyphs[i].reference >= 0 && atlas.references[glyphs[i].reference].code == codes[i]) ++right;
  EXPECT_GE(right, 7);
  for (const Glyph& g : glyphs)
    if (g.reference >= 0) {
      EXPECT_GE(g.score, 0.92);
      EXPECT_LE(g.error, 0.035);
    }
  ASSERT_FALSE(rows[0].glyphs.empty());
  for (size_t i = 1; i < rows[0].glyphs.size(); ++i) {
    EXPECT_LT(rows[0].glyphs[i - 1].box.x, rows[0].glyphs[i].box.x);
    EXPECT_EQ((rows[0].glyphs[i - 1].box & rows[0].glyphs[i].box).area(), 0);
  }
}

// ---- Rows ------------------------------------------------------------------------

TEST(GlyphRows, BandsKeepTheirHeightPositionAndSpanRules) {
  struct Case {
    const char* what;
    int top, height, left, width;
    bool kept;
  };
  const Case cases[] = {
      {"ordinary band", 300, 40, 200, 400, true},
      {"16 rows", 300, 16, 200, 400, true},
      {"15 rows", 300, 15, 200, 400, false},
      {"100 rows", 300, 100, 200, 400, true},
      {"101 rows", 300, 101, 200, 400, false},
      {"starts at 2.5 %", 25, 30, 200, 400, false},
      {"ends at 96 %", 930, 30, 200, 400, false},
      {"span 101", 300, 30, 200, 102, true},
      {"span 100", 300, 30, 200, 101, false},
  };
  for (const Case& c : cases) {
    cv::Mat ink = cv::Mat::zeros(1000, 1000, CV_8U);
    ink(cv::Rect(c.left, c.top, c.width, c.height)).setTo(255);
    // Ink in the side margins neither opens bands nor widens rows.
    ink(cv::Rect(0, 500, 39, 30)).setTo(255);
    ink(cv::Rect(962, c.top, 38, c.height)).setTo(255);
    const std::vector<GeometryRowBounds> rows = findGeometryRows(ink);
    ASSERT_EQ(rows.size(), c.kept ? 1u : 0u) << c.what;
    if (!c.kept) continue;
    EXPECT_EQ(rows[0].top, c.top) << c.what;
    EXPECT_EQ(rows[0].bottom, c.top + c.height) << c.what;
    EXPECT_EQ(rows[0].left, c.left) << c.what;
    EXPECT_EQ(rows[0].right, c.left + c.width - 1) << c.what;
  }
  // A band open at the last row closes below 96 % and is dropped.
  cv::Mat open = cv::Mat::zeros(1000, 1000, CV_8U);
  open(cv::Rect(200, 970, 400, 30)).setTo(255);
  EXPECT_TRUE(findGeometryRows(open).empty());
}

TEST(GlyphRows, WrongMaskTypeIsAnAssertion) {
  try {
    findGeometryRows(cv::Mat::zeros(100, 100, CV_8UC3));
    FAIL() << "no assertion";
  } catch (const cv::Exception& e) {
    EXPECT_EQ(e.code, cv::Error::StsAssert);
    EXPECT_EQ(e.err, "ink.type() == CV_8UC1");
    EXPECT_EQ(e.func, "findGeometryRows");
  }
}

TEST(GlyphRows, WorkerSettingTable) {
  struct Case {
    unsigned threads;
    const char* setting;
    int workers;
  };
  const Case cases[] = {
      {4, nullptr, 1},  {8, nullptr, 2}, {12, nullptr, 3}, {16, nullptr, 8}, {0, nullptr, 1},
      {4, "4", 4},      {4, " 4", 4},    {4, "0", 1},      {4, "9", 1},      {4, "4a", 1},
      {4, "", 1},       {4, "abc", 1},   {16, "+2", 2},    {16, "-3", 8},
  };
  for (const Case& c : cases)
    EXPECT_EQ(guidedMeasurementWorkers(c.threads, c.setting), c.workers)
        << c.threads << " '" << (c.setting ? c.setting : "(unset)") << "'";
}

// ---- Guided measurement --------------------------------------------------------------

TEST(GuidedMeasurement, MeasuresDrawnGlyphsOfTheirOwnCharacter) {
  REQUIRE_FONTS();
  const std::vector<int> codes = {0x5929, 0x5730, 0x7384, 0x9EC4, 0x5B87, 0x5B99};
  const Atlas atlas = guidedMeasurementGlyphAtlas(codes);
  cv::Mat page = paper(cv::Size(700, 160), 11);
  std::vector<GeometryGlyphGuide> guides;
  int x = 60;
  for (size_t i = 0; i < codes.size(); ++i) {
    const Reference* ref = find(atlas, codes[i], static_cast<int>(i % 3));
    ASSERT_NE(ref, nullptr);
    const cv::Size size(ref->image.cols * 3 / 4, ref->image.rows * 3 / 4);
    const cv::Rect box = stamp(page, *ref, {x, 60}, size);
    guides.push_back({static_cast<int32_t>(i + 1), codes[i], box, 0.5});
    x += 95;
  }
  guides.push_back({9, 'A', cv::Rect(10, 10, 30, 30), 0.0});
  page = jpeg(page);
  const std::vector<GeometryGlyphMeasurement> out = measureGeometryGlyphs(page, guides);
  ASSERT_EQ(out.size(), guides.size());
  for (size_t i = 0; i < codes.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(out[i].found);
    EXPECT_EQ(out[i].row, guides[i].row);
    EXPECT_EQ(out[i].code, codes[i]);
    EXPECT_EQ(out[i].box, guides[i].box);
    EXPECT_EQ(atlas.references[out[i].reference].code, codes[i]);
    EXPECT_GE(out[i].score, 0.9);
    EXPECT_LE(out[i].error, 0.04);
    EXPECT_EQ(out[i].referenceWidth, atlas.references[out[i].reference].image.cols);
  }
  EXPECT_FALSE(out.back().found);
  EXPECT_EQ(out.back().code, 0);
  EXPECT_EQ(out.back().reference, -1);
  EXPECT_TRUE(measureGeometryGlyphs(page, {}).empty());
}

TEST(GuidedMeasurement, InvalidBoxesAndTypesAreErrors) {
  const cv::Mat page(100, 100, CV_8U, cv::Scalar(220));
  for (const cv::Rect& box : {cv::Rect(90, 10, 20, 20), cv::Rect(10, 10, 0, 5), cv::Rect(-1, 0, 5, 5)}) {
    try {
      measureGeometryGlyphs(page, {{0, 0x56FD, box, 0.0}});
      FAIL() << "accepted " << box;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Invalid guided glyph bounds");
    }
  }
  try {
    measureGeometryGlyphs(cv::Mat(100, 100, CV_8UC3), {});
    FAIL() << "no assertion";
  } catch (const cv::Exception& e) {
    EXPECT_EQ(e.code, cv::Error::StsAssert);
    EXPECT_EQ(e.err, "gray.type() == CV_8UC1");
    EXPECT_EQ(e.func, "measureGeometryGlyphs");
  }
}

// ---- Field limiter --------------------------------------------------------------------

#include "bookscan/glyph/glyph_field_limiter.h"

namespace {

// The stage's field shape for a 1600 x 2000 page.
cv::Mat glyphField(const std::function<cv::Vec2f(double x, double y)>& displacement) {
  cv::Mat field(1000, 1600, CV_32FC2);
  for (int i = 0; i < field.rows; ++i)
    for (int j = 0; j < field.cols; ++j) field.at<cv::Vec2f>(i, j) = displacement(j, i * 1999.0 / 999.0);
  return field;
}

}  // namespace

TEST(GlyphFieldLimiter, SmoothFieldPassesUnchanged) {
  const cv::Size page(1600, 2000);
  const cv::Mat field = glyphField([](double x, double y) {
    return cv::Vec2f(0.0f, static_cast<float>(6.0 * std::sin(x / 1599.0 * CV_PI) * std::sin(y / 1999.0 * CV_PI)));
  });
  const LimitedGlyphField limited = limitGlyphField(field, page);
  ASSERT_FALSE(limited.map.empty());
  EXPECT_EQ(limited.limiterPasses, 0);
  EXPECT_EQ(limited.strengthMin, 1.0);
  EXPECT_EQ(limited.strengthMedian, 1.0);
  EXPECT_EQ(limited.limitedFraction, 0.0);
  EXPECT_NEAR(limited.maxDisplacement, 6.0, 0.05);
  EXPECT_NEAR(limited.minimumArea, 1.0, 0.02);
  // Interior vertex (500, 800): page (800, ~1000) moved down by ~6 px.
  const cv::Vec2f v = limited.map.at<cv::Vec2f>(500, 800);
  EXPECT_NEAR(v[0], 2.0 * 800 / 1599 - 1, 1e-6);
  EXPECT_NEAR(v[1], 2.0 * 500 / 999 - 1 + 2.0 * field.at<cv::Vec2f>(500, 800)[1] / 1999, 1e-6);
  const auto at = vectorAt(field, 800.0, 500 * 1999.0 / 999.0, page);
  EXPECT_NEAR(at.second, field.at<cv::Vec2f>(500, 800)[1], 1e-5);
}

TEST(GlyphFieldLimiter, LocalFoldIsDampedOnlyAroundIt) {
  const cv::Size page(1600, 2000);
  // A narrow horizontal squeeze: neighbouring columns cross over near x = 400.
  const cv::Mat field = glyphField([](double x, double y) {
    const double bump = std::exp(-std::pow((x - 400) / 4.0, 2) - std::pow((y - 1000) / 80.0, 2));
    return cv::Vec2f(static_cast<float>(-12.0 * bump * (x - 400) / 4.0), 0.0f);
  });
  const LimitedGlyphField limited = limitGlyphField(field, page);
  ASSERT_FALSE(limited.map.empty());
  EXPECT_GT(limited.limiterPasses, 0);
  EXPECT_LE(limited.limiterPasses, 18);
  EXPECT_GT(limited.minimumArea, 0.08);
  EXPECT_LT(limited.strengthMin, 1.0);
  EXPECT_GT(limited.strengthMin, 0.0);
  EXPECT_GT(limited.limitedFraction, 0.0);
  EXPECT_LT(limited.limitedFraction, 0.05);
  EXPECT_EQ(limited.strength.at<float>(100, 1200), 1.0f);
  EXPECT_LT(limited.strength.at<float>(500, 400), 1.0f);
  // The border never moves.
  EXPECT_FLOAT_EQ(limited.map.at<cv::Vec2f>(0, 400)[0], static_cast<float>(2.0 * 400 / 1599 - 1));
}

TEST(GlyphFieldLimiter, UnfixableAndInvalidFieldsGiveNoMap) {
  const cv::Size page(1600, 2000);
  const cv::Mat wild = glyphField([](double x, double y) {
    const bool inside = std::abs(x - 800) < 40 && std::abs(y - 1000) < 60;
    return cv::Vec2f(inside ? ((static_cast<int>(x) % 2) ? 1e7f : -1e7f) : 0.0f, 0.0f);
  });
  const LimitedGlyphField unsafe = limitGlyphField(wild, page);
  EXPECT_TRUE(unsafe.map.empty());
  EXPECT_EQ(unsafe.limiterPasses, 18);

  cv::Mat infinite = cv::Mat::zeros(321, 1600, CV_32FC2);
  infinite.at<cv::Vec2f>(100, 100)[1] = std::numeric_limits<float>::infinity();
  const LimitedGlyphField refused = limitGlyphField(infinite, cv::Size(1600, 640));
  EXPECT_TRUE(refused.map.empty());
  EXPECT_TRUE(refused.strength.empty());
  EXPECT_EQ(refused.limiterPasses, 0);
  EXPECT_TRUE(limitGlyphField(cv::Mat::zeros(10, 10, CV_32F), cv::Size(100, 100)).map.empty());
  EXPECT_TRUE(limitGlyphField(cv::Mat::zeros(10, 10, CV_32FC2), cv::Size(1, 100)).map.empty());
}

// ---- Refinement stage ---------------------------------------------------------------------

#include "bookscan/glyph/glyph_geometry.h"

namespace {

constexpr const char* kStageStatus =
    "automatic system-font affine registration; blocked scale fit; source-gray verified short-line fallback; "
    "source-gray limiter shear rejection; local area-limited field; proposal metrics are not independent validation";

// A 1600 px wide page of serif hanzi rows set on a common baseline, bent by
// a parabolic bow (rows sag by `bow` px at the centre), photographed look.
cv::Mat hanziPage(int lines, double bow, cv::Size size = cv::Size(1600, 1500)) {
  const Atlas& atlas = systemGlyphAtlas();
  cv::Mat flat = paper(size, 21);
  const double scale = 0.72;
  int code = 40;
  for (int r = 0; r < lines; ++r) {
    const double baseY = 160 + r * 95;
    for (int c = 0; c < 24; ++c, code += 7) {
      const Reference& ref = atlas.references[code % 6000];
      // Sub-pixel placement: the ink centre lands exactly where the font puts it.
      const double cx = 140 + c * 55 + ref.centreX * scale, cy = baseY + ref.centreY * scale;
      const cv::Rect cell(static_cast<int>(cx) - 50, static_cast<int>(cy) - 50, 100, 100);
      const cv::Matx23d place(scale, 0, cx - cell.x - (ref.image.cols - 1) * 0.5 * scale, 0, scale,
                              cy - cell.y - (ref.image.rows - 1) * 0.5 * scale);
      cv::Mat ink;
      cv::warpAffine(ref.image, ink, place, cell.size(), cv::INTER_AREA, cv::BORDER_CONSTANT, cv::Scalar(0));
      cv::Mat roi = flat(cell);
      for (int y = 0; y < ink.rows; ++y)
        for (int x = 0; x < ink.cols; ++x) {
          const double a = 0.9 * ink.at<uchar>(y, x) / 255.0;
          roi.at<uchar>(y, x) = cv::saturate_cast<uchar>(roi.at<uchar>(y, x) * (1.0 - a) + 25.0 * a);
        }
    }
  }
  cv::Mat mapX(size, CV_32F), mapY(size, CV_32F);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) {
      const double t = (x - 800.0) / 800.0;
      mapX.at<float>(y, x) = static_cast<float>(x);
      mapY.at<float>(y, x) = static_cast<float>(y - bow * (1 - t * t));
    }
  cv::Mat bent, bgr;
  cv::remap(flat, bent, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  cv::cvtColor(jpeg(bent), bgr, cv::COLOR_GRAY2BGR);
  return bgr;
}

// Mean over the text rows of (ink centre y at the page centre) minus (ink
// centre y near both ends): the remaining sag.
double meanSag(const cv::Mat& bgr, int lines) {
  cv::Mat gray, ink;
  cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
  cv::threshold(gray, ink, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
  auto centreY = [&](int x0, int x1, double y0, double y1) {
    const cv::Moments m = cv::moments(ink(cv::Rect(x0, static_cast<int>(y0), x1 - x0, static_cast<int>(y1 - y0))), true);
    return m.m00 > 0 ? y0 + m.m01 / m.m00 : y0;
  };
  double sum = 0;
  for (int r = 0; r < lines; ++r) {
    const double y0 = 160 + r * 95 - 40, y1 = y0 + 90;
    const double mid = centreY(690, 910, y0, y1);
    const double ends = 0.5 * (centreY(180, 400, y0, y1) + centreY(1200, 1420, y0, y1));
    sum += mid - ends;
  }
  return sum / lines;
}

}  // namespace

TEST(GlyphGeometryStage, RefusesPagesOutsideTheSizeRange) {
  for (const cv::Size size : {cv::Size(1599, 1000), cv::Size(1601, 1000), cv::Size(1600, 639), cv::Size(1600, 4001)}) {
    const TextLineRefinement r = refineGlyphGeometry(cv::Mat(size, CV_8UC3, cv::Scalar(230, 230, 230)), 1);
    EXPECT_FALSE(r.applied) << size;
    EXPECT_EQ(r.status, "not-attempted");
    EXPECT_EQ(r.note, "system-glyph-geometry-v8: insufficient automatic evidence") << size;
  }
  EXPECT_EQ(refineGlyphGeometry(cv::Mat(1000, 1600, CV_8UC1, cv::Scalar(230)), 1).note,
            "system-glyph-geometry-v8: insufficient automatic evidence");
}

TEST(GlyphGeometryStage, BentHanziRowsAreStraightened) {
  REQUIRE_FONTS();
  const int lines = 12;
  const cv::Mat page = hanziPage(lines, 7.0);
  const double before = meanSag(page, lines);
  ASSERT_GT(before, 2.0);
  for (int side : {1, -1}) {
    SCOPED_TRACE(side);
    const TextLineRefinement r = refineGlyphGeometry(page, side);
    ASSERT_TRUE(r.applied) << r.note;
    EXPECT_EQ(r.status, kStageStatus);
    EXPECT_TRUE(r.alignmentModel);
    EXPECT_EQ(r.mesh.type(), CV_32FC2);
    EXPECT_EQ(r.mesh.size(), cv::Size(1600, 750));
    EXPECT_GE(r.correctedRows, 6);
    EXPECT_EQ(r.note.rfind("system-glyph-geometry-v8 automatic rows=", 0), 0u) << r.note;
    EXPECT_NE(r.note.find(" backend=freetype-fontconfig fonts=" + fonts().serif.name + "," + fonts().sans.name),
              std::string::npos);
    EXPECT_GT(r.displacement, 3.0);
    const double after = meanSag(support::throughMesh(page, r.mesh), lines);
    EXPECT_LT(std::abs(after), 0.5 * before) << "before " << before << " after " << after;
  }
}

TEST(GlyphGeometryStage, StraightTextIsLeftAlone) {
  REQUIRE_FONTS();
  const TextLineRefinement r = refineGlyphGeometry(hanziPage(12, 0.0), 0);
  EXPECT_FALSE(r.applied) << r.note;
  EXPECT_TRUE(r.mesh.empty());
  EXPECT_EQ(r.status, "not-attempted");
}

// ---- Row models ---------------------------------------------------------------------------

TEST(GlyphRowModels, SharedStatistics) {
  EXPECT_EQ(percentile({4, 1, 3, 2}, 0.5), 2.5);
  EXPECT_EQ(percentile({}, 0.5), 0.0);
  EXPECT_EQ(percentile({7}, 0.5), 7.0);

  std::vector<double> trend = {42.0};
  const std::vector<double> x7 = {0, 1, 2, 3, 4, 5, 6};
  EXPECT_FALSE(scaleTrend(x7, {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6}, trend));
  std::vector<double> x(20), flat(20), curved(20);
  for (int i = 0; i < 20; ++i) {
    x[i] = -1 + i / 10.0;
    flat[i] = 0.01 * ((i % 3) - 1);
    curved[i] = 0.2 * x[i] * x[i] - 0.1 * x[i] + 0.003 * ((i % 2) ? 1 : -1);
  }
  EXPECT_FALSE(scaleTrend(x, flat, trend));
  EXPECT_EQ(trend, std::vector<double>{42.0});
  ASSERT_TRUE(scaleTrend(x, curved, trend));
  ASSERT_EQ(trend.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_NEAR(trend[i], curved[i], 0.01);

  // Aspect map: glyphs growing wider along the row are evened out; small
  // moves are no model, large ones are capped at 32 px.
  Row row{100, 140, 100, 1500, {}};
  std::vector<double> map;
  EXPECT_FALSE(aspectMap(row, {200, 800, 1400}, {0.0, 0.0001, 0.0002}, 0.0001, map));
  EXPECT_TRUE(map.empty());
  ASSERT_TRUE(aspectMap(row, {200, 800, 1400}, {-0.25, 0.0, 0.25}, 0.0, map));
  ASSERT_EQ(map.size(), 1600u);
  double largest = 0;
  for (int i = 0; i < 1600; ++i) largest = std::max(largest, std::abs(map[i] - i));
  EXPECT_NEAR(largest, 32.0, 1e-6);
  EXPECT_EQ(map[0], 0.0);
  EXPECT_EQ(map[1599], 1599.0);
  for (int i = 1; i < 1600; ++i) ASSERT_GT(map[i], map[i - 1]);
}

namespace {

// A row of well-registered serif glyphs on one level, 0.72 of atlas size.
Row syntheticRow(const Atlas& atlas, int top, int count, double shear) {
  Row row;
  row.top = top;
  row.bottom = top + 46;
  for (int c = 0; c < count; ++c) {
    const int index = 200 + 13 * c;
    const Reference& ref = atlas.references[index];
    Glyph g;
    g.reference = index;
    const double cy = top + 23 + ref.centreY * 0.72;
    g.box = cv::Rect(300 + 55 * c, static_cast<int>(std::lround(cy - (ref.image.rows * 0.72 - 1) / 2)),
                     static_cast<int>(std::lround(ref.image.cols * 0.72)),
                     static_cast<int>(std::lround(ref.image.rows * 0.72)));
    g.warp[5] = shear;
    g.score = 0.98;
    g.error = 0.01;
    row.glyphs.push_back(g);
  }
  row.left = row.glyphs.front().box.x;
  row.right = row.glyphs.back().box.br().x - 1;
  return row;
}

}  // namespace

TEST(GlyphRowModels, BuildFieldsRowsWithAndWithoutEvidence) {
  REQUIRE_FONTS();
  const Atlas& atlas = systemGlyphAtlas();
  double squares = -1.0;
  int count = -1;
  const cv::Mat gray(1000, 1600, CV_8U, cv::Scalar(230)), ink = cv::Mat::zeros(1000, 1600, CV_8U);
  EXPECT_TRUE(buildFields({}, 1, squares, count, gray, ink).empty());
  EXPECT_EQ(squares, -1.0);
  EXPECT_EQ(count, -1);

  squares = 0.0;
  count = 0;
  const std::vector<Row> rows = {syntheticRow(atlas, 200, 2, 0.05), syntheticRow(atlas, 300, 12, 0.05)};
  const std::vector<RowField> fields = buildFields(rows, 0, squares, count, gray, ink);
  ASSERT_EQ(fields.size(), 2u);
  // Too few glyphs: no knots, identity map, band of the row widened by 4.
  EXPECT_TRUE(fields[0].knotX.empty());
  EXPECT_EQ(fields[0].top, 196);
  EXPECT_EQ(fields[0].bottom, 250);
  EXPECT_EQ(fields[0].sourceX[1234], 1234.0);
  EXPECT_FALSE(fields[0].localShear || fields[0].endpointRow || fields[0].horizontalAspect);
  // Without a side, no horizontal correction: the shear profile exists but
  // every shear knot is 0.
  const RowField& f = fields[1];
  EXPECT_EQ(f.knotX.size(), 24u);
  EXPECT_EQ(count, 12);
  EXPECT_LT(std::sqrt(squares / count), 1.0);
  EXPECT_TRUE(f.localShear);
  EXPECT_FALSE(f.endpointRow);
  for (double s : f.shear) EXPECT_EQ(s, 0.0);
  for (double r : f.scaleRatio) EXPECT_NEAR(r, 1.0, 1e-9);
  for (size_t k = 0; k < f.knotX.size(); ++k) EXPECT_NEAR(f.measuredY[k], f.referenceY[k], 1.0);

  // With a side the same row carries its shear.
  squares = 0.0;
  count = 0;
  const std::vector<RowField> sided = buildFields(rows, 1, squares, count, gray, ink);
  for (double s : sided[1].shear) EXPECT_NEAR(s, 0.05, 1e-12);
  const RowField::Column c = rowColumn(sided[1], 800, 1);
  EXPECT_NEAR(c.shear, 0.05, 1e-12);
  EXPECT_NEAR(c.weight, 1.0, 1e-12);
  EXPECT_EQ(c.endpointWeight, 0.0);
  EXPECT_NEAR(rowColumn(sided[1], 1300, 1).endpointWeight, 1.0, 1e-12);
  EXPECT_NEAR(rowColumn(sided[1], 300, -1).endpointWeight, 1.0, 1e-12);
}

// ---- Shear audit ----------------------------------------------------------------------------

namespace {

// Upright glyphs of the atlas (every 13th from `firstReference`) drawn
// `height` px high in one row from x = `left`, registered as well matched.
Row drawnRow(cv::Mat& gray, const Atlas& atlas, int top, int count, int height, int left = 300,
             int firstReference = 200) {
  Row row;
  row.top = top;
  for (int c = 0; c < count; ++c) {
    const int index = firstReference + 13 * c;
    const Reference& ref = atlas.references[index];
    Glyph g;
    g.reference = index;
    const cv::Size size(static_cast<int>(std::lround(ref.image.cols * double(height) / ref.image.rows)), height);
    g.box = stamp(gray, ref, cv::Point(left + 4 * height / 3 * c, top), size, 0.9);
    g.score = 0.98;
    g.error = 0.01;
    row.glyphs.push_back(g);
    row.bottom = std::max(row.bottom, g.box.br().y);
  }
  row.left = row.glyphs.front().box.x;
  row.right = row.glyphs.back().box.br().x - 1;
  return row;
}

// Shears the rows [top, bottom) of `gray` by s about row yc: a vertical
// stroke comes to run along x = x0 + s (y - yc).
void shearStrip(cv::Mat& gray, int top, int bottom, double s) {
  const double yc = (top + bottom - 1) / 2.0;
  const cv::Mat strip = gray.rowRange(top, bottom).clone();
  cv::Mat sheared;
  cv::warpAffine(strip, sheared, cv::Matx23d(1, s, -s * (yc - top), 0, 1, 0), strip.size(), cv::INTER_LINEAR,
                 cv::BORDER_REPLICATE);
  sheared.copyTo(gray.rowRange(top, bottom));
}

// The 2 x 2 sampling map whose source x is x + m (y - y0).
cv::Mat shearMap(cv::Size page, double m, double y0) {
  cv::Mat map(2, 2, CV_32FC2);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      const double x = j * (page.width - 1.0), y = i * (page.height - 1.0);
      map.at<cv::Vec2f>(i, j) =
          cv::Vec2f(static_cast<float>(2 * (x + m * (y - y0)) / (page.width - 1) - 1), static_cast<float>(2 * y / (page.height - 1) - 1));
    }
  return map;
}

}  // namespace

// A map that shears glyphs is refused for the rows whose own strokes stand
// otherwise; glyphs not measured well enough, or rows left out of the
// correction, are never judged.
TEST(GlyphShearAudit, MapShearAgainstTheGlyphsOwnStrokes) {
  REQUIRE_FONTS();
  const Atlas& atlas = systemGlyphAtlas();
  struct Case {
    const char* name;
    double rowShear[2];  // of the printed glyphs
    double mapShear;
    int height;  // of the glyphs
    double score, error;
    bool withheld, shortGray;  // row 0's and row 1's fields
    std::vector<int> violations;
  };
  const Case cases[] = {
      {"upright rows, map shear 0.2", {0, 0}, 0.2, 42, 0.98, 0.01, false, false, {0, 1}},
      {"first row printed with the map's shear", {0.2, 0}, 0.2, 42, 0.98, 0.01, false, false, {1}},
      {"map shear 0.11", {0, 0}, 0.11, 42, 0.98, 0.01, false, false, {}},
      {"rows withheld and short", {0, 0}, 0.2, 42, 0.98, 0.01, true, true, {}},
      {"score 0.944", {0, 0}, 0.2, 42, 0.944, 0.01, false, false, {}},
      {"error 0.026", {0, 0}, 0.2, 42, 0.98, 0.026, false, false, {}},
      {"glyphs 20 px high", {0, 0}, 0.2, 20, 0.98, 0.01, false, false, {0, 1}},
      {"glyphs 19 px high", {0, 0}, 0.2, 19, 0.98, 0.01, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat gray = paper(cv::Size(1600, 1000), 5);
    std::vector<Row> rows = {drawnRow(gray, atlas, 300, 12, c.height), drawnRow(gray, atlas, 500, 12, c.height)};
    for (int r = 0; r < 2; ++r)
      if (c.rowShear[r] != 0) shearStrip(gray, rows[r].top - 12, rows[r].bottom + 12, c.rowShear[r]);
    for (const Row& row : rows)
      for (const Glyph& g : row.glyphs) ASSERT_EQ(g.box.height, c.height);
    for (Row& row : rows)
      for (Glyph& g : row.glyphs) g.score = c.score, g.error = c.error;
    std::vector<RowField> fields(2);
    fields[0].withheld = c.withheld;
    fields[1].shortGray = c.shortGray;
    const cv::Mat map = shearMap(gray.size(), c.mapShear, (rows[0].top + rows[0].bottom - 1) / 2.0);
    const cv::Mat field = cv::Mat::zeros(2, 2, CV_32FC2);
    EXPECT_EQ(limiterShearViolations(gray, rows, fields, map, field, atlas), c.violations);
  }
}

// The 2 x 2 sampling map whose source position is A (x, y, 1): affine, so
// that its bilinear lookup is exact everywhere on the page.
cv::Mat affineMap(cv::Size page, const cv::Matx23d& A) {
  cv::Mat map(2, 2, CV_32FC2);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      const cv::Vec3d p(j * (page.width - 1.0), i * (page.height - 1.0), 1.0);
      const cv::Vec2d s = A * p;
      map.at<cv::Vec2f>(i, j) = cv::Vec2f(static_cast<float>(2 * s[0] / (page.width - 1) - 1),
                                          static_cast<float>(2 * s[1] / (page.height - 1) - 1));
    }
  return map;
}

// A glyph whose position the map cannot be inverted at, or that lies too
// near the page border to be judged, is skipped: one upright glyph under a
// map that shears it by 0.2 (a violation wherever it is judged), with the
// map's inverse at the glyph moved, the map mirrored, and the glyph or its
// inverse moved towards the border.
TEST(GlyphShearAudit, GlyphsTheMapCannotBeInvertedAtOrNearTheBorderAreSkipped) {
  REQUIRE_FONTS();
  const Atlas& atlas = systemGlyphAtlas();
  const cv::Size page(1600, 1000);
  const int W = page.width, H = page.height;
  struct Case {
    const char* name;
    int left, top;  // of the glyph
    double sx;      // the map's source x per page x
    // Where the map takes the glyph's centre from: that offset from the
    // centre, or that page position when `absolute`.
    double px, py;
    bool absolute;
    bool violates;
  };
  const Case cases[] = {
      {"inverse at the glyph", 300, 300, 1, 0, 0, false, true},
      // Eight Newton steps of at most 40 px reach 320 px away.
      {"inverse 300 px away", 300, 300, 1, 300, 0, false, true},
      {"inverse 400 px away", 300, 300, 1, 400, 0, false, false},
      {"map mirrored", 300, 300, -1, 20, 0, false, false},
      // Judged from x 2 up to W - 2, and from 0.3 h (12.6 px) to H - 0.3 h.
      {"inverse at x 2.1", 20, 300, 1, 2.1, 320.5, true, true},
      {"inverse at x 1.9", 20, 300, 1, 1.9, 320.5, true, false},
      {"inverse at x W - 2.1", 1540, 300, 1, W - 2.1, 320.5, true, true},
      {"inverse at x W - 1.9", 1540, 300, 1, W - 1.9, 320.5, true, false},
      {"inverse at y 13", 300, 30, 1, 320, 13, true, true},
      {"inverse at y 12", 300, 30, 1, 320, 12, true, false},
      {"inverse at y H - 13", 300, 928, 1, 320, H - 13, true, true},
      {"inverse at y H - 12", 300, 928, 1, 320, H - 12, true, false},
      // The strokes are read 12 px (0.2 h + 3) either side of the glyph.
      {"glyph 12 px from the left edge", 12, 300, 1, 0, 0, false, true},
      {"glyph 11 px from the left edge", 11, 300, 1, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat gray = paper(page, 5);
    std::vector<Row> rows = {drawnRow(gray, atlas, c.top, 1, 42, c.left, 291)};
    const cv::Rect box = rows[0].glyphs[0].box;
    ASSERT_EQ(box.tl(), cv::Point(c.left, c.top));
    const double cx = box.x + (box.width - 1) / 2.0, cy = box.y + (box.height - 1) / 2.0;
    const double px = c.absolute ? c.px : cx + c.px, py = c.absolute ? c.py : cy + c.py;
    // source(x, y) = centre + (sx (x - px) + 0.2 (y - py), y - py)
    const cv::Mat map =
        affineMap(page, cv::Matx23d(c.sx, 0.2, cx - c.sx * px - 0.2 * py, 0, 1, cy - py));
    const std::vector<RowField> fields(1);
    EXPECT_EQ(limiterShearViolations(gray, rows, fields, map, cv::Mat::zeros(2, 2, CV_32FC2), atlas),
              c.violates ? std::vector<int>{0} : std::vector<int>{});
  }
}

// ---- Short lines ----------------------------------------------------------------------------

// The band a short row is measured on: the whole of a short row, or the one
// run of ink holding the glyphs of a row whose record reaches further.
TEST(GlyphShortLines, MeasurementBand) {
  REQUIRE_FONTS();
  const Atlas& atlas = systemGlyphAtlas();
  cv::Mat gray = paper(cv::Size(1600, 1000), 9);
  const Row five = drawnRow(gray, atlas, 100, 5, 42), two = drawnRow(gray, atlas, 200, 2, 42),
            twelve = drawnRow(gray, atlas, 400, 12, 42);
  Row lastLine = drawnRow(gray, atlas, 300, 5, 42);
  lastLine.right = 1500;  // the record spans the text column
  Row unmatched = five;
  for (Glyph& g : unmatched.glyphs) g.score = 0.9;
  // Six glyphs 56 px apart: centres 6.7 h apart in one run of ink of 7.7 h.
  Row sixGlyphLine = drawnRow(gray, atlas, 500, 6, 42);
  sixGlyphLine.right = 1500;
  struct Case {
    const char* name;
    Row row;
    int sans;
    bool found;
    int left, right;
  };
  const Case cases[] = {
      {"five glyphs: the row is its band", five, 0, true, five.left, five.right},
      {"five glyphs none well matched: still its own band", unmatched, 0, true, five.left, five.right},
      {"two glyphs: too short", two, 0, false, 0, 0},
      // The band ends 0.1 h past the ink, within the row's own record.
      {"last line of a paragraph: its ink", lastLine, 0, true, five.left, five.right + 4},
      {"last line against sans glyphs", lastLine, 1, false, 0, 0},
      {"twelve glyphs: too long", twelve, 0, false, 0, 0},
      {"last line of six glyphs: glyphs spread too far", sixGlyphLine, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Row band;
    EXPECT_EQ(shortLineMeasurementBand(gray, c.row, c.sans, band, cv::Mat()), c.found);
    if (!c.found) continue;
    EXPECT_EQ(band.top, c.row.top);
    EXPECT_EQ(band.bottom, c.row.bottom);
    EXPECT_NEAR(band.left, c.left, 2);
    EXPECT_NEAR(band.right, c.right, 2);
  }
}

// A short row's shear, taken from its glyph registrations and confirmed by
// the strokes on the page.
TEST(GlyphShortLines, ShearFromRegistrationsConfirmedOnThePage) {
  REQUIRE_FONTS();
  const Atlas& atlas = systemGlyphAtlas();
  struct Case {
    const char* name;
    double printed, registered;
    double outlier;  // registration of the third glyph; NaN: as the others
    bool found;
  };
  const double same = std::nan("");
  const Case cases[] = {
      {"printed and registered 0.15", 0.15, 0.15, same, true},
      {"printed and registered -0.12", -0.12, -0.12, same, true},
      {"registered 0.15, printed upright", 0.0, 0.15, same, false},
      {"registered 0.15, printed -0.15", -0.15, 0.15, same, false},
      {"printed and registered 0.03", 0.03, 0.03, same, false},
      {"printed and registered 0.2", 0.2, 0.2, same, false},
      {"one registration 0.05 off", 0.15, 0.15, 0.1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat gray = paper(cv::Size(1600, 600), 13);
    Row row = drawnRow(gray, atlas, 200, 5, 42);
    shearStrip(gray, row.top - 12, row.bottom + 12, c.printed);
    for (size_t k = 0; k < row.glyphs.size(); ++k)
      row.glyphs[k].warp[5] = k == 2 && !std::isnan(c.outlier) ? c.outlier : c.registered;
    double shear = -1;
    Row band;
    EXPECT_EQ(shortLineShear(gray, row, 0, shear, band, cv::Mat()), c.found);
    EXPECT_EQ(shear, c.found ? c.registered : 0.0);
  }
}

// ---- Horizontal models -------------------------------------------------------------------------

namespace {

// syntheticRow moved right by dx, with its glyphs `pitch` px apart.
Row movedRow(const Atlas& atlas, int top, int count, double dx, int pitch = 55) {
  Row row = syntheticRow(atlas, top, count, 0.0);
  for (size_t c = 0; c < row.glyphs.size(); ++c)
    row.glyphs[c].box.x = static_cast<int>(std::lround(300 + dx)) + pitch * static_cast<int>(c);
  row.left = row.glyphs.front().box.x;
  row.right = row.glyphs.back().box.br().x - 1;
  return row;
}

}  // namespace

// Glyphs registered ever wider along a row are evened out by the row's
// x-map; rows without a clear trend keep the identity.
TEST(GlyphHorizontalModels, AspectTrendAlongARow) {
  REQUIRE_FONTS();
  const Atlas& atlas = systemGlyphAtlas();
  const cv::Mat gray(1000, 1600, CV_8U, cv::Scalar(230)), ink = cv::Mat::zeros(1000, 1600, CV_8U);
  struct Case {
    const char* name;
    int count, pitch, side;
    double widening;  // horizontal registration scale from -w at the row start to +w at its end
    double jitter;    // alternating about that ramp
    bool model;
  };
  const Case cases[] = {
      {"twenty glyphs widening by 0.1", 20, 55, 1, 0.1, 0, true},
      {"the same on a right-hand page", 20, 55, -1, 0.1, 0, true},
      {"the same without a page side", 20, 55, 0, 0.1, 0, false},
      {"ten glyphs widening by 0.1", 10, 110, 1, 0.1, 0, true},
      {"nine glyphs widening by 0.1", 9, 125, 1, 0.1, 0, false},
      {"twenty glyphs widening by 0.015", 20, 55, 1, 0.015, 0, false},
      // A jittered ramp: its fitted trend spans 0.066, or 0.075 (of ln aspect).
      {"trend range under 0.07", 20, 55, 1, 0.03, 0.02, false},
      {"trend range over 0.07", 20, 55, 1, 0.033, 0.03, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Row row = movedRow(atlas, 300, c.count, 0, c.pitch);
    for (int k = 0; k < c.count; ++k)
      row.glyphs[k].warp[4] = c.widening * (2.0 * k / (c.count - 1) - 1) + (k % 2 ? c.jitter : -c.jitter);
    double squares = 0;
    int count = 0;
    const std::vector<RowField> fields = buildFields({row}, c.side, squares, count, gray, ink);
    ASSERT_EQ(fields.size(), 1u);
    const RowField& f = fields[0];
    EXPECT_EQ(f.horizontalAspect, c.model);
    double largest = 0;
    for (int x = 0; x < 1600; ++x) largest = std::max(largest, std::abs(f.sourceX[x] - x));
    if (!c.model) {
      if (c.side == 0) {
        EXPECT_EQ(largest, 0.0);
      }
      continue;
    }
    EXPECT_GE(largest, 0.5);
    EXPECT_LE(largest, 32.0 + 1e-9);
    for (int x = 1; x < 1600; ++x) ASSERT_GT(f.sourceX[x], f.sourceX[x - 1]);
    // Beyond 12 px past the row the map is the identity.
    EXPECT_EQ(f.sourceX[row.left - 13], row.left - 13.0);
    EXPECT_EQ(f.sourceX[std::min(row.right + 13, 1599)], std::min(row.right + 13, 1599));
    // The map takes page columns to the row's corrected columns: the wide
    // glyphs at the end are narrowed, the narrow ones at the start widened.
    EXPECT_LT(f.sourceX[row.right - 20] - f.sourceX[row.right - 120], 100 - 2);
    EXPECT_GT(f.sourceX[row.left + 120] - f.sourceX[row.left + 20], 100 + 2);
  }
}

// The gutter-side ends of the rows of one group move to the group's median,
// unless the move would fold the row's map.
TEST(GlyphHorizontalModels, GutterEndsOfOneGroupAlign) {
  REQUIRE_FONTS();
  const Atlas& atlas = systemGlyphAtlas();
  const cv::Mat gray(1600, 1600, CV_8U, cv::Scalar(230)), ink = cv::Mat::zeros(1600, 1600, CV_8U);
  struct Case {
    const char* name;
    int side;
    std::vector<double> moves;  // of each row's glyphs from x = 300
    std::vector<int> groups;    // -1: not an endpoint row
    // Each row's extent where it is not its glyphs': width, and the gap
    // between the last glyph's end and the row's right end (0: as drawn).
    std::vector<int> widths = {}, endGaps = {};
  };
  const Case cases[] = {
      {"right-hand page, starts 30 px apart", -1, {0, 30}, {0, 0}},
      {"right-hand page, a start 50 px in stays in the group", -1, {0, 30, 50}, {0, 0, 0}},
      {"right-hand page, a start 51 px in is a group of its own", -1, {0, 30, 51}, {0, 0, 1}},
      {"left-hand page, ends 40 px apart", 1, {0, -40}, {0, 0}},
      // Moving the third row's end by 120 px folds its map: it keeps none.
      {"left-hand page, one end 120 px short", 1, {0, 0, -120}, {0, 0, -1}},
      // Of a longest row 1000 px wide, a row of 850 px is short and never an
      // endpoint row; one of 851 px is.
      {"left-hand page, a row at 0.85 of the longest is short", 1, {0, 0, 0}, {0, 0, -1}, {1000, 900, 850}},
      {"left-hand page, a row just over 0.85 of the longest", 1, {0, 0, 0}, {0, 0, 0}, {1000, 900, 851}},
      // Ink after the end glyph: 11 px still ends the row there, 12 px not.
      {"left-hand page, an end glyph 11 px before the row's end", 1, {0, 0}, {0, 0}, {}, {0, 11}},
      {"left-hand page, an end glyph 12 px before the row's end", 1, {0, 0}, {0, -1}, {}, {0, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Row> rows;
    for (size_t r = 0; r < c.moves.size(); ++r) {
      rows.push_back(movedRow(atlas, 200 + 100 * static_cast<int>(r), 20, c.moves[r]));
      Row& row = rows.back();
      if (r < c.endGaps.size() && c.endGaps[r] > 0) row.right = row.glyphs.back().box.br().x + c.endGaps[r];
      if (r < c.widths.size()) row.left = row.right - c.widths[r];
    }
    double squares = 0;
    int count = 0;
    const std::vector<RowField> fields = buildFields(rows, c.side, squares, count, gray, ink);
    ASSERT_EQ(fields.size(), rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
      SCOPED_TRACE(r);
      const RowField& f = fields[r];
      EXPECT_FALSE(f.horizontalAspect);
      EXPECT_EQ(f.endpointRow, c.groups[r] >= 0);
      if (c.groups[r] < 0) {
        for (int x = 0; x < 1600; ++x) ASSERT_EQ(f.sourceX[x], x);
        continue;
      }
      EXPECT_EQ(f.endpointGroup, c.groups[r]);
      // The group median of the row ends.
      std::vector<double> ends;
      for (size_t o = 0; o < rows.size(); ++o)
        if (c.groups[o] == c.groups[r]) ends.push_back(fields[o].endpointX);
      EXPECT_NEAR(f.groupEndpointX, percentile(ends, 0.5), 1e-9);
      const int k = static_cast<int>(std::lround(f.endpointX));
      EXPECT_NEAR(f.sourceX[k], f.groupEndpointX, 1e-6);
      // Outside the gutter window the map is the identity.
      const int far = c.side < 0 ? 800 : 600;
      EXPECT_EQ(f.sourceX[far], far);
    }
  }
}

namespace {

// Tilts the rows [top, bottom) of `gray` by t about column xc: a level
// stroke comes to run along y = y0 + t (x - xc).
void tiltStrip(cv::Mat& gray, int top, int bottom, double t, double xc) {
  const cv::Mat strip = gray.rowRange(top, bottom).clone();
  cv::Mat tilted;
  cv::warpAffine(strip, tilted, cv::Matx23d(1, 0, 0, t, 1, -t * xc), strip.size(), cv::INTER_LINEAR,
                 cv::BORDER_REPLICATE);
  tilted.copyTo(gray.rowRange(top, bottom));
}

}  // namespace

// A short line's level and shear measured from its own ink boxes and
// strokes, for rows too short for the per-glyph model.
TEST(GlyphShortLines, LevelFromInkBoxesAndStrokes) {
  REQUIRE_FONTS();
  const Atlas& atlas = systemGlyphAtlas();
  struct Case {
    const char* name;
    int glyphs, drawn;  // glyph records, and how many of them are printed
    double tilt, shear;
    bool found;
  };
  const Case cases[] = {
      {"five glyphs tilted 0.05", 5, 5, 0.05, 0, true},
      {"five glyphs tilted -0.06", 5, 5, -0.06, 0, true},
      {"five glyphs sheared 0.12 and tilted 0.05", 5, 5, 0.05, 0.12, true},
      {"a level line", 5, 5, 0.0, 0, false},
      // Rising 4.5 px over the line: enough to measure, too little to correct.
      {"six glyphs tilted 0.016", 6, 6, 0.016, 0, false},
      {"six glyphs tilted 0.022", 6, 6, 0.022, 0, true},
      {"tilted 0.16", 5, 5, 0.16, 0, false},
      {"two of three glyphs printed", 3, 2, 0.05, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat gray = paper(cv::Size(1600, 600), 17), scratch = gray.clone();
    Row row = drawnRow(scratch, atlas, 250, c.glyphs, 42);
    // Print only the first `drawn` glyphs.
    drawnRow(gray, atlas, 250, c.drawn, 42);
    const double xc = (row.left + row.right) / 2.0;
    if (c.shear != 0) shearStrip(gray, row.top - 40, row.bottom + 40, c.shear);
    tiltStrip(gray, row.top - 40, row.bottom + 40, c.tilt, xc);
    for (Glyph& g : row.glyphs) {
      g.box.y += static_cast<int>(std::lround(c.tilt * (g.box.x + (g.box.width - 1) / 2.0 - xc)));
      g.warp[5] = c.shear;
      row.top = std::min(row.top, g.box.y);
      row.bottom = std::max(row.bottom, g.box.br().y);
    }
    cv::Mat ink;
    cv::threshold(gray, ink, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    ShortLineAffine out;
    const bool found = shortLineAffine(gray, ink, row, 0, out, 0, gray.rows);
    EXPECT_EQ(found, c.found);
    if (!found) continue;
    EXPECT_NEAR(out.slope, c.tilt, 0.01);
    EXPECT_NEAR(out.shear, c.shear, 0.03);
    EXPECT_NEAR(out.height, 42, 4);
    EXPECT_EQ(out.band.left, row.left);
    EXPECT_GE(out.band.right, row.right);
    // The levelled ink: about one glyph height (and 3 px spare each side)
    // around the line's centre.
    EXPECT_GE(out.bottom - out.top, 42 + 6 - 2);
    EXPECT_LE(out.bottom - out.top, 42 + 6 + 8);
    EXPECT_NEAR((out.top + out.bottom) / 2.0, out.centerY, 3);
    ASSERT_FALSE(out.knotX.empty());
    for (size_t k = 1; k < out.knotX.size(); ++k) EXPECT_GT(out.knotX[k], out.knotX[k - 1]);
  }
}

// Small marks just after a short line (a full stop, a closing quote) widen
// its band to take them in; marks too large, too far on or too far above or
// below the line do not. hm is the line's glyph height as measured.
TEST(GlyphShortLines, TrailingMarksWidenTheBand) {
  REQUIRE_FONTS();
  const Atlas& atlas = systemGlyphAtlas();
  cv::Mat line = paper(cv::Size(1600, 600), 17);
  Row row = drawnRow(line, atlas, 250, 5, 42);
  const double tilt = 0.05, xc = (row.left + row.right) / 2.0;
  tiltStrip(line, row.top - 40, row.bottom + 40, tilt, xc);
  for (Glyph& g : row.glyphs) {
    g.box.y += static_cast<int>(std::lround(tilt * (g.box.x + (g.box.width - 1) / 2.0 - xc)));
    row.top = std::min(row.top, g.box.y);
    row.bottom = std::max(row.bottom, g.box.br().y);
  }
  const auto measure = [&](const cv::Mat& gray, ShortLineAffine& out) {
    cv::Mat ink;
    cv::threshold(gray, ink, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    return shortLineAffine(gray, ink, row, 0, out, 0, gray.rows);
  };
  ShortLineAffine bare;
  ASSERT_TRUE(measure(line, bare));
  const double hm = bare.height;
  ASSERT_NEAR(hm, 42, 4);
  // Where the line's ink ends: one past its last column holding ink.
  int inkEnd = 0;
  {
    cv::Mat ink;
    cv::threshold(line, ink, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    for (int x = row.left; x < row.right + 30; ++x)
      if (cv::countNonZero(ink(cv::Range(row.top - 20, row.bottom + 20), cv::Range(x, x + 1))) >= 2) inkEnd = x + 1;
  }
  ASSERT_GE(inkEnd, row.right - 5);
  const int lim45 = static_cast<int>(0.45 * hm), lim35 = static_cast<int>(0.35 * hm),
            lim25 = static_cast<int>(0.25 * hm), lim60 = static_cast<int>(0.6 * hm);
  struct Case {
    const char* name;
    int gap, width, height;  // the mark's distance from the ink's end, its size
    int top;                 // its top row
    bool widens;
  };
  const int onLine = row.bottom - 6;
  const Case cases[] = {
      {"full stop", 12, 6, 6, onLine, true},
      {"mark 0.45 hm after the line", lim45, 5, 5, onLine, true},
      {"mark further on", lim45 + 1, 5, 5, onLine, false},
      {"mark 0.35 hm wide", 12, lim35, 5, onLine, true},
      {"mark wider", 12, lim35 + 1, 5, onLine, false},
      {"mark 0.35 hm high", 12, 5, lim35, row.bottom - lim35, true},
      {"mark higher", 12, 5, lim35 + 1, row.bottom - lim35 - 1, false},
      {"mark 0.25 hm above the line's top", 12, 5, 5, row.top - lim25, true},
      {"mark further up", 12, 5, 5, row.top - lim25 - 1, false},
      {"mark ending 0.6 hm below the line's bottom", 12, 5, 5, row.bottom + lim60 - 5, true},
      {"mark ending further down", 12, 5, 5, row.bottom + lim60 - 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat gray = line.clone();
    const cv::Rect mark(inkEnd + c.gap, c.top, c.width, c.height);
    gray(mark).setTo(25);
    ShortLineAffine out;
    ASSERT_TRUE(measure(gray, out));
    EXPECT_EQ(out.height, hm);
    EXPECT_EQ(out.band.right, c.widens ? mark.br().x + 2 : bare.band.right);
  }
}
