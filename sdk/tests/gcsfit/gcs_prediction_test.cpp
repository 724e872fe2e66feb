#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "bookscan/native/gcs/gcs_fit.h"
#include "bookscan/native/process_documents.h"
#include "gcsfit/bent_page.h"
#include "support/printed_words.h"

namespace {

using native_gcs::predictGcsMap;
using native_gcs::projectionNode;

constexpr int kMemoryWrite = cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON;

// One curled page shared by the tests: the fit is the expensive part.
const gcsfit::BentPage& curledPage() {
  static const gcsfit::BentPage page =
      gcsfit::makeBentPage({1200, 1500}, {1000, 1300}, {0.15, 1.2, 0.5, 0.0}, {0.08, 0.0, 0.015}, 1500.0);
  return page;
}

double worstBow(const cv::Mat& U, const cv::Mat& V, const std::vector<gcsfit::TruthRow>& rows) {
  double worst = 0.0;
  int measured = 0;
  for (const auto& row : rows) {
    const double bow = gcsfit::rowBow(U, V, row);
    if (std::isfinite(bow)) {
      worst = std::max(worst, bow);
      ++measured;
    }
  }
  EXPECT_GE(measured, static_cast<int>(rows.size()) - 2);
  return worst;
}

TEST(GcsPrediction, StraightensTheRowsOfACurledPage) {
  const auto& page = curledPage();
  const double before = worstBow(page.U, page.V, page.rows);
  ASSERT_GE(before, page.em) << "the fixture must bow its rows by at least one em";

  cv::FileStorage report("gcs.json", kMemoryWrite);
  const cv::Mat map = predictGcsMap(page.image, {1000, 1300}, report, cv::Mat());
  ASSERT_EQ(map.type(), CV_32FC2);
  ASSERT_EQ(map.size(), cv::Size(1000, 1300));

  // The surface coordinates every output pixel shows.
  std::vector<cv::Mat> xy;
  cv::split(map, xy);
  cv::Mat Uout, Vout;
  cv::remap(page.U, Uout, xy[0], xy[1], cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(NAN));
  cv::remap(page.V, Vout, xy[0], xy[1], cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(NAN));
  const double after = worstBow(Uout, Vout, page.rows);
  EXPECT_LE(after, 0.1 * page.em);

  // The profile: equal steps along the page surface must become equal steps
  // across the output, so u along a row is linear in the output column.
  double worstStretch = 0.0;
  for (const auto& row : page.rows) {
    std::vector<cv::Point2d> samples;
    for (int x = 0; x < Vout.cols; x += 4) {
      const double y = gcsfit::crossing(Vout, x, row.v);
      if (!std::isfinite(y)) continue;
      const double u = Uout.at<float>(static_cast<int>(std::lround(y)), x);
      if (u >= row.uLeft && u <= row.uRight) samples.emplace_back(x, u);
    }
    if (samples.size() < 20) continue;
    cv::Vec4f line;
    cv::fitLine(std::vector<cv::Point2f>(samples.begin(), samples.end()), line, cv::DIST_L2, 0, 0.01, 0.01);
    for (const auto& s : samples) {
      const double off = std::abs((s.x - line[2]) * line[1] - (s.y - line[3]) * line[0]);
      worstStretch = std::max(worstStretch, off);
    }
  }
  EXPECT_LE(worstStretch, 0.1 * page.em);

  // The fit's keys come first, the map's keys after them.
  const cv::FileStorage back = openStrictJson(strictJson(report));
  std::vector<std::string> keys;
  for (const cv::FileNode& node : back.root()) keys.push_back(node.name());
  const std::vector<std::string> expected = {
      "anchor_reference", "coarse_theta", "selected_pose", "coarse_scores", "alignment", "inlier_lines",
      "inlier_segments", "processing_theta", "theta", "cx", "cy", "scale", "boundary_weight", "bounds", "clamp",
      "warp"};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(readNumbers(back["theta"]).size(), 8u);
  EXPECT_DOUBLE_EQ(static_cast<double>(back["cx"]), 600.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(back["scale"]), 1500.0);
  const std::vector<double> clamp = readNumbers(back["clamp"]);
  ASSERT_EQ(clamp.size(), 2u);
  EXPECT_LT(clamp[0], clamp[1]);
  EXPECT_EQ(readNumbers(back["warp"]["cs"]).size(), 4u);
}

TEST(GcsPrediction, OutputSizeIsCheckedAfterTheFit) {
  const auto& page = curledPage();
  struct Case {
    cv::Size size;
    bool accepted;
  };
  const Case cases[] = {{{1, 1000}, false}, {{1000, 1}, false}, {{3001, 4000}, false}, {{3000, 4000}, true}};
  for (const Case& c : cases) {
    cv::FileStorage report("gcs.json", kMemoryWrite);
    if (c.accepted) {
      const cv::Mat map = predictGcsMap(page.image, c.size, report, cv::Mat());
      EXPECT_EQ(map.size(), c.size);
      EXPECT_EQ(map.type(), CV_32FC2);
      continue;
    }
    try {
      predictGcsMap(page.image, c.size, report, cv::Mat());
      ADD_FAILURE() << c.size << " was accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Invalid GCS output dimensions") << c.size;
    }
    // The whole fit ran: its keys are in the report, the map's are not.
    const cv::FileStorage back = openStrictJson(strictJson(report));
    EXPECT_FALSE(back["processing_theta"].empty());
    EXPECT_TRUE(back["bounds"].empty());
  }
}

