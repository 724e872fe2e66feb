#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "bookscan/native/gcs/gcs_surface_model.h"

namespace {

using native_gcs::Camera;
using native_gcs::Objective;
using native_gcs::Observations;
using native_gcs::Term;

cv::Mat params(double k1, double k2, double k3, double k4, double r0, double r1, double r2, double focal) {
  return (cv::Mat_<double>(8, 1) << k1, k2, k3, k4, r0, r1, r2, std::log(focal));
}

// Text of a photographed page: three blocks of slightly bowed lines, short
// ink segments, anchors and the four sides of the page.
Objective pageObjective() {
  Objective o;
  o.width = 1200;
  o.height = 1600;
  o.em = 16;
  o.cx = 600;
  o.cy = 800;
  o.scale = 800;
  o.anchor_scale = 900;
  o.boundary_weight = 4;
  o.use_segments = true;
  o.alignment = {"justified", "left", "__coarse__"};
  for (int b = 0; b < 3; ++b)
    for (int l = 0; l < 5; ++l) {
      native_gcs::TextLine line;
      line.block = b;
      line.fullWidth = l != 2;
      const double y0 = 200 + b * 450 + l * 70 + (l == 3 ? 9 : 0);
      for (double x = 150; x <= 1050; x += 45) line.obs.points.emplace_back(x, y0 + 3e-5 * (x - 600) * (x - 600));
      o.linePointCount += static_cast<int>(line.obs.points.size());
      o.lines.push_back(line);
    }
  const std::vector<cv::Vec4d> segs = {{100, 150, 160, 148}, {1100, 400, 1098, 470}, {300, 1500, 350, 1503}};
  for (const auto& s : segs) o.segments.points.emplace_back(s[0], s[1]);
  for (const auto& s : segs) o.segments.points.emplace_back(s[2], s[3]);
  for (const auto& s : segs) o.segments.points.emplace_back((s[0] + s[2]) / 2 + 0.7, (s[1] + s[3]) / 2 - 0.4);
  o.segmentCount = 3;
  o.anchor.points = {{200, 200}, {900, 260}, {500, 1400}, {700, 1300}};
  for (int i = 0; i < 10; ++i) {
    const double t = i / 9.0;
    o.boundary[0].emplace_back(100 + 1000 * t, 100 + 8 * std::sin(3 * t));
    o.boundary[1].emplace_back(100 + 1000 * t, 1500 - 6 * std::sin(3 * t));
    o.boundary[2].emplace_back(95 + 5 * t, 100 + 1400 * t);
    o.boundary[3].emplace_back(1105 - 4 * t, 100 + 1400 * t);
  }
  return o;
}

TEST(GcsCamera, FlatCameraReturnsCentredPixels) {
  const Camera camera(params(0, 0, 0, 0, 0, 0, 0, 1500), 600, 800, 700);
  Observations obs;
  obs.points = {{0, 0}, {600, 800}, {1199, 1599}, {321.5, 97.25}};
  obs.rays = {3.0};  // wrong length: reset to 1.0
  for (bool arc : {false, true}) {
    const auto uv = camera.project(obs, true, arc);
    ASSERT_EQ(uv.size(), obs.points.size());
    for (std::size_t i = 0; i < uv.size(); ++i) {
      EXPECT_NEAR(obs.rays[i], 1.0, 1e-12);
      EXPECT_NEAR(uv[i].first.value, obs.points[i].x - 600, 1e-9);
      EXPECT_NEAR(uv[i].second.value, obs.points[i].y - 800, 1e-9);
    }
  }
  for (double u : {-300.0, 0.0, 45.5}) EXPECT_NEAR(camera.arc(Term(u)).value, u, 1e-12);
  Observations empty;
  EXPECT_TRUE(camera.project(empty, true, true).empty());
  EXPECT_TRUE(empty.rays.empty());

  const Camera bent(params(0.2, -0.1, 0.05, 0.01, 0, 0, 0, 1500), 600, 800, 700);
  EXPECT_EQ(bent.surface(Term(0.0)).value, 0.0);
  EXPECT_EQ(bent.arc(Term(0.0)).value, 0.0);
  EXPECT_DOUBLE_EQ(bent.surfaceSlope(Term(0.0)).value, 0.2);
}

TEST(GcsObjective, JacobianMatchesCentralDifferences) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> small(-1, 1);
  for (int trial = 0; trial < 4; ++trial) {
    Objective o = pageObjective();
    const cv::Mat p = params(0.15 * small(rng), 0.1 * small(rng), 0.05 * small(rng), 0.03 * small(rng),
                             0.05 * small(rng), 0.05 * small(rng), 0.02 * small(rng), 1400 + 300 * small(rng));
    const cv::Mat J = o.evaluate(p, true);
    const cv::Mat r = o.evaluate(p, false);
    ASSERT_EQ(J.rows, r.rows);
    ASSERT_EQ(J.cols, 8);
    for (int j = 0; j < 8; ++j) {
      const double h = 1e-6;
      cv::Mat plus = p.clone(), minus = p.clone();
      plus.at<double>(j) += h;
      minus.at<double>(j) -= h;
      const cv::Mat numeric = (o.evaluate(plus, false) - o.evaluate(minus, false)) / (2 * h);
      ASSERT_EQ(numeric.rows, J.rows);
      for (int i = 0; i < J.rows; ++i) {
        const double a = J.at<double>(i, j), b = numeric.at<double>(i);
        EXPECT_NEAR(a, b, 1e-4 * std::max(1.0, std::abs(b))) << "trial " << trial << " row " << i << " param " << j;
      }
    }
  }
}

