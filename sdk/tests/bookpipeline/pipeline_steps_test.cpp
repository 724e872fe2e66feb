// Resource limits of the pipeline, the common sampling size, the
// photo-border warning and the exact key of the gutter preflight.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "bookscan/control/book_pipeline_internal.h"
#include "bookscan/surface/gutter_preflight_cache.h"
#include "bookscan/surface/page_surface.h"
#include "varnel/bookscan/book_pipeline.h"

namespace {

using namespace varnel::bookscan;

TEST(BookPipelineLimits, ConstructorAcceptsTheBoundsAndRefusesOneBeyond) {
  struct Case {
    int threads;
    int analysis;
    int64_t budget;
    int limit;
    bool valid;
  };
  const Case cases[] = {
      {1, 64, 4, 0, true},          {64, 4096, 100000000, 32766, true}, {0, 960, 12000000, 0, false},
      {65, 960, 12000000, 0, false}, {2, 63, 12000000, 0, false},        {2, 4097, 12000000, 0, false},
      {2, 960, 3, 0, false},         {2, 960, 100000001, 0, false},      {2, 960, 12000000, -1, false},
      {2, 960, 12000000, 32767, false},
  };
  for (const Case& c : cases) {
    PipelineConfig config;
    config.threads = c.threads;
    config.analysisSize = c.analysis;
    config.pixelBudget = c.budget;
    config.outputSizeLimit = c.limit;
    if (c.valid) {
      EXPECT_NO_THROW(BookPipeline{config}) << c.threads << " " << c.analysis << " " << c.budget << " " << c.limit;
    } else {
      try {
        BookPipeline pipeline(config);
        ADD_FAILURE() << "accepted " << c.threads << " " << c.analysis << " " << c.budget << " " << c.limit;
      } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Invalid book pipeline resource limits");
      }
    }
  }
  PipelineConfig missing;
  missing.modelDirectory = "/nonexistent/models";
  EXPECT_NO_THROW(BookPipeline{missing});
}

// A straight-edged page whose fitted edges measure width w and height h.
PageGeometry rectanglePage(float x, float y, float w, float h, cv::Size outputSize) {
  PageGeometry page;
  page.corners = {cv::Point2f(x, y), cv::Point2f(x + w, y), cv::Point2f(x + w, y + h), cv::Point2f(x, y + h)};
  page.outline = {page.corners.begin(), page.corners.end()};
  for (size_t i = 0; i < 4; ++i) page.edges[i] = {page.corners[i], page.corners[(i + 1) % 4]};
  page.outputSize = outputSize;
  return page;
}

const cv::Mat& paper() {
  static const cv::Mat image(1000, 1000, CV_8UC3, cv::Scalar(235, 238, 240));
  return image;
}

TEST(SamplingSizes, OnePageAtTheBudgetOrAtItsDetectedHeight) {
  // Fitted edges of 299 x 399 pixels: aspect (299 + 1) / (399 + 1) = 0.75.
  for (const auto& [detectedHeight, height, width] :
       {std::tuple{5000, 4000, 3000}, std::tuple{3000, 3000, 2250}}) {
    DetectionResult d;
    d.ok = true;
    d.sourceSize = paper().size();
    d.pages = {rectanglePage(100, 100, 299, 399, cv::Size(100, detectedHeight))};
    normalizePageSamplingSizes(paper(), d, 12000000, false);
    EXPECT_EQ(d.pages[0].outputSize, cv::Size(width, height));
  }
}

TEST(SamplingSizes, SimilarPagesShareTheMeanRatioOthersKeepTheirOwn) {
  // 0.70 and 0.78 differ by about 10 % of 0.78: both get 0.74.
  DetectionResult d;
  d.ok = true;
  d.sourceSize = paper().size();
  d.pages = {rectanglePage(50, 100, 279, 399, cv::Size(100, 5000)), rectanglePage(500, 100, 311, 399, cv::Size(100, 5000))};
  normalizePageSamplingSizes(paper(), d, 12000000, false);
  const int h = static_cast<int>(std::floor(std::sqrt(12000000 / 0.74)));
  EXPECT_EQ(d.pages[0].outputSize, cv::Size(static_cast<int>(std::lround(0.74 * h)), h));
  EXPECT_EQ(d.pages[1].outputSize, d.pages[0].outputSize);

  // 0.70 and 0.85: the widest page sets the height, each keeps its ratio.
  d.pages = {rectanglePage(50, 100, 279, 399, cv::Size(100, 5000)), rectanglePage(500, 100, 339, 399, cv::Size(100, 5000))};
  normalizePageSamplingSizes(paper(), d, 12000000, false);
  const int h2 = static_cast<int>(std::floor(std::sqrt(12000000 / 0.85)));
  EXPECT_EQ(d.pages[0].outputSize, cv::Size(static_cast<int>(std::lround(0.70 * h2)), h2));
  EXPECT_EQ(d.pages[1].outputSize, cv::Size(static_cast<int>(std::lround(0.85 * h2)), h2));

  // A given geometry keeps the proportions of its output sizes.
  d.pages = {rectanglePage(50, 100, 279, 399, cv::Size(600, 800))};
  normalizePageSamplingSizes(paper(), d, 12000000, true);
  EXPECT_EQ(d.pages[0].outputSize, cv::Size(600, 800));
}

