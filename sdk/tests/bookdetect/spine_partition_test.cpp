// Spine partition, short-gap retry, source crease recovery and the envelope
// retry on maps drawn for the case, with a drawn photograph where the crease
// must be read from the source.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <opencv2/imgproc.hpp>

#include "bookscan/detection/spine_partition.h"

using namespace varnel::bookscan;

namespace {

constexpr int kMap = 384;
const cv::Rect kWhole(0, 0, kMap, kMap);

struct Maps {
  cv::Mat pages;  // CV_32FC3
  cv::Mat spine;  // CV_32F
  cv::Mat gray;   // CV_8U photo content
};

// Paper from (x0, y0) to (x1, y1) split at column g: class 1 left, class 2
// right (or swapped); spine probability in a band |x - g| <= 2 over rows
// spineTop..spineBottom.
Maps spread(int x0, int y0, int x1, int y1, int g, int spineTop, int spineBottom, bool swapped = false) {
  Maps m;
  m.pages = cv::Mat(kMap, kMap, CV_32FC3, cv::Vec3f(0.9f, 0.05f, 0.05f));
  m.spine = cv::Mat(kMap, kMap, CV_32F, cv::Scalar(0.02f));
  m.gray = cv::Mat(kMap, kMap, CV_8U, cv::Scalar(40));
  const cv::Vec3f left(0.05f, 0.9f, 0.05f), right(0.05f, 0.05f, 0.9f);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      m.pages.at<cv::Vec3f>(y, x) = (x < g) != swapped ? left : right;
      m.gray.at<uchar>(y, x) = 200;
    }
  for (int y = spineTop; y <= spineBottom; ++y)
    for (int x = g - 2; x <= g + 2; ++x) m.spine.at<float>(y, x) = 0.9f;
  return m;
}

// Cuts a fold notch into the top of the paper at column g, `depth` rows.
void topNotch(Maps& m, int g, int y0, int depth) {
  for (int y = y0; y < y0 + depth; ++y)
    for (int x = g - 5; x <= g + 5; ++x) {
      m.pages.at<cv::Vec3f>(y, x) = cv::Vec3f(0.9f, 0.05f, 0.05f);
      m.gray.at<uchar>(y, x) = 40;
    }
}

// A dark crease valley in the photo along column g over rows y0..y1.
void crease(Maps& m, int g, int y0, int y1, int darkest = 120) {
  for (int y = y0; y <= y1; ++y)
    for (int x = g - 8; x <= g + 8; ++x) {
      if (m.gray.at<uchar>(y, x) < 100) continue;
      const double d = (x - g) / 3.0;
      m.gray.at<uchar>(y, x) = cv::saturate_cast<uchar>(200 - (200 - darkest) * std::exp(-d * d));
    }
}

}  // namespace

TEST(SpinePartition, SplitsAGoodSpread) {
  const Maps m = spread(60, 60, 324, 324, 192, 60, 324);
  const SpinePartitionResult r = partitionBookPages(m.pages, m.spine, kWhole);
  ASSERT_TRUE(r.success) << r.status;
  EXPECT_EQ(r.status, "candidate_requires_visual_review");
  EXPECT_FALSE(r.edgeMissingPossible);
  EXPECT_NEAR(r.classContrast, 1.7, 0.05);
  EXPECT_GE(r.spineSupport, 0.7);
  EXPECT_EQ(r.labels.at<uchar>(190, 100), 1);
  EXPECT_EQ(r.labels.at<uchar>(190, 300), 2);
  EXPECT_EQ(r.labels.at<uchar>(20, 20), 0);
  ASSERT_FALSE(r.spinePath.empty());
  for (const auto& p : r.spinePath) EXPECT_NEAR(p.x, 192.0f, 1.5f);
  EXPECT_EQ(r.spine.at<uchar>(190, 192), 1);
  // Page class 2 on the left: label 1 follows the class, not the side.
  const Maps swapped = spread(60, 60, 324, 324, 192, 60, 324, true);
  const SpinePartitionResult s = partitionBookPages(swapped.pages, swapped.spine, kWhole);
  ASSERT_TRUE(s.success);
  EXPECT_EQ(s.labels.at<uchar>(190, 100), 2);
  EXPECT_EQ(s.labels.at<uchar>(190, 300), 1);
  EXPECT_NEAR(s.classContrast, r.classContrast, 1e-9);
}

