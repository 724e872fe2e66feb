// The page surface record and model, the supported sampler and the
// model-input analysis of a page.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "bookscan/surface/page_surface.h"
#include "booksurface/surface_fixture.h"

using namespace varnel::bookscan;
using namespace surface_fixture;

namespace {

cv::Mat paper(cv::Size size) { return cv::Mat(size, CV_8UC3, cv::Scalar(200, 205, 210)); }

}  // namespace

TEST(PageSurface, ExplicitEdgesSnapTogetherWithinHalfAPixel) {
  const cv::Mat img = paper({400, 300});
  PageGeometry p = rectPage({50, 40, 200, 150});
  p.edges[1].front() += cv::Point2f(0.5f, 0.f);  // 0.5 px from the top edge's end
  BookPageSurface s = buildPageSurface(img, p);
  EXPECT_EQ(s.note, "Four explicit physical edges accepted");
  EXPECT_FALSE(s.automaticEdges);
  EXPECT_EQ(s.maxResidual, 0.0);
  EXPECT_EQ(s.edges[1].front(), s.edges[0].back());
  EXPECT_NEAR(s.aspectRatio, 400.0 / 300.0, 1e-6);
  EXPECT_EQ(s.outline.size(), 4u * 8u);
  EXPECT_EQ(s.support.at<uchar>(115, 150), 255);
  EXPECT_EQ(s.support.at<uchar>(20, 20), 0);

  p.edges[1].front() = p.edges[0].back() + cv::Point2f(0.6f, 0.f);  // 0.6 px
  EXPECT_EQ(thrown([&] { (void)buildPageSurface(img, p); }), "Physical edges do not share endpoints");
}

TEST(PageSurface, InputContract) {
  const cv::Mat img = paper({400, 300});
  PageGeometry p = rectPage({50, 40, 200, 150});
  EXPECT_EQ(thrown([&] { (void)buildPageSurface(cv::Mat(300, 400, CV_8UC1), p); }), "Surface expects BGR8 source");
  PageGeometry two = p;
  two.edges[2].clear();
  two.edges[3].clear();
  EXPECT_EQ(thrown([&] { (void)buildPageSurface(img, two); }), "All four physical edges are required together");
  PageGeometry outside = p;
  for (auto& e : outside.edges)
    for (auto& q : e) q.x += 200;
  EXPECT_EQ(thrown([&] { (void)buildPageSurface(img, outside); }), "Physical boundary is outside the photographed visible page");
  PageGeometry reversed = p;
  std::reverse(reversed.edges.begin(), reversed.edges.end());
  for (auto& e : reversed.edges) std::reverse(e.begin(), e.end());
  EXPECT_EQ(thrown([&] { (void)buildPageSurface(img, reversed); }), "Physical surface is reversed or collapsed");
}

TEST(PageSurface, AspectRatioLimitIsTwelve) {
  const cv::Mat img = paper({1400, 200});
  // (top + bottom) / (right + left) = 1200 / 100 = 12 passes.
  EXPECT_NO_THROW((void)buildPageSurface(img, rectPage({10, 50, 1200, 100})));
  EXPECT_EQ(thrown([&] { (void)buildPageSurface(img, rectPage({10, 50, 1210, 100})); }),
            "Physical page aspect ratio is implausible");
}

TEST(PageSurface, CornersAloneAndCounterClockwiseOutlines) {
  const cv::Mat img = paper({400, 300});
  PageGeometry p;
  p.corners = {cv::Point2f(50, 40), cv::Point2f(250, 40), cv::Point2f(250, 190), cv::Point2f(50, 190)};
  BookPageSurface s = buildPageSurface(img, p);
  EXPECT_TRUE(s.automaticEdges);
  EXPECT_EQ(s.note, "Four physical edges robustly fitted from raw outline and local source edge evidence; no convex hull");
  EXPECT_EQ(s.edges[0].front(), cv::Point2f(50, 40));
  EXPECT_EQ(s.edges[0].back(), cv::Point2f(250, 40));
  EXPECT_NEAR(s.edges[2][32].y, 190.f, 1e-3);

  // The same page given counter-clockwise still yields a left-to-right top.
  p.outline.clear();
  for (const auto& q : line({50, 40}, {50, 190}, 10)) p.outline.push_back(q);
  for (const auto& q : line({50, 190}, {250, 190}, 10)) p.outline.push_back(q);
  for (const auto& q : line({250, 190}, {250, 40}, 10)) p.outline.push_back(q);
  for (const auto& q : line({250, 40}, {50, 40}, 10)) p.outline.push_back(q);
  s = buildPageSurface(img, p);
  EXPECT_LT(s.edges[0].front().x, s.edges[0].back().x);
  EXPECT_NEAR(s.edges[0].front().y, 40.f, 1e-3);
}

