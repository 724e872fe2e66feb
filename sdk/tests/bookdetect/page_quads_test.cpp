// Quadrilaterals, spine tracing and the spread split on values that catch
// ordering, rounding and threshold faults.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "bookscan/detection/page_quads.h"

using namespace varnel::bookscan;

namespace {

void expectQuad(const Quad& q, const std::vector<cv::Point2f>& expected) {
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(q[i].x, expected[i].x, 1e-3) << "corner " << i;
    EXPECT_NEAR(q[i].y, expected[i].y, 1e-3) << "corner " << i;
  }
}

}  // namespace

TEST(PageQuads, ContourQuadOrdersAndEncloses) {
  expectQuad(contourQuad({{0, 0}, {99, 0}, {99, 49}, {0, 49}}), {{0, 0}, {99, 0}, {99, 49}, {0, 49}});
  expectQuad(contourQuad({{50, 0}, {100, 50}, {50, 100}, {0, 50}}), {{50, 0}, {100, 50}, {50, 100}, {0, 50}});
  // A round blob never approximates to four vertices: its rotated rectangle
  // encloses it.
  std::vector<cv::Point> circle;
  cv::ellipse2Poly(cv::Point(200, 150), cv::Size(80, 80), 0, 0, 360, 3, circle);
  const Quad q = contourQuad(circle);
  for (const auto& p : circle)
    EXPECT_GE(cv::pointPolygonTest(std::vector<cv::Point2f>(q.begin(), q.end()), cv::Point2f(p), true), -1e-2);
  EXPECT_LT(q[0].x + q[0].y, q[2].x + q[2].y);
}

// A facing page the frame cuts along its side, seen at a slant: its region
// runs along the frame's edge between the turns where its top and bottom
// leave the frame, and the quad enclosing it has two corners on that edge.
// The quad's own corners are kept there; were one taken for outside the
// frame by the float error of placing it, the region's bounding box would
// stand in, its corner on the desk above the slanting top.
TEST(PageQuads, AQuadOnTheFramesEdgeKeepsItsCornersInTheFrame) {
  const cv::Size frame(480, 640);
  for (int top = 160; top <= 300; top += 7)
    for (int gutter = 100; gutter <= 180; gutter += 20) {
      SCOPED_TRACE(cv::format("top at the frame %d, gutter %d", top, gutter));
      // Left page: its outer side off the frame, its top falling toward it.
      const std::vector<cv::Point> region{{0, top}, {gutter, 150}, {gutter + 3, 490}, {0, 520}};
      bool fellBack = true;
      const Quad q = inImageAnalysisQuad(region, frame, &fellBack);
      EXPECT_FALSE(fellBack);
      for (int i = 0; i < 4; ++i) {
        EXPECT_GE(q[i].x, 0.0f) << i;
        EXPECT_LE(q[i].x, static_cast<float>(frame.width - 1)) << i;
        // Each corner at a turn of the region, none on the desk.
        double nearest = 1e9;
        for (const cv::Point& p : region) nearest = std::min(nearest, cv::norm(q[i] - cv::Point2f(p)));
        EXPECT_LT(nearest, 1.0) << i << ": " << q[i];
      }
    }
}

TEST(PageQuads, QuadSizeRoundsHalvesAwayFromZero) {
  EXPECT_EQ(quadSize({cv::Point2f(0, 0), cv::Point2f(10.5f, 0), cv::Point2f(10.5f, 4.5f), cv::Point2f(0, 4.5f)}),
            cv::Size(11, 5));
  EXPECT_EQ(quadSize({cv::Point2f(0, 0), cv::Point2f(1, 0), cv::Point2f(1, 1), cv::Point2f(0, 1)}), cv::Size(2, 2));
}

TEST(PageQuads, LargestContourNeedsMoreThanTheMinimumArea) {
  cv::Mat mask = cv::Mat::zeros(60, 60, CV_8U);
  cv::rectangle(mask, cv::Point(10, 10), cv::Point(30, 40), cv::Scalar(255), cv::FILLED);
  EXPECT_EQ(largestContour(mask.clone(), 599.0).size(), 4u);
  EXPECT_TRUE(largestContour(mask.clone(), 600.0).empty());  // area 20 x 30
}

