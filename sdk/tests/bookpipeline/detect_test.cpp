// BookPipeline::detect on a drawn spread with no models: the classical
// detector plus the geometry preparation against the drawn truth.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bookscan/surface/page_surface.h"
#include "bookscan/control/processing.h"
#include "support/book_spread.h"
#include "varnel/bookscan/book_pipeline.h"

namespace {

using namespace varnel::bookscan;

const book_spread::Spread& drawnSpread() {
  // A bound book whose crease is a narrow dark fold.
  static const book_spread::Spread spread = [] {
    book_spread::Options o;
    o.creaseCore = 0.005;
    return book_spread::draw(o);
  }();
  return spread;
}

PipelineConfig noModels() {
  PipelineConfig config;
  config.modelDirectory.clear();
  return config;
}

// Largest distance of the points of `edge` to the drawn outline.
double offOutline(const std::vector<cv::Point2f>& edge, const std::vector<cv::Point2f>& outline) {
  std::vector<cv::Point2f> closed = outline;
  closed.push_back(outline.front());
  return book_spread::polylineDistance(edge, closed);
}

TEST(BookPipelineDetect, DrawnSpreadGetsPhysicalEdgesOneSharedGutterAndBlankInnerEdges) {
  const auto& s = drawnSpread();
  BookPipeline pipeline(noModels());
  const DetectionResult d = pipeline.detect(s.image, Layout::Automatic);
  ASSERT_TRUE(d.ok) << d.message;
  ASSERT_EQ(d.pages.size(), 2u) << d.message;
  const double diagonal = std::hypot(s.image.cols, s.image.rows);
  const double spreadWidth = cv::norm(s.truth.corners[1][1] - s.truth.corners[0][0]);

  // Outer edges: top, bottom and the outer side of each page.
  for (size_t p = 0; p < 2; ++p) {
    const size_t outer = p == 0 ? 3 : 1;
    for (size_t e : {size_t{0}, size_t{2}, outer}) {
      EXPECT_LT(offOutline(d.pages[p].edges[e], s.truth.outlines[p]), 0.005 * diagonal)
          << "page " << p << " edge " << e << ": " << d.message;
    }
  }
  // One shared physical gutter, kept for analysis; the sampled inner edges
  // moved off the crease into paper.
  ASSERT_EQ(d.pages[0].analysisInnerEdgeIndex, 1) << d.message;
  ASSERT_EQ(d.pages[1].analysisInnerEdgeIndex, 3) << d.message;
  EXPECT_LT(book_spread::polylineDistance(d.pages[0].analysisInnerEdge, s.truth.gutter), 0.01 * spreadWidth);
  EXPECT_LT(book_spread::polylineDistance(d.pages[1].analysisInnerEdge, s.truth.gutter), 0.01 * spreadWidth);
  EXPECT_EQ(d.pages[0].analysisInnerEdge.front(), d.pages[1].analysisInnerEdge.back());
  EXPECT_EQ(d.pages[0].analysisInnerEdge.back(), d.pages[1].analysisInnerEdge.front());
  // The moved inner edges lie on each page's own side of the gutter.
  const auto side = [&](const std::vector<cv::Point2f>& edge) {
    const cv::Point2f mid = edge[edge.size() / 2];
    const cv::Point2f g = s.truth.gutter[s.truth.gutter.size() / 2];
    return mid.x - g.x;
  };
  EXPECT_LT(side(d.pages[0].edges[1]), 0.f);
  EXPECT_GT(side(d.pages[1].edges[3]), 0.f);
  // The crease mask sits on the drawn crease.
  ASSERT_FALSE(d.pages[0].creaseMask.empty());
  ASSERT_EQ(d.pages[0].creaseMask.size(), s.image.size());
  int onGutter = 0;
  for (const cv::Point2f& g : s.truth.gutter) {
    const cv::Point p(cvRound(g.x), cvRound(g.y));
    if (cv::Rect(0, 0, s.image.cols, s.image.rows).contains(p) && d.pages[0].creaseMask.at<uchar>(p) != 0) ++onGutter;
  }
  EXPECT_GT(onGutter, static_cast<int>(s.truth.gutter.size()) / 2);
  const cv::Mat outside = d.pages[0].creaseMask & (s.truth.labels == 0);
  EXPECT_LT(cv::countNonZero(outside), cv::countNonZero(d.pages[0].creaseMask) / 4);
  // One common sampling height for both pages.
  EXPECT_EQ(d.pages[0].outputSize.height, d.pages[1].outputSize.height);
  EXPECT_GT(d.elapsedMs, 0.0);
}

// Raises the cancel flag when the preparation reaches its gutter retarget.
struct CancelAtStage {
  unsigned char flag = 0;
  static void onStage(const char* name, void* user) {
    if (std::string(name) == "gutter-retarget") static_cast<CancelAtStage*>(user)->flag = 1;
  }
};

TEST(BookPipelineDetect, CancelDuringPreparationComesBackAsReviewNote) {
  const auto& s = drawnSpread();
  BookPipeline pipeline(noModels());
  CancelAtStage cancel;
  Control control;
  control.cancelFlag = &cancel.flag;
  control.stage = &CancelAtStage::onStage;
  control.user = &cancel;
  DetectionResult d;
  {
    ScopedControl scope(control);
    d = pipeline.detect(s.image, Layout::Automatic);
  }
  ASSERT_EQ(cancel.flag, 1);
  EXPECT_TRUE(d.ok);
  EXPECT_TRUE(d.needsReview);
  EXPECT_TRUE(d.boundaryRisk);
  const std::string tail = " Physical boundary initialization requires review: Book processing cancelled";
  ASSERT_GE(d.message.size(), tail.size());
  EXPECT_EQ(d.message.substr(d.message.size() - tail.size()), tail) << d.message;
  // The detector's geometry is kept as it was: no fitted edges.
  for (const auto& page : d.pages) EXPECT_TRUE(page.edges[0].empty());
}

}  // namespace
