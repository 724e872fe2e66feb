// Physical page edges: the robust bulge fit, clamping and arc-length sampling.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "bookscan/surface/page_surface_internal.h"
#include "booksurface/surface_fixture.h"

using namespace varnel::bookscan;
using namespace surface_fixture;

namespace {

// Points of a circular arc of depth `depth` over the chord (0,0)-(L,0),
// bulging towards +y (the inward side of a left-to-right edge).
std::vector<cv::Point2f> arc(float L, float depth, int n) {
  std::vector<cv::Point2f> pts;
  const double R = (L * L / 4.0 + depth * depth) / (2.0 * depth);
  const double cy = depth - R;
  for (int i = 0; i < n; ++i) {
    const double x = L * i / (n - 1);
    const double y = cy + std::sqrt(R * R - (x - L / 2) * (x - L / 2));
    pts.emplace_back(static_cast<float>(x), static_cast<float>(y));
  }
  return pts;
}

}  // namespace

TEST(PageEdges, TwoPointsGiveSixtyFiveStraightPointsAndNoResidual) {
  double residual = 0.0;
  bool restricted = false;
  const auto out = fitEdge({{10, 20}, {74, 84}}, residual, cv::Size(0, 0), &restricted);
  ASSERT_EQ(out.size(), 65u);
  for (int k = 0; k <= 64; ++k) {
    EXPECT_NEAR(out[k].x, 10 + k, 1e-3);
    EXPECT_NEAR(out[k].y, 20 + k, 1e-3);
  }
  EXPECT_EQ(out.front(), cv::Point2f(10, 20));
  EXPECT_EQ(out.back(), cv::Point2f(74, 84));
  EXPECT_NEAR(residual, 0.0, 1e-6);
  EXPECT_FALSE(restricted);
}

TEST(PageEdges, ArcsAreReproducedAndTooDeepBulgesThrow) {
  double residual = 0.0;
  const auto shallow = arc(400.f, 20.f, 41);
  const auto out = fitEdge(shallow, residual, cv::Size(0, 0), nullptr);
  EXPECT_NEAR(out[32].y, 20.0, 1.0);
  EXPECT_LT(residual, 1.0);
  // The residual accumulator is only ever raised.
  double high = 50.0;
  (void)fitEdge(shallow, high, cv::Size(0, 0), nullptr);
  EXPECT_EQ(high, 50.0);
  // A half-circle is 0.5 chord deep: not one page edge.
  EXPECT_EQ(thrown([] {
              double r = 0.0;
              (void)fitEdge(arc(100.f, 50.f, 61), r, cv::Size(0, 0), nullptr);
            }),
            "Physical edge curvature is ambiguous");
  EXPECT_EQ(thrown([] {
              double r = 0.0;
              (void)fitEdge({{0, 0}, {3, 0}}, r, cv::Size(0, 0), nullptr);
            }),
            "Physical edge is too short");
}

TEST(PageEdges, OneFarOutlierBarelyMovesTheFit) {
  std::vector<cv::Point2f> line;
  for (int i = 0; i <= 60; ++i) line.emplace_back(static_cast<float>(i * 10), 0.f);
  line[30].y = 120.f;
  const auto out = fitPhysicalPageEdge(line, {0, 0}, {600, 0});
  double worst = 0.0;
  for (const auto& p : out) worst = std::max(worst, static_cast<double>(std::abs(p.y)));
  EXPECT_LT(worst, 3.0);
}

TEST(PageEdges, FitBetweenCornersDropsPointsAtAndBeyondTheEnds) {
  // Points level with or beyond the corners would pull the edge if kept.
  std::vector<cv::Point2f> pts = {{0, 40}, {-20, 40}, {220, 40}, {200, 40}};
  for (int i = 1; i < 20; ++i) pts.emplace_back(static_cast<float>(i * 10), 0.f);
  const auto out = fitPhysicalPageEdge(pts, {0, 0}, {200, 0});
  for (const auto& p : out) EXPECT_NEAR(p.y, 0.0, 1e-3);
  EXPECT_EQ(thrown([] { (void)fitPhysicalPageEdge({}, {0, 0}, {3.9f, 0}); }), "Physical edge endpoints collapse");
}

TEST(PageEdges, ClampingIntoThePhotograph) {
  bool hit = false;
  // Inside: unchanged, hit untouched.
  EXPECT_EQ(boundedNormalPoint({10, 10}, {0, 1}, 5.f, cv::Size(100, 100), hit), cv::Point2f(10, 15));
  EXPECT_FALSE(hit);
  // No bounds: nothing clamps.
  EXPECT_EQ(boundedNormalPoint({10, 10}, {0, -1}, 50.f, cv::Size(0, 0), hit), cv::Point2f(10, -40));
  EXPECT_FALSE(hit);
  // Leaving through the top: clamped along the normal onto y = 0.
  const cv::Point2f p = boundedNormalPoint({10, 10}, {0, -1}, 50.f, cv::Size(100, 100), hit);
  EXPECT_TRUE(hit);
  EXPECT_FLOAT_EQ(p.x, 10.f);
  EXPECT_FLOAT_EQ(p.y, 0.f);
  // An edge fitted along the border bulging out comes back inside and says so.
  double r = 0.0;
  bool restricted = false;
  std::vector<cv::Point2f> bulge = arc(80.f, -6.f, 21);  // bulges to -y, outside the photo
  for (auto& q : bulge) q += cv::Point2f(10, 1);
  const auto out = fitEdge(bulge, r, cv::Size(100, 100), &restricted);
  EXPECT_TRUE(restricted);
  for (const auto& q : out) {
    EXPECT_GE(q.y, 0.f);
    EXPECT_LE(q.x, 99.f);
  }
}

TEST(PageEdges, LengthAndSampling) {
  EXPECT_EQ(pageEdgeLength({}), 0.0);
  EXPECT_EQ(pageEdgeLength({{3, 4}}), 0.0);
  const std::vector<cv::Point2f> e = {{0, 0}, {30, 0}, {30, 10}};
  EXPECT_DOUBLE_EQ(pageEdgeLength(e), 40.0);
  EXPECT_EQ(samplePageEdge(e, -1.f), cv::Point2f(0, 0));
  EXPECT_EQ(samplePageEdge(e, 2.f), cv::Point2f(30, 10));
  EXPECT_EQ(samplePageEdge(e, 0.5f), cv::Point2f(20, 0));
  EXPECT_EQ(samplePageEdge(e, 0.875f), cv::Point2f(30, 5));
  EXPECT_EQ(thrown([] { (void)samplePageEdge({{1, 1}}, 0.5f); }), "Missing physical edge");
  EXPECT_EQ(thrown([] { (void)samplePageEdge({{1, 1}, {1, 1}}, 0.5f); }), "Collapsed physical edge");
}