// The page area takes the output's shape, so maps of one shape share it.
TEST(GcsPrediction, TwoByTwoMapHoldsTheGridCorners) {
  const auto& page = curledPage();
  cv::FileStorage first("gcs.json", kMemoryWrite), second("gcs.json", kMemoryWrite);
  const cv::Mat corners = predictGcsMap(page.image, {2, 3}, first, cv::Mat());
  const cv::Mat full = predictGcsMap(page.image, {701, 1401}, second, cv::Mat());
  EXPECT_EQ(corners.at<cv::Vec2f>(0, 0), full.at<cv::Vec2f>(0, 0));
  EXPECT_EQ(corners.at<cv::Vec2f>(0, 1), full.at<cv::Vec2f>(0, 700));
  EXPECT_EQ(corners.at<cv::Vec2f>(2, 0), full.at<cv::Vec2f>(1400, 0));
  EXPECT_EQ(corners.at<cv::Vec2f>(2, 1), full.at<cv::Vec2f>(1400, 700));
}

TEST(GcsPrediction, InputChecks) {
  cv::FileStorage report;  // not open: keys are skipped
  EXPECT_THROW(predictGcsMap(cv::Mat(100, 100, CV_8UC1, cv::Scalar(200)), {50, 50}, report, cv::Mat()),
               cv::Exception);
  const cv::Mat blank(400, 300, CV_8UC3, cv::Scalar(235, 235, 235));
  try {
    predictGcsMap(blank, {300, 400}, report, cv::Mat(10, 10, CV_8U));
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Invalid GCS picture mask");
  }
  try {
    predictGcsMap(blank, {300, 400}, report, cv::Mat());
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "No GCS geometry evidence");
  }
}

// A projection request around a flat camera looking straight at the page.
std::string projectionRequest(const std::string& clamp, const std::string& uv = "[[0, 0], [100, -50]]") {
  std::string text = "{\"theta\": [0, 0, 0, 0, 0, 0, 0, " + std::to_string(std::log(1000.0)) + "], ";
  if (!clamp.empty()) text += "\"clamp\": " + clamp + ", ";
  return text + "\"uv\": " + uv + ", \"cx\": 300, \"cy\": 400, \"scale\": 800}";
}

TEST(GcsPrediction, ProjectionRequests) {
  struct Case {
    std::string request;
    const char* error;  // nullptr: accepted
  };
  const Case cases[] = {
      {projectionRequest("[]"), nullptr},
      {projectionRequest("[-200, 200]"), nullptr},
      {projectionRequest("[5, 5]"), "Invalid GCS inverse grid"},
      {projectionRequest("[7, 5]"), "Invalid GCS inverse grid"},
      {projectionRequest("[1, 2, 3]"), "Invalid GCS inverse grid"},
      {projectionRequest("[]", "[]"), "Invalid GCS inverse grid"},
      {projectionRequest(""), "Expected a numeric array"},
      {projectionRequest("[]", "[[0, 0], [.Nan, 1]]"), "Nonfinite GCS observation"},
  };
  for (const Case& c : cases) {
    const cv::FileStorage doc = openStrictJson(c.request);
    if (!c.error) {
      const auto points = projectionNode(doc.root());
      ASSERT_EQ(points.size(), 2u) << c.request;
      // A flat page at the camera distance images at magnification 1.
      EXPECT_NEAR(points[0].x, 300, 1e-6);
      EXPECT_NEAR(points[0].y, 400, 1e-6);
      EXPECT_NEAR(points[1].x, 400, 0.2);
      EXPECT_NEAR(points[1].y, 350, 1e-6);
      continue;
    }
    try {
      projectionNode(doc.root());
      ADD_FAILURE() << c.request;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.error) << c.request;
    }
  }
}

TEST(GcsPrediction, ClampContinuesTheSurfaceAlongItsTangent) {
  // Profile z = 800 * 0.8 * (X / 800)^2, slope 0.002 X; beyond X = 100 the
  // clamped surface goes on along the tangent there.
  const std::string theta = "[0, 0.8, 0, 0, 0, 0, 0, " + std::to_string(std::log(1000.0)) + "]";
  const auto request = [&](const std::string& clamp) {
    return "{\"theta\": " + theta + ", \"clamp\": " + clamp +
           ", \"uv\": [[300, 0], [600, 0]], \"cx\": 0, \"cy\": 0, \"scale\": 800}";
  };
  const auto clamped = projectionNode(openStrictJson(request("[-100, 100]")).root());
  const auto free = projectionNode(openStrictJson(request("[]")).root());
  double arcTo100 = 0.0;
  for (int k = 0; k < 100000; ++k) {
    const double t = (k + 0.5) * 1e-3;
    arcTo100 += 1e-3 * std::sqrt(1 + 4e-6 * t * t);
  }
  const double u[] = {300, 600};
  for (int i = 0; i < 2; ++i) {
    const double X = 100 + (u[i] - arcTo100) / std::sqrt(1.04);
    const double Z = 10 + (X - 100) * 0.2;
    EXPECT_NEAR(clamped[i].x, 1000 * X / (Z + 1000), 0.05);
    EXPECT_NEAR(clamped[i].y, 0.0, 1e-9);
    EXPECT_GT(clamped[i].x - free[i].x, 5.0);  // the free profile bends further away
  }
}