TEST(PageQuads, FollowSpineOnFlatAndFullInputs) {
  const SpinePath grey = followSpine(cv::Mat(200, 300, CV_8U, cv::Scalar(128)), false);
  ASSERT_FALSE(grey.points.empty());
  EXPECT_FALSE(grey.valid);
  EXPECT_EQ(grey.score, 0.0);
  for (const auto& p : grey.points) EXPECT_NEAR(p.x, 54.0f, 1e-3);  // trunc(0.18 x 300)
  EXPECT_EQ(grey.points.back().y, 199.0f);
  EXPECT_EQ(grey.points[1].y, 2.0f);

  const SpinePath ones = followSpine(cv::Mat(200, 300, CV_32F, cv::Scalar(1.0f)), true);
  EXPECT_TRUE(ones.valid);
  EXPECT_NEAR(ones.meanResponse, 1.0, 1e-6);
  EXPECT_EQ(ones.coverage, 1.0);
  EXPECT_EQ(ones.longestGap, 0.0);
  EXPECT_NEAR(ones.score, 1.0, 1e-6);

  const SpinePath tiny = followSpine(cv::Mat(79, 300, CV_32F, cv::Scalar(1.0f)), true);
  EXPECT_TRUE(tiny.points.empty());
  EXPECT_EQ(tiny.longestGap, 1.0);
  EXPECT_FALSE(tiny.valid);

  // A dark valley at column 170 of a bright photograph is traced.
  cv::Mat photo(240, 320, CV_8U, cv::Scalar(220));
  cv::rectangle(photo, cv::Point(166, 0), cv::Point(174, 239), cv::Scalar(60), cv::FILLED);
  cv::GaussianBlur(photo, photo, cv::Size(0, 0), 3.0);
  const SpinePath valley = followSpine(photo, false);
  EXPECT_TRUE(valley.valid);
  for (const auto& p : valley.points) EXPECT_NEAR(p.x, 170.0f, 2.0f);
}

TEST(PageQuads, SplitPagesOverlapsAcrossTheSpineBand) {
  DetectionResult result;
  PageGeometry earlier;
  result.pages.push_back(earlier);
  const Quad spread = {cv::Point2f(0, 0), cv::Point2f(999, 0), cv::Point2f(999, 599), cv::Point2f(0, 599)};
  SpinePath spine;
  for (int y = 0; y < 600; y += 6) spine.points.emplace_back(495.0f + (y % 12 == 0 ? 10.0f : 0.0f), float(y));
  spine.valid = true;
  splitPages(result, spread, spine);
  ASSERT_EQ(result.pages.size(), 3u);  // pages already there remain
  // Width 999: margin 3.996 beside the spine band 495..505 in the rectified
  // rectangle 0..998, which maps onto the spread's 0..999.
  const double scale = 999.0 / 998.0;
  EXPECT_NEAR(result.pages[1].corners[1].x, (505 + 3.996) * scale, 0.01);
  EXPECT_NEAR(result.pages[2].corners[0].x, (495 - 3.996) * scale, 0.01);
  EXPECT_EQ(result.pages[1].outputSize, cv::Size(510, 599));
  EXPECT_EQ(result.pages[2].analysisInnerEdgeIndex, -1);
  EXPECT_EQ(result.spine.size(), spine.points.size());
  EXPECT_EQ(result.pages[1].outline.size(), spine.points.size() + 2);
}

TEST(PageQuads, AnalysisQuadFallsBackToTheBoundingRectangle) {
  const std::vector<cv::Point> inside = {{10, 10}, {90, 10}, {90, 60}, {10, 60}};
  bool fellBack = true;
  expectQuad(inImageAnalysisQuad(inside, {100, 80}, &fellBack), {{10, 10}, {90, 10}, {90, 60}, {10, 60}});
  EXPECT_FALSE(fellBack);
  // A bulging side pushes the enclosing quadrilateral past the right border.
  const std::vector<cv::Point> bulge = {{10, 10}, {98, 10}, {99, 35}, {98, 60}, {10, 60}};
  const Quad q = inImageAnalysisQuad(bulge, {100, 80}, &fellBack);
  if (fellBack) expectQuad(q, {{10, 10}, {99, 10}, {99, 60}, {10, 60}});
  EXPECT_NO_THROW(inImageAnalysisQuad(bulge, {100, 80}, nullptr));
  const Quad over = inImageAnalysisQuad(inside, {90, 80}, &fellBack);
  EXPECT_TRUE(fellBack);
  expectQuad(over, {{10, 10}, {90, 10}, {90, 60}, {10, 60}});
}

