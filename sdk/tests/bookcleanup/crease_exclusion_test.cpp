/*
 * Tests for excludeVerifiedSamplingCrease, which repaints a page's dark crease with paper. Each
 * case builds a fresh synthetic photo through creasedPhoto, since the call changes the result
 * passed to it, then checks the image, coverage, note, invalid fraction and output mask together.
 * The first test covers a crease inside the page; the second covers inputs that leave the image
 * alone or throw. Expected columns are output pixels, so they lie 100 less than in the photo.
 */
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "booksurface/surface_fixture.h"
#include "bookscan/cleanup/crease_exclusion.h"
#include "support/text_page.h"

namespace vb = varnel::bookscan;

namespace {

// A right-hand page of text on a dark desk whose inner (left) side rolls into
// a dark crease; the page was flattened by its geometry alone, so output
// pixel (q, r) is photograph pixel (100 + q, 50 + r).
struct CreasedPhoto {
  cv::Mat photo;
  cv::Mat crease;  // photograph-size verified crease
  vb::PageGeometry page;
  vb::DewarpResult result;
};

CreasedPhoto creasedPhoto() {
  CreasedPhoto c;
  c.photo = cv::Mat(700, 900, CV_8UC3, cv::Scalar(40, 52, 70));
  cv::Mat noise(c.photo.size(), CV_8UC3);
  // Stored in unsigned bytes, negative noise clips to 0, so the desk can only get brighter.
  cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(6));
  c.photo += noise;
  leafwright::testing::TextPageOptions o;
  o.size = {600, 600};
  o.rows = 10;
  o.marginX = 70;
  cv::Mat page = leafwright::testing::makeTextPage(o).image;
  for (int y = 0; y < page.rows; ++y)
    for (int x = 0; x < 14; ++x) {
      const double t = x / 14.0;
      cv::Vec3b& p = page.at<cv::Vec3b>(y, x);
      // Quadratic ramp from 60 at the edge to the untouched page at column 14: a channel of 240
      // becomes 60 at x = 0 and 60 + 180 * 0.25 = 105 at x = 7.
      for (int ch = 0; ch < 3; ++ch) p[ch] = cv::saturate_cast<uchar>(60 + (p[ch] - 60) * t * t);
    }
  page.copyTo(c.photo(cv::Rect(100, 50, 600, 600)));
  c.crease = cv::Mat::zeros(c.photo.size(), CV_8U);
  // The same 14 columns the ramp darkened, in photograph coordinates.
  c.crease(cv::Rect(100, 50, 14, 600)).setTo(255);
  c.page = surface_fixture::rectPage({100, 50, 599, 599});
  c.page.analysisInnerEdgeIndex = 3;

  c.result.ok = true;
  c.result.image = page.clone();
  c.result.coverage = cv::Mat(page.size(), CV_32F, cv::Scalar(1.f));
  c.result.grid.create(21, 21, CV_32FC2);
  for (int j = 0; j < 21; ++j)
    for (int i = 0; i < 21; ++i) {
      // 20 steps span 599 pixels, so the end nodes fall on the page's first and last pixel
      // centres, 100 and 699 across.
      const float x = 100.f + i * 599.f / 20.f, y = 50.f + j * 599.f / 20.f;
      // Normalised so that -1 and 1 are the centres of the photo's outermost pixels; x = 100 gives
      // about -0.78.
      c.result.grid.at<cv::Vec2f>(j, i) = {2.f * x / 899.f - 1.f, 2.f * y / 699.f - 1.f};
    }
  return c;
}

double meanGrey(const cv::Mat& bgr, cv::Rect r) {
  cv::Mat grey;
  cv::cvtColor(bgr(r), grey, cv::COLOR_BGR2GRAY);
  return cv::mean(grey)[0];
}

}  // namespace

TEST(VerifiedCreaseExclusion, RepaintsTheCreaseWithPaperOfTheSameLeaf) {
  CreasedPhoto c = creasedPhoto();
  const cv::Mat before = c.result.image.clone();
  cv::Mat out;
  vb::excludeVerifiedSamplingCrease(c.photo, c.crease, c.page, c.result, &out);
  ASSERT_NE(c.result.geometryNote.find("; verified crease sampled from adjacent ink-free paper of the same leaf ("),
            std::string::npos);
  EXPECT_NE(c.result.geometryNote.find("samples), blank-paper collar feathered; no constant white fill"),
            std::string::npos);
  // Columns 2 to 12, inside the 14-column crease and clear of its blended ends.
  const cv::Rect creaseCols(2, 40, 11, 520);
  EXPECT_LT(meanGrey(before, creaseCols), 150.0);
  EXPECT_GT(meanGrey(c.result.image, creaseCols), 205.0);
  EXPECT_LT(cv::mean(c.result.coverage(creaseCols))[0], 0.05);
  // The whole crease is 14 of 600 columns, about 0.023 of the page.
  EXPECT_GT(c.result.invalidFraction, 0.015);
  // Print away from the gutter is untouched; the mask marks the repaint and its paper collar.
  const cv::Rect text(40, 0, 560, 600);
  EXPECT_EQ(cv::norm(c.result.image(text), before(text), cv::NORM_INF), 0.0);
  ASSERT_EQ(out.size(), c.result.image.size());
  EXPECT_EQ(out.at<uchar>(300, 5), 255);
  // Column 30 lies outside the crease, so only the collar can mark it.
  EXPECT_EQ(out.at<uchar>(300, 30), 255);
}

TEST(VerifiedCreaseExclusion, EdgeCases) {
  {
    SCOPED_TRACE("empty mask, failed result, empty grid");
    for (int variant = 0; variant < 3; ++variant) {
      CreasedPhoto c = creasedPhoto();
      if (variant == 0) c.crease.release();
      if (variant == 1) c.result.ok = false;
      if (variant == 2) c.result.grid.release();
      const uchar* data = c.result.image.data;
      // Starts non-empty, so the check below proves the call clears it.
      cv::Mat out(3, 3, CV_8U);
      vb::excludeVerifiedSamplingCrease(c.photo, c.crease, c.page, c.result, &out);
      EXPECT_TRUE(out.empty());
      EXPECT_EQ(c.result.image.data, data);
      EXPECT_EQ(c.result.geometryNote, "");
    }
  }
  {
    SCOPED_TRACE("mask of another size");
    CreasedPhoto c = creasedPhoto();
    // Only the width differs from the photo's.
    cv::Mat small = c.crease(cv::Rect(0, 0, 800, 700)).clone();
    try {
      vb::excludeVerifiedSamplingCrease(c.photo, small, c.page, c.result);
      ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Invalid verified sampling crease support");
    }
  }
  {
    SCOPED_TRACE("crease that no output pixel maps onto");
    CreasedPhoto c = creasedPhoto();
    c.crease.setTo(0);
    c.crease(cv::Rect(20, 50, 10, 600)).setTo(255);  // on the desk, left of the page
    const uchar* data = c.result.image.data;
    cv::Mat out;
    vb::excludeVerifiedSamplingCrease(c.photo, c.crease, c.page, c.result, &out);
    EXPECT_EQ(c.result.image.data, data);
    EXPECT_EQ(c.result.geometryNote, "");
    EXPECT_EQ(c.result.invalidFraction, 0.0);
    // Unlike the early exits above, the mask is still filled here although nothing is repainted.
    ASSERT_FALSE(out.empty());
    EXPECT_GT(cv::countNonZero(out), 0);  // blank paper within the window
    EXPECT_EQ(out.at<uchar>(300, 5), 0);  // the dark crease is not paper
  }
}
