#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "bookscan/native/gcs/gcs_surface_model.h"

namespace {

using native_gcs::SlopeSample;

constexpr double kTan3 = 0.0524077792830412;

TEST(GcsSlopes, ChordRuleAndAccumulation) {
  std::vector<SlopeSample> samples;
  native_gcs::lineSlopeSample({0, 0}, {1e-7, 0}, samples);  // too short
  native_gcs::lineSlopeSample({0, 0}, {10, 10}, samples);   // 45 degrees
  native_gcs::lineSlopeSample({10, 5}, {0, 6}, samples);
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_DOUBLE_EQ(samples[0].slope, -0.1);
  EXPECT_DOUBLE_EQ(samples[0].weight, 10.0);
  EXPECT_EQ(samples[0].position, cv::Point2d(5, 5.5));
  native_gcs::SlopeSums sums;
  native_gcs::collectSlopes(samples, -1, sums);
  native_gcs::collectSlopes({{{1, 9}, 0.02, 2}}, 1, sums);
  EXPECT_EQ(sums.slopes, (std::vector<std::pair<double, double>>{{0.1, 10}, {0.02, 2}}));
  EXPECT_DOUBLE_EQ(sums.totalWeight, 12);
  EXPECT_EQ(sums.low, cv::Point2d(1, 5.5));
  EXPECT_EQ(sums.high, cv::Point2d(5, 9));
}

TEST(GcsSlopes, OutlyingAndNonFinitePositionsAreDropped) {
  std::vector<SlopeSample> one = {{{3, 4}, 0.1, 1}};
  native_gcs::excludeOutlyingPositions(one);
  EXPECT_EQ(one.size(), 1u);
  std::vector<SlopeSample> many;
  for (int i = 0; i < 100; ++i) many.push_back({{100.0 + i, 50.0 + (i % 10)}, 0.001 * i, 1});
  many.insert(many.begin() + 40, SlopeSample{{1e6, 60}, 9, 1});
  many.insert(many.begin() + 10, SlopeSample{{std::numeric_limits<double>::quiet_NaN(), 60}, 8, 1});
  many.push_back({{150, std::numeric_limits<double>::infinity()}, 7, 1});
  native_gcs::excludeOutlyingPositions(many);
  ASSERT_EQ(many.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_DOUBLE_EQ(many[i].slope, 0.001 * i);
}

std::vector<SlopeSample> fieldSamples(int n, double k0, double k1) {
  std::vector<SlopeSample> s;
  for (int i = 0; i < n; ++i) {
    const double a = -400 + 800.0 * i / std::max(1, n - 1);
    const double b = (i % 3 - 1) * 300.0;
    s.push_back({{500 + a, 700 + b}, k0 * a + k1 * b, 100});
  }
  return s;
}

TEST(GcsSlopes, FitNeedsTenSamplesAndCapsTheCorners) {
  const cv::Point2d centre(500, 700), lo(-400, -300), hi(400, 300);
  const auto nine = native_gcs::fitSlopes(fieldSamples(9, 2e-5, 1e-5), centre, 0, false, lo, hi);
  EXPECT_EQ(nine, (std::vector<double>{0, 0, 0, 0}));
  const auto ten = native_gcs::fitSlopes(fieldSamples(10, 2e-5, 1e-5), centre, 0, false, lo, hi);
  EXPECT_NEAR(ten[0], 2e-5, 1e-9);
  EXPECT_NEAR(ten[1], 1e-5, 1e-9);
  EXPECT_NEAR(ten[2], 0, 1e-10);
  // A field reaching 0.05 at samples but more at the corners is scaled so
  // the largest corner value is tan 3 degrees.
  const auto steep = native_gcs::fitSlopes(fieldSamples(30, 8e-5, 8e-5), centre, 0, false, lo, hi);
  const double corner = std::abs(steep[0] * 400 + steep[1] * 300 + steep[2] * 400 * 400 / 2 + steep[3] * 400 * 300);
  EXPECT_NEAR(corner, kTan3, 1e-12);
  EXPECT_NEAR(steep[1] / steep[0], 1.0, 1e-6);
  // theta is removed from horizontal samples before the fit; slopes at tan 4
  // degrees or more are ignored.
  auto shifted = fieldSamples(20, 2e-5, 0);
  for (auto& s : shifted) s.slope += 0.01;
  const auto untilted = native_gcs::fitSlopes(shifted, centre, 0.01, false, lo, hi);
  EXPECT_NEAR(untilted[0], 2e-5, 1e-9);
  shifted.push_back({{500, 700}, 0.08, 1e6});
  EXPECT_NEAR(native_gcs::fitSlopes(shifted, centre, 0.01, false, lo, hi)[0], 2e-5, 1e-9);
  // All samples at one along-axis position: no field.
  auto column = fieldSamples(20, 0, 1e-5);
  for (auto& s : column) s.position.x = 500;
  EXPECT_EQ(native_gcs::fitSlopes(column, centre, 0, false, lo, hi), (std::vector<double>{0, 0, 0, 0}));
  // The vertical family swaps the axes: its along-axis is y.
  EXPECT_EQ(native_gcs::fitSlopes(column, centre, 0, true, lo, hi).size(), 4u);
  EXPECT_NEAR(native_gcs::fitSlopes(column, centre, 0, true, lo, hi)[0], 1e-5, 1e-9);
}

TEST(GcsData, PairwiseSumOrder) {
  EXPECT_TRUE(std::signbit(native_math::pairwiseSum(nullptr, 0)));
  EXPECT_EQ(native_math::pairwiseSum(nullptr, 0), 0.0);
  const double one = 3.25;
  EXPECT_EQ(native_math::pairwiseSum(&one, 1), 3.25);
  // Values whose sum depends on the order of the additions.
  std::vector<double> v(129);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = (i % 2 ? 1e16 : 1.0) * (i % 4 < 2 ? 1 : -1) + 0.1 * i;
  const auto block8 = [](const double* p) {
    return ((p[0] + p[1]) + (p[2] + p[3])) + ((p[4] + p[5]) + (p[6] + p[7]));
  };
  EXPECT_EQ(native_math::pairwiseSum(v.data(), 8), block8(v.data()));
  EXPECT_EQ(native_math::pairwiseSum(v.data(), 129),
            native_math::pairwiseSum(v.data(), 64) + native_math::pairwiseSum(v.data() + 64, 65));
  // 65 values: eight blocks of eight into the partial sums, then one tail.
  double r[8];
  for (int k = 0; k < 8; ++k) {
    r[k] = v[64 + k];
    for (int b = 1; b < 8; ++b) r[k] += v[64 + 8 * b + k];
  }
  EXPECT_EQ(native_math::pairwiseSum(v.data() + 64, 65), block8(r) + v[128]);
  std::vector<double> big(100000, 0.1);
  EXPECT_NEAR(native_math::pairwiseSum(big.data(), big.size()), 10000.0, 1e-9);
}

TEST(GcsData, MapFillFromTheCoarseGrid) {
  cv::Mat grid(129, 129, CV_32FC2);
  for (int i = 0; i < 129; ++i)
    for (int j = 0; j < 129; ++j) grid.at<cv::Vec2f>(i, j) = cv::Vec2f(3.0f * j + 0.01f * i * i, 5.0f * i - 0.5f * j);
  cv::Mat tiny(2, 2, CV_32FC2);
  native_gcs::fillGcsMap(grid, tiny);
  EXPECT_EQ(tiny.at<cv::Vec2f>(0, 0), grid.at<cv::Vec2f>(0, 0));
  EXPECT_EQ(tiny.at<cv::Vec2f>(0, 1), grid.at<cv::Vec2f>(0, 128));
  EXPECT_EQ(tiny.at<cv::Vec2f>(1, 0), grid.at<cv::Vec2f>(128, 0));
  EXPECT_EQ(tiny.at<cv::Vec2f>(1, 1), grid.at<cv::Vec2f>(128, 128));
  cv::Mat map(1000, 700, CV_32FC2);
  native_gcs::fillGcsMap(grid, map);
  for (int y : {0, 1, 500, 998, 999})
    for (int x : {0, 3, 350, 699}) {
      const double gy = y * 128.0 / 999, gx = x * 128.0 / 699;
      const cv::Vec2f v = map.at<cv::Vec2f>(y, x);
      EXPECT_NEAR(v[0], 3 * gx + 0.01 * gy * gy, 0.02) << y << "," << x;
      EXPECT_NEAR(v[1], 5 * gy - 0.5 * gx, 1e-3);
    }
  cv::FileStorage fs("p.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON);
  fs << "none";
  native_gcs::gcsPoints(fs, {});
  fs << "two";
  native_gcs::gcsPoints(fs, {{1.5, 2}, {3, -4}});
  cv::FileStorage in(fs.releaseAndGetString(), cv::FileStorage::READ | cv::FileStorage::MEMORY);
  EXPECT_TRUE(in["none"].isSeq());
  EXPECT_EQ(in["none"].size(), 0u);
  EXPECT_EQ(static_cast<double>(in["two"][1][1]), -4.0);
}

}  // namespace