// A page region with a corner cut off by a thumb, and regions whose short
// side is no cut: their corner would lie off the photo or far from square,
// or the side is nearly as long as the page's own. Where a thumb cut it, the
// quad is the page's own: its sides run on past the cut and meet at its corner, and
// the outline runs through that corner in place of the cut. Elsewhere the
// quad and the outline stay as they were.
TEST(PageQuads, ACornerAThumbCutOffIsRestoredAndNothingElseIs) {
  const cv::Size frame(1000, 480);
  struct Case {
    const char* what;
    std::vector<cv::Point> contour;
    bool restored;
  };
  const std::vector<Case> cases{
      {"a thumb over the top left corner", {{200, 40}, {400, 40}, {400, 440}, {100, 440}, {100, 140}}, true},
      // A curl at the foot rounds a second corner off: both cuts go.
      {"a thumb above, a curl below", {{200, 40}, {400, 40}, {400, 440}, {130, 440}, {100, 410}, {100, 140}}, true},
      // The page's sides meet beyond the photo's edge.
      {"a corner off the photo", {{40, 10}, {400, 0}, {400, 440}, {100, 440}, {5, 80}}, false},
      // The sides beside the short one would meet at 130 degrees, and the
      // quad through that corner is no tighter.
      {"a corner far from square", {{478, 60}, {750, 60}, {750, 440}, {58, 440}, {350, 113}}, false},
      // A cut nearly as long as the page's sides may be a side of its own.
      {"a cut as long as a side", {{215, 60}, {500, 60}, {500, 440}, {100, 440}, {100, 200}}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<cv::Point> contour = c.contour;
    const Quad before = contourQuad(contour);
    const Quad after = quadOverCutCorner(contour, before, frame);
    if (!c.restored) {
      expectQuad(after, {before.begin(), before.end()});
      EXPECT_EQ(contour, c.contour);
      continue;
    }
    for (int i = 0; i < 4; ++i) {
      const cv::Point2f expected[] = {{100, 40}, {400, 40}, {400, 440}, {100, 440}};
      EXPECT_NEAR(after[i].x, expected[i].x, 0.5) << "corner " << i;
      EXPECT_NEAR(after[i].y, expected[i].y, 0.5) << "corner " << i;
    }
    EXPECT_NE(std::find(contour.begin(), contour.end(), cv::Point(100, 40)), contour.end());
    EXPECT_NEAR(cv::contourArea(contour), 300.0 * 400.0, 1.0);
  }
}

// A page drawn turned a little, a round bite (a thumb's tip) taken out of
// one corner or another, its region traced as the detector traces one: the
// corner comes back where the page's sides meet, and the quad still takes in
// the whole region.
TEST(PageQuads, AThumbsBiteOutOfAnyCornerOfATurnedPageGivesThatCornerBack) {
  const cv::Size frame(900, 900);
  cv::RNG rng(9517);
  for (int trial = 0; trial < 24; ++trial) {
    const double turn = rng.uniform(-0.15, 0.15);
    const cv::Point2f centre(450.f + rng.uniform(-30.f, 30.f), 450.f + rng.uniform(-30.f, 30.f));
    const cv::Size2f half(rng.uniform(220.f, 300.f), rng.uniform(280.f, 340.f));
    std::array<cv::Point2f, 4> page;
    const cv::Point2f unit[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
      const float x = unit[i].x * half.width, y = unit[i].y * half.height;
      page[static_cast<size_t>(i)] = centre + cv::Point2f(static_cast<float>(x * std::cos(turn) - y * std::sin(turn)),
                                                          static_cast<float>(x * std::sin(turn) + y * std::cos(turn)));
    }
    const int bitten = trial % 4;
    const float radius = rng.uniform(45.f, 70.f);
    SCOPED_TRACE("trial " + std::to_string(trial) + ", corner " + std::to_string(bitten));
    cv::Mat mask = cv::Mat::zeros(frame, CV_8U);
    std::vector<cv::Point> polygon;
    for (const auto& p : page) polygon.emplace_back(cvRound(p.x), cvRound(p.y));
    cv::fillConvexPoly(mask, polygon, cv::Scalar(255));
    cv::circle(mask, polygon[static_cast<size_t>(bitten)], cvRound(radius), cv::Scalar(0), cv::FILLED);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    ASSERT_EQ(contours.size(), 1u);
    std::vector<cv::Point> contour = contours[0];
    const double before = cv::contourArea(contour);
    const Quad quad = quadOverCutCorner(contour, contourQuad(contour), frame);
    EXPECT_LT(cv::norm(quad[static_cast<size_t>(bitten)] - page[static_cast<size_t>(bitten)]), 2.5) << radius;
    for (const cv::Point& p : contours[0])
      EXPECT_GE(cv::pointPolygonTest(std::vector<cv::Point2f>(quad.begin(), quad.end()), cv::Point2f(p), true), -1.0);
    EXPECT_GT(cv::contourArea(contour), before);
  }
}
