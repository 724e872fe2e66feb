// Classical page and spine detection on drawn spreads.

#include <gtest/gtest.h>

#include <cstdlib>

#include <opencv2/imgcodecs.hpp>

#include "bookscan/book_detector.h"
#include "bookscan/classical_detection.h"
#include "support/book_spread.h"

using namespace varnel::bookscan;

namespace {

double diagonal(cv::Size s) { return std::hypot(s.width, s.height); }

void dump(const std::string& name, const cv::Mat& image) {
  if (const char* dir = std::getenv("BOOK_TEST_DUMP")) cv::imwrite(std::string(dir) + "/" + name + ".png", image);
}

// Each detected corner lies near one drawn corner of the same page.
double worstCornerError(const PageGeometry& page, const book_spread::Quad& truth) {
  double worst = 0.0;
  for (const auto& c : page.corners) {
    double best = 1e30;
    for (const auto& t : truth) best = std::min(best, cv::norm(c - t));
    worst = std::max(worst, best);
  }
  return worst;
}

BookDetector classicalDetector() {
  DetectorConfig config;
  config.analysisMaxSide = 960;
  return BookDetector(config);
}

}  // namespace

TEST(ClassicalDetection, FindsBothPagesAndTheSpineOfADrawnSpread) {
  for (Layout layout : {Layout::Automatic, Layout::Spread}) {
    for (bool turned : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "layout " << static_cast<int>(layout) << " turned " << turned);
      book_spread::Options options;
      options.rotate90 = turned;
      const auto spread = book_spread::draw(options);
      dump(turned ? "spread_turned" : "spread", spread.image);
      const DetectionResult d = classicalDetector().detect(spread.image, layout);
      ASSERT_TRUE(d.ok) << d.message;
      EXPECT_EQ(d.method, "classical-opencv-shadow-supported-spine");
      EXPECT_EQ(d.message, "Observed page contours and supported spine detected; review before accepting.");
      EXPECT_TRUE(d.needsReview);
      EXPECT_FALSE(d.partial);
      EXPECT_EQ(d.sourceSize, spread.image.size());
      ASSERT_EQ(d.pages.size(), 2u);
      const double diag = diagonal(spread.image.size());
      for (int p = 0; p < 2; ++p) {
        EXPECT_LT(worstCornerError(d.pages[p], spread.truth.corners[p]), 0.02 * diag) << "page " << p;
        EXPECT_GE(book_spread::polygonIoU(d.pages[p].outline, spread.truth.labels, p + 1), 0.94) << "page " << p;
      }
      const double spreadWidth = cv::norm(spread.truth.corners[1][1] - spread.truth.corners[0][0]);
      EXPECT_LT(book_spread::polylineDistance(d.spine, spread.truth.gutter), 0.01 * spreadWidth);
    }
  }
}