TEST(PageSurface, FitBulgingOutOfThePhotographIsClamped) {
  const cv::Mat img = paper({400, 300});
  PageGeometry p;
  p.corners = {cv::Point2f(50, 1), cv::Point2f(350, 1), cv::Point2f(350, 250), cv::Point2f(50, 250)};
  // The observed top bows out above the photograph's first row (clamped input).
  for (int i = 0; i <= 30; ++i) {
    const float x = 50 + 10.f * i;
    p.outline.emplace_back(x, std::max(0.f, 1 - 12.f * std::sin(static_cast<float>(CV_PI) * i / 30)));
  }
  for (const auto& q : line({350, 1}, {350, 250}, 12)) p.outline.push_back(q);
  for (const auto& q : line({350, 250}, {50, 250}, 12)) p.outline.push_back(q);
  for (const auto& q : line({50, 250}, {50, 1}, 12)) p.outline.push_back(q);
  const BookPageSurface s = buildPageSurface(img, p);
  for (const auto& q : s.edges[0]) EXPECT_GE(q.y, 0.f);
  EXPECT_NE(s.note.find("; automatic normal fit restricted to photographed source bounds"), std::string::npos);
}

TEST(PageSurface, CopiesShareTheSupportMask) {
  const cv::Mat img = paper({400, 300});
  const BookPageSurface s = buildPageSurface(img, rectPage({50, 40, 200, 150}));
  BookPageSurface copy = s;
  copy.support.at<uchar>(5, 5) = 77;
  EXPECT_EQ(s.support.at<uchar>(5, 5), 77);
  const BookPageSurface empty;
  EXPECT_TRUE(empty.support.empty());
  EXPECT_FALSE(empty.automaticEdges);
  EXPECT_EQ(empty.aspectRatio, 0.0);
}

TEST(SupportedSample, OutsideMaskedAndPartial) {
  cv::Mat img(10, 10, CV_8UC3, cv::Scalar(10, 20, 30));
  img.at<cv::Vec3b>(4, 5) = cv::Vec3b(110, 120, 130);
  cv::Mat mask = cv::Mat::ones(10, 10, CV_8U);
  auto s = sampleSupportedSource(img, mask, -1.f, 0.f);
  EXPECT_EQ(s.weight, 0.f);
  EXPECT_EQ(s.color, cv::Vec3f(255, 255, 255));
  s = sampleSupportedSource(img, mask, 5.f, 4.f);
  EXPECT_FLOAT_EQ(s.weight, 1.f);
  EXPECT_EQ(s.color, cv::Vec3f(110, 120, 130));
  // Mask off the two right taps: the mean of the left two, weight their sum.
  mask.at<uchar>(4, 6) = 0;
  mask.at<uchar>(5, 6) = 0;
  s = sampleSupportedSource(img, mask, 5.25f, 4.5f);
  EXPECT_FLOAT_EQ(s.weight, 0.75f);
  EXPECT_NEAR(s.color[0], 60.f, 1e-4);
  EXPECT_NEAR(s.color[2], 80.f, 1e-4);
}

TEST(ModelInput, HeadingAnglesAndContracts) {
  const cv::Mat img = paper({800, 600});
  PageGeometry p = rectPage({100, 100, 400, 300}, 17);
  BookPageSurface s = buildPageSurface(img, p);
  auto d = pageAnalysisRequiresRectification(p, s, 6.0);
  EXPECT_NEAR(d.angleDegrees, 0.0, 1e-9);
  EXPECT_FALSE(d.required);
  // Turn the surface's top chord by 10 degrees about its left corner.
  const double a = 10.0 * CV_PI / 180.0;
  const cv::Point2f tl = s.edges[0].front();
  s.edges[0].back() = tl + cv::Point2f(static_cast<float>(400 * std::cos(a)), static_cast<float>(400 * std::sin(a)));
  d = pageAnalysisRequiresRectification(p, s, 6.0);
  EXPECT_NEAR(d.angleDegrees, 5.0, 1e-6);
  EXPECT_FALSE(d.required);
  EXPECT_TRUE(pageAnalysisRequiresRectification(p, s, 4.9).required);
  EXPECT_EQ(thrown([&] { (void)pageAnalysisRequiresRectification(p, s, 181.0); }), "Invalid model-input heading comparison");
  EXPECT_EQ(thrown([&] { (void)pageAnalysisRequiresRectification(p, s, NAN); }), "Invalid model-input heading comparison");
  PageGeometry opposite = p;
  opposite.corners[2] = p.corners[3];
  opposite.corners[3] = p.corners[2];
  EXPECT_EQ(thrown([&] { (void)pageAnalysisRequiresRectification(opposite, s, 6.0); }),
            "Contradictory model-input edge headings");
}

