#include <gtest/gtest.h>

#include <cmath>

#include "bookscan/native/observations/surface_rasterization.h"

namespace {

cv::FileStorage controls(int width, int height, double left, double span, const std::vector<double>& knots,
                         const std::vector<double>& rows, const std::vector<double>& coefficients,
                         bool margins = false) {
  cv::FileStorage fs("s.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON);
  const auto put = [&](const char* key, const std::vector<double>& v) {
    fs << key << "[:";
    for (double x : v) fs << x;
    fs << "]";
  };
  fs << "width" << width << "height" << height << "left" << left << "span" << span;
  put("knots", knots);
  put("rows", rows);
  put("coefficients", coefficients);
  if (margins) fs << "margin_em" << 10.0 << "margin_pitch" << 30.0;
  return cv::FileStorage(fs.releaseAndGetString(), cv::FileStorage::READ | cv::FileStorage::MEMORY);
}

// One segment, four control points on a line in x, y following the row
// quadratically: x = 100 + 2 * u * 300, y = 50 + b + 0.001 b^2.
std::vector<double> smallestCoefficients(int height) {
  (void)height;
  const int n = 4;
  std::vector<double> c(8 * n, 0.0);
  const std::size_t P = 2 * n;
  for (int j = 0; j < n; ++j) {
    const double greville = j / 3.0;
    c[2 * j] = 0;                                   // cubic x
    c[P + 2 * j + 1] = 0.001;                       // quadratic y
    c[2 * P + 2 * j + 1] = 1.0;                     // linear y
    c[3 * P + 2 * j] = 100 + 600 * greville;        // constant x
    c[3 * P + 2 * j + 1] = 50;                      // constant y
  }
  return c;
}

TEST(SurfaceRasterization, SmallestDocumentAndTangentContinuation) {
  const std::vector<double> knots = {0, 0, 0, 0, 1, 1, 1, 1};
  const cv::Mat map = rasterizeSurface(controls(60, 40, 10, 40, knots, {0, 39}, smallestCoefficients(40)));
  ASSERT_EQ(map.size(), cv::Size(60, 40));
  for (int y : {0, 17, 39})
    for (int x : {0, 10, 30, 50, 59}) {
      const double u = (x - 10) / 40.0;
      const cv::Vec2f p = map.at<cv::Vec2f>(y, x);
      EXPECT_NEAR(p[0], 100 + 600 * u, 1e-3) << x;  // affine beyond the ends too
      EXPECT_NEAR(p[1], 50 + y + 0.001 * y * y, 1e-4) << y;
    }
}

TEST(SurfaceRasterization, ChecksAndMargins) {
  const std::vector<double> knots = {0, 0, 0, 0, 1, 1, 1, 1};
  const auto coefficients = smallestCoefficients(40);
  const auto message = [](const cv::FileStorage& fs) {
    try {
      rasterizeSurface(fs);
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  EXPECT_EQ(message(controls(60, 40, 10, 40, knots, {0.5, 39}, coefficients)), "Invalid surface controls");
  EXPECT_EQ(message(controls(60, 40, 10, 40, knots, {0, 38}, coefficients)), "Invalid surface controls");
  EXPECT_EQ(message(controls(60, 40, 10, 0, knots, {0, 39}, coefficients)), "Invalid surface controls");
  EXPECT_EQ(message(controls(4001, 3000, 10, 40, knots, {0, 2999}, coefficients)), "Invalid surface controls");
  EXPECT_EQ(message(controls(60, 40, 10, 40, {0, 0, 0, 0.1, 1, 1, 1, 1}, {0, 39}, coefficients)),
            "Expected open cubic knots");
  EXPECT_EQ(message(controls(60, 40, 10, 40, knots, {0, 39}, coefficients, true)), "");
  // Margins: a constant step stays on straight lines.
  const cv::Mat plain = rasterizeSurface(controls(60, 40, 10, 40, knots, {0, 39}, coefficients));
  const cv::Mat stabilised = rasterizeSurface(controls(60, 40, 10, 40, knots, {0, 39}, coefficients, true));
  EXPECT_LT(cv::norm(plain, stabilised, cv::NORM_INF), 1e-2);
}

}  // namespace