TEST(SamplingSizes, PagesBeyondTheSideLimitAreRefused) {
  DetectionResult d;
  d.ok = true;
  d.sourceSize = paper().size();
  // Aspect 1.3 within a budget of 4 pixels: height 2 needs width 3.
  d.pages = {rectanglePage(10, 100, 519, 399, cv::Size(100, 5000))};
  try {
    normalizePageSamplingSizes(paper(), d, 4, false);
    FAIL() << "accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Common page sampling size exceeds resource limit");
  }
}

TEST(PhotoBorder, TouchingPointsAndTheSentenceOnce) {
  const std::string sentence = "Page edge touches the photo border; visible content may already be incomplete.";
  struct Case {
    float x;
    bool touches;
  };
  for (const Case& c : {Case{1.0f, true}, Case{1.5f, false}, Case{998.0f, true}, Case{997.9f, false}}) {
    DetectionResult d;
    d.needsReview = false;
    d.message = "Detected.";
    PageGeometry page = rectanglePage(300, 300, 200, 300, cv::Size(200, 300));
    page.edges[1][0].x = c.x;
    d.pages = {page};
    warnPhotoBorder(cv::Size(1000, 800), d);
    warnPhotoBorder(cv::Size(1000, 800), d);
    EXPECT_EQ(d.boundaryRisk, c.touches) << c.x;
    EXPECT_EQ(d.needsReview, c.touches) << c.x;
    EXPECT_EQ(d.message, c.touches ? "Detected. " + sentence : "Detected.") << c.x;
  }
  DetectionResult unfitted;
  unfitted.needsReview = false;
  PageGeometry page;
  page.outline = {cv::Point2f(0, 0), cv::Point2f(10, 0), cv::Point2f(10, 10)};
  unfitted.pages = {page};
  warnPhotoBorder(cv::Size(1000, 800), unfitted);
  EXPECT_FALSE(unfitted.boundaryRisk);
}

TEST(GutterPreflightKey, EveryFieldTakesPartAndMasksCompareByContent) {
  PageGeometry page = rectanglePage(10, 20, 300, 400, cv::Size(300, 400));
  page.analysisInnerEdge = page.edges[1];
  page.analysisInnerEdgeIndex = 1;
  page.creaseMask = cv::Mat::zeros(50, 60, CV_8U);
  page.creaseMask.at<uchar>(7, 9) = 255;

  GutterPreflightCache cache;
  EXPECT_FALSE(cache.matches(page));
  cache.page = deepCopyPage(page);
  EXPECT_TRUE(cache.matches(page));
  EXPECT_NE(cache.page->creaseMask.data, page.creaseMask.data);

  const std::vector<std::function<void(PageGeometry&)>> changes = {
      [](PageGeometry& p) { p.outline.back().x += 0.25f; },
      [](PageGeometry& p) { p.outline.pop_back(); },
      [](PageGeometry& p) { p.corners[2].y += 0.25f; },
      [](PageGeometry& p) { p.outputSize.width += 1; },
      [](PageGeometry& p) { p.edges[3][1].x = std::nanf(""); },
      [](PageGeometry& p) { p.edges[2].push_back(p.edges[2].back()); },
      [](PageGeometry& p) { p.analysisInnerEdge[0].y -= 0.5f; },
      [](PageGeometry& p) { p.analysisInnerEdgeIndex = 3; },
      [](PageGeometry& p) { p.creaseMask = p.creaseMask.clone(); p.creaseMask.at<uchar>(0, 0) = 1; },
      [](PageGeometry& p) { p.creaseMask.release(); },
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    PageGeometry changed = deepCopyPage(page);
    changes[i](changed);
    EXPECT_FALSE(cache.matches(changed)) << "change " << i;
  }
  PageGeometry negativeZero = deepCopyPage(page);
  cache.page->corners[0].x = 0.0f;
  negativeZero.corners[0].x = -0.0f;
  EXPECT_TRUE(cache.matches(negativeZero));

  // Row padding is not content.
  cv::Mat padded(50, 64, CV_8U, cv::Scalar(99));
  cv::Mat view = padded.colRange(0, 60);
  page.creaseMask.copyTo(view);
  EXPECT_TRUE(GutterPreflightCache::sameMask(view, page.creaseMask));
  EXPECT_TRUE(GutterPreflightCache::sameMask(cv::Mat(), cv::Mat()));
  EXPECT_FALSE(GutterPreflightCache::sameMask(cv::Mat(), page.creaseMask));
  EXPECT_FALSE(GutterPreflightCache::sameMask(page.creaseMask, cv::Mat(50, 60, CV_16U, cv::Scalar(0))));
}

}  // namespace
