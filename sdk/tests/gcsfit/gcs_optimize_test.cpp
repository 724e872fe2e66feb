/*
 * Runs the GCS fit on synthetic rows and rules of known geometry and compares its decisions with
 * values worked out by hand. The fit tests build features, pass them with a JSON report to
 * gcsOptimize and read the report back to see which lines and segments were kept, which pose was
 * chosen and how blocks align. The remaining tests set the camera parameters directly, so
 * projection, scaling and page metrics are checked without running the fit. Some fixtures sit
 * exactly on either side of a threshold, so changing their line or point counts can move a test
 * off the branch it covers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bookscan/native/gcs/gcs_fit.h"
#include "bookscan/native/process_documents.h"

namespace {

using native_gcs::FeatureLine;
using native_gcs::Features;

// MEMORY keeps the output in a buffer, so the file name given at opening creates no file on disk.
constexpr int kMemoryWrite = cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON;

// Features of a page seen a little from below: rows fan out slightly, as
// the feature extraction finds them on a 900 x 1200 working image.
Features pageFeatures(int lines, int pointsPerLine, int blocks = 1) {
  Features f;
  f.image = cv::Mat(1200, 900, CV_8UC3, cv::Scalar::all(230));
  f.ratio = 1.0;
  f.em = 20;
  f.blocks = blocks;
  for (int r = 0; r < lines; ++r) {
    FeatureLine line;
    // Integer division keeps the lines of a block together: 6 lines in 3 blocks get 0, 0, 1, 1, 2,
    // 2.
    line.block = r * blocks / std::max(lines, 1);
    line.high_confidence = true;
    const double y = 150 + 900.0 * r / std::max(lines - 1, 1);
    for (int k = 0; k < pointsPerLine; ++k) {
      const double x = 120 + 660.0 * k / std::max(pointsPerLine - 1, 1);
      // The offset vanishes at x = 450 and at y = 600 and changes sign between the upper and lower
      // half. At x = 120 the top row (y = 150) moves by 2e-5 * 330 * 330 * -1, about -2.2 px, and
      // the bottom row by +2.2 px.
      line.points.emplace_back(x, y + 2e-5 * (x - 450) * (x - 450) * (y - 600) / 450);
    }
    f.lines.push_back(line);
  }
  return f;
}

// Collects the output of one fit. Call read() after the fit has filled the storage; the values it
// returns have been through JSON text and the strict parser.
struct Report {
  cv::FileStorage storage{"gcs.json", kMemoryWrite};
  cv::FileStorage read() {
    return openStrictJson(strictJson(storage));
  }
};

TEST(GcsOptimize, CoarseSearchUsesSegmentsOnlyWithFewLines) {
  // A column rule the coarse search sees beside 9 lines, but not beside 10.
  const std::vector<cv::Vec4d> rule = {{80, 130, 84, 1080}, {820, 140, 815, 1070}};
  for (const int lines : {9, 10}) {
    // Both sets are identical until the rules are added, so a difference in scores can come only
    // from the segments.
    Features without = pageFeatures(lines, 30), with = pageFeatures(lines, 30);
    with.segments = rule;
    Report a, b;
    native_gcs::gcsOptimize(without, a.storage);
    native_gcs::gcsOptimize(with, b.storage);
    const cv::FileStorage ra = a.read(), rb = b.read();
    const std::vector<double> sa = readNumbers(ra["coarse_scores"]), sb = readNumbers(rb["coarse_scores"]);
    ASSERT_EQ(sa.size(), 7u);
    ASSERT_EQ(sb.size(), 7u);
    if (lines == 9)
      EXPECT_NE(sa, sb) << "9 lines: the coarse search sees the segments";
    else
      EXPECT_EQ(sa, sb) << "10 lines: the coarse search ignores the segments";
    // The line count decides only what the coarse search sees; both rules still end up as inliers.
    EXPECT_EQ(static_cast<int>(rb["inlier_segments"]), 2) << lines;
  }
}

TEST(GcsOptimize, AnchorsAndSegmentGateAt200LinePoints) {
  for (const int points : {199, 200}) {
    native_gcs::GcsData data;
    Features f = pageFeatures(10, 20);
    // Shortening one row turns 10 * 20 = 200 points into 199 while the line count stays at 10.
    f.lines[3].points.resize(points == 199 ? 19 : 20);
    // A straight rule far below the text: the gate drops it once the lines
    // hold enough points to define the text area.
    f.segments = {{100, 140, 800, 141}, {150, 4000, 700, 4001}};
    data.lines = f.lines;
    data.segments = f.segments;
    const native_gcs::PointList anchors = native_gcs::gcsAnchor(data);
    // Below 200 line points the segment midpoints follow the line points, 199 + 2 = 201; from 200
    // on the line points stand alone.
    EXPECT_EQ(anchors.size(), points == 199 ? 201u : 200u);
    if (points == 199) {
      EXPECT_EQ(anchors[199], cv::Point_<double>(450, 140.5));
      EXPECT_EQ(anchors[200], cv::Point_<double>(425, 4000.5));
    }
    Report report;
    native_gcs::gcsOptimize(f, report.storage);
    const cv::FileStorage back = report.read();
    // The rule near y = 140 lies just above the first row and survives the gate; the one near y =
    // 4000 survives only while the gate is off.
    EXPECT_EQ(static_cast<int>(back["inlier_segments"]), points == 199 ? 2 : 1) << points;
    EXPECT_EQ(static_cast<int>(back["inlier_lines"]), 10);
  }
}

TEST(GcsOptimize, ReportAndAlignment) {
  // Block 0: justified; block 1: ragged right; block 2: two lines only.
  Features f = pageFeatures(0, 0, 3);
  const auto addLine = [&](int block, double y, double x0, double x1) {
    FeatureLine line;
    line.block = block;
    line.high_confidence = true;
    // Twenty steps give 21 points; the small tolerance keeps rounding in the running sum from
    // losing the right end.
    for (double x = x0; x <= x1 + 1e-9; x += (x1 - x0) / 20) line.points.emplace_back(x, y);
    f.lines.push_back(line);
  };
  for (int r = 0; r < 6; ++r) addLine(0, 120 + 40 * r, 100, 800);
  // Left edges all stay at 100 while right ends vary from 640 to 800, which makes the block
  // left-aligned rather than justified.
  const double rights[] = {800, 690, 760, 640, 720, 800};
  for (int r = 0; r < 6; ++r) addLine(1, 500 + 40 * r, 100, rights[r]);
  // These rows share both edges like block 0, but two lines are too few to call an alignment.
  addLine(2, 900, 100, 800);
  addLine(2, 940, 100, 800);
  Report report;
  const native_gcs::GcsResult result = native_gcs::gcsOptimize(f, report.storage);
  const cv::FileStorage back = report.read();
  std::vector<std::string> keys;
  for (const cv::FileNode& n : back.root()) keys.push_back(n.name());
  EXPECT_EQ(keys, (std::vector<std::string>{"anchor_reference", "coarse_theta", "selected_pose", "coarse_scores",
                                            "alignment", "inlier_lines", "inlier_segments", "processing_theta"}));
  std::vector<std::string> alignment;
  for (const cv::FileNode& n : back["alignment"]) alignment.push_back(static_cast<std::string>(n));
  EXPECT_EQ(alignment, (std::vector<std::string>{"justified", "left", "none"}));
  EXPECT_EQ(result.data.alignment, alignment);
  const int pose = static_cast<int>(back["selected_pose"]);
  EXPECT_GE(pose, 0);
  EXPECT_LT(pose, 7);
  // Flat straight rows: the fit stays flat and unturned.
  const cv::Mat& theta = result.parameters.theta;
  // Theta holds four profile terms, three rotation terms and the log focal length, so entry 6 is
  // the last rotation term.
  EXPECT_LT(std::abs(theta.at<double>(6)), 0.01);
  // The centre is half of the 900 x 1200 image and the scale is its longer side.
  EXPECT_DOUBLE_EQ(result.parameters.cx, 450);
  EXPECT_DOUBLE_EQ(result.parameters.cy, 600);
  EXPECT_DOUBLE_EQ(result.parameters.scale, 1200);
  // Exact equality also requires the doubles to survive the trip through JSON unchanged.
  EXPECT_EQ(readNumbers(back["processing_theta"]), std::vector<double>(theta.begin<double>(), theta.end<double>()));
}

TEST(GcsOptimize, EvidenceErrors) {
  Features empty = pageFeatures(0, 0);
  Report report;
  try {
    native_gcs::gcsOptimize(empty, report.storage);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "No GCS geometry evidence");
  }
  // Only low-confidence lines under the filter, but segments: the text set
  // holds the segments alone and the anchors are their midpoints.
  Features filtered = pageFeatures(6, 20);
  filtered.confidence_filter = true;
  for (auto& line : filtered.lines) line.high_confidence = false;
  filtered.segments = {{100, 100, 800, 102}, {100, 1100, 800, 1098}, {90, 120, 92, 1080}, {810, 120, 808, 1080}};
  Report second;
  const native_gcs::GcsResult result = native_gcs::gcsOptimize(filtered, second.storage);
  EXPECT_TRUE(result.data.lines.empty());
  // The temporary storage lives until the end of this statement, so the node must be converted
  // within it.
  EXPECT_EQ(static_cast<int>(second.read()["inlier_lines"]), 0);
}

TEST(GcsOptimize, ProjectionHelpers) {
  native_gcs::GcsParameters p;
  p.theta = cv::Mat::zeros(8, 1, CV_64F);
  p.theta.at<double>(7) = std::log(1000.0);
  p.cx = 300;
  p.cy = 400;
  p.scale = 1000;
  EXPECT_TRUE(native_gcs::gcsProject({}, p, true).empty());
  // With no curl or rotation, a point maps to its offset from the centre: (400 - 300, 350 - 400) =
  // (100, -50).
  const auto uv = native_gcs::gcsProject({{300, 400}, {400, 350}}, p, false);
  ASSERT_EQ(uv.size(), 2u);
  EXPECT_NEAR(uv[1].x, 100, 1e-6);
  EXPECT_NEAR(uv[1].y, -50, 1e-6);
  EXPECT_EQ(native_gcs::coordinates(uv, 1), (std::vector<double>{uv[0].y, uv[1].y}));
  EXPECT_DOUBLE_EQ(native_gcs::interpolatedQuantile({4, 1, 3, 2}, 0.5), 2.5);
  // The position is 0.9 * (4 - 1) = 2.7 in the sorted values, giving 3 + 0.7 * (4 - 3) = 3.7.
  EXPECT_DOUBLE_EQ(native_gcs::interpolatedQuantile({4, 1, 3, 2}, 0.9), 3.7);
}

TEST(GcsGeometry, SourcePixelsEvidenceAndMetrics) {
  native_gcs::GcsResult result;
  result.parameters.theta = cv::Mat::zeros(8, 1, CV_64F);
  result.parameters.theta.at<double>(7) = std::log(1600.0);
  result.parameters.cx = 400;
  result.parameters.cy = 600;
  result.parameters.scale = 1200;
  result.data.width = 800;
  result.data.height = 1200;
  result.data.alignment = {"left"};
  for (int r = 0; r < 5; ++r) {
    FeatureLine line;
    for (double x = 100; x <= 700; x += 50) line.points.emplace_back(x + (r == 2 ? 3 : 0), 200 + 80 * r);
    result.data.lines.push_back(line);
  }
  // Ratio 0.5: the source image is twice the feature image.
  const native_gcs::GcsGeometry half = native_gcs::gcsGeometry(result, 0.5);
  EXPECT_DOUBLE_EQ(half.scaled.cx, 800);
  EXPECT_DOUBLE_EQ(half.scaled.cy, 1200);
  EXPECT_DOUBLE_EQ(half.scaled.scale, 2400);
  EXPECT_NEAR(std::exp(half.scaled.theta.at<double>(7)), 3200, 1e-9);
  // Copies of a cv::Mat share data, so the focal length must be scaled on a separate matrix;
  // `result` is reused below with log(1600).
  EXPECT_EQ(half.result.parameters.theta.at<double>(7), result.parameters.theta.at<double>(7));
  ASSERT_EQ(half.lineSurface.size(), 5u);
  EXPECT_EQ(half.surfacePoints.size(), 65u);
  // The left text edge lies at (100 - 400) / 0.5 = -600 in source pixels, and the text is about
  // 1200 wide.
  EXPECT_NEAR(half.clampLow, -600 + 0.01 * 1200 * 1.0, 20.0);
  EXPECT_LT(half.clampLow, half.clampHigh);
  // Ratio 1.0005 is taken as 1.
  const native_gcs::GcsGeometry same = native_gcs::gcsGeometry(result, 1.0005);
  EXPECT_DOUBLE_EQ(same.scaled.cx, 400);
  EXPECT_DOUBLE_EQ(same.scaled.theta.at<double>(7), std::log(1600.0));

  // Metrics: straight rows, one left edge 3 px (6 source px) out; a straight
  // top side, an empty bottom side.
  native_gcs::BoundarySides sides;
  for (double x = 50; x <= 750; x += 70) sides[0].emplace_back(x, 80);
  // The last point bends this side by 2 px, so its error must be nonzero.
  sides[2] = {{50, 80}, {50, 600}, {52, 1100}};
  sides[3] = {{750, 80}, {750, 1100}};
  const native_gcs::GcsMetrics m = native_gcs::gcsMetrics(half, sides, 0.5);
  EXPECT_NEAR(m.lineError, 0.0, 1e-6);
  EXPECT_NEAR(m.edgeError, 3.6, 1e-6);  // 0.9-quantile of {0, 0, 0, 0, 6}
  EXPECT_NEAR(m.sideError[0], 0.0, 1e-9);
  EXPECT_EQ(m.sideError[1], 0.0);
  EXPECT_GT(m.sideError[2], 0.0);

  // Segments only: no surface lines, no line or edge error.
  native_gcs::GcsResult segmentsOnly = result;
  segmentsOnly.data.lines.clear();
  segmentsOnly.data.segments = {{100, 100, 700, 102}, {100, 900, 700, 898}};
  const native_gcs::GcsGeometry g = native_gcs::gcsGeometry(segmentsOnly, 1.0);
  EXPECT_TRUE(g.lineSurface.empty());
  const native_gcs::GcsMetrics ms = native_gcs::gcsMetrics(g, sides, 1.0);
  EXPECT_EQ(ms.lineError, 0.0);
  EXPECT_EQ(ms.edgeError, 0.0);
  // No evidence at all.
  segmentsOnly.data.segments.clear();
  EXPECT_THROW(native_gcs::gcsGeometry(segmentsOnly, 1.0), std::runtime_error);
}

}  // namespace
