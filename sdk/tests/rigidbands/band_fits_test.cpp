#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <opencv2/core.hpp>

#include "bookscan/bands/rigid_bands.h"
#include "bookscan/control/banded_cholesky.h"

using namespace varnel::bookscan;

namespace {

constexpr double kW = 1600, kH = 37;

double bow(double x) {
  const double u = 2 * x / kW - 1;
  return 7.0 * u * u + 1.5 * u * u * u;
}

// A row of glyphs 40 px apart whose centres follow the bow, with small
// height and placement noise like printed glyphs.
SurfaceRow bowedRow(int count, double first = 60, double pitch = 40, double amplitude = 1.0) {
  cv::RNG rng(11);
  SurfaceRow row;
  for (int k = 0; k < count; ++k) {
    const double x = first + k * pitch + rng.uniform(-2.0, 2.0);
    const double c = 800 + amplitude * bow(x) + rng.gaussian(0.3);
    const double h = 36 + (k % 3);
    row.glyphs.push_back({x, std::round(c - h / 2), std::round(c - h / 2) + h, 0});
  }
  row.left = row.glyphs.front().x;
  row.right = row.glyphs.back().x;
  settleRowLine(row);
  return row;
}

}  // namespace

TEST(FitRigidBand, FollowsAKnownBow) {
  const SurfaceRow row = bowedRow(37);
  for (const int candidates : {34, 16}) {
    const RigidTextBand band = fitRigidBand(row, kW, kH, nullptr, nullptr, candidates);
    ASSERT_FALSE(band.curve.empty()) << candidates;
    EXPECT_EQ(band.strength, 1.0);
    EXPECT_GT(band.centerSpread, 1.0);
    EXPECT_LT(band.residualSpread, 0.5 * band.centerSpread);
    EXPECT_FALSE(band.pairValidated);
    // The curve matches the bow up to a constant offset.
    double offset = 0;
    int n = 0;
    for (double x = row.left; x <= row.right; x += 8, ++n) offset += bandValue(band, x, kW) - (800 + bow(x));
    offset /= n;
    for (double x = row.left; x <= row.right; x += 8)
      EXPECT_NEAR(bandValue(band, x, kW) - offset, 800 + bow(x), 0.5) << "x=" << x;
    EXPECT_GE(band.halfHeight, 0.56 * kH);
  }
}

TEST(FitRigidBand, RowsThatNeedNoCurve) {
  struct Case {
    const char* name;
    SurfaceRow row;
    int candidates;
  };
  const Case cases[] = {
      {"nine glyphs", bowedRow(9, 60, 170), 34},
      {"under a quarter of the width", bowedRow(12, 300, 30), 34},
      {"straight", bowedRow(37, 60, 40, 0.0), 34},
      {"no candidates", bowedRow(37), 0},
  };
  for (const Case& c : cases) {
    const RigidTextBand band = fitRigidBand(c.row, kW, kH, nullptr, nullptr, c.candidates);
    EXPECT_TRUE(band.curve.empty()) << c.name;
    EXPECT_EQ(band.strength, 0.0) << c.name;
    EXPECT_EQ(band.centerY, c.row.y) << c.name;
    EXPECT_GE(band.halfHeight, 0.68 * kH) << c.name;
  }
  // The band without candidates still measures the row.
  EXPECT_GT(fitRigidBand(bowedRow(37), kW, kH, nullptr, nullptr, 0).centerSpread, 1.0);
}

TEST(FitRigidBand, PairsValidateASpline) {
  // Four glyph classes repeated along the row: copies of one character print
  // at one height, so their offsets carry a wave no low polynomial follows.
  auto wave = [](double x) { return 5.0 * std::sin(2.5 * M_PI * x / kW); };
  SurfaceRow row = bowedRow(37);
  std::vector<int> classes(row.glyphs.size());
  for (size_t k = 0; k < classes.size(); ++k) classes[k] = static_cast<int>(k % 4);
  for (size_t k = 0; k < row.glyphs.size(); ++k) {
    const double c = 800 + wave(row.glyphs[k].x);
    row.glyphs[k].top = c - 18;
    row.glyphs[k].bottom = c + 18;
  }
  const RigidTextBand band = fitRigidBand(row, kW, kH, nullptr, &classes, 34);
  ASSERT_FALSE(band.curve.empty());
  EXPECT_TRUE(band.pairValidated);
  EXPECT_GT(band.splineCoefficients, 0);
  for (const SameGlyphPair& p : sameGlyphPairs(row, &classes))
    EXPECT_NEAR(bandShift(band, p.firstX, kW) - bandShift(band, p.secondX, kW), p.centerOffset,
                std::max(0.5 * std::abs(p.centerOffset), 1.25));
}