TEST(GcsObjective, ResidualCounts) {
  Objective o = pageObjective();
  const cv::Mat p = params(0, 0, 0, 0, 0, 0, 0, 1600);
  const int points = o.linePointCount;
  // spacing: blocks 0 and 1 (3 lines or more, not coarse): 3 each; ends:
  // block 0 justified: 4 full-width lines left and right; block 1 left: 4.
  const int expected = points + 3 + 3 + 4 + 4 + 4 + 2 * 3 + 1 + 1 + 40;
  cv::Mat r = o.evaluate(p, false);
  EXPECT_EQ(r.rows, expected);
  // Focal length equal to the larger side: prior 0 without derivatives.
  const cv::Mat J = o.evaluate(p, true);
  const int prior = points + 3 + 3 + 12 + 6;
  EXPECT_NEAR(r.at<double>(prior), 0.0, 1e-12);
  for (int j = 0; j < 8; ++j) EXPECT_EQ(J.at<double>(prior, j), 0.0);

  o.use_segments = false;
  o.anchor_scale = 0;
  EXPECT_EQ(o.evaluate(p, false).rows, expected - 6 - 1);
  Objective bare;
  bare.width = 100;
  bare.height = 80;
  bare.em = 10;
  EXPECT_EQ(bare.evaluate(p, false).rows, 1);

  // An end far from its block's median end contributes a zero in its place.
  Objective ragged = pageObjective();
  for (auto& q : ragged.lines[5].obs.points) q.x += 200;  // block 1, "left"
  for (auto& q : ragged.lines[6].obs.points) q.x += 5;
  const cv::Mat rr = ragged.evaluate(p, false);
  ASSERT_EQ(rr.rows, expected);
  EXPECT_EQ(rr.at<double>(points + 6 + 8), 0.0);
  EXPECT_NEAR(rr.at<double>(points + 6 + 9), 2.5 * std::sqrt(0.3), 1e-9);
}

TEST(GcsObjective, StraightenedPageHasSmallResiduals) {
  // Lines that are straight and evenly spaced on a flat page leave only the
  // focal prior and the segment terms.
  Objective o = pageObjective();
  for (auto& line : o.lines)
    for (auto& q : line.obs.points) q.y = line.obs.points.front().y;
  const cv::Mat r = o.evaluate(params(0, 0, 0, 0, 0, 0, 0, 1600), false);
  for (int i = 0; i < o.linePointCount; ++i) EXPECT_NEAR(r.at<double>(i), 0.0, 1e-9);
}

TEST(GcsObjective, MedianAndScaledNorm) {
  std::vector<Term> t = {Term(3), Term(1), Term(2), Term(1)};
  t[1].d[0] = 5;
  t[3].d[0] = 7;
  const Term m = native_gcs::median(t);
  EXPECT_DOUBLE_EQ(m.value, 1.5);
  EXPECT_DOUBLE_EQ(m.d[0], 3.5);  // stable: the first 1 then 2
  const auto norm = native_gcs::scaledNorm({-1, -1, -1, -1, -1, -1, -1, 2}, {1, 1, 1, 1, 1, 1, 1, 2},
                                           {1, 2, 1, 1, 1, 1, 1, 10});
  const cv::Mat v = (cv::Mat_<double>(8, 1) << 3, 2, 0, 0, 0, 0, 0, 100);
  EXPECT_DOUBLE_EQ(norm(v), 5.0);
}

}  // namespace
