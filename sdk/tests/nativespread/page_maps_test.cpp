#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/native/page_body/page_body.h"
#include "bookscan/native/process_documents.h"

using namespace varnel::bookscan::native_spread;

namespace {

cv::Mat identityMap(cv::Size size, cv::Point2f offset = {0, 0}, float scale = 1.0f) {
  cv::Mat map(size, CV_32FC2);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) map.at<cv::Vec2f>(y, x) = cv::Vec2f(x * scale + offset.x, y * scale + offset.y);
  return map;
}

struct SurfaceRows {
  std::vector<double> bounds{20, 179};
  std::vector<std::vector<double>> axes;
  double em = 10;
  int textRows = 6;
  std::vector<double> crop;
};

// A surface document as the text-row fit writes it (only the keys read here).
cv::FileStorage surfaceDocument(const SurfaceRows& s) {
  cv::FileStorage w("surface.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON);
  w << "row_axes" << "[";
  for (const auto& a : s.axes) w << a;
  w << "]";
  w << "layout" << "{" << "chart_text_bounds" << s.bounds << "em" << s.em << "text_rows" << s.textRows;
  w << "chart_crop" << s.crop << "}";
  return openStrictJson(strictJson(w));
}

// Six rows 30 px apart from y = 60, each bowing down by `bow` at mid-width.
SurfaceRows bowedRows(double bow, int knots = 5) {
  SurfaceRows s;
  for (int r = 0; r < 6; ++r) {
    std::vector<double> axis;
    for (int k = 0; k < knots; ++k) {
      const double t = 2.0 * k / (knots - 1) - 1.0;
      axis.push_back(60 + 30 * r + bow * (1 - t * t));
    }
    s.axes.push_back(axis);
  }
  return s;
}

}  // namespace