TEST(SpinePartition, StatusTable) {
  struct Case {
    const char* name;
    Maps maps;
    cv::Rect rect;
    std::string status;
  };
  Maps nan = spread(60, 60, 324, 324, 192, 60, 324);
  nan.spine.at<float>(0, 0) = std::numeric_limits<float>::quiet_NaN();
  Maps above = spread(60, 60, 324, 324, 192, 60, 324);
  above.pages.at<cv::Vec3f>(383, 383)[0] = 1.01f;
  // Paper of 20 x 40 in a 100 x 100 rectangle: exactly 8 %; 21 x 38 is less.
  const Maps eight = spread(150, 150, 169, 189, 160, 0, -1);
  const Maps under = spread(150, 150, 170, 187, 160, 0, -1);
  const Maps noSpine = spread(60, 60, 324, 324, 192, 0, -1);
  const Maps shortSpine = spread(60, 60, 324, 324, 192, 150, 230);
  const Maps border = spread(1, 60, 324, 324, 162, 60, 324);
  const Maps inside = spread(2, 60, 324, 324, 162, 60, 324);
  Maps weak = spread(60, 60, 324, 324, 192, 60, 324);
  // Two of every three rows without spine: the closed component stays whole,
  // the traced path is weakly supported.
  for (int y = 60; y < 324; y += 3) weak.spine(cv::Rect(190, y + 1, 5, 2)).setTo(0.0f);
  const std::vector<Case> cases = {
      {"NaN outside the rectangle", nan, cv::Rect(50, 50, 300, 300), "invalid_input"},
      {"probability above 1", above, kWhole, "invalid_input"},
      {"rectangle one pixel beyond", spread(60, 60, 324, 324, 192, 60, 324), cv::Rect(0, 0, 385, 384),
       "invalid_input"},
      {"exactly 8 % paper", eight, cv::Rect(110, 130, 100, 100), "no_elongated_spine"},
      {"under 8 % paper", under, cv::Rect(110, 130, 100, 100), "paper_too_small"},
      {"no spine", noSpine, kWhole, "no_elongated_spine"},
      {"spine over 30 % of the length", shortSpine, kWhole, "no_longitudinal_spine"},
      {"paper in the second column", border, kWhole, "image_edge_missing_possible"},
      {"paper from the third column", inside, kWhole, "candidate_requires_visual_review"},
      {"weak spine", weak, kWhole, "weak_or_incomplete_spine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SpinePartitionResult r = partitionBookPages(c.maps.pages, c.maps.spine, c.rect);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.success, c.status == "image_edge_missing_possible" || c.status == "candidate_requires_visual_review");
  }
  const SpinePartitionResult eightResult = partitionBookPages(eight.pages, eight.spine, cv::Rect(110, 130, 100, 100));
  EXPECT_DOUBLE_EQ(eightResult.paperFraction, 0.08);
  const SpinePartitionResult weakResult = partitionBookPages(weak.pages, weak.spine, kWhole);
  EXPECT_LT(weakResult.spineSupport, 0.7);
  EXPECT_GT(weakResult.spineCoverage, 0.9);
  EXPECT_TRUE(weakResult.spinePath.empty());
  EXPECT_EQ(cv::countNonZero(weakResult.labels), 0);
}

TEST(SpinePartition, ComponentsNeedTwelvePixels) {
  cv::Mat paper = cv::Mat::ones(100, 100, CV_8U);
  for (int length : {11, 12}) {
    cv::Mat spine(100, 100, CV_32F, cv::Scalar(0.0f));
    spine(cv::Rect(50, 20, 1, length)).setTo(0.8f);
    SpineAxis axis;
    EXPECT_EQ(mainSpineAxis(spine, paper, axis, 3), length == 12) << length;
    if (length == 12) {
      EXPECT_NEAR(axis.cx, 50.0, 1e-9);
      EXPECT_EQ(axis.dy, 1.0);
      EXPECT_EQ(axis.extent, 11.0);
    }
  }
  EXPECT_EQ(interpolate({1, 2, 4}, 0.0), 1.0);
  EXPECT_EQ(interpolate({1, 2, 4}, 2.0), 4.0);
  EXPECT_EQ(interpolate({1, 2, 4}, 1.5), 3.0);
}

TEST(SpinePartition, ShortGapsAreBridgedByTheRetry) {
  // Spine segments of 40 rows with 4-row gaps: a 3 x 3 closing leaves them
  // apart, a 5 x 5 closing joins them.
  Maps m = spread(60, 60, 324, 324, 192, 60, 324);
  for (int y = 100; y < 324; y += 44) m.spine(cv::Rect(190, y, 5, 4)).setTo(0.02f);
  const SpinePartitionResult plain = partitionBookPages(m.pages, m.spine, kWhole);
  EXPECT_EQ(plain.status, "no_longitudinal_spine");
  const SpinePartitionResult retried = partitionBookPagesWithShortGaps(m.pages, m.spine, kWhole);
  EXPECT_TRUE(retried.success) << retried.status;
  EXPECT_TRUE(retried.shortGapRepair);
  // When the retry fails too, the first result comes back unmarked.
  const Maps partial = spread(60, 60, 324, 324, 192, 150, 230);
  const SpinePartitionResult kept = partitionBookPagesWithShortGaps(partial.pages, partial.spine, kWhole);
  EXPECT_EQ(kept.status, "no_longitudinal_spine");
  EXPECT_FALSE(kept.shortGapRepair);
}

TEST(SourceCrease, RecoversAPartialSpineFromThePhotographedCrease) {
  Maps m = spread(60, 60, 324, 324, 192, 150, 230);
  topNotch(m, 192, 60, 6);
  crease(m, 192, 66, 324);
  const SpinePartitionResult r = partitionBookPagesWithSourceCrease(m.pages, m.spine, kWhole, m.gray, cv::Mat());
  ASSERT_TRUE(r.success) << r.sourceCreaseStatus;
  EXPECT_TRUE(r.sourceCreaseRecovered);
  EXPECT_EQ(r.sourceCreaseStatus, "supported_source_crease");
  EXPECT_EQ(r.status, "source_crease_recovery_requires_review");
  EXPECT_GE(r.sourceCreaseSupport, 0.99);
  for (const auto& p : r.spinePath) EXPECT_NEAR(p.x, 192.0f, 1.5f);
  EXPECT_EQ(r.labels.at<uchar>(200, 100), 1);
  EXPECT_EQ(r.labels.at<uchar>(200, 300), 2);

  // Page classes swapped: the labels follow the classes.
  Maps swapped = spread(60, 60, 324, 324, 192, 150, 230, true);
  topNotch(swapped, 192, 60, 6);
  crease(swapped, 192, 66, 324);
  const SpinePartitionResult s = partitionBookPagesWithSourceCrease(swapped.pages, swapped.spine, kWhole, swapped.gray, {});
  ASSERT_TRUE(s.success) << s.sourceCreaseStatus;
  EXPECT_EQ(s.labels.at<uchar>(200, 100), 2);
  EXPECT_EQ(s.labels.at<uchar>(200, 300), 1);
  EXPECT_NEAR(s.classContrast, r.classContrast, 1e-6);

  // Paper 59 px wide is too narrow to look for a crease.
  Maps narrow = spread(160, 60, 218, 324, 189, 150, 230);
  crease(narrow, 189, 60, 324);
  EXPECT_EQ(partitionBookPagesWithSourceCrease(narrow.pages, narrow.spine, kWhole, narrow.gray, {}).sourceCreaseStatus,
            "insufficient_paper_width");

  // Only the top shows the fold; without the notch there is no fold mouth.
  Maps flat = spread(60, 60, 324, 324, 192, 150, 230);
  crease(flat, 192, 60, 324);
  const SpinePartitionResult noMouth = partitionBookPagesWithSourceCrease(flat.pages, flat.spine, kWhole, flat.gray, {});
  EXPECT_FALSE(noMouth.success);
  EXPECT_EQ(noMouth.sourceCreaseStatus, "no_supported_fold_mouth");
  EXPECT_EQ(noMouth.status, "no_longitudinal_spine");

  // A crease that fades in the last quarter.
  Maps fading = spread(60, 60, 324, 324, 192, 150, 230);
  topNotch(fading, 192, 60, 6);
  crease(fading, 192, 66, 262);
  const SpinePartitionResult weak = partitionBookPagesWithSourceCrease(fading.pages, fading.spine, kWhole, fading.gray, {});
  EXPECT_EQ(weak.sourceCreaseStatus, "source_crease_missing_in_quarter");
  EXPECT_GE(weak.sourceCreaseSupport, 0.7);
  EXPECT_LT(weak.sourceCreaseSupport, 0.8);

  // Not applicable: a successful partition or a three-channel photo.
  const Maps good = spread(60, 60, 324, 324, 192, 60, 324);
  const SpinePartitionResult done = partitionBookPagesWithShortGaps(good.pages, good.spine, kWhole);
  const SpinePartitionResult same = recoverSourceCrease(good.pages, good.spine, kWhole, good.gray, done);
  EXPECT_TRUE(same.sourceCreaseStatus.empty());
  cv::Mat colour;
  cv::cvtColor(m.gray, colour, cv::COLOR_GRAY2BGR);
  const SpinePartitionResult first = partitionBookPagesWithShortGaps(m.pages, m.spine, kWhole);
  EXPECT_TRUE(recoverSourceCrease(m.pages, m.spine, kWhole, colour, first).sourceCreaseStatus.empty());
}

TEST(SourceCrease, EnvelopeRetryCompletesPaperTheModelMissed) {
  // The right page's bottom quarter was not seen as paper, though the photo
  // shows it: the first recovery meets a one-sided end cap.
  Maps m = spread(60, 60, 324, 324, 192, 150, 230);
  topNotch(m, 192, 60, 6);
  for (int y = 261; y <= 324; ++y)
    for (int x = 193; x <= 324; ++x) m.pages.at<cv::Vec3f>(y, x) = cv::Vec3f(0.9f, 0.05f, 0.05f);
  crease(m, 192, 66, 324, 182);
  const SpinePartitionResult first = partitionBookPagesWithShortGaps(m.pages, m.spine, kWhole);
  const SpinePartitionResult recovery = recoverSourceCrease(m.pages, m.spine, kWhole, m.gray, first);
  EXPECT_EQ(recovery.sourceCreaseStatus, "excessive_one_sided_endcap");
  cv::Mat rgb;
  cv::cvtColor(m.gray, rgb, cv::COLOR_GRAY2RGB);
  const SpinePartitionResult r = partitionBookPagesWithSourceCrease(m.pages, m.spine, kWhole, m.gray, rgb);
  ASSERT_TRUE(r.success) << r.sourceCreaseStatus;
  EXPECT_EQ(r.sourceCreaseStatus, "source_paper_envelope_and_supported_crease");
  EXPECT_EQ(r.labels.at<uchar>(300, 300), 2);
  // A colour photo of another size only skips the colour test.
  const SpinePartitionResult skipped =
      partitionBookPagesWithSourceCrease(m.pages, m.spine, kWhole, m.gray, cv::Mat(10, 10, CV_8UC3));
  EXPECT_EQ(skipped.sourceCreaseStatus, "source_paper_envelope_and_supported_crease");
}
