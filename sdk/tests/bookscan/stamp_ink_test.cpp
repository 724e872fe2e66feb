#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include <opencv2/imgproc.hpp>

#include "bookscan/tone/stamp_ink.h"
#include "effects/page_fixtures.h"
#include "imaging/color_document_tone.h"

using varnel::bookscan::detail::potentialStampInk;
using varnel::bookscan::detail::preserveColoredStampInk;

namespace {

// Paper, black text and a red stamp drawn over the text.
cv::Mat stampedPage() {
  cv::Mat page = fixtures::textPage({360, 300});
  fixtures::drawRedStamp(page, {180, 130}, 50);
  return page;
}

cv::Mat binaryOf(const cv::Mat& page) {
  cv::Mat binary;
  cv::threshold(fixtures::toGray(page), binary, 127, 255, cv::THRESH_BINARY);
  return binary;
}

std::string failure(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(StampInk, RedStampComesBackRedAndBlackTextStaysBinary) {
  const cv::Mat page = stampedPage();
  const cv::Mat binary = binaryOf(page);
  cv::Mat support = cv::Mat::zeros(page.size(), CV_8UC1);
  support(cv::Rect(100, 50, 160, 160)).setTo(255);
  const cv::Mat out = preserveColoredStampInk(page, binary, cv::Mat(), support);
  ASSERT_EQ(out.type(), CV_8UC3);
  // Ring pixel: red, white balanced.
  const cv::Vec3b ring = out.at<cv::Vec3b>(130, 230);
  EXPECT_GT(ring[2], 180);
  EXPECT_LT(ring[0], 100);
  // Black text inside the support is what the binary page has.
  int textChecked = 0;
  for (int y = 50; y < 210; ++y) {
    for (int x = 100; x < 260; ++x) {
      const cv::Vec3b p = page.at<cv::Vec3b>(y, x);
      if (p[0] < 60 && p[2] < 60) {
        EXPECT_EQ(out.at<cv::Vec3b>(y, x), cv::Vec3b(0, 0, 0));
        ++textChecked;
      }
    }
  }
  EXPECT_GT(textChecked, 20);
  // Outside the support nothing is coloured.
  cv::Mat outside = out.clone();
  outside(cv::Rect(100, 50, 160, 160)).setTo(cv::Scalar::all(0));
  cv::Mat channels[3];
  cv::split(outside, channels);
  EXPECT_EQ(cv::countNonZero(channels[0] != channels[2]), 0);
}

TEST(StampInk, SmallComponentsAndUncoveredPixels) {
  cv::Mat page(120, 120, CV_8UC3, cv::Scalar::all(235));
  page.at<cv::Vec3b>(20, 20) = cv::Vec3b(40, 40, 220);  // isolated: area 1
  for (int x = 60; x < 63; ++x) page.at<cv::Vec3b>(60, x) = cv::Vec3b(40, 40, 220);  // area 3
  const cv::Mat white(page.size(), CV_8UC1, cv::Scalar(255));
  const cv::Mat support(page.size(), CV_8UC1, cv::Scalar(255));
  const cv::Mat out = preserveColoredStampInk(page, white, cv::Mat(), support);
  EXPECT_EQ(out.at<cv::Vec3b>(20, 20), cv::Vec3b(255, 255, 255));
  EXPECT_NE(out.at<cv::Vec3b>(60, 61), cv::Vec3b(255, 255, 255));

  cv::Mat coverage(page.size(), CV_32FC1, cv::Scalar(1.0f));
  coverage(cv::Rect(50, 50, 30, 30)).setTo(0.4f);
  const cv::Mat black(page.size(), CV_8UC1, cv::Scalar(0));
  const cv::Mat covered = preserveColoredStampInk(page, black, coverage, support);
  EXPECT_EQ(covered.at<cv::Vec3b>(60, 61), cv::Vec3b(255, 255, 255));
  EXPECT_EQ(covered.at<cv::Vec3b>(100, 100), cv::Vec3b(0, 0, 0));
}

TEST(StampInk, EmptySupportSkipsEverythingElse) {
  const cv::Mat page = stampedPage();
  const cv::Mat binary = binaryOf(page);
  const cv::Mat wrongCoverage(10, 10, CV_8UC1, cv::Scalar(255));
  const cv::Mat out = preserveColoredStampInk(page, binary, wrongCoverage,
                                              cv::Mat::zeros(page.size(), CV_8UC1));
  cv::Mat expected;
  cv::cvtColor(binary, expected, cv::COLOR_GRAY2BGR);
  EXPECT_EQ(cv::norm(out, expected, cv::NORM_INF), 0.0);
}

TEST(StampInk, DarkPaperDoesNotDivideByZero) {
  cv::Mat page(64, 64, CV_8UC3, cv::Scalar::all(10));
  cv::circle(page, {32, 32}, 12, cv::Scalar(10, 10, 60), 3);
  const cv::Mat support(page.size(), CV_8UC1, cv::Scalar(255));
  const cv::Mat out = preserveColoredStampInk(page, cv::Mat(page.size(), CV_8UC1, cv::Scalar(0)), cv::Mat(), support);
  const cv::Vec3b p = out.at<cv::Vec3b>(32, 20);
  EXPECT_EQ(p[2], cv::saturate_cast<uchar>(60 * 255.0 / 32.0));
}

TEST(StampInk, ScreenFindsColouredInkOnly) {
  const cv::Mat grey = fixtures::textPage({200, 150});
  EXPECT_EQ(cv::countNonZero(potentialStampInk(grey, cv::Mat())), 0);
  const cv::Mat page = stampedPage();
  const cv::Mat mask = potentialStampInk(page, cv::Mat());
  EXPECT_EQ(mask.at<uchar>(130, 230), 255);
  EXPECT_EQ(mask.at<uchar>(20, 20), 0);
  EXPECT_EQ(cv::countNonZero(mask(cv::Rect(0, 220, 360, 80))), 0);
}

TEST(StampInk, InputChecks) {
  const cv::Mat page(40, 40, CV_8UC3, cv::Scalar::all(200));
  const cv::Mat bin(40, 40, CV_8UC1, cv::Scalar(255));
  const cv::Mat sup(40, 40, CV_8UC1, cv::Scalar(255));
  EXPECT_EQ(failure([&] { preserveColoredStampInk(bin, bin, cv::Mat(), sup); }),
            "Stamp preservation needs paired BGR8 and binary pages");
  EXPECT_EQ(failure([&] { preserveColoredStampInk(page, cv::Mat(30, 40, CV_8UC1), cv::Mat(), sup); }),
            "Stamp preservation needs paired BGR8 and binary pages");
  EXPECT_EQ(failure([&] { preserveColoredStampInk(page, bin, cv::Mat(), cv::Mat()); }),
            "Stamp preservation requires a paired semantic detection mask");
  EXPECT_EQ(failure([&] { preserveColoredStampInk(page, bin, cv::Mat(20, 40, CV_8UC1), sup); }),
            "Stamp coverage dimensions mismatch");
  EXPECT_EQ(failure([&] { preserveColoredStampInk(page, bin, cv::Mat(40, 40, CV_16UC1), sup); }),
            "Stamp coverage must be GRAY8 or float support");
  EXPECT_EQ(failure([&] { potentialStampInk(bin, cv::Mat()); }), "Stamp ink screening requires BGR8 input");
}
