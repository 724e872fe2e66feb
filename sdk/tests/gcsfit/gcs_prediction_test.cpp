#include <gtest/gtest.h>

#include <cmath>

#include "bookscan/native/gcs_fit.h"
#include "bookscan/native/process_documents.h"
#include "gcsfit/bent_page.h"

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

}  // namespace
