#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "bookscan/cleanup/page_cleanup_internal.h"

namespace vb = varnel::bookscan;
namespace cl = varnel::bookscan::cleanup;

namespace {

// A photograph of a page bottom: slightly noisy paper above row `shadowTop`,
// an even dark shadow below it that continues onto the desk under the page.
cv::Mat bottomPhoto(cv::Size size, int shadowTop, unsigned seed) {
  cv::Mat photo(size, CV_8UC3);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-1, 1);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) {
      const int base = y < shadowTop ? 214 : 78;
      const int n = y < shadowTop ? noise(rng) : 0;
      photo.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uchar>(base - 6 + n),
                                            cv::saturate_cast<uchar>(base + n), cv::saturate_cast<uchar>(base + 4 + n));
    }
  return photo;
}

// A page made without the model whose 2x2 grid spans the whole photograph,
// so page pixel (x, y) reads photograph point (x, y).
vb::DewarpResult identityPage(const cv::Mat& photo) {
  vb::DewarpResult page;
  page.ok = true;
  page.image = photo.clone();
  page.coverage = cv::Mat(photo.size(), CV_32F, cv::Scalar(1.f));
  page.grid.create(2, 2, CV_32FC2);
  page.grid.at<cv::Vec2f>(0, 0) = {-1.f, -1.f};
  page.grid.at<cv::Vec2f>(0, 1) = {1.f, -1.f};
  page.grid.at<cv::Vec2f>(1, 0) = {-1.f, 1.f};
  page.grid.at<cv::Vec2f>(1, 1) = {1.f, 1.f};
  return page;
}

// The page outline ends at row 600. With `armBottom` an arm of the page,
// joined on the right, runs back under column 500 from row 610 down to
// `armBottom`, so a walk down that column leaves, re-enters and leaves again.
std::vector<cv::Point2f> pageOutline(int armBottom) {
  if (armBottom <= 600)
    return {{100, 100}, {500, 100}, {899, 100}, {899, 350}, {899, 600}, {500, 600}, {100, 600}, {100, 350}};
  const float b = static_cast<float>(armBottom);
  return {{100, 100}, {899, 100}, {899, b}, {300, b}, {300, 610}, {850, 610}, {850, 600}, {100, 600}};
}

}  // namespace

