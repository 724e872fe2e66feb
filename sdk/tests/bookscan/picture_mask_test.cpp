#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "bookscan/native/driver/picture_region_mask.h"

using varnel::bookscan::detail::pictureRegionMask;
using Quad = std::vector<cv::Point2f>;

namespace {

Quad rect(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

std::string failure(cv::Size size, const std::vector<Quad>& regions) {
  try {
    pictureRegionMask(size, regions);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(PictureRegionMask, FillsRegionsAndNothingElse) {
  const cv::Mat mask = pictureRegionMask({100, 80}, {rect(10, 10, 29, 19), rect(50.4f, 40, 99, 79)});
  EXPECT_EQ(mask.type(), CV_8UC1);
  EXPECT_EQ(cv::countNonZero(mask(cv::Rect(10, 10, 20, 10)) != 255), 0);
  EXPECT_EQ(mask.at<uchar>(9, 10), 0);
  EXPECT_EQ(mask.at<uchar>(10, 30), 0);
  EXPECT_EQ(mask.at<uchar>(79, 99), 255);  // the far corner is inclusive
  EXPECT_EQ(mask.at<uchar>(40, 49), 0);    // 50.4 rounds to 50
  EXPECT_EQ(mask.at<uchar>(40, 50), 255);
  EXPECT_EQ(cv::countNonZero(pictureRegionMask({100, 80}, {})), 0);
}

TEST(PictureRegionMask, RejectsBadRegions) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Quad> sixtyFour(64, rect(0, 0, 10, 10));
  std::vector<Quad> sixtyFive = sixtyFour;
  sixtyFive.push_back(rect(0, 0, 10, 10));
  EXPECT_EQ(failure({100, 80}, sixtyFour), "");
  EXPECT_EQ(failure({100, 80}, {rect(0, 0, 99, 79)}), "");
  EXPECT_EQ(failure({100, 80}, {rect(0, 0, 4, 4)}), "");  // area 16
  struct Case {
    cv::Size size;
    std::vector<Quad> regions;
    const char* message;
  } cases[] = {
      {{100, 80}, sixtyFive, "Invalid picture region dimensions or count"},
      {{1, 80}, {}, "Invalid picture region dimensions or count"},
      {{100, 80}, {{{0, 0}, {10, 0}, {10, 10}}}, "Picture region requires four corners"},
      {{100, 80}, {rect(0, 0, 99.5f, 10)}, "Picture region is outside the source image"},
      {{100, 80}, {rect(-0.1f, 0, 10, 10)}, "Picture region is outside the source image"},
      {{100, 80}, {rect(nan, 0, 10, 10)}, "Picture region is outside the source image"},
      {{100, 80}, {rect(0, 0, 3, 5)}, "Picture region is folded or too small"},  // area 15
      {{100, 80}, {{{0, 0}, {20, 20}, {20, 0}, {0, 20}}}, "Picture region is folded or too small"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure(c.size, c.regions), c.message);
}