TEST(StageTimings, LapsMeasureFromThePreviousLapAndWriteInOrder) {
  StageTimings t;
  t.start -= std::chrono::milliseconds(300);
  t.lap("first");
  t.lap("second");
  ASSERT_EQ(t.laps.size(), 2u);
  EXPECT_GE(t.laps[0].second, 0.3);
  EXPECT_LT(t.laps[1].second, 0.1);
  cv::FileStorage w("t.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON);
  t.write(w, "breakdown");
  const std::string text = strictJson(w);
  EXPECT_LT(text.find("\"first\""), text.find("\"second\""));
  const cv::FileStorage r = openStrictJson(text);
  EXPECT_NEAR(static_cast<double>(r["breakdown"]["first"]), t.laps[0].second, 1e-9);
}

TEST(PageReport, ErrorKeysNeverLandInsideAnOpenAttemptList) {
  PageReport report;
  report.fs() << "page" << 1;
  report.openList("attempts");
  report.openMap();
  report.fs() << "strength" << 1.0;
  report.closeAll();
  report.text("illustration_candidate_error", "{not a struct");
  const cv::FileStorage r = openStrictJson(report.finish());
  EXPECT_EQ(static_cast<int>(r["page"]), 1);
  EXPECT_EQ(r["attempts"].size(), 1u);
  EXPECT_EQ(static_cast<std::string>(r["illustration_candidate_error"]), "{not a struct");
}

TEST(FullPageTextMap, UnusableLayoutsGiveNoMap) {
  const cv::Mat map = identityMap({200, 300});
  struct Case {
    const char* name;
    std::function<void(SurfaceRows&)> change;
  };
  const Case cases[] = {
      {"three bounds", [](SurfaceRows& s) { s.bounds = {20, 100, 179}; }},
      {"right bound beyond the map", [](SurfaceRows& s) { s.bounds = {20, 199.5}; }},
      {"left bound above right", [](SurfaceRows& s) { s.bounds = {100, 100}; }},
      {"four rows", [](SurfaceRows& s) { s.axes.resize(4); }},
      {"equal heights", [](SurfaceRows& s) { s.axes[3] = s.axes[2]; }},
      {"middle knot on row 0", [](SurfaceRows& s) { s.axes[0][2] = 0; }},
      {"axis lengths differ", [](SurfaceRows& s) { s.axes[4].push_back(200); }},
      {"one knot", [](SurfaceRows& s) { s.axes[0] = {60}; }},
      {"no text size", [](SurfaceRows& s) { s.em = 0; }},
      {"negative text size", [](SurfaceRows& s) { s.em = -3; }},
  };
  for (const Case& c : cases) {
    SurfaceRows s = bowedRows(4);
    c.change(s);
    EXPECT_TRUE(fullPageTextMap(map, surfaceDocument(s), 1.0).empty()) << c.name;
  }
  EXPECT_FALSE(fullPageTextMap(map, surfaceDocument(bowedRows(4)), 1.0).empty());
}

TEST(FullPageTextMap, PullsEachRowStraightAtItsReferenceHeight) {
  const cv::Mat map = identityMap({200, 300}, {5, 7});
  // Rows bow down by 4 px at mid-text: their reference heights are the
  // middle knots (64, 94, 124, ...), their ends lie 4 px higher.
  const SurfaceRows rows = bowedRows(4);
  const cv::Mat out = fullPageTextMap(map, surfaceDocument(rows), 1.0);
  ASSERT_EQ(out.size(), map.size());
  ASSERT_EQ(out.type(), CV_32FC2);
  const auto y = [](const cv::Mat& m, int row, int col) { return m.at<cv::Vec2f>(row, col)[1] - 7.0; };
  EXPECT_NEAR(y(out, 124, 100), 124.0, 0.05);  // mid-text: the row is where it belongs
  EXPECT_NEAR(y(out, 124, 179), 120.0, 0.01);  // right bound: sampled 4 px up, on the row
  EXPECT_NEAR(y(out, 124, 20), 120.0, 0.01);   // left bound likewise
  EXPECT_NEAR(out.at<cv::Vec2f>(124, 100)[0], map.at<cv::Vec2f>(124, 100)[0], 1e-4);
  // The taper: nothing moves in column 0 (left bound 20).
  EXPECT_NEAR(y(out, 124, 0), 124.0, 1e-5);
  // Between two rows the correction is the blend of theirs (both -4 here).
  EXPECT_NEAR(y(out, 139, 179), 135.0, 0.01);
  // More than 5 em above the first row and below the last the map is kept.
  EXPECT_EQ(cv::norm(out.rowRange(0, 15), map.rowRange(0, 15), cv::NORM_INF), 0.0);
  EXPECT_EQ(cv::norm(out.rowRange(264, 300), map.rowRange(264, 300), cv::NORM_INF), 0.0);
  // Half strength moves half as far.
  const cv::Mat half = fullPageTextMap(map, surfaceDocument(rows), 0.5);
  EXPECT_NEAR(y(half, 124, 179), 122.0, 0.01);
}

TEST(FullPageTextMap, AnOddRowFollowsItsNeighboursMedian) {
  const cv::Mat map = identityMap({200, 300});
  SurfaceRows rows = bowedRows(0);
  rows.axes[2] = {120, 128, 128, 128, 120};  // only this row drops at its ends
  const cv::Mat out = fullPageTextMap(map, surfaceDocument(rows), 1.0);
  ASSERT_FALSE(out.empty());
  // At the left bound its own deviation (-8) counts a quarter, the median
  // of it and its three neighbours within 6 em (0) the rest.
  EXPECT_NEAR(out.at<cv::Vec2f>(128, 20)[1], 126.0, 0.01);
  EXPECT_NEAR(out.at<cv::Vec2f>(90, 20)[1], 90.0, 0.01);
}

TEST(RetainsCroppedSupport, OutlineMustHoldTheErodedSupport) {
  cv::Mat support = cv::Mat::zeros(600, 800, CV_8U);
  cv::rectangle(support, cv::Rect(100, 100, 500, 400), cv::Scalar(255), cv::FILLED);
  EXPECT_TRUE(retainsCroppedSupport(identityMap({800, 600}), support));
  // A map that covers the support only up to x = 560: more than 0.5 % lost.
  EXPECT_FALSE(retainsCroppedSupport(identityMap({561, 600}), support));
  // A support the 3x3 erosion wipes out is never retained.
  cv::Mat thin = cv::Mat::zeros(600, 800, CV_8U);
  cv::line(thin, {100, 300}, {700, 300}, cv::Scalar(255), 1);
  EXPECT_FALSE(retainsCroppedSupport(identityMap({800, 600}), thin));
}

TEST(RepairFoldedSurface, BlendsTowardsTheCroppedFallback) {
  cv::Mat support = cv::Mat::zeros(400, 400, CV_8U);
  cv::rectangle(support, cv::Rect(60, 60, 280, 280), cv::Scalar(255), cv::FILLED);
  const cv::Mat fallback = identityMap({400, 400});
  SurfaceRows s = bowedRows(0);
  s.crop = {40, 40, 359, 359};
  // The text map: the crop rectangle with one column band folded back.
  cv::Mat text = identityMap({320, 320}, {40, 40});
  for (int y = 0; y < text.rows; ++y) text.at<cv::Vec2f>(y, 160)[0] = text.at<cv::Vec2f>(y, 158)[0];
  cv::Mat repaired = text.clone();
  double weight = -1;
  const double jacobian = repairFoldedSurface(repaired, fallback, support, surfaceDocument(s), weight);
  // Column 160 folds back by 1 px: blends keeping 0.875, 0.75 and 0.5 of
  // the text map still fold (or flatten), 0.25 leaves a 0.5 px step.
  EXPECT_NEAR(jacobian, 0.5, 1e-4);
  EXPECT_DOUBLE_EQ(weight, 0.25);
  EXPECT_NEAR(repaired.at<cv::Vec2f>(10, 10)[0], 50.0, 1e-3);

  s.crop = {40, 40, 400, 359};  // x1 equal to the fallback's column count
  cv::Mat again = text.clone();
  EXPECT_THROW(repairFoldedSurface(again, fallback, support, surfaceDocument(s), weight), FoldedCameraMap);
  s.crop = {40, 40, 359};
  EXPECT_THROW(repairFoldedSurface(again, fallback, support, surfaceDocument(s), weight), FoldedCameraMap);
}

TEST(AnalysisMapToSource, AppliesTheHomography) {
  cv::Mat map = identityMap({4, 3});
  analysisMapToSource(map, cv::Matx33d(1, 0, 30, 0, 1, -5, 0, 0, 1));
  EXPECT_EQ(map.at<cv::Vec2f>(2, 3), cv::Vec2f(33, -3));
  cv::Mat projective = identityMap({4, 3});
  analysisMapToSource(projective, cv::Matx33d(2, 0, 0, 0, 2, 0, 0, 0, 2));
  EXPECT_EQ(projective.at<cv::Vec2f>(2, 3), cv::Vec2f(3, 2));
}
