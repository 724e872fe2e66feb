#include <gtest/gtest.h>

#include <cmath>

#include "bookscan/native/gcs/gcs_fit.h"
#include "bookscan/native/native_math.h"
#include "bookscan/native/process_documents.h"

namespace {

constexpr int kMemoryWrite = cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON;

struct Residual {
  double theta, uc, vc;
  std::vector<double> cs, ct;
};

// Runs the residual fit on surface lines and segments.
Residual residualOf(const std::vector<native_gcs::PointList>& lines, const std::vector<cv::Vec4d>& segments) {
  cv::FileStorage request("memory.json", kMemoryWrite);
  request << "lines" << "[";
  for (const auto& line : lines) native_gcs::gcsPoints(request, line);
  request << "]" << "segments" << "[";
  for (const auto& s : segments) request << "[" << s[0] << s[1] << s[2] << s[3] << "]";
  request << "]";
  const cv::FileStorage in = openStrictJson(strictJson(request));
  cv::FileStorage out("residual.json", kMemoryWrite);
  native_gcs::residualNode(in.root(), out);
  const cv::FileStorage back = openStrictJson(strictJson(out));
  std::vector<std::string> keys;
  for (const cv::FileNode& n : back.root()) keys.push_back(n.name());
  EXPECT_EQ(keys, (std::vector<std::string>{"theta", "u_c", "v_c", "cs", "ct"}));
  return {static_cast<double>(back["theta"]), static_cast<double>(back["u_c"]), static_cast<double>(back["v_c"]),
          readNumbers(back["cs"]), readNumbers(back["ct"])};
}

// Text rows and column rules of a page turned by `slope` on the surface:
// rows climb by `slope`, rules lean the other way, as a turned page shows.
void turnedPage(double slope, std::vector<native_gcs::PointList>& lines, std::vector<cv::Vec4d>& segments) {
  for (int r = 0; r < 16; ++r) {
    native_gcs::PointList line;
    const double start = -420 + 13 * (r % 5), end = 400 - 29 * (r % 3);
    for (double u = start; u <= end; u += 40) line.emplace_back(u, -500 + 65 * r + slope * u);
    lines.push_back(line);
  }
  for (int c = 0; c < 12; ++c) {
    const double u = -380 + 70 * c, v0 = -480 + 10 * c, v1 = 470 - 7 * c;
    segments.push_back({u - slope * v0, v0, u - slope * v1, v1});
  }
}

TEST(GcsResidual, ReturnsAKnownRotation) {
  for (const double slope : {0.02, -0.035}) {
    std::vector<native_gcs::PointList> lines;
    std::vector<cv::Vec4d> segments;
    turnedPage(slope, lines, segments);
    const Residual r = residualOf(lines, segments);
    EXPECT_NEAR(r.theta, slope, 1e-12);
    ASSERT_EQ(r.cs.size(), 4u);
    ASSERT_EQ(r.ct.size(), 4u);
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(r.cs[k], 0.0, 1e-9);
      EXPECT_NEAR(r.ct[k], 0.0, 1e-9);
    }
    // Vertical rules alone vote for the same rotation.
    const Residual rules = residualOf({}, segments);
    EXPECT_NEAR(rules.theta, slope, 1e-12);
  }
}

TEST(GcsResidual, WarpStraightensFanningRows) {
  // Turned rows that fan out towards the top and bottom: the keystone the
  // camera model left over.
  const double turn = 0.01, fan = 5e-5;
  std::vector<native_gcs::PointList> lines;
  for (int r = 0; r < 17; ++r) {
    native_gcs::PointList line;
    const double v0 = -480 + 60 * r;
    for (double u = -430; u <= 430; u += 43) line.emplace_back(u, v0 + turn * u + fan * u * v0);
    lines.push_back(line);
  }
  const Residual r = residualOf(lines, {});
  native_gcs::GcsGeometry g;
  g.warpTheta = r.theta;
  g.warpUc = r.uc;
  g.warpVc = r.vc;
  g.warpCs = r.cs;
  g.warpCt = r.ct;
  double before = 0.0, after = 0.0;
  for (const auto& line : lines) {
    std::vector<double> v, vWarped;
    for (const auto& p : line) {
      v.push_back(p.y);
      vWarped.push_back(native_gcs::warpForward(g, p).y);
    }
    before += native_math::deviation(v);
    after += native_math::deviation(vWarped);
  }
  EXPECT_NEAR(r.theta, turn, 1e-12);
  EXPECT_NEAR(r.cs[1], fan, 1e-7);
  EXPECT_GT(before, 2.0 * lines.size());
  EXPECT_LT(after, 0.1 * before);
  // The inverse undoes the forward warp to first order.
  const cv::Point_<double> p(150, -200);
  const auto back = native_gcs::warpInverse(g, native_gcs::warpForward(g, p));
  EXPECT_NEAR(back.x, p.x, 0.5);
  EXPECT_NEAR(back.y, p.y, 0.5);
}

TEST(GcsResidual, EdgeCases) {
  // Nothing usable: zeros everywhere.
  const Residual none = residualOf({{{0, 0}}}, {{0, 0, 1e-7, 0}, {0, 0, 2, 1}, {0, 0, 1, 2}});
  EXPECT_EQ(none.theta, 0.0);
  EXPECT_EQ(none.uc, 0.0);
  EXPECT_EQ(none.vc, 0.0);
  EXPECT_EQ(none.cs, std::vector<double>(4, 0.0));
  EXPECT_EQ(none.ct, std::vector<double>(4, 0.0));
  // A median slope of exactly tan 3 degrees is no rotation.
  const double tan3 = 0.0524077792830412;
  const Residual steep = residualOf({}, {{0, 0, 1, tan3}});
  EXPECT_EQ(steep.theta, 0.0);
  EXPECT_DOUBLE_EQ(steep.uc, 0.5);
  const Residual below = residualOf({}, {{0, 0, 1, 0.05}});
  EXPECT_DOUBLE_EQ(below.theta, 0.05);
  // A line of five points gives one sample, of six two: the centre moves
  // from the chord's middle to the weighted middle of the two half-chords.
  const Residual five = residualOf({{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {10, 0}}}, {});
  EXPECT_DOUBLE_EQ(five.uc, 5.0);
  const Residual six = residualOf({{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {10, 0}}}, {});
  EXPECT_DOUBLE_EQ(six.uc, (3 * 1.5 + 7 * 6.5) / 10);
  // A non-finite line point fails.
  EXPECT_THROW(residualOf({{{0, 0}, {NAN, 1}}}, {}), std::runtime_error);
}

}  // namespace