TEST(ModelInput, TransformPutsThePageInsideTheContextMargin) {
  const cv::Mat img = paper({800, 600});
  const PageGeometry p = rectPage({100, 100, 400, 300}, 17);
  const BookPageSurface s = buildPageSurface(img, p);
  const cv::Matx33d T = pageAnalysisInputTransform(s, cv::Size(488, 712), 0.04f);
  const cv::Matx33d inv = T.inv();
  const auto toModel = [&](cv::Point2f q) {
    const cv::Vec3d v = inv * cv::Vec3d(q.x, q.y, 1.0);
    return cv::Point2d(v[0] / v[2], v[1] / v[2]);
  };
  const cv::Point2d tl = toModel(p.corners[0]), br = toModel(p.corners[2]);
  EXPECT_GT(tl.x, 0.04 * 487);
  EXPECT_LT(tl.x, 0.04 * 487 + 5);
  EXPECT_GT(tl.y, 0.04 * 711);
  EXPECT_LT(br.x, 0.96 * 487);
  EXPECT_GT(br.x, 0.96 * 487 - 5);
  EXPECT_LT(br.y, 0.96 * 711);
  EXPECT_EQ(thrown([&] { (void)pageAnalysisInputTransform(s, cv::Size(488, 712), 0.5f); }), "Invalid page model-input context");
  EXPECT_EQ(thrown([&] { (void)pageAnalysisInputTransform(s, cv::Size(488, 712), 0.f); }), "Invalid page model-input context");
  BookPageSurface noSupport = s;
  noSupport.support = cv::Mat();
  EXPECT_EQ(thrown([&] { (void)pageAnalysisInputTransform(noSupport, cv::Size(488, 712), 0.04f); }),
            "Model input lacks physical source tap support");
  BookPageSurface blank = s;
  blank.support = cv::Mat::zeros(img.size(), CV_8U);
  EXPECT_EQ(thrown([&] { (void)pageAnalysisInputTransform(blank, cv::Size(488, 712), 0.04f); }),
            "Model input has empty physical source tap support");
}

TEST(ModelInput, AnalysisSurfaceUsesTheAnalysisInnerEdge) {
  const cv::Mat img = paper({800, 600});
  PageGeometry p = rectPage({100, 100, 400, 300}, 17);
  p.analysisInnerEdge = line({490, 100}, {490, 400}, 17);
  p.analysisInnerEdge.front() = p.corners[1];
  p.analysisInnerEdge.back() = p.corners[2];
  for (size_t i = 1; i + 1 < p.analysisInnerEdge.size(); ++i) p.analysisInnerEdge[i].x = 490;
  p.analysisInnerEdgeIndex = 1;
  const BookPageSurface s = buildAnalysisPageSurface(img, p);
  EXPECT_FLOAT_EQ(s.edges[1][8].x, 490.f);
  p.analysisInnerEdgeIndex = 4;
  EXPECT_EQ(thrown([&] { (void)buildAnalysisPageSurface(img, p); }), "Invalid analysis inner edge index");
  PageGeometry automatic;
  automatic.corners = p.corners;
  automatic.analysisInnerEdge = p.analysisInnerEdge;
  automatic.analysisInnerEdgeIndex = 1;
  EXPECT_EQ(thrown([&] { (void)buildAnalysisPageSurface(img, automatic); }), "All four physical edges are required together");
}

TEST(PageSurface, InkBeyondTheFittedEdgeIsProtected) {
  // A page whose observed outline bulges over print near its right edge:
  // the robust fit runs straight past the bulge, the ink protection pushes
  // the edge out over the print.
  cv::Mat img(500, 600, CV_8UC3, cv::Scalar(55, 60, 70));
  img(cv::Rect(100, 100, 401, 301)).setTo(cv::Scalar(222, 228, 232));
  img(cv::Rect(500, 236, 12, 29)).setTo(cv::Scalar(222, 228, 232));
  for (int y = 240; y < 262; y += 6) cv::rectangle(img, cv::Rect(503, y, 6, 2), cv::Scalar(30, 30, 30), cv::FILLED);
  PageGeometry p;
  p.corners = {cv::Point2f(100, 100), {500, 100}, {500, 400}, {100, 400}};
  for (const auto& q : line({100, 100}, {500, 100}, 41)) p.outline.push_back(q);
  for (const auto& q : line({500, 101}, {500, 235}, 14)) p.outline.push_back(q);
  for (const auto& q : line({511, 236}, {511, 264}, 3)) p.outline.push_back(q);
  for (const auto& q : line({500, 265}, {500, 399}, 14)) p.outline.push_back(q);
  for (const auto& q : line({500, 400}, {100, 400}, 41)) p.outline.push_back(q);
  for (const auto& q : line({100, 399}, {100, 101}, 30)) p.outline.push_back(q);
  const BookPageSurface s = buildPageSurface(img, p);
  EXPECT_NE(s.note.find("; narrow-band observed ink protected before sampling"), std::string::npos) << s.note;
  for (int y = 240; y < 262; y += 6) EXPECT_EQ(s.support.at<uchar>(y, 506), 255) << y;
}