TEST(BandSplineFits, RowSplineAndEnvelope) {
  const SurfaceRow row = bowedRow(37);
  std::vector<cv::Point2d> points = bandCenter(row, -1);
  const cv::Mat c = fitRowSpline(points, row.left, row.right, 12, 0.02, {});
  ASSERT_EQ(c.rows, 12);
  for (const cv::Point2d& p : points) EXPECT_NEAR(rowSplineValue(c, p.x, row.left, row.right), p.y, 1.5);
  EXPECT_TRUE(fitRowSpline(points, row.left, row.right, 3, 0.02, {}).empty());

  // The envelope keeps every glyph of its fold inside a strip of 40 px.
  for (const int fold : {-1, 0, 1}) {
    const cv::Mat e = fitEnvelopeCurve(row, 40, 10, 0.5, {}, {}, 32, fold);
    ASSERT_EQ(e.rows, 10) << fold;
    for (size_t k = 0; k < row.glyphs.size(); ++k) {
      if (fold >= 0 && static_cast<int>(k % 2) != fold) continue;
      const SurfaceGlyph& g = row.glyphs[k];
      const double v = rowSplineValue(e, g.x, row.left, row.right);
      EXPECT_LT(std::abs(v - (g.top + g.bottom) / 2), (40 - (g.bottom - g.top)) / 2 + 1.0) << fold;
    }
  }
  // Stroke slopes pull the envelope: a level row with rising strokes tilts.
  const SurfaceRow level = bowedRow(37, 60, 40, 0.0);
  std::vector<StrokeSlope> slopes;
  for (size_t k = 0; k < level.glyphs.size(); ++k)
    slopes.push_back({level.glyphs[k].x - 10, level.glyphs[k].x + 10, -0.2, static_cast<int32_t>(k)});
  const cv::Mat tilted = fitEnvelopeCurve(level, 60, 10, 0.5, {}, slopes, 128, -1);
  ASSERT_FALSE(tilted.empty());
  EXPECT_LT(rowSplineValue(tilted, level.right, level.left, level.right),
            rowSplineValue(tilted, level.left, level.left, level.right) - 5);
}

// The spline solver: a banded system (and a dense one, band n - 1) solves as
// the dense LU of the same matrix; a matrix that is not positive definite, or
// one holding NaN, is refused rather than solved.
TEST(BandedCholesky, SolvesBandedSystemsAndRefusesOthers) {
  struct Case {
    int n, band;
  };
  for (const Case c : {Case{6, 5}, Case{40, 3}, Case{560, 45}}) {
    SCOPED_TRACE(c.n);
    cv::RNG rng(static_cast<uint64_t>(c.n));
    cv::Mat a = cv::Mat::zeros(c.n, c.n, CV_64F), b(c.n, 1, CV_64F);
    for (int i = 0; i < c.n; ++i) {
      b.at<double>(i) = rng.uniform(-5.0, 5.0);
      for (int j = std::max(0, i - c.band); j < i; ++j) a.at<double>(i, j) = a.at<double>(j, i) = rng.uniform(-1.0, 1.0);
    }
    for (int i = 0; i < c.n; ++i) a.at<double>(i, i) = 2.0 * c.band + 1.0;  // diagonally dominant
    cv::Mat expected;
    ASSERT_TRUE(cv::solve(a, b, expected, cv::DECOMP_LU));
    cv::Mat work = a.clone();
    std::vector<double> x(static_cast<size_t>(c.n));
    ASSERT_TRUE(detail::solveBandedCholesky(work.ptr<double>(), c.n, c.band, b.ptr<double>(), x.data()));
    for (int i = 0; i < c.n; ++i) EXPECT_NEAR(x[static_cast<size_t>(i)], expected.at<double>(i), 1e-9);
  }
  const double indefinite[4] = {1, 2, 2, 1}, withNan[4] = {4, 1, 1, std::nan("")}, rhs[2] = {1, 1};
  for (const double* m : {indefinite, withNan}) {
    double work[4] = {m[0], m[1], m[2], m[3]}, x[2];
    EXPECT_FALSE(detail::solveBandedCholesky(work, 2, 1, rhs, x));
  }
}