TEST(BottomRowHelpers, DarkRunLeavesPageCases) {
  struct Case {
    std::string name;
    int photoRows, armBottom, y;
    double referenceOffset;  // reference level above the pixel's own luminance
    bool tintBelow;
    bool expected;
  };
  const Case cases[] = {
      {"run leaves the outline", 1000, 0, 596, 60.0, false, true},
      {"exactly 4 below the reference is not dark", 1000, 0, 596, 4.0, false, false},
      {"just over 4 below is dark", 1000, 0, 596, 4.5, false, true},
      {"re-entry resets, fresh triple beyond 24 px", 1000, 616, 596, 60.0, false, false},
      {"re-entry resets, 2000 rows reach 40 px", 2000, 616, 596, 60.0, false, true},
      {"re-entry resets, fresh triple at exactly 24 px", 1000, 612, 596, 60.0, false, true},
      {"colour break on the desk", 1000, 0, 596, 60.0, true, false},
      {"paper pixel", 1000, 0, 560, 4.5, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat photo = bottomPhoto({1000, c.photoRows}, 580, 7);
    if (c.tintBelow) photo(cv::Rect(0, 603, 1000, photo.rows - 603)) += cv::Scalar(30, 0, 0);
    const vb::DewarpResult page = identityPage(photo);
    vb::PageGeometry geometry;
    const cl::SourceCoordinates map(page, geometry, photo.size());
    cv::Vec3b own;
    ASSERT_TRUE(cl::sampleSource(photo, map.at(500.f, static_cast<float>(c.y)), own));
    const double l = 0.299 * own[2] + 0.587 * own[1] + 0.114 * own[0];
    const std::vector<double> reference(1000, c.y < 580 ? 214.0 : l + c.referenceOffset);
    const std::vector<cv::Point2f> outline = pageOutline(c.armBottom);
    const cl::BottomRowContext ctx{map, photo, page.image, reference, outline};
    EXPECT_EQ(cl::darkRunLeavesPage(ctx, 500, c.y, false), c.expected);
  }
}

TEST(BottomRowHelpers, DarkRunLeavesPageSideways) {
  // The dark run reaches the left page side only; walking down stays on paper.
  cv::Mat photo = bottomPhoto({1000, 1000}, 1000, 3);
  photo(cv::Rect(0, 300, 140, 40)).setTo(cv::Scalar(70, 76, 80));
  const vb::DewarpResult page = identityPage(photo);
  const cl::SourceCoordinates map(page, vb::PageGeometry{}, photo.size());
  const std::vector<double> reference(1000, 214.0);
  const std::vector<cv::Point2f> outline = pageOutline(0);
  const cl::BottomRowContext ctx{map, photo, page.image, reference, outline};
  EXPECT_TRUE(cl::darkRunLeavesPage(ctx, 110, 320, true));
  EXPECT_FALSE(cl::darkRunLeavesPage(ctx, 110, 320, false));
  // On the right half the walk heads for the right side, where there is paper.
  EXPECT_FALSE(cl::darkRunLeavesPage(ctx, 130 + 500, 320, true));
}

TEST(BottomRowHelpers, FlatSourceToneCases) {
  cv::Mat photo = bottomPhoto({400, 300}, 300, 11);
  photo.col(200).setTo(cv::Scalar(120, 126, 130));  // a one-pixel rule
  const vb::DewarpResult page = identityPage(photo);
  const cl::SourceCoordinates map(page, vb::PageGeometry{}, photo.size());
  const std::vector<double> reference(400, 214.0);
  const std::vector<cv::Point2f> outline = pageOutline(0);
  struct Case {
    std::string name;
    int x, y, pageShift;
    bool expected;
  };
  const Case cases[] = {
      {"even paper", 100, 150, 0, true},
      {"page differs by 8", 100, 150, 8, true},
      {"page differs by 9 in one channel", 100, 150, 9, false},
      {"on the rule", 200, 150, 0, false},
      {"beside the rule", 203, 150, 0, true},
      {"x below 2", 1, 150, 0, false},
      {"x at 3", 3, 150, 0, true},
      {"x at columns - 3", 397, 150, 0, false},
      {"x at columns - 5", 395, 150, 0, true},
      {"y at rows - 3", 100, 297, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat image = page.image.clone();
    cv::Vec3b& p = image.at<cv::Vec3b>(c.y, c.x);
    p[1] = cv::saturate_cast<uchar>(p[1] + c.pageShift);
    const cl::BottomRowContext ctx{map, photo, image, reference, outline};
    EXPECT_EQ(cl::flatSourceTone(ctx, c.x, c.y), c.expected);
  }
}

TEST(BottomRowHelpers, CandidatesSortLargestValueFirst) {
  std::vector<std::pair<double, double>> candidates = {{3.0, 1.0}, {7.5, 0.0}, {-1.0, 9.0}, {5.0, 2.0}};
  std::sort(candidates.begin(), candidates.end(), cl::largerValueFirst);
  const std::vector<double> values = {candidates[0].first, candidates[1].first, candidates[2].first, candidates[3].first};
  EXPECT_EQ(values, (std::vector<double>{7.5, 5.0, 3.0, -1.0}));
  EXPECT_EQ(candidates[0].second, 0.0);
  EXPECT_FALSE(cl::largerValueFirst({2.0, 5.0}, {2.0, 1.0}));
  EXPECT_FALSE(cl::largerValueFirst({2.0, 1.0}, {2.0, 5.0}));
}