// The output page has the physical page's size, the text its own shape
// (here a block of Chinese rows taller than the page is): one output pixel
// still spans as much of the page across as down it, on both pages of a
// photographed spread (one with an output of the page's shape, one with a
// squarer one), so print keeps its proportions.
TEST(GcsPrediction, OutputPixelsAreSquareOnThePage) {
  const book_spread::Spread spread = printed_words::chineseSpread({2400, 1800}, 40);
  for (int side = 0; side < 2; ++side) {
    const cv::Mat page = book_spread::pageCut(spread, side);
    {
      const cv::Size size = side == 0 ? cv::Size(915, 1329) : cv::Size(1100, 1200);
      SCOPED_TRACE(std::string(side == 0 ? "left" : "right") + " page, output " + std::to_string(size.width) + "x" +
                   std::to_string(size.height));
      cv::FileStorage report("gcs.json", kMemoryWrite);
      const cv::Mat map = predictGcsMap(page, size, report, cv::Mat());
      // Photograph pixels per output pixel across and down, over the middle
      // of the page (the gutter's curl and the tilt stay out of it).
      std::vector<double> across, down;
      for (int y = size.height / 4; y < size.height * 3 / 4; y += 8)
        for (int x = size.width / 4; x < size.width * 3 / 4; x += 8) {
          const cv::Vec2f p = map.at<cv::Vec2f>(y, x);
          across.push_back(cv::norm(map.at<cv::Vec2f>(y, x + 1) - p));
          down.push_back(cv::norm(map.at<cv::Vec2f>(y + 1, x) - p));
        }
      std::nth_element(across.begin(), across.begin() + across.size() / 2, across.end());
      std::nth_element(down.begin(), down.begin() + down.size() / 2, down.end());
      EXPECT_NEAR(down[down.size() / 2] / across[across.size() / 2], 1.0, 0.08);
    }
  }
}

TEST(GcsPrediction, APrintedFrameAroundTheTextSetsThePageArea) {
  const auto& page = curledPage();
  double uMin = 1e9, uMax = -1e9, vMin = 1e9, vMax = -1e9;
  for (const auto& row : page.rows) {
    uMin = std::min(uMin, row.uLeft);
    uMax = std::max(uMax, row.uRight);
    vMin = std::min(vMin, row.v);
    vMax = std::max(vMax, row.v);
  }
  // A 20-px frame printed 100 px outside the text, beyond the page-edge
  // segments the text area includes; marked as a picture.
  const double outer = 100, inner = 80;
  cv::Mat frame(page.image.size(), CV_8U, cv::Scalar(0));
  for (int y = 0; y < frame.rows; ++y)
    for (int x = 0; x < frame.cols; ++x) {
      const double u = page.U.at<float>(y, x), v = page.V.at<float>(y, x);
      const bool inOuter = u > uMin - outer && u < uMax + outer && v > vMin - outer && v < vMax + outer;
      const bool inInner = u > uMin - inner && u < uMax + inner && v > vMin - inner && v < vMax + inner;
      if (inOuter && !inInner) frame.at<uchar>(y, x) = 255;
    }
  const cv::Size size(1000, 1300);
  cv::FileStorage report("gcs.json", kMemoryWrite);
  const cv::Mat map = predictGcsMap(page.image, size, report, frame);
  // The output edges sit 2 % of the frame's extent outside it (not 15 % of
  // the text's, as without a picture).
  const auto surfaceAt = [&](int x, int y) {
    const cv::Vec2f p = map.at<cv::Vec2f>(y, x);
    cv::Mat u, v;
    cv::getRectSubPix(page.U, {1, 1}, cv::Point2f(p[0], p[1]), u);
    cv::getRectSubPix(page.V, {1, 1}, cv::Point2f(p[0], p[1]), v);
    return cv::Point2d(u.at<float>(0), v.at<float>(0));
  };
  const double spanU = uMax - uMin + 2 * outer, spanV = vMax - vMin + 2 * outer;
  EXPECT_NEAR(surfaceAt(0, size.height / 2).x, uMin - outer - 0.02 * spanU, 0.012 * spanU);
  EXPECT_NEAR(surfaceAt(size.width - 1, size.height / 2).x, uMax + outer + 0.02 * spanU, 0.012 * spanU);
  EXPECT_NEAR(surfaceAt(size.width / 2, 0).y, vMin - outer - 0.02 * spanV, 0.012 * spanV);
  EXPECT_NEAR(surfaceAt(size.width / 2, size.height - 1).y, vMax + outer + 0.02 * spanV, 0.012 * spanV);
}

}  // namespace
